/*
 * Tests planRun, which turns the facts about one file and a key into either a plan or a refusal
 * text. The plan gives a kind, a mark with the run's size, year and direction, and flags for the
 * steps the run must take. Three builders give base facts: a plain file, a file shown as encrypted
 * with the marker date in its creation time, and a file carrying the mark of an unfinished
 * encryption with its record found. Each case changes one fact of one base. The checks are made
 * for the key with bit 5 on, so the key with bit 6 is the wrong one.
 */
#include "engine/runs/run_plan.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "base/file_time.h"
#include "engine/crypto/key_bits.h"
#include "engine/crypto/key_check.h"
#include "engine/runs/safeguards.h"

namespace vuzad {
namespace {

// The marker date and the file size shared by the builders and the expected plans.
constexpr uint16_t Year = 1750, Month = 1;
constexpr uint64_t Size = 1500;

// Two static keys, one for position 5 and one for any other. The bit is toggled only while the key
// has none on, so repeated calls return the same one-bit key; here only 5 and 6 are used.
const KeyBits& keyWith(int32_t position) {
    static KeyBits keys[2];
    KeyBits& key = keys[position == 5 ? 0 : 1];
    if (key.bitsOn() == 0) key.toggle(position);
    return key;
}

// Checks with the smallest limits Argon2id takes, so that the table runs quickly.
std::string cheapCheck(uint64_t runSize, uint16_t year = Year) {
    // The check is always made with the key for bit 5, for the given year, Month and run size.
    return encodeKeyCheck(*makeKeyCheck(keyWith(5), year, Month, runSize, 1, 8192));
}

// Takes a valid cheap check and raises only its limits, to 64 operations and 256 << 20 = 268435456
// bytes of memory. planRun must refuse it as damaged rather than spend that work.
std::string costlyCheck() {
    KeyCheck check = *decodeKeyCheck(cheapCheck(Size));
    check.opsLimit = 64;
    check.memLimit = uint64_t{256} << 20;
    return encodeKeyCheck(check);
}

// One run id, used by both the mark and the record of the marked file so that they belong
// together.
const RunId Id = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// 1500 bytes, created on an ordinary date, not shown as encrypted; planRun encrypts it whole with
// year 0.
RunFacts plainFile() {
    RunFacts facts;
    facts.size = Size;
    facts.creation = fileTimeOfUtcMidnight(2020, 5, 4);
    return facts;
}

// The creation time carries the marker date, the first of Year and Month, which the decrypt plans
// give back as their year.
RunFacts encryptedFile() {
    RunFacts facts = plainFile();
    facts.creation = fileTimeOfUtcMidnight(Year, Month, 1);
    facts.shownEncrypted = true;
    return facts;
}

// A file with the mark of an interrupted encryption over 1000 of its bytes,
// and the run's record found by the mark's id.
RunFacts markedFile() {
    // The mark says encryption of 1000 of the file's 1500 bytes. The record repeats each of its
    // fields and holds a check for the key with bit 5, and the search reports it found in a folder
    // that the refusal texts quote.
    RunFacts facts = plainFile();
    facts.shownEncrypted = true;
    const RunMark mark{Id, true, Year, Month, 1000};
    facts.runMark = encodeRunMark(mark);
    RunRecord record;
    record.runId = Id;
    record.size = 1000;
    record.encrypting = true;
    record.year = Year;
    record.month = Month;
    record.keyCheck = cheapCheck(1000);
    facts.record = {RunRecordSearch::Found, record, "/state/vuzad/runs"};
    return facts;
}

// What a case expects. Refusals are matched by their opening text, so details appended after it do
// not matter.
struct Expected {
    std::optional<RunPlan::Kind> kind;  // empty: refused
    std::string refusal;                // the refusal's start
    uint64_t size = 0;                  // the plan's run size
    uint16_t year = 0;
};

// A plan expectation: kind, run size and year.
Expected plan(RunPlan::Kind kind, uint64_t size, uint16_t year) { return {kind, "", size, year}; }
// A refusal expectation: only the start of the text.
Expected refusal(std::string text) { return {std::nullopt, std::move(text)}; }

// Each combination of mark, marker, record and key that leads somewhere
// else: a plan (what, over how many bytes, with which year) or a refusal.
TEST(RunPlan, DecidesFromMarkMarkerRecordAndKey) {
    const struct {
        const char* name;
        // A builder rather than a value, so each case gets fresh facts to change.
        std::function<RunFacts()> facts;
        int32_t key;
        Expected expected;
    } cases[] = {
        {"a plain file is encrypted whole (its year is drawn later)", plainFile, 5, plan(RunPlan::Encrypt, Size, 0)},
        {"a marked file without a check is decrypted whole", encryptedFile, 6, plan(RunPlan::Decrypt, Size, Year)},
        {"the check's size is what the encryption transformed",
         [] {
             // A check over 1200 of the 1500 bytes limits the decryption to those 1200.
             auto f = encryptedFile();
             f.keyCheck = cheapCheck(1200);
             return f;
         },
         5, plan(RunPlan::Decrypt, 1200, Year)},
        {"a check of the first version covers the whole file",
         [] {
             auto f = encryptedFile();
             // A run size of 0 stands for the whole file, so the plan covers all 1500 bytes.
             f.keyCheck = cheapCheck(0);
             return f;
         },
         5, plan(RunPlan::Decrypt, Size, Year)},
        {"a decryption's check is left to the run, which tries the key beside its first reads",
         [] {
             auto f = encryptedFile();
             // The wrong key with a matching check still gets a plan, since the key is tried
             // during the run.
             f.keyCheck = cheapCheck(Size);
             return f;
         },
         6, plan(RunPlan::Decrypt, Size, Year)},
        {"a check for another marker date is not this marker's",
         [] {
             auto f = encryptedFile();
             // A check made for 1751 does not fit the marker year 1750, so it is set aside and the
             // decryption is planned without it.
             f.keyCheck = cheapCheck(Size, 1751);
             return f;
         },
         6, plan(RunPlan::Decrypt, Size, Year)},
        {"a check beyond twice the program's limits is damaged",
         [] {
             auto f = encryptedFile();
             f.keyCheck = costlyCheck();
             return f;
         },
         5, refusal("The file's key check is damaged")},
        {"a file shorter than its encryption",
         [] {
             auto f = encryptedFile();
             // A check over 1501 bytes cannot fit a 1500-byte file.
             f.keyCheck = cheapCheck(Size + 1);
             return f;
         },
         5, refusal("The file is shorter than when it was encrypted")},
        {"a file that lost its marker is decrypted with the recorded one, put back first",
         [] {
             auto f = plainFile();
             // The marker must be restored before anything changes, so the key is judged first;
             // key 6 is refused at once.
             f.shownEncrypted = true;
             f.markerLost = true;
             f.creation = fileTimeOfUtcMidnight(Year, Month, 1);
             f.recorded = RecordEntry{Size, {}, Year, Month, cheapCheck(Size)};
             return f;
         },
         6, refusal(WrongKeyText)},
        {"the marker changed since the list was read",
         [] {
             // Shown as encrypted, but still with the plain file's creation date and no check or
             // mark to back it.
             auto f = plainFile();
             f.shownEncrypted = true;
             return f;
         },
         5, refusal("The file's mark changed since the folder was read")},
        {"too short",
         [] {
             auto f = plainFile();
             // Six bytes is too short to encrypt.
             f.size = 6;
             return f;
         },
         5, refusal("File too short to encrypt")},
        {"not writable",
         [] {
             auto f = plainFile();
             f.writable = false;
             return f;
         },
         5, refusal("The file cannot be written")},
        {"no room for the mark of a run",
         [] {
             auto f = plainFile();
             f.canStoreMark = false;
             return f;
         },
         5, refusal("Cannot store the mark of a run on this file system")},
        {"an unfinished run is finished over its own size, whatever the marker says", markedFile, 5,
         plan(RunPlan::Finish, 1000, Year)},
        {"the unfinished run's check refuses another key", markedFile, 6,
         refusal("Not the key of the unfinished run: nothing was changed")},
        {"a record without a check leaves the key to the checksums",
         [] {
             auto f = markedFile();
             // With the record's check emptied, key 6 is no longer refused here; the checksums of
             // the run decide.
             f.record.record->keyCheck.clear();
             return f;
         },
         6, plan(RunPlan::Finish, 1000, Year)},
        {"a mark of a later version",
         [] {
             auto f = markedFile();
             (*f.runMark)[0] = 3;
             return f;
         },
         5, refusal("The file holds an unfinished run of a newer version of Vuzad")},
        {"a mark and a record of the version before the log",
         [] {
             auto f = markedFile();
             RunMark old{Id, true, Year, Month, 1000};
             // A version 1 mark together with a legacy-layout record is still finished.
             old.version = 1;
             f.runMark = encodeRunMark(old);
             f.record.record->layout = RunRecord::LegacyLayout;
             return f;
         },
         5, plan(RunPlan::Finish, 1000, Year)},
        {"a damaged mark",
         [] {
             auto f = markedFile();
             // Dropping the mark's last byte makes it unreadable.
             f.runMark->pop_back();
             return f;
         },
         5, refusal("The file's mark of an unfinished run is damaged")},
        {"a lost record",
         [] {
             auto f = markedFile();
             // Each failed record search refuses with a reason of its own and names the folder
             // searched.
             f.record = {RunRecordSearch::Missing, std::nullopt, "/state/vuzad/runs"};
             return f;
         },
         5, refusal("The file holds an unfinished run whose record is lost (looked for in /state/vuzad/runs)")},
        {"a damaged record",
         [] {
             auto f = markedFile();
             f.record = {RunRecordSearch::Damaged, std::nullopt, "/state/vuzad/runs"};
             return f;
         },
         5, refusal("The file holds an unfinished run whose record is damaged (in /state/vuzad/runs)")},
        {"an unreadable state folder",
         [] {
             auto f = markedFile();
             f.record = {RunRecordSearch::Unreadable, std::nullopt, "/state/vuzad/runs"};
             return f;
         },
         5, refusal("The record of the file's unfinished run cannot be read (in /state/vuzad/runs)")},
        {"a record of another size",
         [] {
             auto f = markedFile();
             // The record says 1001 bytes while the mark says 1000.
             f.record.record->size = 1001;
             return f;
         },
         5, refusal("The file's unfinished run disagrees with its record")},
        {"a record of the other direction",
         [] {
             auto f = markedFile();
             f.record.record->encrypting = false;
             return f;
         },
         5, refusal("The file's unfinished run disagrees with its record")},
        {"a record whose log has fewer stores than the mark counts is older than the file",
         [] {
             auto f = markedFile();
             // The mark counts 3 log stores but the log holds 2, so the record predates the file's
             // state.
             RunMark mark{Id, true, Year, Month, 1000};
             mark.logStores = 3;
             f.runMark = encodeRunMark(mark);
             f.log.stores = 2;
             return f;
         },
         5, refusal("The record of the file's unfinished run in /state/vuzad/runs is older than the file")},
        {"a damaged log",
         [] {
             auto f = markedFile();
             f.log.damaged = true;
             return f;
         },
         5, refusal("The log of the file's unfinished run is damaged (in /state/vuzad/runs)")},
        {"a pruned record",
         [] {
             auto f = markedFile();
             f.record = {RunRecordSearch::Pruned, std::nullopt, "/state/vuzad/runs"};
             return f;
         },
         5,
         refusal("The file holds an unfinished run whose record was pruned (kept 90 days after its run finished, "
                 "in /state/vuzad/runs)")},
        {"a finished run's record finishes a copy taken half-done",
         [] {
             auto f = markedFile();
             // A record marked finished still finishes a file whose mark is unfinished.
             f.record.record->finishedAt = 1800000000;
             return f;
         },
         5, plan(RunPlan::Finish, 1000, Year)},

        {"bytes appended during the run are fine",
         [] {
             auto f = markedFile();
             // Growth past the run's 1000 bytes is allowed; the plan stays at 1000.
             f.size = 999999;
             return f;
         },
         5, plan(RunPlan::Finish, 1000, Year)},
        {"a file that shrank during its run",
         [] {
             auto f = markedFile();
             // 999 bytes is fewer than the 1000 the run covers.
             f.size = 999;
             return f;
         },
         5, refusal("The file is shorter than when its run began")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunDecision decision = planRun(c.facts(), keyWith(c.key));
        // For refusals, no plan may exist and the text must begin with the expected words.
        if (!c.expected.kind) {
            EXPECT_FALSE(decision.plan);
            EXPECT_EQ(decision.refusal.substr(0, c.expected.refusal.size()), c.expected.refusal) << decision.refusal;
            continue;
        }
        ASSERT_TRUE(decision.plan) << decision.refusal;
        EXPECT_EQ(decision.plan->kind, *c.expected.kind);
        EXPECT_EQ(decision.plan->mark.size, c.expected.size);
        EXPECT_EQ(decision.plan->mark.year, c.expected.year);
        // Finish counts as encrypting because every Finish row here starts from markedFile's
        // encrypting mark.
        EXPECT_EQ(decision.plan->mark.encrypting,
                  *c.expected.kind == RunPlan::Encrypt || (*c.expected.kind == RunPlan::Finish));
    }
}

// A finish whose record's check let the key pass carries that verdict on to
// the run, where it settles the key against a page changed by another
// program; without a check the run's checksums judge the key alone.
TEST(RunPlan, AFinishCarriesItsRecordChecksVerdict) {
    // The right key against a record with a check passes it on as Matches.
    const RunDecision checked = planRun(markedFile(), keyWith(5));
    ASSERT_TRUE(checked.plan) << checked.refusal;
    EXPECT_EQ(checked.plan->recordCheck, KeyVerdict::Matches);
    RunFacts unchecked = markedFile();
    unchecked.record.record->keyCheck.clear();
    // With no check in the record, the wrong key is not refused and the verdict is CannotTell.
    const RunDecision open = planRun(unchecked, keyWith(6));
    ASSERT_TRUE(open.plan) << open.refusal;
    EXPECT_EQ(open.plan->recordCheck, KeyVerdict::CannotTell);
}

// The plan of a recorded file that lost its marker puts the marker back
// before a byte changes, once the key passed; any other decryption's check
// is left to the run; a new run gets an id of its own each time.
TEST(RunPlan, NewRunsGetFreshIdsAndALostMarkerComesBackFirst) {
    RunFacts lost = plainFile();
    lost.shownEncrypted = true;
    lost.markerLost = true;
    lost.creation = fileTimeOfUtcMidnight(Year, Month, 1);
    lost.recorded = RecordEntry{Size, {}, Year, Month, cheapCheck(Size)};
    // The right key on a file whose marker was lost: the plan restores the marker and knows its
    // check.
    const RunDecision decision = planRun(lost, keyWith(5));
    ASSERT_TRUE(decision.plan) << decision.refusal;
    EXPECT_TRUE(decision.plan->restoreMarker);
    EXPECT_TRUE(decision.plan->knownCheck);

    RunFacts checked = encryptedFile();
    checked.keyCheck = cheapCheck(Size);
    // The wrong key against a matching check still gets a plan, flagged for the key to be tried
    // during the run.
    const RunDecision tried = planRun(checked, keyWith(6));
    ASSERT_TRUE(tried.plan);
    EXPECT_TRUE(tried.plan->keyToBeTried);
    EXPECT_TRUE(tried.plan->knownCheck);
    // The lost-marker plan from above has already judged its key, so it is not flagged.
    EXPECT_FALSE(decision.plan->keyToBeTried) << "a marker that must go back first is judged before it does";

    // Two plans for the same plain file must still draw different run ids.
    const RunDecision a = planRun(plainFile(), keyWith(5));
    const RunDecision b = planRun(plainFile(), keyWith(5));
    ASSERT_TRUE(a.plan && b.plan);
    EXPECT_NE(a.plan->mark.id, b.plan->mark.id);
}

}  // namespace
}  // namespace vuzad
