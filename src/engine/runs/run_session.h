#pragma once
#include <cstdint>

#include "engine/runs/run_plan.h"

namespace vuzad {

class DataFile;
class SharedRandom;

// What a front end does around planRun and executePlan, the same for the
// window and the command line: the marker's year of a new encryption, the
// generator's seed for the run, and the creation date the finished run
// writes. Both take their draws from the shared generator in the same order,
// so a seed decides the same dates whichever front end runs.

enum class TimeBase { Utc, Local };

// The file time of 00:00:00 of the given date in the given time base.
int64_t midnightOf(int year, int month, int day, TimeBase base);

// Sets the creation time (the marker's carrier) of an open file to 00:00:00
// of the given date in the given time base, and flushes it. The data and its
// last-write time are left as they are. False when it could not be stored.
bool writeCreationDate(DataFile& file, int year, int month, int day, TimeBase base);

// The marker year of a new encryption: round(298 r + 1601), r the next value
// of the shared generator, drawn again while it comes out as 1601, whose
// midnight on 1 January is file time 0 (which some systems take for "no
// time" and would not store).
uint16_t drawMarkerYear(SharedRandom& random);

// The plain file's new creation date after a decryption: local midnight of a
// random day in the year before its last write. A date that would itself
// read as the marker (only possible for last-write years up to 1900) is
// drawn again, so that a decrypted file never looks encrypted.
int64_t decryptedCreationTime(SharedRandom& random, int64_t lastWriteTime);

// Readies a plan for its run: an encryption draws its marker year from the
// generator, then the generator is seeded from the file's marker time as the
// run starts, which decides a decryption's new date.
void startRunSession(RunPlan& plan, SharedRandom& random);

// The creation time a finished run writes: 1 January of the marker's year
// for an encryption, decryptedCreationTime for a decryption (drawn from the
// generator as startRunSession left it).
int64_t finishedRunCreationTime(const RunPlan& plan, SharedRandom& random, int64_t lastWriteTime);

// A generator seeded from the system's secure random source, for a front end
// with no time-of-day seed of its own.
SharedRandom secureSeededRandom();

}  // namespace vuzad
