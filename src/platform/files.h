#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_result.h"

namespace vuzad {

// Names and paths are byte strings, exactly as the file system holds them
// (any bytes but '/' and NUL, not necessarily UTF-8). They are passed to the
// system unchanged and turned into text only for display.

// The process's current folder; empty when the system cannot name it (for
// example after the folder was removed).
std::string currentDirectory();
IoResult changeDirectory(const std::string& path);
// The current folder by the path the user walked to it, symbolic links left
// as they were passed (as a shell's "cd -L" keeps it), while that absolute
// path still leads to the current folder; otherwise its resolved path, or
// empty when the system cannot name it.
std::string currentDirectoryAsWalked(const std::string& walked);

// The file time of 00:00:00 local time on the given date, in the time zone
// that applies on that date (TZ, or the system's zone).
int64_t fileTimeOfLocalMidnight(int year, int month, int day);

// Which file an open file is, as the system tells files apart. The birth
// time tells a file from a later one that was given the inode number of a
// removed one; it is 0 where the file system keeps none.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t birth = 0;  // nanoseconds since 1970
    bool operator==(const FileIdentity&) const = default;
};

// One entry of a folder as the scan sees it.
struct FolderEntry {
    std::string name;
    uint64_t size = 0;         // bytes of a file; 0 for a folder
    int64_t creationTime = 0;  // the marker carrier's time, or the last-write time where there is none
    int64_t lastWriteTime = 0;
    bool isFolder = false;       // a folder, or a link to one
    bool isRegularFile = false;  // a regular file, or a link to one
    FileIdentity identity;       // which file it is (the link's target, for a link)
    // The bytes of the mark of an unfinished run on a regular file; empty
    // when it carries none.
    std::string runMark;
    // Neither flag: a FIFO, socket, device or a link that leads nowhere.
    // Callers skip these; they are never opened.
};

struct FolderListing {
    bool readable = false;  // false: the folder could not be read; entries is then empty
    std::vector<FolderEntry> entries;
};

// The entries of a folder in the order the system enumerates them, never
// sorted; "." and ".." left out, hidden entries kept, empty files kept (the
// caller decides). Entries that vanish or cannot be examined while the
// folder is read are skipped.
FolderListing listFolder(const std::string& path);

// One name in the current folder, examined as listFolder would; empty when
// it does not exist or cannot be examined.
std::optional<FolderEntry> lookupEntry(const std::string& name);

// The folder's last-write time, which changes whenever an entry is added,
// removed or renamed; -1 when the folder cannot be examined.
int64_t folderStamp(const std::string& path);

// Removes a name from its folder. A symbolic link is removed itself, never
// what it points to; folders are not removed.
IoResult removeFile(const std::string& name);

// Flushes a folder's entries to the disk, so that a deletion is durable.
IoResult syncFolder(const std::string& path);

// How many times DataFile::syncData has been called in this process, so
// that tests can check that every overwrite pass was flushed.
uint64_t dataSyncCount();

enum class LinkPolicy {
    Follow,  // a symbolic link opens the file it points to
    Refuse,  // a symbolic link is refused (secure erase works on the name itself)
};

enum class OpenPurpose {
    Read,   // only read: the file and its mode are left exactly as they are
    Write,  // read and written: the owner's write bit is added while the file is open, when it must be
};

// A file's permissions as its system keeps them, for putting back what a
// write open had to change: on Linux the mode's permission bits
// (st_mode & 07777, the owner's write bit the one added), on Windows the
// file's attribute bits (FILE_ATTRIBUTE_READONLY the one taken away).
// NoPermissionsToRestore where the open changed nothing.
using FilePermissions = int32_t;
inline constexpr FilePermissions NoPermissionsToRestore = -1;
// The largest value a system's permissions take: the twelve mode bits, or
// every attribute bit Windows defines (the highest is 0x20000000).
#ifdef _WIN32
inline constexpr FilePermissions LargestFilePermissions = 0x7FFFFFFF;
#else
inline constexpr FilePermissions LargestFilePermissions = 07777;
#endif

enum class OpenStatus {
    Opened,      // open; writable() tells whether for writing too
    Locked,      // another open of the file holds the lock
    Missing,     // no such file (it is never created)
    NotRegular,  // a folder, FIFO, socket, device, or a link under LinkPolicy::Refuse
    Denied,      // the system refused the open
    NotLocal,    // Windows: a cloud placeholder or another reparse point, whose
                 // data a read would fetch or a write could cut from its copy
};

// What a run of the cipher reads and writes through: a data file, or in
// tests a file that fails on purpose at a chosen moment.
class RandomAccessFile {
public:
    virtual ~RandomAccessFile() = default;
    virtual uint64_t size() const = 0;
    // Reads up to n bytes at pos; fewer only at the end of the file. Returns
    // the number of bytes read, or -1 on an error.
    [[nodiscard]] virtual int64_t readAt(uint64_t pos, void* buffer, size_t n) = 0;
    // Writes all n bytes at pos; fails on any error (a full disk included),
    // with the system's error number.
    virtual IoResult writeAt(uint64_t pos, const void* buffer, size_t n) = 0;
    // Flushes the file's data to the disk.
    virtual IoResult syncData() = 0;
    // Lets the system start writing [pos, pos + n) to the disk now, without
    // waiting for it, so that a later syncData finds little left to do.
    virtual void startWriteback(uint64_t pos, uint64_t n) { (void)pos, (void)n; }
};

// The one way a data file is opened: an existing regular file, locked
// against every other open that locks it (another Vuzad, or another
// DataFile in this one). Move-only; closes in the destructor.
class DataFile : public RandomAccessFile {
public:
    DataFile() = default;
    ~DataFile();
    DataFile(DataFile&& other) noexcept;
    DataFile& operator=(DataFile&& other) noexcept;
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Opens the file and takes the lock. For reading, the file is opened
    // read-only and its mode is never touched. For writing, it is opened
    // for reading and writing; where that is refused only because the user
    // owns the file but has taken away the owner's write (or read) bit, the
    // bit is added for as long as the file is open and the mode is put back
    // when it is closed. Where writing stays refused, it is opened for
    // reading only (writable() is then false).
    static DataFile openExclusive(const std::string& name, LinkPolicy policy, OpenStatus& status,
                                  OpenPurpose purpose = OpenPurpose::Write);
    // Opens a regular file (links followed) for reading only, without the
    // lock and without touching its permissions: a quick look at a few of
    // its bytes while a folder is listed.
    static DataFile openForReading(const std::string& name);

    bool isOpen() const { return fd_ >= 0; }
    bool writable() const { return writable_; }
    // The permissions put back at close (the file's own, before this open
    // made it writable), or NoPermissionsToRestore when they were left alone.
    FilePermissions permissionsToRestore() const { return restorePermissions_; }
    // Puts these permissions back at close: a run cut short before it could
    // restore what it changed leaves the task to the run that finishes it.
    void restorePermissionsAtClose(FilePermissions permissions) {
        if (restorePermissions_ < 0) restorePermissions_ = permissions;
    }
    uint64_t size() const override { return size_; }  // the size at open
    FileIdentity identity() const;

    int64_t readAt(uint64_t pos, void* buffer, size_t n) override;
    IoResult writeAt(uint64_t pos, const void* buffer, size_t n) override;
    IoResult syncData() override;
    void startWriteback(uint64_t pos, uint64_t n) override;
    // Reserves the disk blocks of the whole file (its size unchanged), so
    // that overwriting it in place cannot run out of space halfway. False
    // when the file system has not the room. A file system that cannot
    // reserve at all counts as a success: there, a full disk mid-run is left
    // to the run's record.
    bool reserveSpace();

    std::optional<int64_t> creationTime();
    bool canStoreCreationTime();
    // Stores the creation time (the encryption marker's carrier) and flushes
    // it to the disk; false when it could not be stored.
    [[nodiscard]] bool writeCreationTime(int64_t fileTime);
    int64_t lastWriteTime();  // -1 when it cannot be read

    // The key check beside the marker: its bytes (empty when there is none);
    // storing it does not flush, as writeCreationTime right after it does;
    // removing it is true when none is left.
    std::optional<std::string> keyCheck();
    bool writeKeyCheck(std::string_view bytes);
    bool removeKeyCheck();
    // The mark of a run in progress on the file (see engine/run_mark.h):
    // its bytes, empty when there is none. Storing it and removing it both
    // flush it to the disk before they return true.
    std::optional<std::string> runMark();
    [[nodiscard]] bool writeRunMark(std::string_view bytes);
    // Replaces the mark without a flush of its own: the next syncData takes
    // it to the disk with the data (a run advances its mark at every zone,
    // where a flush of its own would wait for the zone's data).
    [[nodiscard]] bool advanceRunMark(std::string_view bytes);
    [[nodiscard]] bool removeRunMark();
    // Whether a mark of that many bytes can be stored on the file; nothing
    // the file carries is changed.
    bool canStoreRunMark(size_t size);
    // True while the name (in the current folder) still leads to this open
    // file, so it can be removed by name without removing something that
    // took its place. A link is followed only when the file was opened
    // under LinkPolicy::Follow, as the open itself did.
    bool isStillNamed(const std::string& name);
    // How many names (hard links) lead to the file's data now; 0 when it
    // cannot be examined or no name is left.
    uint64_t nameCount();

    void close();

private:
    int fd_ = -1;
    bool writable_ = false;
    bool followsLinks_ = false;
    uint64_t size_ = 0;
    FilePermissions restorePermissions_ = NoPermissionsToRestore;  // put back at close
    // A change to what the file carries waits for the next syncData. It is
    // set and read between flushes, never beside one.
    bool carriedPending_ = false;
};

}  // namespace vuzad
