#pragma once
#include <functional>

#include "platform/input_mailbox.h"
#include "platform/window_port.h"

namespace vuzad {

// The input half of a real window: the window's own thread fills the
// mailbox, and the program's thread reads it through these calls. The SDL
// and the Win32 window both derive from it, so the cross-thread half of
// input is written once.
class MailboxWindow : public WindowPort {
public:
    InputEvent nextEvent(int timeoutMs) override { return input_.next(timeoutMs); }
    Key readKey() override { return input_.takeKey(); }
    MousePosition pollMouse() override { return input_.pointer(); }
    int mouseButtons() const override { return input_.buttons(); }
    bool windowGone() const override { return input_.gone(); }
    void markGone() override { input_.markGone(); }
    bool keyDownOrPressed(AsyncKey key) override { return input_.keyDownOrPressed(key); }
    void holdClose(bool held) override { input_.holdClose(held); }
    bool takeRefusedClose() override { return input_.takeRefusedClose(); }
    bool takeLeftPressIf(const std::function<bool(MousePosition)>& wanted) override {
        return input_.takeLeftPressIf(wanted);
    }

protected:
    InputMailbox input_;
};

}  // namespace vuzad
