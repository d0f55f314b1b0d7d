// The console program's system calls on Windows: the console, standard
// handles, Ctrl-C, file attributes and a new file with an owner-only ACL.
#include "platform/console.h"

#include <windows.h>
// (the three below after windows.h: sddl.h uses its types)
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <atomic>
#include <cstdio>

#include "platform/secure_wipe.h"
#include "platform/win32/win32_names.h"

namespace vuzad {

namespace {

// Counts Ctrl-C, Ctrl-Break and console-close events; atomic because Windows calls the handler on
// a thread of its own.
std::atomic<int> stopCount{0};

BOOL WINAPI countStopRequest(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    // TRUE marks the event handled, so Ctrl-C and Ctrl-Break no longer end the process; other
    // events go on to the next handler.
    case CTRL_CLOSE_EVENT: stopCount.fetch_add(1); return TRUE;
    default: return FALSE;
    }
}

HANDLE handleOf(StandardStream stream) {
    switch (stream) {
    case StandardStream::Input: return GetStdHandle(STD_INPUT_HANDLE);
    case StandardStream::Output: return GetStdHandle(STD_OUTPUT_HANDLE);
    case StandardStream::Error: return GetStdHandle(STD_ERROR_HANDLE);
    }
    // Reached only for a value outside the enum.
    return GetStdHandle(STD_ERROR_HANDLE);
}

bool isConsole(HANDLE h) {
    DWORD mode;
    // Only console handles pass GetConsoleMode; files and pipes fail it.
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode);
}

// Reads to the end; a broken pipe is an ordinary end, any other read error gives EIO and keeps
// what was read so far.
WholeRead readAll(HANDLE h) {
    WholeRead read;
    char buffer[4096];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
            const DWORD error = GetLastError();
            if (error != ERROR_BROKEN_PIPE) read.result = IoResult::failed(EIO);
            break;
        }
        if (n == 0) break;
        // Grows by hand to twice what is needed, so the old copy can be wiped before it is freed,
        // which a reallocating append would not do: 4096 held plus 4096 read reserves 16384.
        if (read.bytes.size() + n > read.bytes.capacity()) {
            std::string bigger;
            bigger.reserve(2 * (read.bytes.size() + n));
            bigger = read.bytes;
            secureWipe(read.bytes.data(), read.bytes.size());
            read.bytes.swap(bigger);
        }
        read.bytes.append(buffer, n);
    }
    // The stack buffer still holds the last chunk read.
    secureWipe(buffer, sizeof buffer);
    return read;
}

}  // namespace

bool isTerminal(StandardStream stream) { return isConsole(handleOf(stream)); }

int terminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    // The width of the visible window of standard error's console, not of its buffer: Left 0 and
    // Right 119 give 120; 80 when standard error is no console.
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

void writeStream(StandardStream stream, std::string_view bytes) {
    const HANDLE h = handleOf(stream);
    if (isConsole(h)) {
        // The console shows UTF-16; the program's text is UTF-8.
        const std::wstring text = win32::wide(bytes);
        DWORD written;
        WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    // A failed or zero-byte write drops the rest rather than looping forever.
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0) return;
        bytes.remove_prefix(written);
    }
}

std::optional<std::string> askTerminal(std::string_view prompt, bool echo) {
    // CONIN$ is the console's own input even when standard input is redirected; with no console
    // the call fails and no answer is given.
    const HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return std::nullopt;
    writeStream(StandardStream::Error, prompt);
    DWORD saved = 0;
    // Echo is switched off only when the old mode could be read, so exactly that mode is put back.
    const bool quiet = !echo && GetConsoleMode(in, &saved);
    if (quiet) SetConsoleMode(in, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    std::wstring typed;
    // Reserved once so the text never moves and leaves no unwiped copy; a line that would fill
    // this capacity ends the read with no answer.
    typed.reserve(1 << 16);
    std::optional<std::string> line;
    for (;;) {
        wchar_t c;
        DWORD n = 0;
        // A failed read or the end of input leaves line empty.
        if (!ReadConsoleW(in, &c, 1, &n, nullptr) || n == 0) break;
        // The CR of a CR LF pair is dropped; the LF ends the line.
        if (c == L'\r') continue;
        if (c == L'\n') {
            line = win32::narrow(typed);
            break;
        }
        if (typed.size() + 1 >= typed.capacity()) break;
        typed.push_back(c);
    }
    if (quiet) {
        SetConsoleMode(in, saved);
        // With echo off the Enter key was not shown, so this ends the prompt's line.
        writeStream(StandardStream::Error, "\n");
    }
    // Wipes the typed characters; only the narrowed copy in line goes back to the caller.
    secureWipe(typed.data(), typed.size() * sizeof(wchar_t));
    CloseHandle(in);
    return line;
}

WholeRead readStandardInput() { return readAll(GetStdHandle(STD_INPUT_HANDLE)); }

WholeRead readWholeFile(const std::string& path) {
    const HANDLE h = CreateFileW(win32::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {IoResult::failed(GetLastError() == ERROR_FILE_NOT_FOUND ? ENOENT : EACCES), {}};
    WholeRead read = readAll(h);
    CloseHandle(h);
    return read;
}

// Windows gives a file the permissions of its folder; telling whether others
// may read it would mean reading its access list, which says little to a
// user on a single-user machine. Not judged.
FileAccess accessOf(const std::string&) { return FileAccess::Unknown; }

IoResult createPrivateFile(const std::string& path, std::string_view bytes) {
    // Full access for the owner alone, nothing inherited from the folder.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // A protected DACL (P), so nothing is inherited, with one allow entry granting full access
    // (FA) to the owner rights SID (OW).
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return IoResult::failed(EACCES);
    // FALSE: child processes do not inherit the handle.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    // CREATE_NEW fails where the name exists, so no existing file is overwritten or given this
    // ACL; share mode 0 keeps other opens out while it is written.
    const HANDLE h = CreateFileW(win32::wide(path).c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    LocalFree(descriptor);
    if (h == INVALID_HANDLE_VALUE) return IoResult::failed(GetLastError() == ERROR_FILE_EXISTS ? EEXIST : EACCES);
    DWORD written = 0;
    const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size() && FlushFileBuffers(h);
    CloseHandle(h);
    if (!ok) {
        DeleteFileW(win32::wide(path).c_str());
        return IoResult::failed(EIO);
    }
    return {};
}

PathKind pathKind(const std::string& path, bool follow) {
    const std::wstring wide = win32::wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::Missing
                                                                              : PathKind::Unreadable;
    }
    // GetFileAttributesW describes a reparse point itself, not its target; without follow, any
    // reparse point, junction or symbolic link, counts as a link.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !follow) return PathKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
    // Anything else that exists and is neither folder nor device is a regular file.
    if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::Special;
    return PathKind::RegularFile;
}

// The handler is added to the process's list, after which stopRequests reports how many events it
// counted.
void watchStopRequests() { SetConsoleCtrlHandler(countStopRequest, TRUE); }

int stopRequests() { return stopCount.load(); }

// Binary mode stops the C runtime turning \n into \r\n in what goes out through stdout.
void useBinaryOutput() { _setmode(_fileno(stdout), _O_BINARY); }

}  // namespace vuzad
