// The shared tests that cannot hold on Windows or under Wine, left out of
// the Windows test program's default run (a --gtest_filter given on the
// command line still takes precedence):
// - a file cut short, grown or removed while the program reads it or holds
//   it for a run: the open that shares nothing keeps every other program
//   from doing any of these on Windows, so the case cannot arise there;
// - a folder's time set by the test: the runtime's call for it refuses
//   folders on Windows;
// - a write that fails half way because the process may not make a file
//   longer than a limit (RLIMIT_FSIZE): Windows has no such limit, and no
//   other way to make a write fail half way on a real file without
//   administrator rights (the file run's own write failures are tested on
//   the fault-injecting file, on every system).
#include <gtest/gtest.h>

namespace {

const bool filtered = [] {
    GTEST_FLAG_SET(filter,
                   "-StatisticsPanel.AFileCutShortDuringTheCountIsDescribedByTheBytesRead"
                   ":StatisticsPanel.AFileDeletedDuringTheCountIsNotRecreated"
                   ":StatisticsPanel.AFolderChangedBeforeTheRunIsStillNoticedByTheList"
                   ":CipherFileRun.WorksOnTheSizeAtOpenWhenTheFileGrowsMeanwhile"
                   ":CipherFileRun.AFileThatShrankStopsWithoutWritingPastItsEnd"
                   ":CipherFileRun.AWriteFailureHalfWayIsReported"
                   ":Safeguards.ARecordedCopyGetsItsMarkerBackBeforeAByteChanges");
    return true;
}();

}  // namespace
