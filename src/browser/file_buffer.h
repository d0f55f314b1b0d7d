#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/next.h"

namespace vuzad {

struct App;
class DataFile;

// The largest file the viewer loads: 2^30 - 1 bytes.
inline constexpr uint64_t LoadLimit = 1'073'741'823;

// A whole file in memory, for the contents viewer. The memory is zero-filled
// when it is obtained and wiped before it is given back, because it may hold
// a file that was just decrypted. Move-only.
class FileBuffer {
public:
    FileBuffer() = default;
    ~FileBuffer();
    FileBuffer(FileBuffer&& other) noexcept;
    FileBuffer& operator=(FileBuffer&& other) noexcept;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    // Releases what is held, then obtains `size` zero bytes at once. False,
    // with nothing held, when the memory cannot be had.
    bool allocate(uint64_t size);
    // Wipes and gives back the memory; the buffer is then empty.
    void release();

    const uint8_t* data() const { return bytes_; }
    uint8_t* data() { return bytes_; }
    // The bytes obtained, and of them the bytes that hold the file.
    uint64_t capacity() const { return capacity_; }
    uint32_t length() const { return length_; }
    void setLength(uint32_t n) { length_ = n; }

    // The entry's name (bytes) at the time of loading.
    std::string name;

private:
    uint8_t* bytes_ = nullptr;
    uint64_t capacity_ = 0;
    uint32_t length_ = 0;
};

// How reading a file into its buffer ended.
enum class ReadEnd {
    Complete,     // every byte the buffer was sized for
    Shortened,    // the file ended early (it shrank while it was read)
    Failed,       // the system reported a read error
    Stopped,      // stopRequested answered true between two chunks
};

// Reads the open file from its start into the buffer, chunk after chunk of
// chunkSize bytes, up to the buffer's capacity. stopRequested is asked
// before every chunk. The buffer's length is set to the bytes really read,
// so nothing past the end of a file that shrank is ever shown.
ReadEnd readWholeFile(DataFile& file, FileBuffer& buffer, uint32_t chunkSize,
                      const std::function<bool()>& stopRequested);

// Loads the selected file into the buffer for the viewer: the size limit,
// the exclusive open, the status lines, the chunked read, the close. Empty
// when the buffer holds the file and the viewer can start; otherwise where
// control goes next (the limit, a refused open, memory that cannot be had,
// the window closed meanwhile). The buffer is empty in every such case.
std::optional<Next> loadFileBuffer(App& app, FileBuffer& buffer);

}  // namespace vuzad
