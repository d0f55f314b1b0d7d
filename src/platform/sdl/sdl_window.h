#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/frame_turns.h"
#include "platform/key_slot.h"
#include "platform/sdl/key_encoding.h"
#include "platform/pixel_view.h"
#include "platform/window_port.h"

struct SDL_Window;
union SDL_Event;

namespace vuzad {

// The program's window on SDL2. It is created, pumped and painted on the
// process's main thread (runEventLoop); the program's logic runs on another
// thread and reaches it only through the WindowPort calls, which read and
// write atomics or leave requests for the main thread.
class SdlWindow final : public WindowPort {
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

    Key readKey() override;
    MousePosition pollMouse() override;
    int mouseButtons() const override { return buttons_.load(); }
    void setMouseButtons(int state) override { buttons_.store(state); }
    bool windowGone() const override { return gone_.load(); }
    void markGone() override { gone_.store(true); }
    bool keyDownOrPressed(AsyncKey key) override;
    void waitForInput(int maxMs) override;
    void presentNow() override;
    void minimize() override;
    void holdClose(bool held) override { closeHeld_.store(held); }
    bool takeRefusedClose() override { return closeRefused_.exchange(false); }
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
    void noteInput();

    PixelView& frame_;
    const DragArea dragArea_;
    SDL_Window* window_ = nullptr;
    uint32_t wakeEvent_ = 0;
    uint64_t presented_ = ~uint64_t(0);
    uint32_t lastPresent_ = 0;  // SDL ticks of the last frame shown

    KeySlot keySlot_;
    std::atomic<int> buttons_{0};
    std::atomic<bool> gone_{false};
    std::atomic<bool> closeHeld_{false};
    std::atomic<bool> closeRefused_{false};
    std::atomic<int> pointerX_{-10000}, pointerY_{-10000};
    std::atomic<int> polledX_{-10000}, polledY_{-10000};  // as the logic thread last read them
    std::array<std::atomic<uint8_t>, static_cast<size_t>(AsyncKey::Count)> keyState_{};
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

    // Input counted by the main thread, waited for by the logic thread.
    std::mutex inputLock_;
    std::condition_variable inputArrived_;
    uint64_t inputCount_ = 0;
    uint64_t inputSeen_ = 0;

    std::mutex requestLock_;
    bool minimizeRequested_ = false;
    bool clipboardRequested_ = false;
    std::string clipboardText_;
};

}  // namespace vuzad
