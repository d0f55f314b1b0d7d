#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vuzad::testing {

// A temporary folder (under /tmp; on Windows under the user's temporary
// folder), removed with everything in it at the end.
class TempFolder {
public:
    explicit TempFolder(const char* prefix = "vuzad-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Whole-file helpers that take any bytes as a name (no C++ stream in between).
// A write that fails fails the test.
void writeWholeFile(const std::string& path, const std::string& bytes);
std::string readWholeFile(const std::string& path);  // "<missing>" when it cannot be opened

// The program's own creation-time attribute (user.vuzad.crtime, 8 bytes
// little endian), read and written straight through the file system,
// bypassing the code under test. On Windows: the creation time the test
// carrier keeps, or the file's own where the tests run without it.
std::optional<int64_t> ownAttribute(const std::string& path);
bool setOwnAttribute(const std::string& path, int64_t fileTime);

// What the program keeps beside a file's bytes, by its short name
// ("keycheck", the key check; "run", the mark of an unfinished run), read
// and written straight, bypassing the code under test: the extended
// attribute user.vuzad.<name> on Linux, the named stream ":vuzad.<name>" on
// Windows (in the test carrier's store where the tests run with it).
std::optional<std::string> keptAttribute(const std::string& path, std::string_view name);
bool setKeptAttribute(const std::string& path, std::string_view name, std::string_view bytes);

// Forgets what the program kept beside the files of a folder about to be
// removed, as a file system does when they go: nothing to do where it is in
// the files' own attributes; on Windows the test carrier's store, keyed by
// file index, which a new file could otherwise inherit.
void forgetKeptAttributesIn(const std::string& folder);

// Points the per-user state folder's base ($XDG_STATE_HOME; %LOCALAPPDATA%
// on Windows) at a folder for the life of the object.
class StateHomeAt {
public:
    explicit StateHomeAt(const std::string& folder);
    ~StateHomeAt();
    StateHomeAt(const StateHomeAt&) = delete;
    StateHomeAt& operator=(const StateHomeAt&) = delete;

private:
    std::optional<std::string> previous_;
};

// Sets an inode flag (FS_IMMUTABLE_FL, say) on a file or folder for the life
// of the object; isSet() is false where the file system or the rights refuse.
class InodeFlag {
public:
    InodeFlag(std::string path, int flag);
    ~InodeFlag();
    InodeFlag(const InodeFlag&) = delete;
    InodeFlag& operator=(const InodeFlag&) = delete;
    bool isSet() const { return set_; }

private:
    bool change(bool on);
    std::string path_;
    int flag_;
    bool set_ = false;
};

// Limits the size of files this process may write (writes past it fail with
// EFBIG instead of raising SIGXFSZ) for the life of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool isSet() const { return set_; }

private:
    unsigned long previousCurrent_ = 0;
    void (*previousHandler_)(int) = nullptr;
    bool set_ = false;
};

// Mounts a ramfs (a file system without extended attributes) over a folder
// and makes it the working folder; undone at the end. mounted() is false
// where mounting is not allowed.
class FolderWithoutAttributes {
public:
    explicit FolderWithoutAttributes(const std::string& path);
    ~FolderWithoutAttributes();
    FolderWithoutAttributes(const FolderWithoutAttributes&) = delete;
    FolderWithoutAttributes& operator=(const FolderWithoutAttributes&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

}  // namespace vuzad::testing
