/*
 * Gives the kernel name with its release as major.minor: release 6.8.0-45 gives "Linux 6.8". A
 * release with no leading number gives the name alone.
 */
#include "platform/system_info.h"

#include <cstdio>
#include <sys/utsname.h>

namespace vuzad {

std::string systemVersionText() {
    utsname name{};
    if (uname(&name) != 0) return {};
    unsigned major = 0, minor = 0;
    const int parts = std::sscanf(name.release, "%u.%u", &major, &minor);
    if (parts < 1) return std::string(name.sysname);
    return std::string(name.sysname) + " " + std::to_string(major) + (parts == 2 ? "." + std::to_string(minor) : "");
}

}  // namespace vuzad
