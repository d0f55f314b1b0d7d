// Runs a command (the release of the start button, say) and reports how long
// after the command's start an extended attribute of a file took another
// value: the time a user waits for a run to write its marker. The kernel
// says when the file's attributes change (inotify), so the watch costs no
// processor time while the program works: asking for the attribute again
// and again, a process each time, would take a core of the two from the
// very run being timed.
//
// Usage: attribute_watch FILE ATTRIBUTE TIMEOUT_MS -- COMMAND [ARGS...]
// Prints the milliseconds from the command's start to the change; exits
// with 1 when the attribute has not changed within the timeout.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/inotify.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <sys/xattr.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The attribute's value; "absent" stands for no attribute at all, which no
// value read from the file can equal (values are read with their length).
std::string valueOf(const char* file, const char* attribute) {
    char buffer[4096];
    const ssize_t n = getxattr(file, attribute, buffer, sizeof buffer);
    return n < 0 ? std::string("absent") : "=" + std::string(buffer, static_cast<size_t>(n));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || std::strcmp(argv[4], "--") != 0) {
        std::fprintf(stderr, "usage: %s FILE ATTRIBUTE TIMEOUT_MS -- COMMAND [ARGS...]\n", argv[0]);
        return 2;
    }
    const char* file = argv[1];
    const char* attribute = argv[2];
    const double timeoutMs = std::atof(argv[3]);

    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || inotify_add_watch(watch, file, IN_ATTRIB) < 0) {
        std::perror("inotify");
        return 2;
    }
    const std::string before = valueOf(file, attribute);

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[5], argv + 5);
        _exit(127);
    }
    if (child < 0) {
        std::perror("fork");
        return 2;
    }

    // Every change of the file's attributes wakes the watch; the value is
    // compared then (the run also writes other attributes before the one
    // watched).
    bool changed = false;
    while (!changed) {
        const double left = timeoutMs - msSince(start);
        if (left <= 0) break;
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(watch, &ready);
        timeval wait{static_cast<time_t>(left / 1000), static_cast<suseconds_t>(static_cast<long>(left) % 1000 * 1000)};
        if (select(watch + 1, &ready, nullptr, nullptr, &wait) <= 0) continue;
        char events[4096];
        while (read(watch, events, sizeof events) > 0) {
        }
        changed = valueOf(file, attribute) != before;
    }
    const double elapsed = msSince(start);
    int status = 0;
    waitpid(child, &status, 0);
    if (!changed) {
        std::fprintf(stderr, "%s did not change within %.0f ms\n", attribute, timeoutMs);
        return 1;
    }
    std::printf("%.1f\n", elapsed);
    return 0;
}
