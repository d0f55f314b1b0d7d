#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vuzad {

// A run on the file that was cut short and waits to be finished with the same key.
enum class UnfinishedRun : uint8_t { None, Encryption, Decryption };

// One entry of the current folder: a folder or a non-empty file.
struct ListEntry {
    std::string name;  // the exact bytes of the name, used for every system call
    uint64_t size = 0;
    int64_t creationTime = 0;  // file time: 100 ns ticks since 1601-01-01 UTC
    int64_t lastWriteTime = 0;
    bool isFolder = false;
    bool encrypted = false;  // the creation time carries the encryption marker, or a run is unfinished
    UnfinishedRun unfinished = UnfinishedRun::None;

    // What the next run on the entry does: finish the unfinished one, or
    // encrypt a plain file, or decrypt a marked one.
    bool nextRunEncrypts() const {
        return unfinished == UnfinishedRun::None ? !encrypted : unfinished == UnfinishedRun::Encryption;
    }
};

// The entries of the current folder in the system's enumeration order.
struct FileList {
    std::vector<ListEntry> entries;
    int64_t folderCount = 0;
    uint32_t selectedIndex = 0;  // 0-based; 32 bits so that every entry of a big folder can be selected
    int64_t selectedSize = 0;
    int64_t folderStamp = 0;  // last-write time of the current folder as last seen
    bool scanArmed = true;
    bool firstScanDone = false;

    int64_t count() const { return static_cast<int64_t>(entries.size()); }
    int64_t fileCount() const { return count() - folderCount; }
    bool valid(int64_t index) const { return index >= 0 && index < count(); }
    // The mark of the entry with a 1-based number; number 0 belongs to no entry.
    bool markedNumber(int64_t number) const {
        return number >= 1 && number <= count() && entries[number - 1].encrypted;
    }
    const ListEntry* selected() const { return valid(selectedIndex) ? &entries[selectedIndex] : nullptr; }
    ListEntry* selected() { return valid(selectedIndex) ? &entries[selectedIndex] : nullptr; }
};

// The text of status line 2 in the list view: "3 folders 1 file 1 encrypted".
std::string countLine(int64_t folders, int64_t files, int64_t encrypted);

}  // namespace vuzad
