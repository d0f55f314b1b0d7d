#pragma once
#include <cstdint>
#include <string>

namespace vuzad {

// The program's stored records write numbers little endian, whatever the
// machine's own byte order, so that a record reads back the same anywhere.

inline void putLittleEndian(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

inline uint64_t getLittleEndian(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace vuzad
