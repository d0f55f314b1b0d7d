#pragma once

namespace vuzad {

// The major version of the running kernel (6 for 6.1.0-13-amd64), or 0.
int systemMajorVersion();

// The calling thread gives way to the program's other threads (and to the
// rest of the system) when processors are scarce: for work that runs beside
// the work the user watches, and may take longer for it. Alone on a
// processor, the thread runs as fast as before.
void lowerThisThreadsPriority();

}  // namespace vuzad
