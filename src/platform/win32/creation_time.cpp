#include "platform/win32/creation_time.h"

#include "platform/win32/win32_names.h"

namespace vuzad::win32 {

std::optional<int64_t> readCreationTime(HANDLE file) {
    FILETIME created{};
    if (!GetFileTime(file, &created, nullptr, nullptr)) return std::nullopt;
    return ticksOf(created);
}

bool writeCreationTime(HANDLE file, int64_t fileTime) {
    if (fileTime <= 0) return false;
    const FILETIME wanted = fileTimeOf(fileTime);
    if (!SetFileTime(file, &wanted, nullptr, nullptr)) return false;
    return readCreationTime(file) == fileTime;
}

// The listing's time is the file's own: nothing else keeps one.
int64_t listedCreationTime(const FileIdentity&, int64_t listed) { return listed; }

bool canStoreCreationTime(HANDLE file) {
    const std::optional<int64_t> before = readCreationTime(file);
    if (!before || *before <= 1) return false;
    // A time one tick earlier reads back only where the file system keeps
    // creation times to the tick, as NTFS does; FAT and exFAT, whose dates
    // start in 1980 and so cannot hold a marker anyway, fail here too.
    if (!writeCreationTime(file, *before - 1)) return false;
    return writeCreationTime(file, *before);
}

}  // namespace vuzad::win32
