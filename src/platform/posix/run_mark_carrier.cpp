#include "platform/posix/run_mark_carrier.h"

#include <cerrno>
#include <string>

#include "platform/posix/marker_carrier.h"
#include "platform/posix/small_attribute.h"

namespace vuzad {

namespace {
constexpr const char* ProbeAttribute = "user.vuzad.runprobe";

// An attribute too long to be one of ours is a later version's mark: its
// first byte, a version this program does not know, says so.
std::optional<std::string> markOrLater(std::optional<std::string> bytes) {
    if (!bytes && errno == ERANGE) return std::string(1, '\xff');
    return bytes;
}
}  // namespace

std::optional<std::string> readRunMarkAttribute(int fd) {
    return markOrLater(readSmallAttribute(fd, RunMarkAttribute));
}

std::optional<std::string> readRunMarkAttributeAt(int dirFd, const char* name) {
    unsigned char bytes[MaxSmallAttributeBytes];
    const ssize_t length = readAttributeAt(dirFd, name, RunMarkAttribute, bytes, sizeof bytes);
    if (length < 0) return markOrLater(std::nullopt);
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

bool writeRunMarkAttribute(int fd, std::string_view bytes) { return writeAttribute(fd, RunMarkAttribute, bytes); }

bool removeRunMarkAttribute(int fd) { return removeAttribute(fd, RunMarkAttribute); }

bool canStoreRunMarkAttribute(int fd, size_t size) {
    if (!writeAttribute(fd, ProbeAttribute, std::string(size, '\0'))) return false;
    (void)removeAttribute(fd, ProbeAttribute);
    return true;
}

}  // namespace vuzad
