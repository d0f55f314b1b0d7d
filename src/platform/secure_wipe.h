#pragma once
#include <cstddef>

namespace vuzad {

// Overwrites memory with zeros in a way the optimiser may not drop, even when
// the memory is never read again (key words, file buffers before release).
void secureWipe(void* data, size_t bytes);

}  // namespace vuzad
