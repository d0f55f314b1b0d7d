/*
 * Linux test helpers that reach files, extended attributes, the environment and process limits
 * directly, without going through the code under test. The scoped types change something in their
 * constructor, record whether it took, and undo it in the destructor only if it did. A test can
 * therefore check isSet() or mounted() and skip instead of failing. The attribute helpers use the
 * same "user.vuzad." names that the program keeps beside its files.
 */
#include "support/file_helpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/xattr.h>

namespace vuzad::testing {

TempFolder::TempFolder(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    // mkdtemp fills in the six X's in place; if it fails, path_ stays empty and the destructor
    // removes nothing.
    if (const char* made = mkdtemp(pattern.data())) path_ = made;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

void writeWholeFile(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // An ASSERT in a void function only returns from this function, so the caller's test goes on
    // but is marked failed.
    ASSERT_GE(fd, 0) << path;
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // Closed before the check so that a failed write does not leak the descriptor; a short write
    // also counts as a failure.
    close(fd);
    ASSERT_TRUE(ok) << path;
}

std::string readWholeFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    std::string bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(n));
    close(fd);
    return bytes;
}

std::optional<int64_t> ownAttribute(const std::string& path) {
    unsigned char bytes[8];
    // Any length other than exactly 8 gives nullopt, including an absent attribute.
    if (getxattr(path.c_str(), "user.vuzad.crtime", bytes, sizeof bytes) != 8) return std::nullopt;
    uint64_t v = 0;
    // Little endian: the bytes 01 02 00 00 00 00 00 00 give 0x0201, which is 513.
    for (int i = 0; i < 8; ++i) v |= uint64_t{bytes[i]} << (8 * i);
    return static_cast<int64_t>(v);
}

bool setOwnAttribute(const std::string& path, int64_t fileTime) {
    unsigned char bytes[8];
    // The cast to uint64_t keeps negative times intact in two's complement across the shifts.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(static_cast<uint64_t>(fileTime) >> (8 * i));
    return setxattr(path.c_str(), "user.vuzad.crtime", bytes, sizeof bytes, 0) == 0;
}

std::optional<std::string> keptAttribute(const std::string& path, std::string_view name) {
    const std::string attribute = "user.vuzad." + std::string(name);
    char bytes[256];
    const ssize_t n = getxattr(path.c_str(), attribute.c_str(), bytes, sizeof bytes);
    if (n < 0) return std::nullopt;
    return std::string(bytes, static_cast<size_t>(n));
}

bool setKeptAttribute(const std::string& path, std::string_view name, std::string_view bytes) {
    const std::string attribute = "user.vuzad." + std::string(name);
    return setxattr(path.c_str(), attribute.c_str(), bytes.data(), bytes.size(), 0) == 0;
}

void forgetKeptAttributesIn(const std::string&) {}

StateHomeAt::StateHomeAt(const std::string& folder) {
    if (const char* old = std::getenv("XDG_STATE_HOME")) previous_ = old;
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
}

StateHomeAt::~StateHomeAt() {
    if (previous_) setenv("XDG_STATE_HOME", previous_->c_str(), 1);
    else unsetenv("XDG_STATE_HOME");
}

// set_ records whether the flag went on, so the destructor clears only a flag that this object
// set.
InodeFlag::InodeFlag(std::string path, int flag) : path_(std::move(path)), flag_(flag) { set_ = change(true); }

InodeFlag::~InodeFlag() {
    if (set_) change(false);
}

bool InodeFlag::change(bool on) {
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // Read, modify, write: flags already on the inode are kept and only flag_ changes.
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | flag_) : (flags & ~flag_);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
    previousCurrent_ = limit.rlim_cur;
    // SIGXFSZ is ignored before the limit drops, so no write in between can kill the process.
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard limit stays, which lets the destructor raise it
    // back.
    limit.rlim_cur = bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!set_) signal(SIGXFSZ, previousHandler_);
}

FileSizeLimit::~FileSizeLimit() {
    if (!set_) return;
    rlimit limit{};
    // Reads the limit again so that the hard limit is kept as it is now while the soft one is
    // restored.
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previousCurrent_;
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, previousHandler_);
}

FolderWithoutAttributes::FolderWithoutAttributes(const std::string& path) : path_(path) {
    // mounted_ is true only when both the mount and the change of working folder succeed.
    mounted_ = mount("none", path.c_str(), "ramfs", 0, nullptr) == 0 && chdir(path.c_str()) == 0;
}

FolderWithoutAttributes::~FolderWithoutAttributes() {
    if (!mounted_) return;
    // Step out first: a busy mount point is only detached, not gone.
    if (chdir("/") == 0) umount2(path_.c_str(), MNT_DETACH);
    if (chdir(path_.c_str()) != 0) {
        // The scratch folder's own clean-up follows; nothing else to do.
    }
}

}  // namespace vuzad::testing
