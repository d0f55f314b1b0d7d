// What a run's record keeps to put a file's permissions back is, on
// Windows, the file's attribute bits, which go far beyond the twelve bits
// of a POSIX mode: a read-only file that is also left out of the search
// index, or compressed, must still have a record the next start can read.
#include <windows.h>

#include <gtest/gtest.h>

#include "engine/runs/run_record.h"

namespace vuzad {
namespace {

TEST(Win32RunRecord, KeepsEveryAttributeBitToRestore) {
    for (const DWORD attributes :
         {DWORD{FILE_ATTRIBUTE_READONLY}, DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
          DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
          DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_COMPRESSED | 0x20000000}}) {
        SCOPED_TRACE(attributes);
        RunRecord record;
        record.runId[0] = 1;
        record.size = 1000;
        record.path = "C:\\Users\\u\\kept.bin";
        record.permissionsToRestore = static_cast<FilePermissions>(attributes);
        const auto back = decodeRunRecord(encodeRunRecord(record));
        ASSERT_TRUE(back.has_value()) << "the record of a run on such a file must not read as damaged";
        EXPECT_EQ(back->permissionsToRestore, record.permissionsToRestore);
    }
}

}  // namespace
}  // namespace vuzad
