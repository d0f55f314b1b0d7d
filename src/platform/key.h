#pragma once
#include <cstdint>

namespace vuzad {

// What a key press is. Character keys carry their character; everything else
// is named here. Function keys and Insert are delivered as well, so that a
// panel that moves on any extended key treats them as it always has.
enum class KeyCode : uint8_t {
    None,
    Character,  // a printable character, `byte` in the single-byte code page
    Enter,
    Backspace,
    Escape,
    Home,
    Up,
    PageUp,
    Left,
    Right,
    End,
    Down,
    PageDown,
    Insert,
    Delete,
    Function,  // F1..F12, `byte` its number
};

// One key press as the window delivers it: a code, and for a character or a
// function key its byte. Made by the platform layer from the system's key
// events; the program compares codes and never spells keys as text.
struct Key {
    KeyCode code = KeyCode::None;
    uint8_t byte = 0;

    static constexpr Key character(char c) { return {KeyCode::Character, static_cast<uint8_t>(c)}; }
    static constexpr Key function(int number) { return {KeyCode::Function, static_cast<uint8_t>(number)}; }

    constexpr bool none() const { return code == KeyCode::None; }
    constexpr bool is(KeyCode c) const { return code == c; }
    constexpr bool isCharacter(char c) const { return code == KeyCode::Character && byte == static_cast<uint8_t>(c); }
    // The keys that a PC keyboard reports with a scan code rather than a
    // character: the navigation keys, Insert, Delete and the function keys.
    constexpr bool isExtended() const { return code >= KeyCode::Home && code <= KeyCode::Function; }
    constexpr bool operator==(const Key&) const = default;
};

inline constexpr Key NoKey{};
inline constexpr Key EnterKey{KeyCode::Enter};
inline constexpr Key BackspaceKey{KeyCode::Backspace};
inline constexpr Key EscapeKey{KeyCode::Escape};
inline constexpr Key HomeKey{KeyCode::Home};
inline constexpr Key UpKey{KeyCode::Up};
inline constexpr Key PageUpKey{KeyCode::PageUp};
inline constexpr Key LeftKey{KeyCode::Left};
inline constexpr Key RightKey{KeyCode::Right};
inline constexpr Key EndKey{KeyCode::End};
inline constexpr Key DownKey{KeyCode::Down};
inline constexpr Key PageDownKey{KeyCode::PageDown};
inline constexpr Key InsertKey{KeyCode::Insert};
inline constexpr Key DeleteKey{KeyCode::Delete};

// The key of a character typed in the single-byte code page (its byte, or
// less than 0 for a character outside it); NoKey for the control characters,
// which arrive as key presses of their own.
constexpr Key keyForCodePageByte(int byte) {
    if (byte < 32 || byte == 127 || byte > 255) return NoKey;
    return Key::character(static_cast<char>(byte));
}

}  // namespace vuzad
