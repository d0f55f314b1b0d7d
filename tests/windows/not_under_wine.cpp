// The shared scenarios that cannot hold on Windows or under Wine, left out
// of the Windows test program's default run (a --gtest_filter given on the
// command line still takes precedence):
// - a file cut short or removed while the program reads it: the open that
//   shares nothing keeps every other program from doing either on Windows,
//   so the case cannot arise there;
// - a folder's time set by the test: the runtime's call for it refuses
//   folders on Windows;
// - a run that needs the encryption marker: Wine keeps no creation time on
//   a Linux file system (the marker is tested by the Windows files tests,
//   which store it where the file system keeps it).
#include <gtest/gtest.h>

namespace {

const bool filtered = [] {
    GTEST_FLAG_SET(filter,
                   "-StatisticsPanel.AFileCutShortDuringTheCountIsDescribedByTheBytesRead"
                   ":StatisticsPanel.AFileDeletedDuringTheCountIsNotRecreated"
                   ":StatisticsPanel.AFolderChangedBeforeTheRunIsStillNoticedByTheList"
                   ":KeyEditor.AfterARunTheStartButtonOffersTheOppositeAction");
    return true;
}();

}  // namespace
