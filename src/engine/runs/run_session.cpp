/*
 * Works out a run's dates from the shared generator: startRunSession draws an encryption's marker
 * year before seeding the generator from the plan's creation time, and finishedRunCreationTime
 * then takes the finished file's date from the generator in that state.
 */
#include "engine/runs/run_session.h"

#include <sodium.h>

#include "base/file_time.h"
#include "base/shared_random.h"
#include "engine/crypto/marker.h"
#include "platform/files.h"

namespace vuzad {

int64_t midnightOf(int year, int month, int day, TimeBase base) {
    return base == TimeBase::Utc ? fileTimeOfUtcMidnight(year, month, day) : fileTimeOfLocalMidnight(year, month, day);
}

bool writeCreationDate(DataFile& file, int year, int month, int day, TimeBase base) {
    return file.writeCreationTime(midnightOf(year, month, day, base));
}

uint16_t drawMarkerYear(SharedRandom& random) {
    int64_t year;
    // For example, r = 0.5 gives round(149 + 1601) = 1750.
    do year = random.roundDraw(298, 1601);
    while (year == 1601);
    return static_cast<uint16_t>(year);
}

int64_t decryptedCreationTime(SharedRandom& random, int64_t lastWriteTime) {
    // A local date in the year before the last write's UTC year.
    const int year = utcDateOfFileTime(lastWriteTime).year - 1;
    int month = 1;
    for (int attempt = 0; attempt < 64; ++attempt) {
        month = static_cast<int>(random.roundDraw(11, 1));
        const int day = static_cast<int>(random.roundDraw(27, 1));
        const int64_t time = midnightOf(year, month, day, TimeBase::Local);
        if (!hasEncryptionMarker(time)) return time;
    }
    // After 64 draws that each read as the marker, this takes day 2 of the last month drawn.
    return midnightOf(year, month, 2, TimeBase::Local);
}

void startRunSession(RunPlan& plan, SharedRandom& random) {
    if (plan.kind == RunPlan::Encrypt) plan.mark.year = drawMarkerYear(random);
    random.seed(static_cast<long double>(plan.creation));
}

int64_t finishedRunCreationTime(const RunPlan& plan, SharedRandom& random, int64_t lastWriteTime) {
    return plan.mark.encrypting ? midnightOf(plan.mark.year, 1, 1, TimeBase::Utc)
                                : decryptedCreationTime(random, lastWriteTime);
}

SharedRandom secureSeededRandom() {
    SharedRandom random;
    // When sodium cannot start, the generator keeps its default state.
    if (sodium_init() < 0) return random;
    random.state = randombytes_random();
    return random;
}

}  // namespace vuzad
