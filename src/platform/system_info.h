#pragma once
#include <string>

namespace vuzad {

// The running system's name and version as the help window names it:
// "Linux 6.1" (the kernel's release, major and minor), "Windows version
// 10.0.19045" (major, minor and build). Empty when the system does not say.
std::string systemVersionText();

}  // namespace vuzad
