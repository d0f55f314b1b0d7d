/*
 * Keeps timed closures, built up by the script calls, and applies them to an InputMailbox as the
 * VirtualClock reaches their times. Every query first runs catchUp, which applies the due events
 * in order and, past the script's end plus the grace period, marks the window gone; nextEvent
 * moves the clock on itself through waitForInput.
 */
#include "platform/doubles/scripted_window.h"

#include <algorithm>
#include <utility>

namespace vuzad {

void ScriptedWindow::schedule(int64_t gap, std::function<void()> apply) {
    // The gap delays the next event, not this one: from 100, key('a') lands at 100 and key('b') at
    // 160.
    events_.push_back({at_, std::move(apply)});
    at_ += gap;
}

ScriptedWindow& ScriptedWindow::key(Key k, int64_t gap) {
    schedule(gap, [this, k] { input_.putKey(k); });
    return *this;
}

ScriptedWindow& ScriptedWindow::keys(const std::string& text, int64_t gap) {
    for (char c : text) key(Key::character(c), gap);
    return *this;
}

ScriptedWindow& ScriptedWindow::moveTo(int x, int y, int64_t gap) {
    schedule(gap, [this, x, y] { input_.setPointer(x, y); });
    return *this;
}

ScriptedWindow& ScriptedWindow::leftPress(int64_t gap) {
    schedule(gap, [this] { input_.leftDown(); });
    return *this;
}

ScriptedWindow& ScriptedWindow::leftRelease(int64_t gap) {
    schedule(gap, [this] { input_.leftUp(); });
    return *this;
}

// From script time t: move at t, press at t+20, release at t+60; the script then stands at t+100.
ScriptedWindow& ScriptedWindow::click(int x, int y) { return moveTo(x, y).leftPress().leftRelease(); }

ScriptedWindow& ScriptedWindow::rightPress(int64_t gap) {
    schedule(gap, [this] { input_.rightDown(); });
    return *this;
}

ScriptedWindow& ScriptedWindow::rightRelease(int64_t gap) {
    schedule(gap, [this] { input_.rightUp(); });
    return *this;
}

ScriptedWindow& ScriptedWindow::holdKey(AsyncKey k, bool down, int64_t gap) {
    schedule(gap, [this, k, down] { input_.setAsyncKey(k, down); });
    return *this;
}

ScriptedWindow& ScriptedWindow::then(std::function<void()> check, int64_t gap) {
    schedule(gap, std::move(check));
    return *this;
}

ScriptedWindow& ScriptedWindow::close() {
    schedule(0, [this] { input_.markGone(); });
    return *this;
}

void ScriptedWindow::catchUp() const {
    int64_t now = clock_.nowMs();
    if (now == lastSeenTime_) {
        // After 10000 polls on an unmoved clock one millisecond is added, so a loop that only
        // polls still reaches the next event.
        if (++pollsWithoutTime_ > 10000) {
            clock_.advance(1);
            now = clock_.nowMs();
            pollsWithoutTime_ = 0;
        }
    } else {
        pollsWithoutTime_ = 0;
    }
    lastSeenTime_ = now;
    while (nextEvent_ < events_.size() && events_[nextEvent_].time <= now) {
        // Copied and stepped past before the call, since a check may schedule events, reallocating
        // events_, or query the window and reenter this loop.
        auto apply = events_[nextEvent_].apply;
        ++nextEvent_;
        apply();
    }
    if (nextEvent_ >= events_.size() && now > at_ + graceMs_) input_.markGone();
}

void ScriptedWindow::waitForInput(int maxMs) {
    const int64_t now = clock_.nowMs();
    // After the last event the window closes once the grace period is over.
    int64_t until = nextEvent_ < events_.size() ? events_[nextEvent_].time : at_ + graceMs_ + 1;
    // Never backward, at most maxMs forward: at 500, with the next event at 560 and maxMs 1000,
    // the clock moves 60.
    until = std::clamp<int64_t>(until, now, now + std::max(maxMs, 0));
    clock_.advance(until - now);
    catchUp();
}

InputEvent ScriptedWindow::nextEvent(int timeoutMs) {
    catchUp();
    std::optional<InputEvent> event = input_.take();
    if (!event) {
        waitForInput(timeoutMs);
        event = input_.take();
    }
    if (!event) return InputEvent{InputKind::Timeout, NoKey, input_.pointer()};
    // Only keys handed to the program are recorded.
    if (event->is(InputKind::Key)) keysDelivered.push_back(event->key);
    return *event;
}

Key ScriptedWindow::readKey() {
    catchUp();
    const Key k = input_.takeKey();
    if (!k.none()) keysDelivered.push_back(k);
    return k;
}

MousePosition ScriptedWindow::pollMouse() {
    catchUp();
    return input_.pointer();
}

int ScriptedWindow::mouseButtons() const {
    catchUp();
    return input_.buttons();
}

bool ScriptedWindow::windowGone() const {
    catchUp();
    return input_.gone();
}

bool ScriptedWindow::keyDownOrPressed(AsyncKey k) {
    catchUp();
    return input_.keyDownOrPressed(k);
}

}  // namespace vuzad
