// The clock and the system version on Windows.
#include <windows.h>

#include "platform/clock.h"
#include "platform/system_info.h"

namespace vuzad {

double SystemClock::secondsSinceMidnight() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond + now.wMilliseconds / 1000.0;
}

void SystemClock::sleepMs(int milliseconds) {
    // Sleep(0) gives the rest of the time slice to another ready thread,
    // as yielding does on Linux.
    Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
}

std::string systemVersionText() {
    // GetVersionEx answers with the version the program's manifest claims
    // to know (6.2 for Windows 10 without one); the kernel's own call tells
    // the truth: 10.0 and the build for Windows 10 and 11.
    using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return {};
    auto call = reinterpret_cast<RtlGetVersionCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (!call) return {};
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (call(&version) != 0) return {};
    return "Windows version " + std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) +
           "." + std::to_string(version.dwBuildNumber);
}

}  // namespace vuzad
