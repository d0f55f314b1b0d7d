// Windows has no explicit_bzero; SecureZeroMemory is its counterpart, a
// zeroing the compiler must not drop as a dead store.
#include "platform/secure_wipe.h"

#include <windows.h>

namespace vuzad {

void secureWipe(void* data, size_t bytes) {
    if (data == nullptr || bytes == 0) return;
    SecureZeroMemory(data, bytes);
}

}  // namespace vuzad
