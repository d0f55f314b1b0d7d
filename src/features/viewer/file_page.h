#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/next.h"

namespace vuzad {

struct App;
class DataFile;

// The largest file the viewer shows: 2^30 - 1 bytes.
inline constexpr uint64_t LoadLimit = 1'073'741'823;

// How reading a page ended.
enum class ReadEnd {
    Complete,   // every byte asked for that lies within the length at the open
    Shortened,  // the file ended early (it shrank since it was opened)
    Failed,     // the system reported a read error
};

// The viewer's look into the open file: the file's length at the open and
// the bytes of the one page on the screen, read from the file whenever the
// view moves. Only that page is ever in memory, whatever the file's size,
// and the file is read, never mapped: a mapped file that shrinks ends the
// program at the first touch past its new end. The bytes are wiped before
// they are replaced or given up, since they may be of a file that was just
// decrypted. Move-only.
class FilePage {
public:
    FilePage() = default;
    ~FilePage() { release(); }
    FilePage(FilePage&& other) noexcept = default;
    FilePage& operator=(FilePage&& other) noexcept;
    FilePage(const FilePage&) = delete;
    FilePage& operator=(const FilePage&) = delete;

    // Starts on a newly opened file of the given length; no byte is held yet.
    void start(uint64_t fileLength);
    // Reads the page of `count` bytes at `offset`, cut at the length at the
    // open. Only bytes the file really gave are held afterwards: after a
    // shrink or a read error the missing ones are absent, never stale.
    ReadEnd read(DataFile& file, uint64_t offset, size_t count);
    // The byte at a position in the file, when the page holds it.
    std::optional<uint8_t> byteAt(uint64_t at) const;
    uint64_t fileLength() const { return fileLength_; }
    // The bytes held at the moment; never more than one page.
    size_t bytesHeld() const { return bytes_.size(); }
    // Wipes the bytes held and forgets the file.
    void release();

    // The entry's name (bytes) at the open.
    std::string name;

private:
    void wipe();

    uint64_t fileLength_ = 0;
    uint64_t offset_ = 0;
    std::vector<uint8_t> bytes_;
};

// Opens the selected file for the viewer: the size limit, the exclusive
// open, the status lines. Empty when the file is open (app.dataFile) and the
// page started on it, so the viewer can start; otherwise where control goes
// next (the limit, a refused open), with nothing open or held.
std::optional<Next> openFilePage(App& app, FilePage& page);

}  // namespace vuzad
