#include "engine/runs/run_mark.h"

#include <sodium.h>

#include <cstring>

#include "base/little_endian.h"

namespace vuzad {

std::string encodeRunMark(const RunMark& mark) {
    std::string out;
    out.reserve(RunMarkEncodedSize);
    out.push_back(static_cast<char>(mark.version));
    out.append(reinterpret_cast<const char*>(mark.id.data()), mark.id.size());
    out.push_back(mark.encrypting ? 1 : 0);
    putLittleEndian(out, mark.year, 2);
    putLittleEndian(out, mark.month, 2);
    putLittleEndian(out, mark.size, 8);
    if (mark.version >= 2) putLittleEndian(out, mark.logStores, 8);
    return out;
}

RunMarkReading decodeRunMark(std::string_view bytes) {
    RunMarkReading reading;
    if (bytes.empty()) return reading;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // A later version may say more, in a longer mark: whatever its length,
    // this program must not take it for a run it can finish.
    if (p[0] > RunMarkVersion) {
        reading.kind = RunMarkReading::Newer;
        return reading;
    }
    const size_t expected = p[0] == 1 ? RunMarkFirstVersionSize : RunMarkEncodedSize;
    if (p[0] < 1 || bytes.size() != expected || p[17] > 1) return reading;
    RunMark& mark = reading.mark;
    mark.version = p[0];
    std::memcpy(mark.id.data(), p + 1, mark.id.size());
    mark.encrypting = p[17] == 1;
    mark.year = static_cast<uint16_t>(getLittleEndian(p + 18, 2));
    mark.month = static_cast<uint16_t>(getLittleEndian(p + 20, 2));
    mark.size = getLittleEndian(p + 22, 8);
    mark.logStores = mark.version >= 2 ? getLittleEndian(p + 30, 8) : 0;
    if (mark.month < 1 || mark.month > 12 || mark.size == 0) return reading;
    reading.kind = RunMarkReading::Mark;
    return reading;
}

RunId newRunId() {
    RunId id{};
    // randombytes_buf works whether or not sodium_init ran; init picks the
    // best source where it can.
    [[maybe_unused]] const int ready = sodium_init();
    randombytes_buf(id.data(), id.size());
    return id;
}

std::string runIdText(const RunId& id) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(id.size() * 2);
    for (uint8_t b : id) {
        text.push_back(Digits[b >> 4]);
        text.push_back(Digits[b & 15]);
    }
    return text;
}

}  // namespace vuzad
