#include "platform/sdl/sdl_window.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "base/screen_scale.h"
#include "platform/sdl/key_encoding.h"
#include "platform/sdl/x11_desktop.h"

namespace vuzad {

namespace {

// A change after a quiet spell is shown at once; while the program draws
// without pause (a progress line during a long count, say) the window shows
// at most one frame per this many milliseconds, so copying frames out does
// not take a core from the work.
constexpr uint32_t MinFrameMs = 8;
// The pointer outside the window sends no motion events, so it is read from
// the X server this often; inside, events carry it and the loop sleeps until
// one comes.
constexpr int OutsidePointerPollMs = 250;

// A small window icon: a grey lock on silver, 16 x 16.
SDL_Surface* makeIcon() {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return nullptr;
    auto* px = static_cast<uint32_t*>(icon->pixels);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool shackle =
                y >= 1 && y < 7 && (x == 4 || x == 5 || x == 10 || x == 11 || ((y == 1 || y == 2) && x > 4 && x < 11));
            bool body = y >= 7 && y < 15 && x >= 2 && x < 14;
            bool hole = body && y >= 9 && y < 13 && x >= 7 && x < 9;
            uint32_t c = 0xFFC0C0C0;
            if ((shackle || body) && !hole) c = 0xFF808080;
            px[y * (icon->pitch / 4) + x] = c;
        }
    return icon;
}

}  // namespace

SdlWindow::SdlWindow(PixelView& frame, DragArea dragArea) : frame_(frame), dragArea_(dragArea) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The window's close comes as its own event, which a run may refuse;
    // SDL_QUIT is then left to the signals that end the program.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("SDL: ") + SDL_GetError());
    wakeEvent_ = SDL_RegisterEvents(1);

    // Made hidden at the frame's size, then sized and placed for the screen
    // before it is first shown.
    window_ = SDL_CreateWindow("Vuzad - Copyright (c) Vuzad developers", 0, 0, frame_.width(), frame_.height(),
                               SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (!window_) throw std::runtime_error(std::string("SDL window: ") + SDL_GetError());
    // The work area is the desktop without panels.
    SDL_Rect area{0, 0, frame_.width(), frame_.height()};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0) SDL_GetDisplayBounds(0, &area);
    factor_ = fittingFactor(askedFactor(std::getenv("GDK_SCALE"), desktopFontDpi(window_)), area.w, area.h,
                            frame_.width(), frame_.height());
    const int width = frame_.width() * factor_, height = frame_.height() * factor_;
    // Centred on the work area, ties to even.
    const int left = centredStart(area.x, area.w, width), top = centredStart(area.y, area.h, height);
    if (factor_ != 1) SDL_SetWindowSize(window_, width, height);
    SDL_SetWindowPosition(window_, left, top);
    askForPlainWindow(window_);
    if (SDL_Surface* icon = makeIcon()) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    SDL_ShowWindow(window_);
    SDL_SetWindowPosition(window_, left, top);
    SDL_StartTextInput();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    frame_.setChangeListener([this] {
        if (turns_.changeNeedsWake()) wake();
    });
}

SdlWindow::~SdlWindow() {
    frame_.setChangeListener(nullptr);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlWindow::wake() {
    if (wakePending_.exchange(true)) return;
    SDL_Event e{};
    e.type = wakeEvent_;
    SDL_PushEvent(&e);
}

void SdlWindow::presentNow() {
    turns_.askForFrameNow();
    wake();
}

void SdlWindow::present() {
    uint64_t count = frame_.changeCount();
    if (count == presented_) return;
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return;
    // After an expose the window needs every row again; otherwise only the
    // rows drawn since the last frame are copied and sent to the X server,
    // which keeps a progress picture from costing a whole frame each step.
    const bool wholeFrame = presented_ == ~uint64_t(0);
    presented_ = count;
    lastPresent_ = SDL_GetTicks();
    const int width = frame_.width(), height = frame_.height();
    const int shownWidth = width * factor_, shownHeight = height * factor_;
    const bool direct =
        target->format->format == SDL_PIXELFORMAT_RGB888 || target->format->format == SDL_PIXELFORMAT_ARGB8888;
    // A window that a window manager gave another size shows what fits of
    // the frame at its factor (and is asked for its size back on its next
    // size change).
    const bool fits = target->w == shownWidth && target->h == shownHeight;
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    RowSpan rows{0, height};
    if (direct && fits && factor_ == 1) {
        auto* pixels = static_cast<uint32_t*>(target->pixels);
        if (wholeFrame) frame_.copyPixels(pixels, target->pitch / 4);
        else rows = frame_.copyChangedRows(pixels, target->pitch / 4);
    } else {
        // The frame's own pixels are kept aside, and the rows that changed
        // are shown at the window's factor, each pixel a square.
        staging_.resize(static_cast<size_t>(width) * height);
        if (wholeFrame || !direct || !fits) frame_.copyPixels(staging_.data(), width);
        else rows = frame_.copyChangedRows(staging_.data(), width);
        if (direct && fits) {
            scaleRows(staging_.data(), width, width, rows.top, rows.bottom, factor_,
                      static_cast<uint32_t*>(target->pixels), target->pitch / 4);
        } else {
            const uint32_t* shown = staging_.data();
            if (factor_ != 1) {
                scaled_.resize(static_cast<size_t>(shownWidth) * shownHeight);
                scaleRows(staging_.data(), width, width, 0, height, factor_, scaled_.data(), shownWidth);
                shown = scaled_.data();
            }
            SDL_ConvertPixels(std::min(shownWidth, target->w), std::min(shownHeight, target->h), SDL_PIXELFORMAT_RGB888,
                              shown, shownWidth * 4, target->format->format, target->pixels, target->pitch);
        }
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (rows.empty()) return;
    const SDL_Rect strip{0, rows.top * factor_, std::min(shownWidth, target->w),
                         std::min((rows.bottom - rows.top) * factor_, target->h)};
    SDL_UpdateWindowSurfaceRects(window_, &strip, 1);
}

void SdlWindow::refreshPointerFromGlobal() {
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(window_, &wx, &wy);
    storePointer(gx - wx, gy - wy);
}

void SdlWindow::storePointer(int windowX, int windowY) {
    if (input_.setPointer(toFramePixel(windowX, factor_), toFramePixel(windowY, factor_))) input_.noteInput();
}

void SdlWindow::dragTo(int globalX, int globalY) {
    const int x = dragWindowX_ + globalX - dragPointerX_, y = dragWindowY_ + globalY - dragPointerY_;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window_, &wx, &wy);
    if (wx != x || wy != y) SDL_SetWindowPosition(window_, x, y);
}

void SdlWindow::carryOutRequests() {
    bool doMinimize = false, doClipboard = false;
    std::string text;
    {
        std::lock_guard<std::mutex> g(requestLock_);
        doMinimize = minimizeRequested_;
        doClipboard = clipboardRequested_;
        minimizeRequested_ = clipboardRequested_ = false;
        if (doClipboard) text.swap(clipboardText_);
    }
    if (doMinimize && (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0) {
        // The press on the minimize icon is still held: its release would
        // reach no window once it is minimized, SDL would keep the button
        // down, and take the first press after the restore for a repeat of
        // it and drop it. The window goes once the button is released.
        std::lock_guard<std::mutex> g(requestLock_);
        minimizeRequested_ = true;
        doMinimize = false;
    }
    if (doMinimize) SDL_MinimizeWindow(window_);  // a no-op without a window manager
    if (doClipboard) SDL_SetClipboardText(text.c_str());
}

void SdlWindow::runEventLoop(const std::atomic<bool>& logicDone) {
    present();
    while (!logicDone.load()) {
        bool inside = SDL_GetMouseFocus() == window_ || dragging_ || input_.buttons() != NoButton;
        SDL_Event event;
        int timeout = inside ? RestWaitMs : OutsidePointerPollMs;
        const uint32_t sinceFrame = SDL_GetTicks() - lastPresent_;
        // A frame waits to be shown (never once the window is closed: then
        // nothing is shown any more and the loop only waits for the end).
        if (turns_.frameWaits(frame_, presented_, !input_.gone()))
            timeout = sinceFrame >= MinFrameMs ? 0 : std::min<int>(timeout, static_cast<int>(MinFrameMs - sinceFrame));
        if (SDL_WaitEventTimeout(&event, timeout)) {
            do handleEvent(event);
            while (SDL_PollEvent(&event));
        }
        if (!inside || dragging_) refreshPointerFromGlobal();
        wakePending_.store(false);
        carryOutRequests();
        if (!input_.gone() && (turns_.frameAskedNow() || SDL_GetTicks() - lastPresent_ >= MinFrameMs)) present();
    }
}

// The window manager's close, or Alt+F4: refused while a run holds it.
void SdlWindow::closeAsked() {
    if (input_.askToClose()) SDL_HideWindow(window_);
}

void SdlWindow::handleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_SYSWMEVENT: {
        // Every step of a drag moves the window by as much as the pointer
        // moved from the press, at the position each motion (and the
        // release) carried, however late the loop reads it.
        int gx = 0, gy = 0;
        if (dragging_ && pointerOnScreenAt(e, gx, gy)) dragTo(gx, gy);
        return;  // not input of its own: the SDL event for it follows
    }
    case SDL_QUIT:
        // SIGTERM or SIGINT: not refused, but a run finishes before the end.
        input_.markGone();
        SDL_HideWindow(window_);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            closeAsked();
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_RESTORED ||
                   e.window.event == SDL_WINDOWEVENT_SHOWN) {
            presented_ = ~uint64_t(0);
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            // The window keeps the frame's size at its factor.
            const int width = frame_.width() * factor_, height = frame_.height() * factor_;
            if (e.window.data1 != width || e.window.data2 != height) SDL_SetWindowSize(window_, width, height);
            presented_ = ~uint64_t(0);
        } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) {
            dragging_ = false;  // a drag ends with the window out of sight
        }
        break;
    case SDL_MOUSEMOTION:
        if (dragging_) {
            refreshPointerFromGlobal();  // the window itself moves with the X server's motion events
        } else {
            input_.setPointer(toFramePixel(e.motion.x, factor_), toFramePixel(e.motion.y, factor_));
        }
        break;
    case SDL_MOUSEBUTTONDOWN: {
        const int x = toFramePixel(e.button.x, factor_), y = toFramePixel(e.button.y, factor_);
        input_.setPointer(x, y);
        if (e.button.button == SDL_BUTTON_LEFT) {
            input_.leftDown();
            // The bar's right end drags the window, tested at the press's
            // own place: the pointer the program last polled may be from
            // before a minimize, far from here.
            if (dragArea_.contains(x, y)) {
                dragging_ = true;
                SDL_GetWindowPosition(window_, &dragWindowX_, &dragWindowY_);
                dragPointerX_ = dragWindowX_ + e.button.x;
                dragPointerY_ = dragWindowY_ + e.button.y;
            }
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
            input_.rightDown();
        }
        break;
    }
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
            input_.leftUp();
            // The release comes where the last motion step left the pointer.
            dragging_ = false;
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
            input_.rightUp();
        }
        break;
    case SDL_KEYDOWN: handleKeyDown(e); break;
    case SDL_KEYUP: setAsyncKey(e, false); break;
    case SDL_TEXTINPUT: handleText(e.text.text); break;
    default: break;
    }
    // Every event but the logic thread's own wake-up may be input it waits
    // for; it is counted once its effect is stored, so the woken thread
    // finds it.
    if (e.type != wakeEvent_) input_.noteInput();
}

void SdlWindow::setAsyncKey(const SDL_Event& e, bool down) {
    AsyncKey key;
    if (asyncKeyFor(e.key.keysym.sym, (e.key.keysym.mod & KMOD_NUM) != 0, key)) input_.setAsyncKey(key, down);
}

void SdlWindow::handleKeyDown(const SDL_Event& e) {
    setAsyncKey(e, true);
    const Key key = keyForKeyDown(e.key.keysym.sym, (e.key.keysym.mod & KMOD_NUM) != 0);
    if (!key.none()) input_.putKey(key);
}

void SdlWindow::handleText(const char* utf8) {
    // Several characters typed at once: as with keys, the last one stays.
    for (Key key : keysForTypedText(utf8)) input_.putKey(key);
}

void SdlWindow::minimize() {
    {
        std::lock_guard<std::mutex> g(requestLock_);
        minimizeRequested_ = true;
    }
    wake();
}

void SdlWindow::setClipboardText(const std::string& utf8) {
    {
        std::lock_guard<std::mutex> g(requestLock_);
        clipboardText_ = utf8;
        clipboardRequested_ = true;
    }
    wake();
}

}  // namespace vuzad
