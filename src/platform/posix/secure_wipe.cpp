#include "platform/secure_wipe.h"

#include <string.h>

namespace vuzad {

void secureWipe(void* data, size_t bytes) {
    if (data == nullptr || bytes == 0) return;
    // A plain memset before a free is a dead store the compiler may remove;
    // explicit_bzero is guaranteed to happen.
    explicit_bzero(data, bytes);
}

}  // namespace vuzad
