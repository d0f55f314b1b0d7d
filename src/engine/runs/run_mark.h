#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vuzad {

// The mark a run leaves on the file itself while it lasts, so that the run
// travels with the file: moved to another folder, onto another file system,
// or onto a volume mounted again. It names the run (a random id, by which
// the run's detailed record is found in the state folder), its direction,
// the year and month that seed its keystream and the number of bytes it
// works on (bytes appended later are not part of it). It is on the disk
// before the first byte of the file changes, and removed only once the final
// marker is.
//
// The mark also carries how far the run's log has come (the count of its
// stores, advanced as the run goes), so that a record older than the file,
// put back from a backup of the state folder, is known as such.
//
// The encoding: version, the id (16 bytes), the direction (1: encryption,
// 0: decryption), year and month (2 bytes each), the size (8 bytes), and from
// version 2 on the log's stores (8 bytes); numbers little endian. Marks of
// version 1, left by the version of the program before the log, are read.

using RunId = std::array<uint8_t, 16>;

struct RunMark {
    RunId id{};
    bool encrypting = true;
    uint16_t year = 0, month = 1;
    uint64_t size = 0;
    uint64_t logStores = 0;  // the record's log has at least this many stores
    uint8_t version = 2;     // 1: a run of the version before the log
    bool operator==(const RunMark&) const = default;
};

inline constexpr uint8_t RunMarkVersion = 2;
inline constexpr size_t RunMarkFirstVersionSize = 1 + 16 + 1 + 2 + 2 + 8;
inline constexpr size_t RunMarkEncodedSize = RunMarkFirstVersionSize + 8;

std::string encodeRunMark(const RunMark& mark);

// What the bytes found on a file say.
struct RunMarkReading {
    enum Kind {
        Mark,     // a mark of this version or the one before: mark holds it
        Newer,    // a mark of a later version of the program
        Damaged,  // not a whole mark of any version
    } kind = Damaged;
    RunMark mark;
};
RunMarkReading decodeRunMark(std::string_view bytes);

// A new run's id: random, so that no two runs anywhere share one.
RunId newRunId();

// The id as 32 hexadecimal digits, as the record's file names carry it.
std::string runIdText(const RunId& id);

}  // namespace vuzad
