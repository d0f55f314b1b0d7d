#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vuzad {

class KeyBits;
struct RunFacts;

// "Does this key open this file?", answered from the key check alone:
// nothing is read of the file's data and nothing is written.
enum class KeyProbe {
    Opens,         // the check says the key is the file's
    WrongKey,      // the check says it is not
    NoCheck,       // encrypted, but no check belongs to its marker: it cannot be checked
    NotEncrypted,  // a plain file
    Damaged,       // the check or the mark of an unfinished run is damaged
    CannotTell,    // the check could not be computed (memory)
};

// The file's own check (or its unfinished run's record's) tried on the key,
// which takes one slow derivation.
KeyProbe probeKey(const RunFacts& facts, const KeyBits& key);

// What a probe says, as a sentence.
const char* keyProbeText(KeyProbe probe);

// A new key of count distinct positions drawn from the system's secure
// random source (count from 1 to every position).
std::vector<int32_t> newRandomKey(uint32_t count);

}  // namespace vuzad
