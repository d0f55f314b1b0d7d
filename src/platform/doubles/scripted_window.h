#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/doubles/virtual_clock.h"
#include "platform/input_mailbox.h"
#include "platform/window_port.h"

namespace vuzad {

// A window driven by a script of timed input, for scenario tests. Events take
// effect when the virtual clock reaches their time; once the script has run
// out (plus a grace period) the window reports itself closed, so every
// scenario ends.
class ScriptedWindow final : public WindowPort {
public:
    explicit ScriptedWindow(VirtualClock& clock) : clock_(clock) { input_.setPointer(-100, -100); }

    // Script building: each call schedules at the current script time, then
    // moves the script time on by `gap` milliseconds.
    ScriptedWindow& wait(int64_t ms) {
        at_ += ms;
        return *this;
    }
    ScriptedWindow& key(Key key, int64_t gap = 60);
    ScriptedWindow& keys(const std::string& text, int64_t gap = 60);  // printable characters, one by one
    ScriptedWindow& moveTo(int x, int y, int64_t gap = 20);
    ScriptedWindow& moveTo(MousePosition at, int64_t gap = 20) { return moveTo(at.x, at.y, gap); }
    ScriptedWindow& leftPress(int64_t gap = 40);
    ScriptedWindow& leftRelease(int64_t gap = 40);
    ScriptedWindow& click(int x, int y);  // move, press, release
    ScriptedWindow& click(MousePosition at) { return click(at.x, at.y); }
    ScriptedWindow& rightPress(int64_t gap = 40);
    ScriptedWindow& rightRelease(int64_t gap = 40);
    ScriptedWindow& holdKey(AsyncKey key, bool down, int64_t gap = 0);
    // Runs a check on the program's state at this point of the script.
    ScriptedWindow& then(std::function<void()> check, int64_t gap = 0);
    ScriptedWindow& close();
    int64_t scriptTime() const { return at_; }
    // Events the program never reached: a check scheduled after the program
    // ended, or input it stopped reading, shows up here.
    size_t eventsLeft() const { return events_.size() - nextEvent_; }
    void setGraceMs(int64_t ms) { graceMs_ = ms; }

    // The input already due at once; otherwise the virtual clock moves on
    // to the next scripted event, by timeoutMs at most.
    InputEvent nextEvent(int timeoutMs) override;
    Key readKey() override;
    MousePosition pollMouse() override;
    int mouseButtons() const override;
    // A press (or its loss) made by a test in the middle of the program's work.
    void setMouseButtons(int state) { input_.setButtons(state); }
    bool windowGone() const override;
    void markGone() override { input_.markGone(); }
    bool keyDownOrPressed(AsyncKey key) override;
    // Moves the virtual clock on to the next scripted event, by maxMs at most.
    void waitForInput(int maxMs);
    void minimize() override { ++minimizeCount; }
    void setClipboardText(const std::string& utf8) override {
        if (clipboardHeldElsewhere) return;
        clipboard = utf8;
        ++clipboardWrites;
    }
    bool clipboardPlaced() override { return !clipboardHeldElsewhere; }
    void holdClose(bool held) override { input_.holdClose(held); }
    bool takeRefusedClose() override { return input_.takeRefusedClose(); }
    bool takeLeftPressIf(const std::function<bool(MousePosition)>& wanted) override {
        catchUp();
        return input_.takeLeftPressIf(wanted);
    }
    // A close asked of the window (the window manager's close, Alt+F4): refused
    // while a run holds it, otherwise the window is gone.
    void askToClose() { input_.askToClose(); }
    bool closeHeld() const { return input_.closeHeld(); }

    bool clipboardHeldElsewhere = false;  // another program keeps the clipboard open

    std::string clipboard;
    int clipboardWrites = 0;
    int minimizeCount = 0;
    std::vector<Key> keysDelivered;

private:
    struct Event {
        int64_t time;
        std::function<void()> apply;
    };
    void schedule(int64_t gap, std::function<void()> apply);
    // Applies every event that is due; also keeps a loop that polls without
    // sleeping from spinning forever on a clock that never moves.
    void catchUp() const;

    VirtualClock& clock_;
    int64_t at_ = 100;
    int64_t graceMs_ = 3000;
    mutable std::vector<Event> events_;
    mutable size_t nextEvent_ = 0;
    mutable uint64_t pollsWithoutTime_ = 0;
    mutable int64_t lastSeenTime_ = -1;

    mutable InputMailbox input_;
};

}  // namespace vuzad
