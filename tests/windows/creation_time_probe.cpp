// Finds out what a Windows file system (or Wine's view of a Linux one) does
// with creation times: for each time in a table it creates a file, stores the
// time with SetFileTime, closes the file, and reads the time back three ways
// (GetFileTime on a new handle, GetFileAttributesExW, FindFirstFileExW).
// Prints one line per time; the exit status is 0 when every time came back.
//
// Usage: creation_time_probe.exe <folder>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/file_time.h"
#include "platform/win32/win32_names.h"

namespace {

using vuzad::win32::fileTimeOf;
using vuzad::win32::ticksOf;

// One probe: the printed label and the time in file-time ticks of 100 ns since 1601, where tick 1
// is the first label's 0.0000001 s.
struct Case {
    const char* label;
    int64_t ticks;
};

// Prints ticks as its UTC date plus the ticks left in that day, YYYY-MM-DD+Nt, so a drift of a
// single tick shows. The 1601 noon case reads 1601-01-01+432000000000t.
std::string describe(int64_t ticks) {
    const vuzad::CivilDate d = vuzad::utcDateOfFileTime(ticks);
    const int64_t intoDay = ticks - vuzad::fileTimeOfUtcMidnight(d.year, d.month, d.day);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d+%lldt", d.year, d.month, d.day, static_cast<long long>(intoDay));
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Anything but one folder argument exits with 2, kept apart from the 1 that reports lost
    // times.
    if (argc != 2) {
        std::fprintf(stderr, "usage: creation_time_probe <folder>\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    using vuzad::fileTimeOfUtcMidnight;
    // The times sit on edges: the first tick, noon of the first day, centuries, the last tick of a
    // day in 1899, the day before 1900, the second before 1970, and a leap day with sub-second
    // ticks, where 36672 s is 10:11:12.
    const Case cases[] = {
        {"1601-01-01 00:00:00.0000001", 1},
        {"1601-01-01 12:00", fileTimeOfUtcMidnight(1601, 1, 1) + 12 * 3600 * vuzad::FileTicksPerSecond},
        {"1700-01-01", fileTimeOfUtcMidnight(1700, 1, 1)},
        {"1800-01-01", fileTimeOfUtcMidnight(1800, 1, 1)},
        {"1899-01-01", fileTimeOfUtcMidnight(1899, 1, 1)},
        {"1899-01-01 23:59:59.9999999", fileTimeOfUtcMidnight(1899, 1, 2) - 1},
        {"1899-12-31", fileTimeOfUtcMidnight(1899, 12, 31)},
        {"1900-01-01", fileTimeOfUtcMidnight(1900, 1, 1)},
        {"1969-12-31 23:59:59", fileTimeOfUtcMidnight(1970, 1, 1) - vuzad::FileTicksPerSecond},
        {"1970-01-01", fileTimeOfUtcMidnight(1970, 1, 1)},
        {"2024-02-29 10:11:12.3456789",
         fileTimeOfUtcMidnight(2024, 2, 29) + 36672 * vuzad::FileTicksPerSecond + 3456789},
    };
    int failures = 0;
    int index = 0;
    for (const Case& c : cases) {
        // Each case writes its own probeN.bin, and CREATE_ALWAYS replaces any file left by an
        // earlier run.
        const std::wstring path = folder + L"\\probe" + std::to_wstring(index++) + L".bin";
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            std::printf("%-28s create failed: error %lu\n", c.label, GetLastError());
            ++failures;
            continue;
        }
        DWORD written = 0;
        WriteFile(h, "probe", 5, &written, nullptr);
        const FILETIME wanted = fileTimeOf(c.ticks);
        const BOOL set = SetFileTime(h, &wanted, nullptr, nullptr);
        // The error is taken at once, before the later calls can change the thread's last error.
        const DWORD setError = set ? 0 : GetLastError();
        FILETIME sameHandle{};
        // The read on the still-open handle is printed but not judged; only the three reads after
        // the close decide whether the time was kept.
        GetFileTime(h, &sameHandle, nullptr, nullptr);
        CloseHandle(h);

        // These results start zeroed, so a failed reopen, attribute read or search shows tick 0.
        // No case expects 0, so the time counts as lost.
        FILETIME reopened{};
        HANDLE again = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (again != INVALID_HANDLE_VALUE) {
            GetFileTime(again, &reopened, nullptr, nullptr);
            CloseHandle(again);
        }
        WIN32_FILE_ATTRIBUTE_DATA attributes{};
        GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes);
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
        if (search != INVALID_HANDLE_VALUE) FindClose(search);

        const bool kept = set && ticksOf(reopened) == c.ticks && ticksOf(attributes.ftCreationTime) == c.ticks &&
                          ticksOf(found.ftCreationTime) == c.ticks;
        if (!kept) ++failures;
        // The temporary error text lives until printf returns, so its c_str stays valid for the
        // call.
        std::printf("%-28s set=%s%s same-handle=%s reopened=%s attributes=%s listing=%s %s\n", c.label,
                    set ? "ok" : "FAILED", set ? "" : (" (error " + std::to_string(setError) + ")").c_str(),
                    describe(ticksOf(sameHandle)).c_str(), describe(ticksOf(reopened)).c_str(),
                    describe(ticksOf(attributes.ftCreationTime)).c_str(),
                    describe(ticksOf(found.ftCreationTime)).c_str(), kept ? "KEPT" : "LOST");
    }
    // index counts every case, failed creates included, so the total covers the whole table.
    std::printf("%d of %d times lost\n", failures, index);
    return failures == 0 ? 0 : 1;
}
