#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace vuzad {

// Linux cannot set a file's creation time, so the encryption marker travels
// in extended attributes. Both hold a file time (100 ns ticks since
// 1601-01-01 UTC) as 8 bytes, little endian:
//   - the program's own attribute, on any file system with user attributes;
//   - ntfs-3g's view of the real NTFS creation time, so that files marked on
//     Windows are recognised and Windows sees the marks written here.
inline constexpr const char* OwnCreationTimeAttribute = "user.vuzad.crtime";
inline constexpr const char* NtfsCreationTimeAttribute = "system.ntfs_crtime";

// True when the file system under fd is one where the NTFS creation time may
// exist (ntfs-3g runs through FUSE). Ask once per folder or per open file, not
// per entry: it costs a system call that answers the same for a whole folder.
bool mayHaveNtfsCreationTime(int fd);

// The creation time of an open file: the own attribute if present, else the
// NTFS creation time on ntfs-3g, else the birth time the file system reports.
// Empty when there is none; callers then use the last-write time.
std::optional<int64_t> readCreationTime(int fd);

// The same for an entry named relative to an open folder, for the folder
// scan. Symbolic links are followed. The caller passes what it already knows:
// whether the folder may carry NTFS times (mayHaveNtfsCreationTime on the
// folder) and the birth time from its own statx call, so that a plain entry
// costs one attribute lookup. dirFd may be AT_FDCWD.
std::optional<int64_t> readCreationTimeAt(int dirFd, const char* name, bool ntfsVolume,
                                          std::optional<int64_t> birthTime);

// Stores a creation time so that readCreationTime returns it afterwards: in
// the NTFS creation time where the file has one, otherwise in the own
// attribute. Returns false when it could not be stored or did not read back.
// Does not flush; DataFile::writeCreationTime does.
bool writeCreationTime(int fd, int64_t fileTime);

// Tells, before a byte of the file is changed, whether writeCreationTime can
// succeed on this file, by rewriting what is already there or by adding and
// removing a scratch attribute. What readCreationTime returns is unchanged.
bool canStoreCreationTime(int fd);

// Reads any attribute of an entry named relative to an open folder
// (dirFd may be AT_FDCWD), links followed, by the cheapest route the system
// offers: the length read, or -1 with errno set (ERANGE: longer than size).
ssize_t readAttributeAt(int dirFd, const char* name, const char* attribute, unsigned char* buffer, size_t size);

namespace detail {

// How an attribute of a name relative to a folder is read. The system call
// that takes a folder descriptor exists from Linux 6.13; older kernels go
// through /proc, or, without /proc, open the entry. Chosen at the first use;
// tests force each route to check that they agree.
enum class NameAttributeRoute { SystemCall, ProcPath, OpenEntry };
NameAttributeRoute nameAttributeRoute();
void forceNameAttributeRoute(std::optional<NameAttributeRoute> route);

}  // namespace detail

}  // namespace vuzad
