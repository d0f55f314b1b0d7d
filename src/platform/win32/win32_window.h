#pragma once
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/frame_turns.h"
#include "platform/mailbox_window.h"
#include "platform/pixel_view.h"
#include "platform/window_port.h"

namespace vuzad {

// Asks Windows for per-monitor DPI awareness (v2) where it offers it, so the
// window is told its monitor's density and is not stretched by the system.
// The manifest declares the same; this holds for a copy run without it.
// Called once at start-up, before any window is made.
void becomeDpiAware();

// The program's window on Win32: a popup of the surface's size times the
// whole factor its monitor's density asks for, centred on the work area. As with the SDL window, it is created, pumped
// and painted on the process's main thread (runEventLoop); the program's logic runs on another thread and reaches it
// only through the WindowPort calls, which go through the input mailbox or leave requests for the main thread.
class Win32Window final : public MailboxWindow {
public:
    // Shows the frame and drags the window by the given area.
    Win32Window(PixelView& frame, DragArea dragArea);
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Runs on the main thread until logicDone is set (and wake() is called).
    void runEventLoop(const std::atomic<bool>& logicDone);
    // Wakes the main thread from another thread.
    void wake();

    void presentNow() override;
    void minimize() override;
    void setClipboardText(const std::string& utf8) override;
    bool clipboardPlaced() override;
    void holdClose(bool held) override;

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handleMessage(UINT message, WPARAM w, LPARAM l);
    void setAsyncKey(unsigned virtualKey, bool down);
    void pressAt(LPARAM l);
    void present();
    void paint();
    void refreshPointerFromGlobal();
    // Stores the pointer given in window pixels as frame pixels.
    void storePointer(int windowX, int windowY);
    int windowDpi() const;
    // (Re)makes the DIB section of the window's size at the current factor.
    void makeFrameBuffer();
    void moveToDpi(int dpi, const RECT& suggested);
    // Ends the logic thread's wait for input, or the next one when it is
    // not waiting: called after the input has been stored.
    void noteInput() { input_.noteInput(); }
    void carryOutRequests();
    bool putClipboardText(const std::string& utf8);

    PixelView& view_;
    const DragArea dragArea_;
    HWND window_ = nullptr;
    HDC frameDc_ = nullptr;  // holds the DIB section the surface is copied into
    HBITMAP frame_ = nullptr;
    HGDIOBJ previousBitmap_ = nullptr;
    uint32_t* framePixels_ = nullptr;
    uint64_t presented_ = ~uint64_t(0);
    DWORD lastPresent_ = 0;

    bool shutdownReasonSet_ = false;  // the window's thread only
    std::atomic<bool> wakePending_{false};
    FrameTurns turns_;

    bool pointerInside_ = false;
    // The window shows each frame pixel as factor_ x factor_ of its own.
    int factor_ = 1;
    std::vector<uint32_t> staging_;  // the frame's own pixels, at a factor above 1
    // Dragging the window by the bar's right end: the window's place and the
    // pointer's on the screen at the press.
    bool dragging_ = false;
    POINT dragWindow_{}, dragPointer_{};

    std::mutex requestLock_;
    bool minimizeRequested_ = false;
    bool clipboardRequested_ = false;
    std::string clipboardText_;
    // The outcome of the last placement, for the caller that waits for it.
    std::condition_variable clipboardDone_;
    bool clipboardPending_ = false;
    bool clipboardPlaced_ = true;
};

}  // namespace vuzad
