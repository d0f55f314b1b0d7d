/*
 * Gives the program its POSIX console and file calls: standard streams, a prompt on the
 * controlling terminal, whole reads of a file or of standard input, private file creation and path
 * checks. Bytes that may hold a key land in buffers that are wiped when left behind.
 * watchStopRequests installs a handler that only counts SIGINT and SIGTERM; askTerminal and
 * stopRequests read that count, so it must run first for a signal to cut a prompt short.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include "platform/secure_wipe.h"

namespace vuzad {

namespace {

// Number of SIGINT and SIGTERM signals received since the handler was installed; it only ever
// grows.
std::atomic<int> stopCount{0};

extern "C" void countStopRequest(int) { stopCount.fetch_add(1); }

int fdOf(StandardStream stream) {
    switch (stream) {
    case StandardStream::Input: return STDIN_FILENO;
    case StandardStream::Output: return STDOUT_FILENO;
    case StandardStream::Error: return STDERR_FILENO;
    }
    // Reached only by a value outside the enumeration.
    return STDERR_FILENO;
}

// Loops over partial writes and retries after EINTR; any other failure leaves errno for the
// caller.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Reads everything from fd; what was read is wiped from every buffer it
// leaves behind, as it may be a key.
WholeRead readAll(int fd) {
    WholeRead read;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            read.result = IoResult::failed(errno);
            break;
        }
        if (n == 0) break;
        // Growth goes through a fresh buffer of twice the needed size, so the old bytes can be
        // wiped instead of being freed by a reallocation; for example, 4096 bytes held plus 4096
        // read reserves 16384.
        if (read.bytes.size() + static_cast<size_t>(n) > read.bytes.capacity()) {
            std::string bigger;
            bigger.reserve(2 * (read.bytes.size() + static_cast<size_t>(n)));
            bigger = read.bytes;
            secureWipe(read.bytes.data(), read.bytes.size());
            read.bytes.swap(bigger);
        }
        read.bytes.append(buffer, static_cast<size_t>(n));
    }
    secureWipe(buffer, sizeof buffer);
    return read;
}

}  // namespace

bool isTerminal(StandardStream stream) { return isatty(fdOf(stream)) == 1; }

int terminalColumns() {
    struct winsize size {};
    // Measures the terminal behind standard error; 80 when it is no terminal or reports zero
    // width.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

void writeStream(StandardStream stream, std::string_view bytes) { (void)writeAll(fdOf(stream), bytes); }

std::optional<std::string> askTerminal(std::string_view prompt, bool echo) {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    (void)writeAll(fd, prompt);
    struct termios saved {};
    // Echo is turned off only if the terminal settings could be read, since they are needed to
    // restore it.
    const bool quiet = !echo && tcgetattr(fd, &saved) == 0;
    if (quiet) {
        struct termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        silent.c_lflag |= ECHONL;
        // ECHONL still echoes the newline so the cursor leaves the prompt line; TCSAFLUSH drops
        // input typed before the prompt.
        tcsetattr(fd, TCSAFLUSH, &silent);
    }
    std::optional<std::string> line = std::string();
    line->reserve(1 << 16);  // no reallocation leaves a copy of the secret behind
    for (;;) {
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) {
            // Without SA_RESTART a signal ends the read with EINTR; a counted stop request ends
            // the prompt.
            if (stopCount.load() > 0) break;
            continue;
        }
        if (n <= 0) {
            // End of input or a read error: a partial line is kept, an empty one becomes no
            // answer.
            if (line->empty()) line.reset();
            break;
        }
        if (c == '\n') break;
        // Stops one byte short of the capacity, so push_back never reallocates.
        if (line->size() + 1 >= line->capacity()) break;  // longer than any key typed by hand
        line->push_back(c);
    }
    if (quiet) tcsetattr(fd, TCSAFLUSH, &saved);
    ::close(fd);
    // Any stop request, even one from before the prompt, discards the typed line after wiping it.
    if (stopCount.load() > 0 && line) {
        secureWipe(line->data(), line->size());
        line.reset();
    }
    return line;
}

WholeRead readStandardInput() { return readAll(STDIN_FILENO); }

WholeRead readWholeFile(const std::string& path) {
    // O_NONBLOCK keeps a FIFO from hanging the open; anything but a regular file is then refused
    // with EINVAL before reading.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return {IoResult::failed(errno), {}};
    struct stat info {};
    const int error = fstat(fd, &info) != 0 ? errno : !S_ISREG(info.st_mode) ? EINVAL : 0;
    if (error != 0) {
        ::close(fd);
        return {IoResult::failed(error), {}};
    }
    WholeRead read = readAll(fd);
    ::close(fd);
    return read;
}

FileAccess accessOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return FileAccess::Unknown;
    // Any group or other permission bit counts as shared.
    return (info.st_mode & (S_IRWXG | S_IRWXO)) != 0 ? FileAccess::OthersToo : FileAccess::OwnerOnly;
}

IoResult createPrivateFile(const std::string& path, std::string_view bytes) {
    // O_EXCL refuses an existing file and O_NOFOLLOW a link at the path.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) return IoResult::failed(errno);
    // The mode given to open is cut by the umask, never widened; set it
    // outright so that the file is the owner's whatever the umask says.
    int error = fchmod(fd, S_IRUSR | S_IWUSR) == 0 ? 0 : errno;
    if (error == 0 && !writeAll(fd, bytes)) error = errno;
    if (error == 0 && fsync(fd) != 0) error = errno;
    ::close(fd);
    // A file that could not be fully written and synced is removed, so no partial copy remains.
    if (error != 0) {
        ::unlink(path.c_str());
        return IoResult::failed(error);
    }
    return {};
}

PathKind pathKind(const std::string& path, bool follow) {
    struct stat info {};
    if ((follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Unreadable;
    // Only possible without following, as stat reports the link's target.
    if (S_ISLNK(info.st_mode)) return PathKind::Link;
    if (S_ISDIR(info.st_mode)) return PathKind::Folder;
    if (S_ISREG(info.st_mode)) return PathKind::RegularFile;
    return PathKind::Special;
}

void watchStopRequests() {
    struct sigaction action {};
    action.sa_handler = countStopRequest;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read waiting at the terminal returns, and sees the request.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stopRequests() { return stopCount.load(); }

// POSIX streams make no distinction between text and binary, so nothing needs changing.
void useBinaryOutput() {}

}  // namespace vuzad
