#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/window_port.h"

namespace vuzad {

// The program's key texts for a key press reported by SDL (an SDL_Keycode
// and whether Num Lock is on): "\r", "\b", "\x1b", or character 0 followed
// by the scan letter ("\0H" for Up). Empty for keys that arrive as text
// input instead (printable characters) and for keys never delivered (Tab).
std::string keyTextForKeyDown(int32_t sdlKeycode, bool numLock);

// The key texts of typed text (UTF-8): each character in the single-byte
// code page, control characters and characters outside it left out.
std::string keyTextsForTypedText(std::string_view utf8);

// The navigation key an SDL keycode stands for, for the "down or pressed
// since" state (the keypad's only with Num Lock off); false when it is none.
bool asyncKeyFor(int32_t sdlKeycode, bool numLock, AsyncKey& key);

// The one-key slot: a key that arrives before the previous one was read
// replaces it; reading empties the slot.
class KeySlot {
public:
    void put(std::string key) {
        std::lock_guard<std::mutex> g(lock_);
        key_ = std::move(key);
    }
    std::string take() {
        std::lock_guard<std::mutex> g(lock_);
        std::string key;
        key.swap(key_);
        return key;
    }

private:
    std::mutex lock_;
    std::string key_;
};

}  // namespace vuzad
