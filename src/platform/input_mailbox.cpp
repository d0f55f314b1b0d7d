/*
 * Stores the input that the window's thread reports and hands it to the program's thread, with
 * every member guarded by the one mutex lock_. The window's thread writes keys, buttons, the
 * pointer and close requests through the setters, then calls noteInput, which bumps noted_ and
 * wakes next(). next() and take() both go through takeLocked. takeLocked turns the stored state
 * into at most one event per call, by a fixed priority. It records in leftTold_, rightTold_ and
 * pointerTold_ what it has already reported, so each press, release and pointer move is reported
 * once.
 */
#include "platform/input_mailbox.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace vuzad {

namespace {
// keyState_ keeps two bits per key: held now, and pressed since the program last asked. A release
// clears only the first bit.
constexpr uint8_t KeyDown = 1;
constexpr uint8_t KeyPressedSince = 2;
}  // namespace

void InputMailbox::putKey(Key key) {
    std::lock_guard<std::mutex> g(lock_);
    key_ = key;
}

void InputMailbox::setAsyncKey(AsyncKey key, bool down) {
    std::lock_guard<std::mutex> g(lock_);
    uint8_t& state = keyState_[static_cast<size_t>(key)];
    // A press sets both bits, state 3. A release leaves state 2, so a press that is already over
    // still counts until it is read.
    state = down ? uint8_t(KeyDown | KeyPressedSince) : uint8_t(state & ~KeyDown);
}

void InputMailbox::leftDown() {
    std::lock_guard<std::mutex> g(lock_);
    buttons_ = LeftPressed;
    leftHeld_ = true;
}

void InputMailbox::leftUp() {
    std::lock_guard<std::mutex> g(lock_);
    buttons_ = NoButton;
    leftHeld_ = false;
}

void InputMailbox::rightDown() {
    std::lock_guard<std::mutex> g(lock_);
    buttons_ = RightHeld;
}

void InputMailbox::rightUp() {
    std::lock_guard<std::mutex> g(lock_);
    buttons_ = NoButton;
}

bool InputMailbox::setPointer(int x, int y) {
    std::lock_guard<std::mutex> g(lock_);
    const MousePosition at{x, y};
    // exchange returns the old position, so the result compares the old position with the new one.
    return std::exchange(pointer_, at) != at;
}

bool InputMailbox::askToClose() {
    std::lock_guard<std::mutex> g(lock_);
    // While closing is held, the request only raises closeRefused_, which takeLocked reports as
    // CloseRefused. The result then stays false unless the window was already gone.
    if (closeHeld_) closeRefused_ = true;
    else gone_ = true;
    return gone_;
}

void InputMailbox::refuseClose() {
    std::lock_guard<std::mutex> g(lock_);
    closeRefused_ = true;
}

void InputMailbox::noteInput() {
    {
        std::lock_guard<std::mutex> g(lock_);
        // noted_ changes under the lock so that the predicate in next() sees it. The notify comes
        // after the lock is released.
        ++noted_;
    }
    arrived_.notify_one();
}

void InputMailbox::markGone() {
    {
        std::lock_guard<std::mutex> g(lock_);
        gone_ = true;
        // Being gone also counts as noted input, so a next() that is waiting wakes and reports
        // Closed.
        ++noted_;
    }
    arrived_.notify_one();
}

bool InputMailbox::gone() const {
    std::lock_guard<std::mutex> g(lock_);
    return gone_;
}

void InputMailbox::holdClose(bool held) {
    std::lock_guard<std::mutex> g(lock_);
    closeHeld_ = held;
}

bool InputMailbox::closeHeld() const {
    std::lock_guard<std::mutex> g(lock_);
    return closeHeld_;
}

int InputMailbox::buttons() const {
    std::lock_guard<std::mutex> g(lock_);
    return buttons_;
}

MousePosition InputMailbox::pointer() const {
    std::lock_guard<std::mutex> g(lock_);
    return pointer_;
}

std::optional<InputEvent> InputMailbox::takeLocked() {
    // The order says which of several waiting inputs comes first: the end of
    // the window before anything, a press before a key (as a press and a key
    // typed together have always been handled), the pointer's move last,
    // since every event carries the pointer anyway.
    InputEvent event;
    if (gone_) {
        event.kind = InputKind::Closed;
    } else if (buttons_ == LeftPressed) {
        buttons_ = NoButton;
        leftTold_ = true;
        event.kind = InputKind::LeftPress;
    } else if (leftTold_ && !leftHeld_) {
        leftTold_ = false;
        event.kind = InputKind::LeftRelease;
    } else if (buttons_ == RightHeld && !rightTold_) {
        rightTold_ = true;
        event.kind = InputKind::RightPress;
    } else if (rightTold_ && buttons_ != RightHeld) {
        rightTold_ = false;
        event.kind = InputKind::RightRelease;
    } else if (closeRefused_) {
        closeRefused_ = false;
        event.kind = InputKind::CloseRefused;
    } else if (!key_.none()) {
        event.kind = InputKind::Key;
        event.key = std::exchange(key_, NoKey);
    } else if (pointer_ != pointerTold_) {
        event.kind = InputKind::PointerMoved;
    } else {
        return std::nullopt;
    }
    // Each event marks the pointer it carries as told, so a move already carried by a press or key
    // is not reported again as PointerMoved.
    event.at = pointerTold_ = pointer_;
    return event;
}

std::optional<InputEvent> InputMailbox::take() {
    std::lock_guard<std::mutex> g(lock_);
    return takeLocked();
}

InputEvent InputMailbox::next(int timeoutMs) {
    std::unique_lock<std::mutex> g(lock_);
    if (auto event = takeLocked()) {
        // What is taken now answers for the input noted so far.
        seen_ = noted_;
        return *event;
    }
    // A negative timeout becomes 0, a check without waiting. The predicate also catches notes made
    // before the wait began and ignores spurious wake-ups.
    arrived_.wait_for(g, std::chrono::milliseconds(std::max(timeoutMs, 0)), [this] { return noted_ != seen_; });
    seen_ = noted_;
    if (auto event = takeLocked()) return *event;
    // A note that made no event, such as an async key, ends the wait but gives Timeout. Timeout
    // carries the current pointer without marking it as told.
    return InputEvent{InputKind::Timeout, NoKey, pointer_};
}

Key InputMailbox::takeKey() {
    std::lock_guard<std::mutex> g(lock_);
    return std::exchange(key_, NoKey);
}

void InputMailbox::setButtons(int state) {
    std::lock_guard<std::mutex> g(lock_);
    buttons_ = state;
}

bool InputMailbox::keyDownOrPressed(AsyncKey key) {
    std::lock_guard<std::mutex> g(lock_);
    uint8_t& state = keyState_[static_cast<size_t>(key)];
    const bool result = state != 0;
    // Reading clears the pressed-since bit and keeps the held bit: a key pressed and released
    // between two reads answers true once, then false.
    state &= KeyDown;
    return result;
}

bool InputMailbox::takeLeftPressIf(const std::function<bool(MousePosition)>& wanted) {
    std::lock_guard<std::mutex> g(lock_);
    // wanted runs while lock_ is held, so it must not call back into the mailbox, since std::mutex
    // is not recursive.
    if (buttons_ != LeftPressed || !wanted(pointer_)) return false;
    buttons_ = NoButton;
    return true;
}

bool InputMailbox::takeRefusedClose() {
    std::lock_guard<std::mutex> g(lock_);
    return std::exchange(closeRefused_, false);
}

}  // namespace vuzad
