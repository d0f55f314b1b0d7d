#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <utility>

#include "base/file_time.h"
#include "base/paths.h"
#include "platform/posix/key_check_carrier.h"
#include "platform/posix/marker_carrier.h"
#include "platform/posix/run_mark_carrier.h"

namespace vuzad {

namespace {

std::atomic<uint64_t> dataSyncs{0};

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

int64_t fileTimeOf(const struct statx_timestamp& stamp) { return fileTimeFromUnix(stamp.tv_sec, stamp.tv_nsec); }

int64_t fileTimeOf(const struct timespec& stamp) { return fileTimeFromUnix(stamp.tv_sec, stamp.tv_nsec); }

FileIdentity identityOf(const struct statx& info) {
    FileIdentity id{makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino, 0};
    if (info.stx_mask & STATX_BTIME) id.birth = info.stx_btime.tv_sec * int64_t{1000000000} + info.stx_btime.tv_nsec;
    return id;
}

// Examines one entry of the folder open as dirFd. Links are followed for the
// type, so a link to a folder is a folder; a link that leads nowhere (or in a
// circle) is kept as an entry that is neither folder nor file. Automount
// points are not triggered just because a folder is listed. Returns false
// for an entry that vanished or cannot be examined.
bool examineEntry(int dirFd, const char* name, bool folderOnNtfs, dev_t folderDevice, FolderEntry& entry) {
    constexpr unsigned Wanted = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_INO;
    struct statx info {};
    bool leadsNowhere = false;
    if (statx(dirFd, name, AT_NO_AUTOMOUNT, Wanted, &info) != 0) {
        if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, Wanted, &info) != 0) return false;
        if (!S_ISLNK(info.stx_mode)) return false;
        leadsNowhere = true;
    }
    entry.name = name;
    entry.isFolder = !leadsNowhere && S_ISDIR(info.stx_mode);
    entry.isRegularFile = !leadsNowhere && S_ISREG(info.stx_mode);
    entry.size = entry.isFolder ? 0 : info.stx_size;
    entry.identity = identityOf(info);
    entry.lastWriteTime = fileTimeOf(info.stx_mtime);
    std::optional<int64_t> birth;
    if (info.stx_mask & STATX_BTIME) birth = fileTimeOf(info.stx_btime);
    std::optional<int64_t> creation = birth;
    // Only files and folders can carry attributes; a special file is never
    // opened and needs no marker.
    if (entry.isFolder || entry.isRegularFile) {
        // An entry on another device (a mount point, or a link that leaves
        // the folder's file system) may sit on NTFS although the folder
        // does not; one extra lookup settles it.
        bool sameDevice = makedev(info.stx_dev_major, info.stx_dev_minor) == folderDevice;
        creation = readCreationTimeAt(dirFd, name, folderOnNtfs || !sameDevice, birth);
    }
    if (entry.isRegularFile) entry.runMark = readRunMarkAttributeAt(dirFd, name).value_or(std::string());
    entry.creationTime = creation.value_or(entry.lastWriteTime);
    return true;
}

dev_t deviceOf(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? info.st_dev : 0;
}

}  // namespace

std::string currentDirectory() {
    std::string buffer(256, '\0');
    while (true) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE || buffer.size() >= (size_t{1} << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

IoResult changeDirectory(const std::string& path) {
    return chdir(path.c_str()) == 0 ? IoResult::done() : IoResult::failed(errno);
}

std::string currentDirectoryAsWalked(const std::string& walked) {
    struct stat here {
    }, there{};
    if (isAbsolute(walked) && stat(".", &here) == 0 && stat(walked.c_str(), &there) == 0 &&
        here.st_dev == there.st_dev && here.st_ino == there.st_ino)
        return walked;
    return currentDirectory();
}

int64_t fileTimeOfLocalMidnight(int year, int month, int day) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_isdst = -1;  // let the zone's rules for that date decide
    errno = 0;
    std::time_t seconds = std::mktime(&local);
    // mktime reports failure as -1 with errno set; -1 is also a real time
    // (one second before 1970), which cannot be a local midnight in practice.
    if (seconds == static_cast<std::time_t>(-1) && errno != 0) return fileTimeOfUtcMidnight(year, month, day);
    return fileTimeFromUnix(seconds, 0);
}

FolderListing listFolder(const std::string& path) {
    FolderListing listing;
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) return listing;
    const int dirFd = dirfd(folder);
    const bool onNtfs = mayHaveNtfsCreationTime(dirFd);
    const dev_t device = deviceOf(dirFd);
    while (true) {
        errno = 0;
        const dirent* found = readdir(folder);
        if (found == nullptr) {
            // The end of the folder, or a failure to read it (for example a
            // folder removed while it is listed): the latter lists nothing.
            if (errno != 0) {
                closedir(folder);
                return FolderListing{};
            }
            break;
        }
        if (isDotOrDotDot(found->d_name)) continue;
        FolderEntry entry;
        if (examineEntry(dirFd, found->d_name, onNtfs, device, entry)) listing.entries.push_back(std::move(entry));
    }
    closedir(folder);
    listing.readable = true;
    return listing;
}

std::optional<FolderEntry> lookupEntry(const std::string& name) {
    // A path descriptor needs no read permission on the folder, just as a
    // name lookup does not.
    int here = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (here < 0) return std::nullopt;
    FolderEntry entry;
    bool found = examineEntry(here, name.c_str(), mayHaveNtfsCreationTime(here), deviceOf(here), entry);
    ::close(here);
    if (!found) return std::nullopt;
    return entry;
}

int64_t folderStamp(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return -1;
    return fileTimeOf(info.st_mtim);
}

IoResult removeFile(const std::string& name) {
    return unlink(name.c_str()) == 0 ? IoResult::done() : IoResult::failed(errno);
}

namespace {
// fsync, tried again when a signal cuts it short.
bool flushWhole(int fd) {
    int result;
    do result = fsync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0;
}
}  // namespace

IoResult syncFolder(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return IoResult::failed(errno);
    const bool flushed = flushWhole(fd);
    const int error = flushed ? 0 : errno;
    ::close(fd);
    return flushed ? IoResult::done() : IoResult::failed(error);
}

uint64_t dataSyncCount() { return dataSyncs.load(); }

DataFile DataFile::openExclusive(const std::string& name, LinkPolicy policy, OpenStatus& status, OpenPurpose purpose) {
    DataFile file;
    const bool refuseLinks = policy == LinkPolicy::Refuse;

    // Look before opening: opening a device can have effects of its own
    // (a tape rewinds), and a FIFO would block.
    struct stat before {};
    if ((refuseLinks ? lstat(name.c_str(), &before) : stat(name.c_str(), &before)) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) status = OpenStatus::Missing;
        else if (errno == ELOOP) status = OpenStatus::NotRegular;  // links in a circle
        else status = OpenStatus::Denied;
        return file;
    }
    if (!S_ISREG(before.st_mode)) {
        status = OpenStatus::NotRegular;
        return file;
    }

    // Never O_CREAT: a file that vanished since the list was made stays gone.
    // O_NONBLOCK keeps a name that turned into a FIFO meanwhile from hanging
    // the open; the check after the open refuses it.
    const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (refuseLinks ? O_NOFOLLOW : 0);
    const int linkFlag = refuseLinks ? AT_SYMLINK_NOFOLLOW : 0;
    int fd = -1;
    FilePermissions restorePermissions = NoPermissionsToRestore;  // the mode bits before the owner's were added
    if (purpose == OpenPurpose::Write) {
        fd = open(name.c_str(), O_RDWR | flags);
        // A file the user owns but has made read-only is the user's to change:
        // the missing owner bits are added for the run and put back after it.
        constexpr mode_t OwnerReadWrite = S_IRUSR | S_IWUSR;
        if (fd < 0 && errno == EACCES && before.st_uid == geteuid() &&
            (before.st_mode & OwnerReadWrite) != OwnerReadWrite &&
            fchmodat(AT_FDCWD, name.c_str(), (before.st_mode & 07777) | OwnerReadWrite, linkFlag) == 0) {
            fd = open(name.c_str(), O_RDWR | flags);
            if (fd >= 0) restorePermissions = static_cast<FilePermissions>(before.st_mode & 07777);
            else fchmodat(AT_FDCWD, name.c_str(), before.st_mode & 07777, linkFlag);
        }
    }
    const bool writable = fd >= 0;
    if (fd < 0) fd = open(name.c_str(), O_RDONLY | flags);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR: status = OpenStatus::Missing; break;
        case ELOOP:  // O_NOFOLLOW met a link
        case EISDIR:
        case ENXIO: status = OpenStatus::NotRegular; break;
        default: status = OpenStatus::Denied; break;
        }
        return file;
    }

    struct stat opened {};
    const bool examined = fstat(fd, &opened) == 0;
    if (!examined || !S_ISREG(opened.st_mode)) {
        status = examined ? OpenStatus::NotRegular : OpenStatus::Denied;
        if (restorePermissions >= 0) fchmod(fd, static_cast<mode_t>(restorePermissions));
        ::close(fd);
        return file;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    int locked;
    do locked = flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0 && errno == EWOULDBLOCK) {
        if (restorePermissions >= 0) fchmod(fd, static_cast<mode_t>(restorePermissions));
        ::close(fd);
        status = OpenStatus::Locked;
        return file;
    }
    // Any other lock failure means the file system keeps no locks at all
    // (some network and FUSE mounts), so no one else can hold one either.

    file.fd_ = fd;
    file.writable_ = writable;
    file.followsLinks_ = !refuseLinks;
    file.size_ = static_cast<uint64_t>(opened.st_size);
    file.restorePermissions_ = restorePermissions;
    status = OpenStatus::Opened;
    return file;
}

DataFile DataFile::openForReading(const std::string& name) {
    DataFile file;
    // O_NONBLOCK: a name that turned into a FIFO since it was listed must not hang the scan.
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return file;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return file;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fd_ = fd;
    file.size_ = static_cast<uint64_t>(opened.st_size);
    return file;
}

int64_t DataFile::readAt(uint64_t pos, void* buffer, size_t n) {
    if (fd_ < 0) return -1;
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < n) {
        ssize_t got = pread(fd_, bytes + done, n - done, static_cast<off_t>(pos + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;  // the end of the file
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

IoResult DataFile::writeAt(uint64_t pos, const void* buffer, size_t n) {
    if (fd_ < 0) return IoResult::failed(EBADF);
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    size_t done = 0;
    while (done < n) {
        ssize_t put = pwrite(fd_, bytes + done, n - done, static_cast<off_t>(pos + done));
        if (put < 0) {
            if (errno == EINTR) continue;
            return IoResult::failed(errno);
        }
        if (put == 0) return IoResult::failed(EIO);  // no progress: a failure rather than a spin
        done += static_cast<size_t>(put);
    }
    return IoResult::done();
}

FileIdentity DataFile::identity() const {
    struct statx info {};
    if (fd_ < 0 || statx(fd_, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &info) != 0) return {};
    return identityOf(info);
}

void DataFile::startWriteback(uint64_t pos, uint64_t n) {
    if (fd_ >= 0) sync_file_range(fd_, static_cast<off_t>(pos), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
}

bool DataFile::reserveSpace() {
    if (fd_ < 0) return false;
    if (size_ == 0) return true;
    int result;
    do result = fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size_));
    while (result != 0 && errno == EINTR);
    if (result == 0) return true;
    // No reservation to be had on this file system (EOPNOTSUPP): nothing to
    // refuse for. Anything else (ENOSPC, EFBIG, EIO) means there is no room.
    return errno == EOPNOTSUPP;
}

IoResult DataFile::syncData() {
    if (fd_ < 0) return IoResult::failed(EBADF);
    dataSyncs.fetch_add(1);
    // A mark advanced since the last flush is an extended attribute, which
    // fdatasync may leave behind: fsync takes it along.
    const bool whole = std::exchange(carriedPending_, false);
    int result;
    do result = whole ? fsync(fd_) : fdatasync(fd_);
    while (result != 0 && errno == EINTR);
    return result == 0 ? IoResult::done() : IoResult::failed(errno);
}

std::optional<int64_t> DataFile::creationTime() {
    if (fd_ < 0) return std::nullopt;
    return readCreationTime(fd_);
}

std::optional<std::string> DataFile::keyCheck() {
    if (fd_ < 0) return std::nullopt;
    return readKeyCheckAttribute(fd_);
}
bool DataFile::writeKeyCheck(std::string_view bytes) { return fd_ >= 0 && writeKeyCheckAttribute(fd_, bytes); }
bool DataFile::removeKeyCheck() { return fd_ >= 0 && removeKeyCheckAttribute(fd_); }

std::optional<std::string> DataFile::runMark() {
    if (fd_ < 0) return std::nullopt;
    return readRunMarkAttribute(fd_);
}

bool DataFile::writeRunMark(std::string_view bytes) {
    return fd_ >= 0 && writeRunMarkAttribute(fd_, bytes) && flushWhole(fd_);
}

bool DataFile::advanceRunMark(std::string_view bytes) {
    if (fd_ < 0 || !writeRunMarkAttribute(fd_, bytes)) return false;
    carriedPending_ = true;
    return true;
}

bool DataFile::removeRunMark() { return fd_ >= 0 && removeRunMarkAttribute(fd_) && flushWhole(fd_); }

bool DataFile::canStoreRunMark(size_t size) { return fd_ >= 0 && canStoreRunMarkAttribute(fd_, size); }

bool DataFile::canStoreCreationTime() { return fd_ >= 0 && vuzad::canStoreCreationTime(fd_); }

bool DataFile::writeCreationTime(int64_t fileTime) {
    return fd_ >= 0 && vuzad::writeCreationTime(fd_, fileTime) && flushWhole(fd_);
}

int64_t DataFile::lastWriteTime() {
    struct stat info {};
    if (fd_ < 0 || fstat(fd_, &info) != 0) return -1;
    return fileTimeOf(info.st_mtim);
}

bool DataFile::isStillNamed(const std::string& name) {
    struct stat open {
    }, named{};
    const int follow = followsLinks_ ? 0 : AT_SYMLINK_NOFOLLOW;
    if (fd_ < 0 || fstat(fd_, &open) != 0 || fstatat(AT_FDCWD, name.c_str(), &named, follow) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

uint64_t DataFile::nameCount() {
    struct stat info {};
    if (fd_ < 0 || fstat(fd_, &info) != 0) return 0;
    return static_cast<uint64_t>(info.st_nlink);
}

void DataFile::close() {
    if (fd_ >= 0 && restorePermissions_ >= 0) fchmod(fd_, static_cast<mode_t>(restorePermissions_));
    restorePermissions_ = -1;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    writable_ = false;
    followsLinks_ = false;
    size_ = 0;
}

}  // namespace vuzad
