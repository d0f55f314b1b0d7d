#include "platform/doubles/scripted_window.h"

#include <algorithm>
#include <utility>

namespace vuzad {

void ScriptedWindow::schedule(int64_t gap, std::function<void()> apply) {
    events_.push_back({at_, std::move(apply)});
    at_ += gap;
}

ScriptedWindow& ScriptedWindow::key(Key k, int64_t gap) {
    schedule(gap, [this, k] { slot_ = k; });
    return *this;
}

ScriptedWindow& ScriptedWindow::keys(const std::string& text, int64_t gap) {
    for (char c : text) key(Key::character(c), gap);
    return *this;
}

ScriptedWindow& ScriptedWindow::moveTo(int x, int y, int64_t gap) {
    schedule(gap, [this, x, y] { mouse_ = {x, y}; });
    return *this;
}

ScriptedWindow& ScriptedWindow::leftPress(int64_t gap) {
    schedule(gap, [this] { buttons_ = LeftPressed; });
    return *this;
}

ScriptedWindow& ScriptedWindow::leftRelease(int64_t gap) {
    schedule(gap, [this] { buttons_ = NoButton; });
    return *this;
}

ScriptedWindow& ScriptedWindow::click(int x, int y) { return moveTo(x, y).leftPress().leftRelease(); }

ScriptedWindow& ScriptedWindow::rightPress(int64_t gap) {
    schedule(gap, [this] { buttons_ = RightHeld; });
    return *this;
}

ScriptedWindow& ScriptedWindow::rightRelease(int64_t gap) {
    schedule(gap, [this] { buttons_ = NoButton; });
    return *this;
}

ScriptedWindow& ScriptedWindow::holdKey(AsyncKey k, bool down, int64_t gap) {
    schedule(gap, [this, k, down] {
        auto& s = keyState_[static_cast<size_t>(k)];
        s = down ? uint8_t(3) : uint8_t(s & 2);
    });
    return *this;
}

ScriptedWindow& ScriptedWindow::then(std::function<void()> check, int64_t gap) {
    schedule(gap, std::move(check));
    return *this;
}

ScriptedWindow& ScriptedWindow::close() {
    schedule(0, [this] { gone_ = true; });
    return *this;
}

void ScriptedWindow::catchUp() const {
    int64_t now = clock_.nowMs();
    if (now == lastSeenTime_) {
        if (++pollsWithoutTime_ > 10000) {
            clock_.advance(1);
            now = clock_.nowMs();
            pollsWithoutTime_ = 0;
        }
    } else {
        pollsWithoutTime_ = 0;
    }
    lastSeenTime_ = now;
    auto* self = const_cast<ScriptedWindow*>(this);
    while (nextEvent_ < events_.size() && events_[nextEvent_].time <= now) {
        auto apply = events_[nextEvent_].apply;
        ++nextEvent_;
        apply();
    }
    if (nextEvent_ >= events_.size() && now > at_ + graceMs_) self->gone_ = true;
}

void ScriptedWindow::waitForInput(int maxMs) {
    const int64_t now = clock_.nowMs();
    // After the last event the window closes once the grace period is over.
    int64_t until = nextEvent_ < events_.size() ? events_[nextEvent_].time : at_ + graceMs_ + 1;
    until = std::clamp<int64_t>(until, now, now + std::max(maxMs, 0));
    clock_.advance(until - now);
    catchUp();
}

Key ScriptedWindow::readKey() {
    catchUp();
    const Key k = std::exchange(slot_, NoKey);
    if (!k.none()) keysDelivered.push_back(k);
    return k;
}

MousePosition ScriptedWindow::pollMouse() {
    catchUp();
    return mouse_;
}

int ScriptedWindow::mouseButtons() const {
    catchUp();
    return buttons_;
}

bool ScriptedWindow::windowGone() const {
    catchUp();
    return gone_;
}

bool ScriptedWindow::keyDownOrPressed(AsyncKey k) {
    catchUp();
    auto& s = keyState_[static_cast<size_t>(k)];
    bool result = s != 0;
    s &= 1;
    return result;
}

}  // namespace vuzad
