#include "platform/win32/win32_window.h"

#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "base/screen_scale.h"
#include "platform/utf16_names.h"
#include "platform/win32/win32_keys.h"

namespace vuzad {

namespace {

// As in the SDL window: a change after a quiet spell is shown at once, a
// stream of changes at most once per this many milliseconds.
constexpr DWORD MinFrameMs = 8;
constexpr DWORD PointerPollMs = 250;
constexpr UINT WakeMessage = WM_APP + 1;
// The hold on closing ended: the shutdown reason goes (on the window's thread).
constexpr UINT CloseReleasedMessage = WM_APP + 2;
constexpr wchar_t ShutdownReason[] = L"Vuzad is encrypting or decrypting a file: wait for it to finish";
constexpr wchar_t ClassName[] = L"VuzadWindow";
// The icon in the program's resources (vuzad.rc).
constexpr int IconResource = 1;

// Per-monitor DPI awareness v2 and the window's DPI come from user32 of
// Windows 10 1703 and later; they are looked up by name, so an older system
// still starts the program (unscaled, as before).
template <class Function>
Function user32Function(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

// The work area of the monitor that holds most of the rectangle.
RECT workAreaAt(const RECT& where) {
    RECT area = where;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromRect(&where, MONITOR_DEFAULTTONEAREST), &monitor)) area = monitor.rcWork;
    else SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

}  // namespace

void becomeDpiAware() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    if (auto set = user32Function<SetContext>("SetProcessDpiAwarenessContext"))
        set(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4)));  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
}

Win32Window::Win32Window(PixelView& frame, DragArea dragArea) : view_(frame), dragArea_(dragArea) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win32Window::windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IconResource));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.lpszClassName = ClassName;
    if (!RegisterClassExW(&windowClass)) throw std::runtime_error("the window class could not be registered");

    // Centred on the work area (the desktop without the task bar), ties to even.
    RECT area{0, 0, view_.width(), view_.height()};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
        area.right = GetSystemMetrics(SM_CXSCREEN);
        area.bottom = GetSystemMetrics(SM_CYSCREEN);
    }

    // A popup has no frame or title bar; the minimize box lets the task bar
    // minimize and restore it. It is made hidden, centred at the frame's
    // size, and sized for its monitor's density before it is shown. (Made
    // anywhere else, it would be seen there for a moment by whoever looks
    // at the desktop's windows, under Wine before it is even shown.)
    window_ = CreateWindowExW(WS_EX_APPWINDOW, ClassName, L"Vuzad - Copyright (c) Vuzad developers",
                              WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU,
                              centredStart(area.left, area.right - area.left, view_.width()),
                              centredStart(area.top, area.bottom - area.top, view_.height()), view_.width(),
                              view_.height(), nullptr, nullptr, instance, this);
    if (!window_) throw std::runtime_error("the window could not be created");
    factor_ = fittingFactor(factorForDpi(windowDpi()), area.right - area.left, area.bottom - area.top, view_.width(),
                            view_.height());
    makeFrameBuffer();
    if (factor_ != 1) {
        const int width = view_.width() * factor_, height = view_.height() * factor_;
        SetWindowPos(window_, nullptr, centredStart(area.left, area.right - area.left, width),
                     centredStart(area.top, area.bottom - area.top, height), width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

    ShowWindow(window_, SW_SHOWNORMAL);
    view_.setChangeListener([this] {
        if (turns_.changeNeedsWake()) wake();
    });
}

int Win32Window::windowDpi() const {
    using GetDpi = UINT(WINAPI*)(HWND);
    static const GetDpi getDpi = user32Function<GetDpi>("GetDpiForWindow");
    return getDpi ? static_cast<int>(getDpi(window_)) : 96;
}

void Win32Window::makeFrameBuffer() {
    if (frameDc_) {
        SelectObject(frameDc_, previousBitmap_);
        DeleteDC(frameDc_);
        frameDc_ = nullptr;
    }
    if (frame_) DeleteObject(frame_);
    frame_ = nullptr;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = view_.width() * factor_;
    format.bmiHeader.biHeight = -view_.height() * factor_;  // top-down, like the surface
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    frameDc_ = CreateCompatibleDC(nullptr);
    frame_ = CreateDIBSection(frameDc_, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!frameDc_ || !frame_) throw std::runtime_error("the window's frame buffer could not be made");
    framePixels_ = static_cast<uint32_t*>(bits);
    previousBitmap_ = SelectObject(frameDc_, frame_);
    staging_.assign(factor_ == 1 ? 0 : static_cast<size_t>(view_.width()) * view_.height(), 0);
    presented_ = ~uint64_t(0);
}

void Win32Window::moveToDpi(int dpi, const RECT& suggested) {
    // The suggested place, at the size the new factor gives (the suggested
    // size is the old one scaled by the densities' ratio, which need not be
    // whole).
    const RECT area = workAreaAt(suggested);
    const int factor =
        fittingFactor(factorForDpi(dpi), area.right - area.left, area.bottom - area.top, view_.width(), view_.height());
    if (factor != factor_) {
        factor_ = factor;
        makeFrameBuffer();
    }
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, view_.width() * factor_, view_.height() * factor_,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window_, nullptr, FALSE);
}

Win32Window::~Win32Window() {
    view_.setChangeListener(nullptr);
    if (frameDc_) {
        SelectObject(frameDc_, previousBitmap_);
        DeleteDC(frameDc_);
    }
    if (frame_) DeleteObject(frame_);
    if (window_) DestroyWindow(window_);
    UnregisterClassW(ClassName, GetModuleHandleW(nullptr));
}

LRESULT CALLBACK Win32Window::windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTW*>(l);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && self->window_ == window) return self->handleMessage(message, w, l);
    return DefWindowProcW(window, message, w, l);
}

void Win32Window::wake() {
    if (wakePending_.exchange(true)) return;
    PostMessageW(window_, WakeMessage, 0, 0);
}

void Win32Window::presentNow() {
    turns_.askForFrameNow();
    wake();
}

void Win32Window::present() {
    const uint64_t count = view_.changeCount();
    if (count == presented_) return;
    const bool wholeFrame = presented_ == ~uint64_t(0);
    presented_ = count;
    lastPresent_ = GetTickCount();
    // The surface's pixels are 0x00RRGGBB, which is a 32-bit DIB's layout;
    // at a factor above 1 each becomes a square of the window's pixels.
    const int width = view_.width() * factor_;
    RowSpan rows{0, view_.height()};
    if (factor_ == 1) {
        view_.copyPixels(framePixels_, view_.width());
    } else {
        // Only the rows changed since the last frame are scaled and shown
        // again, unless the frame was made anew.
        if (wholeFrame) view_.copyPixels(staging_.data(), view_.width());
        else rows = view_.copyChangedRows(staging_.data(), view_.width());
        scaleRows(staging_.data(), view_.width(), view_.width(), rows.top, rows.bottom, factor_, framePixels_, width);
    }
    if (rows.empty()) return;
    GdiFlush();
    HDC target = GetDC(window_);
    BitBlt(target, 0, rows.top * factor_, width, (rows.bottom - rows.top) * factor_, frameDc_, 0, rows.top * factor_,
           SRCCOPY);
    ReleaseDC(window_, target);
}

void Win32Window::paint() {
    // The frame last presented; a newer one follows through present().
    PAINTSTRUCT paint{};
    HDC target = BeginPaint(window_, &paint);
    BitBlt(target, 0, 0, view_.width() * factor_, view_.height() * factor_, frameDc_, 0, 0, SRCCOPY);
    EndPaint(window_, &paint);
}

void Win32Window::refreshPointerFromGlobal() {
    POINT global{};
    RECT where{};
    if (!GetCursorPos(&global) || !GetWindowRect(window_, &where)) return;
    storePointer(global.x - where.left, global.y - where.top);
}

void Win32Window::storePointer(int windowX, int windowY) {
    if (input_.setPointer(toFramePixel(windowX, factor_), toFramePixel(windowY, factor_))) noteInput();
}

void Win32Window::carryOutRequests() {
    bool doMinimize = false, doClipboard = false;
    std::string text;
    {
        std::lock_guard<std::mutex> g(requestLock_);
        doMinimize = minimizeRequested_;
        doClipboard = clipboardRequested_;
        minimizeRequested_ = clipboardRequested_ = false;
        if (doClipboard) text.swap(clipboardText_);
    }
    if (doMinimize) ShowWindow(window_, SW_MINIMIZE);
    if (doClipboard) {
        const bool placed = putClipboardText(text);
        std::lock_guard<std::mutex> g(requestLock_);
        clipboardPlaced_ = placed;
        clipboardPending_ = false;
        clipboardDone_.notify_all();
    }
}

bool Win32Window::putClipboardText(const std::string& utf8) {
    const std::u16string text = utf16FromUtf8(utf8);
    const size_t bytes = (text.size() + 1) * sizeof(char16_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return false;
    if (void* target = GlobalLock(memory)) {
        std::memcpy(target, text.c_str(), bytes);
        GlobalUnlock(memory);
    }
    // Another program (a clipboard manager, a remote desktop) may hold the
    // clipboard open for a moment: ten tries over half a second.
    bool opened = false;
    for (int attempt = 0; attempt < 10 && !(opened = OpenClipboard(window_) != FALSE); ++attempt) Sleep(50);
    // Unlike X11, the clipboard keeps the text after the program has ended.
    if (opened) {
        EmptyClipboard();
        if (SetClipboardData(CF_UNICODETEXT, memory)) memory = nullptr;  // the clipboard owns it now
        CloseClipboard();
    }
    const bool placed = memory == nullptr;
    if (memory) GlobalFree(memory);
    return placed;
}

void Win32Window::runEventLoop(const std::atomic<bool>& logicDone) {
    present();
    while (!logicDone.load()) {
        // The pointer outside the window sends no WM_MOUSEMOVE, so it is
        // read four times a second, as on Linux; inside, messages carry it.
        // Reading it more often would wake the program for nothing.
        const bool inside = pointerInside_ || dragging_ || input_.buttons() != NoButton;
        DWORD timeout = PointerPollMs;
        const DWORD sinceFrame = GetTickCount() - lastPresent_;
        if (turns_.frameWaits(view_, presented_, !input_.gone()))
            timeout = sinceFrame >= MinFrameMs ? 0 : std::min<DWORD>(timeout, MinFrameMs - sinceFrame);
        MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (!inside || dragging_) refreshPointerFromGlobal();
        wakePending_.store(false);
        carryOutRequests();
        if (!input_.gone() && (turns_.frameAskedNow() || GetTickCount() - lastPresent_ >= MinFrameMs)) present();
    }
}

LRESULT Win32Window::handleMessage(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_CLOSE:
        // Alt+F4 or a close message: refused in the middle of a run.
        if (input_.askToClose()) ShowWindow(window_, SW_HIDE);
        noteInput();
        return 0;
    case WM_QUERYENDSESSION:
        if (!input_.closeHeld()) return TRUE;
        // Windows shows the reason beside the program and lets the user
        // wait for the run or end the session anyway.
        if (!shutdownReasonSet_) shutdownReasonSet_ = ShutdownBlockReasonCreate(window_, ShutdownReason) != FALSE;
        input_.refuseClose();
        noteInput();
        return FALSE;
    case WM_ENDSESSION:
        if (w) {
            // The session ends anyway: the run is told, and the few seconds
            // Windows gives go to it; whatever is not done by then is left
            // to the run's record, which finishes the file next time.
            input_.markGone();
            for (int waited = 0; input_.closeHeld() && waited < 4500; waited += 50) Sleep(50);
        }
        return 0;
    case CloseReleasedMessage:
        if (shutdownReasonSet_ && !input_.closeHeld()) {
            ShutdownBlockReasonDestroy(window_);
            shutdownReasonSet_ = false;
        }
        return 0;
    case WM_ERASEBKGND: return 1;  // the frame covers the whole window
    case WM_PAINT: paint(); return 0;
    case WM_MOUSEMOVE:
        if (!pointerInside_) {
            // Asks for WM_MOUSELEAVE, so the loop goes back to polling.
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_, 0};
            TrackMouseEvent(&track);
            pointerInside_ = true;
        }
        if (dragging_) {
            // Every step of the pointer moves the window by as much, from
            // where both were at the press, at the position the message
            // carried, however late it is read.
            const DWORD at = GetMessagePos();
            const POINT global{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
            SetWindowPos(window_, nullptr, dragWindow_.x + global.x - dragPointer_.x,
                         dragWindow_.y + global.y - dragPointer_.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            refreshPointerFromGlobal();
        } else {
            storePointer(GET_X_LPARAM(l), GET_Y_LPARAM(l));
        }
        return 0;
    case WM_MOUSELEAVE: pointerInside_ = false; return 0;
    case WM_LBUTTONDOWN:
        pressAt(l);
        input_.leftDown();
        // The bar's right end drags the window, tested at the press's own
        // place: the pointer the program last polled may be from before a
        // minimize, far from here.
        if (const MousePosition at = input_.pointer(); dragArea_.contains(at.x, at.y)) {
            RECT where{};
            GetWindowRect(window_, &where);
            dragging_ = true;
            dragWindow_ = {where.left, where.top};
            dragPointer_ = {where.left + GET_X_LPARAM(l), where.top + GET_Y_LPARAM(l)};
        }
        noteInput();
        return 0;
    case WM_LBUTTONUP:
        input_.leftUp();
        dragging_ = false;
        ReleaseCapture();
        noteInput();
        return 0;
    case WM_RBUTTONDOWN:
        pressAt(l);
        input_.rightDown();
        noteInput();
        return 0;
    case WM_RBUTTONUP:
        input_.rightUp();
        ReleaseCapture();
        noteInput();
        return 0;
    case WM_CAPTURECHANGED: dragging_ = false; return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 and the other system keys keep their usual meaning; only
        // F10, which Windows sends this way, is the program's key.
        if (w != VK_F10) break;
        [[fallthrough]];
    case WM_KEYDOWN: {
        const auto vk = static_cast<unsigned>(w);
        setAsyncKey(vk, true);
        const Key key = win32::keyForVirtualKey(vk);
        if (!key.none()) input_.putKey(key);
        noteInput();
        return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        setAsyncKey(static_cast<unsigned>(w), false);
        noteInput();
        if (message == WM_SYSKEYUP) break;
        return 0;
    case WM_CHAR: {
        const Key key = win32::keyForCharacter(static_cast<char16_t>(w));
        if (!key.none()) {
            input_.putKey(key);
            noteInput();
        }
        return 0;
    }
    case WM_DPICHANGED:
        // Moved to a monitor of another density.
        moveToDpi(HIWORD(w), *reinterpret_cast<const RECT*>(l));
        return 0;
    case WakeMessage: return 0;
    default: break;
    }
    return DefWindowProcW(window_, message, w, l);
}

// A button goes down: the pointer is where the press was, and the window
// captures the pointer, so the release and the moves of a drag arrive even
// when it leaves the window.
void Win32Window::pressAt(LPARAM l) {
    storePointer(GET_X_LPARAM(l), GET_Y_LPARAM(l));
    SetCapture(window_);
}

void Win32Window::setAsyncKey(unsigned vk, bool down) {
    AsyncKey key;
    if (win32::asyncKeyForVirtualKey(vk, key)) input_.setAsyncKey(key, down);
}

void Win32Window::minimize() {
    {
        std::lock_guard<std::mutex> g(requestLock_);
        minimizeRequested_ = true;
    }
    wake();
}

void Win32Window::setClipboardText(const std::string& utf8) {
    {
        std::lock_guard<std::mutex> g(requestLock_);
        clipboardText_ = utf8;
        clipboardRequested_ = true;
        clipboardPending_ = true;
    }
    wake();
}

bool Win32Window::clipboardPlaced() {
    // The window's thread places the text; its tries take half a second at
    // most, so the wait is bounded well above that.
    std::unique_lock<std::mutex> g(requestLock_);
    clipboardDone_.wait_for(g, std::chrono::seconds(3), [this] { return !clipboardPending_; });
    return !clipboardPending_ && clipboardPlaced_;
}

void Win32Window::holdClose(bool held) {
    MailboxWindow::holdClose(held);
    if (!held) PostMessageW(window_, CloseReleasedMessage, 0, 0);
}

}  // namespace vuzad
