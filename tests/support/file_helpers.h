#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vuzad::testing {

// A temporary folder under /tmp, removed with everything in it at the end.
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
// bypassing the code under test.
std::optional<int64_t> ownAttribute(const std::string& path);
bool setOwnAttribute(const std::string& path, int64_t fileTime);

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
