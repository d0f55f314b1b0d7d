#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/frame_turns.h"
#include "platform/mailbox_window.h"
#include "platform/pixel_view.h"
#include "platform/sdl/key_encoding.h"
#include "platform/window_port.h"

struct SDL_Window;
union SDL_Event;

namespace vuzad {

// The program's window on SDL2. It is created, pumped and painted on the
// process's main thread (runEventLoop); the program's logic runs on another
// thread and reaches it only through the WindowPort calls, which go through
// the input mailbox or leave requests for the main thread.
class SdlWindow final : public MailboxWindow {
public:
    // Shows the frame and drags the window by the given area.
    SdlWindow(PixelView& frame, DragArea dragArea);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Runs on the main thread until logicDone is set (and wake() is called).
    void runEventLoop(const std::atomic<bool>& logicDone);
    // Wakes the main thread from another thread.
    void wake();

    void presentNow() override;
    void minimize() override;
    void setClipboardText(const std::string& utf8) override;

private:
    void closeAsked();
    void handleEvent(const SDL_Event& event);
    void handleKeyDown(const SDL_Event& event);
    void handleText(const char* utf8);
    void setAsyncKey(const SDL_Event& event, bool down);
    void present();
    void refreshPointerFromGlobal();
    // Stores the pointer given in window pixels as frame pixels.
    void storePointer(int windowX, int windowY);
    void dragTo(int globalX, int globalY);
    void carryOutRequests();

    PixelView& frame_;
    const DragArea dragArea_;
    SDL_Window* window_ = nullptr;
    uint32_t wakeEvent_ = 0;
    uint64_t presented_ = ~uint64_t(0);
    uint32_t lastPresent_ = 0;  // SDL ticks of the last frame shown

    std::atomic<bool> wakePending_{false};
    FrameTurns turns_;

    // The window shows each frame pixel as factor_ x factor_ of its own.
    int factor_ = 1;
    std::vector<uint32_t> staging_;  // the frame's pixels, when they cannot go straight to the window
    std::vector<uint32_t> scaled_;   // and at the window's size, for a window of another pixel format

    // Dragging the window by the bar's right end: the window's place and the
    // pointer's on the screen at the press.
    bool dragging_ = false;
    int dragWindowX_ = 0, dragWindowY_ = 0;
    int dragPointerX_ = 0, dragPointerY_ = 0;

    std::mutex requestLock_;
    bool minimizeRequested_ = false;
    bool clipboardRequested_ = false;
    std::string clipboardText_;
};

}  // namespace vuzad
