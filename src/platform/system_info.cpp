#include "platform/system_info.h"

#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vuzad {

int systemMajorVersion() {
    utsname name{};
    if (uname(&name) != 0) return 0;
    return std::atoi(name.release);
}

void lowerThisThreadsPriority() {
    // On Linux a nice value belongs to a thread, named by its thread id.
    // Any thread may raise its own; it cannot be lowered again without
    // privileges, so it is raised only a little, from where it is.
    const auto self = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    const char* e = std::getenv("VUZAD_NICE");
    if (errno == 0) setpriority(PRIO_PROCESS, self, nice + (e ? std::atoi(e) : 5));
}

}  // namespace vuzad
