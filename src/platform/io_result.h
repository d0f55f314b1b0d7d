#pragma once
#include <cerrno>
#include <string>
#include <system_error>

namespace vuzad {

// What one file operation did: succeeded, or failed with the system's error
// number (an errno value), so that a message can say why ("No space left on
// device") rather than only that it failed. Converts to true on success.
struct [[nodiscard]] IoResult {
    int error = 0;

    static IoResult done() { return {}; }
    // A failure without an error number still counts as one: EIO stands in.
    static IoResult failed(int error) { return {error != 0 ? error : EIO}; }

    explicit operator bool() const { return error == 0; }
};

// The system's text for an error number, "No space left on device".
inline std::string errorText(int error) { return std::generic_category().message(error); }

}  // namespace vuzad
