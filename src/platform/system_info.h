#pragma once

namespace vuzad {

// The major version of the running kernel (6 for 6.1.0-13-amd64), or 0.
int systemMajorVersion();

}  // namespace vuzad
