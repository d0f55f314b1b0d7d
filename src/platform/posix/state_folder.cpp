// The state folder's system calls on Linux, and where the folder is.
#include "platform/state_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

#include "platform/state_folder_system.h"

namespace vuzad {

namespace {

// Retries fsync while a signal interrupts it, so only a real failure to reach the disk returns
// false.
bool syncDescriptor(int fd) {
    int result;
    do result = fsync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// write may take only part of the bytes, so the loop drops what went out and goes on. A return of
// zero counts as failure so the loop cannot spin forever.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Does each StateFolderSystem call on the real file system; systemStateFolderCalls hands out its
// one instance.
class RealSystem final : public StateFolderSystem {
public:
    bool isFolder(const std::string& path) override {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    // Mode 0700 lets only the owner enter or list the folder. This fails when the path already
    // exists.
    bool makeFolder(const std::string& path) override { return mkdir(path.c_str(), 0700) == 0; }
    // Syncing the folder itself makes a create or rename inside it durable, which syncing the file
    // alone does not.
    bool syncFolder(const std::string& path) override {
        int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool synced = syncDescriptor(fd);
        close(fd);
        return synced;
    }
    // Any earlier content is truncated, and O_NOFOLLOW makes the open fail on a symbolic link. A
    // failed close also counts as failure, since some file systems report write errors only there.
    bool writeAndSync(const std::string& path, std::string_view bytes) override {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return false;
        const bool ok = writeAll(fd, bytes) && syncDescriptor(fd);
        return close(fd) == 0 && ok;
    }
    bool rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0;
    }
    bool remove(const std::string& path) override { return unlink(path.c_str()) == 0; }
    // Reads in 4096-byte pieces until end of file. On an error, errno is saved across close so the
    // caller sees the read's cause.
    std::optional<std::string> read(const std::string& path) override {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return std::nullopt;
        std::string content;
        char buffer[4096];
        while (true) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int error = errno;
                close(fd);
                errno = error;
                return std::nullopt;
            }
            if (n == 0) break;
            content.append(buffer, static_cast<size_t>(n));
        }
        close(fd);
        return content;
    }
    // Keeps regular files, and also DT_UNKNOWN entries, because some file systems do not report
    // the type; callers may therefore still meet a non-file here. A folder that cannot be opened
    // gives an empty list.
    std::vector<std::string> files(const std::string& folder) override {
        std::vector<std::string> names;
        DIR* dir = opendir(folder.c_str());
        if (!dir) return names;
        while (const dirent* entry = readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
            names.emplace_back(name);
        }
        closedir(dir);
        return names;
    }
};

}  // namespace

// The function-local static is built at the first call and shared by every later one.
StateFolderSystem& systemStateFolderCalls() {
    static RealSystem calls;
    return calls;
}

// XDG_STATE_HOME is used only when it is absolute; otherwise the base is HOME/.local/state, so
// HOME=/home/u gives /home/u/.local/state/vuzad.
std::optional<std::string> stateFolderPath() {
    std::string base;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return std::nullopt;
        base = std::string(home) + "/.local/state";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/vuzad";
}

}  // namespace vuzad
