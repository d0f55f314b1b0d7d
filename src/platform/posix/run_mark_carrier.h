#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vuzad {

// The mark of a run in progress travels with the file, in an extended
// attribute, as the marker and its key check do: it goes wherever the file
// goes with its attributes (another folder, another file system that keeps
// user attributes, NTFS through ntfs-3g).
inline constexpr const char* RunMarkAttribute = "user.vuzad.run";

// The attribute's bytes; empty when the file has none or it cannot be read.
std::optional<std::string> readRunMarkAttribute(int fd);
// The same for an entry named relative to an open folder (dirFd may be
// AT_FDCWD), for the folder scan. Symbolic links are followed.
std::optional<std::string> readRunMarkAttributeAt(int dirFd, const char* name);

// Stores the attribute (replacing any earlier one). Does not flush.
bool writeRunMarkAttribute(int fd, std::string_view bytes);

// Removes the attribute; true when the file has none afterwards. Does not flush.
bool removeRunMarkAttribute(int fd);

// Whether the file can hold the attribute, found by adding and removing a
// scratch attribute of the same size; the file's own attributes are left alone.
bool canStoreRunMarkAttribute(int fd, size_t size);

}  // namespace vuzad
