#include "platform/posix/marker_carrier.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>

#include "base/file_time.h"

namespace vuzad {

namespace {

// ntfs-3g, and every other FUSE file system, reports this magic number.
constexpr long FuseSuperMagic = 0x65735546;

// A scratch attribute that tells whether the file system accepts the own
// attribute, without ever touching the attribute that readCreationTime reads.
constexpr const char* ProbeAttribute = "user.vuzad.probe";

constexpr size_t TimeBytes = 8;

#if defined(__NR_getxattrat)
constexpr long GetxattratNumber = __NR_getxattrat;
#elif (defined(__x86_64__) && !defined(__ILP32__)) || defined(__aarch64__)
// The number comes from the system-call table that all newer architectures
// share; kernels before 6.13 answer ENOSYS to it.
constexpr long GetxattratNumber = 464;
#else
constexpr long GetxattratNumber = -1;
#endif

// The argument block of getxattrat.
struct XattrArgs {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

void encodeTime(int64_t fileTime, unsigned char out[TimeBytes]) {
    uint64_t bits = static_cast<uint64_t>(fileTime);
    for (size_t i = 0; i < TimeBytes; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// An attribute of any other length is not ours (or is damaged) and is treated
// as absent, so that the next carrier in line decides.
std::optional<int64_t> decodeTime(const unsigned char* bytes, ssize_t length) {
    if (length != static_cast<ssize_t>(TimeBytes)) return std::nullopt;
    uint64_t bits = 0;
    for (size_t i = 0; i < TimeBytes; ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return static_cast<int64_t>(bits);
}

std::optional<int64_t> timeAttribute(int fd, const char* attribute) {
    unsigned char bytes[TimeBytes];
    return decodeTime(bytes, fgetxattr(fd, attribute, bytes, sizeof bytes));
}

bool setTimeAttribute(int fd, const char* attribute, int64_t fileTime, int flags) {
    unsigned char bytes[TimeBytes];
    encodeTime(fileTime, bytes);
    return fsetxattr(fd, attribute, bytes, sizeof bytes, flags) == 0;
}

// -1 while no route is chosen yet; otherwise a NameAttributeRoute.
std::atomic<int> chosenRoute{-1};
std::atomic<int> forcedRoute{-1};

detail::NameAttributeRoute fallbackRoute() {
    return access("/proc/self/fd", X_OK) == 0 ? detail::NameAttributeRoute::ProcPath
                                              : detail::NameAttributeRoute::OpenEntry;
}

detail::NameAttributeRoute currentRoute() {
    int forced = forcedRoute.load(std::memory_order_relaxed);
    if (forced >= 0) return static_cast<detail::NameAttributeRoute>(forced);
    int chosen = chosenRoute.load(std::memory_order_relaxed);
    if (chosen >= 0) return static_cast<detail::NameAttributeRoute>(chosen);
    auto route = GetxattratNumber >= 0 ? detail::NameAttributeRoute::SystemCall : fallbackRoute();
    chosenRoute.store(static_cast<int>(route), std::memory_order_relaxed);
    return route;
}

ssize_t attributeAt(int dirFd, const char* name, const char* attribute, unsigned char* buffer, size_t size) {
    if (dirFd == AT_FDCWD) return getxattr(name, attribute, buffer, size);
    switch (currentRoute()) {
    case detail::NameAttributeRoute::SystemCall: {
        XattrArgs args{reinterpret_cast<uintptr_t>(buffer), static_cast<uint32_t>(size), 0};
        long result = syscall(GetxattratNumber, dirFd, name, 0, attribute, &args, sizeof args);
        // ENOSYS: an older kernel. EPERM: a sandbox that filters system calls
        // it does not know. Either way the other routes give the same answer.
        if (result < 0 && (errno == ENOSYS || errno == EPERM) && forcedRoute.load() < 0) {
            chosenRoute.store(static_cast<int>(fallbackRoute()));
            return attributeAt(dirFd, name, attribute, buffer, size);
        }
        return static_cast<ssize_t>(result);
    }
    case detail::NameAttributeRoute::ProcPath: {
        char path[64 + 4096];
        int length = std::snprintf(path, sizeof path, "/proc/self/fd/%d/%s", dirFd, name);
        if (length > 0 && static_cast<size_t>(length) < sizeof path) return getxattr(path, attribute, buffer, size);
        break;  // A name too long for the buffer goes through an open of its own.
    }
    case detail::NameAttributeRoute::OpenEntry: break;
    }
    // Non-blocking, so that an entry that turned into a FIFO since the caller
    // looked at it cannot hang the scan.
    int fd = openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    ssize_t result = fgetxattr(fd, attribute, buffer, size);
    int saved = errno;
    ::close(fd);
    errno = saved;
    return result;
}

std::optional<int64_t> timeAttributeAt(int dirFd, const char* name, const char* attribute) {
    unsigned char bytes[TimeBytes];
    return decodeTime(bytes, attributeAt(dirFd, name, attribute, bytes, sizeof bytes));
}

std::optional<int64_t> birthTime(int fd) {
    struct statx info {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &info) != 0) return std::nullopt;
    if (!(info.stx_mask & STATX_BTIME)) return std::nullopt;
    return fileTimeFromUnix(info.stx_btime.tv_sec, info.stx_btime.tv_nsec);
}

}  // namespace

bool mayHaveNtfsCreationTime(int fd) {
    struct statfs info {};
    return fstatfs(fd, &info) == 0 && static_cast<long>(info.f_type) == FuseSuperMagic;
}

std::optional<int64_t> readCreationTime(int fd) {
    if (auto own = timeAttribute(fd, OwnCreationTimeAttribute)) return own;
    if (mayHaveNtfsCreationTime(fd)) {
        if (auto ntfs = timeAttribute(fd, NtfsCreationTimeAttribute)) return ntfs;
    }
    return birthTime(fd);
}

std::optional<int64_t> readCreationTimeAt(int dirFd, const char* name, bool ntfsVolume,
                                          std::optional<int64_t> birthTimeOfEntry) {
    if (auto own = timeAttributeAt(dirFd, name, OwnCreationTimeAttribute)) return own;
    if (ntfsVolume) {
        if (auto ntfs = timeAttributeAt(dirFd, name, NtfsCreationTimeAttribute)) return ntfs;
    }
    return birthTimeOfEntry;
}

bool writeCreationTime(int fd, int64_t fileTime) {
    bool ntfsStored = false;
    if (mayHaveNtfsCreationTime(fd) && timeAttribute(fd, NtfsCreationTimeAttribute)) {
        ntfsStored = setTimeAttribute(fd, NtfsCreationTimeAttribute, fileTime, 0);
    }
    // The own attribute is read first, so where it exists (a file copied with
    // its attributes onto NTFS, say) it must carry the new time as well, or a
    // decrypted file would still read as encrypted.
    if (!ntfsStored || timeAttribute(fd, OwnCreationTimeAttribute)) {
        setTimeAttribute(fd, OwnCreationTimeAttribute, fileTime, 0);
    }
    // Reading back is the one test that covers every mix of carriers.
    return readCreationTime(fd) == fileTime;
}

bool canStoreCreationTime(int fd) {
    bool ntfsWritable = false;
    if (mayHaveNtfsCreationTime(fd)) {
        if (auto ntfs = timeAttribute(fd, NtfsCreationTimeAttribute)) {
            ntfsWritable = setTimeAttribute(fd, NtfsCreationTimeAttribute, *ntfs, XATTR_REPLACE);
        }
    }
    if (auto own = timeAttribute(fd, OwnCreationTimeAttribute)) {
        return setTimeAttribute(fd, OwnCreationTimeAttribute, *own, XATTR_REPLACE);
    }
    if (ntfsWritable) return true;
    unsigned char scratch[TimeBytes] = {};
    if (fsetxattr(fd, ProbeAttribute, scratch, sizeof scratch, 0) != 0) return false;
    fremovexattr(fd, ProbeAttribute);
    return true;
}

ssize_t readAttributeAt(int dirFd, const char* name, const char* attribute, unsigned char* buffer, size_t size) {
    return attributeAt(dirFd, name, attribute, buffer, size);
}

namespace detail {

NameAttributeRoute nameAttributeRoute() { return currentRoute(); }

void forceNameAttributeRoute(std::optional<NameAttributeRoute> route) {
    forcedRoute.store(route ? static_cast<int>(*route) : -1);
}

}  // namespace detail

}  // namespace vuzad
