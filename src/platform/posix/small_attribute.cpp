/*
 * Thin wrappers over the descriptor forms of the extended-attribute calls, each turning the system
 * call's return code into an optional or a bool.
 */
#include "platform/posix/small_attribute.h"

#include <cerrno>
#include <sys/xattr.h>

namespace vuzad {

std::optional<std::string> readSmallAttribute(int fd, const char* attribute) {
    char bytes[MaxSmallAttributeBytes];
    const ssize_t length = fgetxattr(fd, attribute, bytes, sizeof bytes);
    if (length < 0) return std::nullopt;
    return std::string(bytes, static_cast<size_t>(length));
}

bool writeAttribute(int fd, const char* attribute, std::string_view bytes) {
    return fsetxattr(fd, attribute, bytes.data(), bytes.size(), 0) == 0;
}

// ENODATA means there was nothing to remove, so the file already ends as the caller wants.
bool removeAttribute(int fd, const char* attribute) { return fremovexattr(fd, attribute) == 0 || errno == ENODATA; }

}  // namespace vuzad
