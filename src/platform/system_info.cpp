/*
 * Gives the leading number of uname's release ("6.1.0" gives 6), or 0.
 */
#include "platform/system_info.h"

#include <sys/utsname.h>

#include <cstdlib>

namespace vuzad {

int systemMajorVersion() {
    utsname name{};
    if (uname(&name) != 0) return 0;
    return std::atoi(name.release);
}

}  // namespace vuzad
