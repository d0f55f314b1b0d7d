#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vuzad {

// The small extended attributes the program keeps beside a file's bytes
// (the key check, the mark of a run in progress), on an open file.

// Far more than any of them needs; a larger attribute is not one this
// program wrote.
inline constexpr size_t MaxSmallAttributeBytes = 256;

// The attribute's bytes; empty when the file has none, it cannot be read,
// or it is longer than MaxSmallAttributeBytes (errno is then ERANGE).
std::optional<std::string> readSmallAttribute(int fd, const char* attribute);
// Stores the attribute (replacing any earlier one). Does not flush.
bool writeAttribute(int fd, const char* attribute, std::string_view bytes);
// Removes the attribute; true when the file has none afterwards. Does not flush.
bool removeAttribute(int fd, const char* attribute);

}  // namespace vuzad
