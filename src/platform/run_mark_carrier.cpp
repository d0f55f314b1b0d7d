#include "platform/run_mark_carrier.h"

#include <sys/xattr.h>

#include <cerrno>
#include <string>

#include "platform/marker_carrier.h"

namespace vuzad {

namespace {
// Far more than a mark needs; a larger attribute is not one this program
// wrote (a later version's mark is read only for its first byte).
constexpr size_t MaxAttributeBytes = 256;
constexpr const char* ProbeAttribute = "user.vuzad.runprobe";

std::optional<std::string> bytesOf(const char* bytes, ssize_t length) {
    if (length < 0) return std::nullopt;
    return std::string(bytes, static_cast<size_t>(length));
}
}  // namespace

std::optional<std::string> readRunMarkAttribute(int fd) {
    char bytes[MaxAttributeBytes];
    ssize_t length = fgetxattr(fd, RunMarkAttribute, bytes, sizeof bytes);
    // Too long to be one of ours: its first byte still tells a later version.
    if (length < 0 && errno == ERANGE) return std::string(1, '\xff');
    return bytesOf(bytes, length);
}

std::optional<std::string> readRunMarkAttributeAt(int dirFd, const char* name) {
    unsigned char bytes[MaxAttributeBytes];
    ssize_t length = readAttributeAt(dirFd, name, RunMarkAttribute, bytes, sizeof bytes);
    if (length < 0 && errno == ERANGE) return std::string(1, '\xff');
    return bytesOf(reinterpret_cast<const char*>(bytes), length);
}

bool writeRunMarkAttribute(int fd, std::string_view bytes) {
    return fsetxattr(fd, RunMarkAttribute, bytes.data(), bytes.size(), 0) == 0;
}

bool removeRunMarkAttribute(int fd) { return fremovexattr(fd, RunMarkAttribute) == 0 || errno == ENODATA; }

bool canStoreRunMarkAttribute(int fd, size_t size) {
    const std::string scratch(size, '\0');
    if (fsetxattr(fd, ProbeAttribute, scratch.data(), scratch.size(), 0) != 0) return false;
    fremovexattr(fd, ProbeAttribute);
    return true;
}

}  // namespace vuzad
