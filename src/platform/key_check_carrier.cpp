#include "platform/key_check_carrier.h"

#include <sys/xattr.h>

#include <cerrno>

namespace vuzad {

namespace {
// Far more than a check needs; a larger attribute is not one of ours.
constexpr size_t MaxAttributeBytes = 256;
}  // namespace

std::optional<std::string> readKeyCheckAttribute(int fd) {
    char bytes[MaxAttributeBytes];
    const ssize_t length = fgetxattr(fd, KeyCheckAttribute, bytes, sizeof bytes);
    if (length < 0) return std::nullopt;
    return std::string(bytes, static_cast<size_t>(length));
}

bool writeKeyCheckAttribute(int fd, std::string_view bytes) {
    return fsetxattr(fd, KeyCheckAttribute, bytes.data(), bytes.size(), 0) == 0;
}

bool removeKeyCheckAttribute(int fd) {
    return fremovexattr(fd, KeyCheckAttribute) == 0 || errno == ENODATA;
}

}  // namespace vuzad
