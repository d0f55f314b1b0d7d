#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vuzad {

// The key check travels beside the encryption marker, in an extended
// attribute of the encrypted file. ntfs-3g keeps user attributes too, so the
// same attribute serves files on NTFS volumes.
inline constexpr const char* KeyCheckAttribute = "user.vuzad.keycheck";

// The attribute's bytes; empty when the file has none or it cannot be read.
std::optional<std::string> readKeyCheckAttribute(int fd);

// Stores the attribute (replacing any earlier one). Does not flush: the
// marker's write right after it flushes both.
bool writeKeyCheckAttribute(int fd, std::string_view bytes);

// Removes the attribute; true when the file has none afterwards.
bool removeKeyCheckAttribute(int fd);

}  // namespace vuzad
