#include "browser/file_buffer.h"

#include <cstdlib>
#include <limits>
#include <utility>

#include "app/app.h"
#include "app/navigation_keys.h"
#include "app/status_lines.h"
#include "app/text.h"
#include "crypto/open_file.h"
#include "crypto/secure_wipe.h"
#include "platform/files.h"

namespace vuzad {

FileBuffer::~FileBuffer() { release(); }

FileBuffer::FileBuffer(FileBuffer&& other) noexcept
    : name(std::move(other.name)),
      bytes_(std::exchange(other.bytes_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      length_(std::exchange(other.length_, 0)) {}

FileBuffer& FileBuffer::operator=(FileBuffer&& other) noexcept {
    if (this != &other) {
        release();
        name = std::move(other.name);
        bytes_ = std::exchange(other.bytes_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        length_ = std::exchange(other.length_, 0);
    }
    return *this;
}

bool FileBuffer::allocate(uint64_t size) {
    // The old contents go first: two large files are never held at once.
    release();
    if (size == 0) return true;
    if (size > std::numeric_limits<size_t>::max() || size > uint64_t(std::numeric_limits<ptrdiff_t>::max())) return false;
    // calloc rather than new[]: large blocks come straight from the system
    // already zeroed, so the pages are first touched by the read itself and
    // a buffer costs no more memory than the file.
    void* memory = std::calloc(static_cast<size_t>(size), 1);
    if (!memory) return false;
    bytes_ = static_cast<uint8_t*>(memory);
    capacity_ = size;
    return true;
}

void FileBuffer::release() {
    if (bytes_) {
        // Only the bytes read were ever written; the rest are still zero.
        secureWipe(bytes_, length_);
        std::free(bytes_);
    }
    bytes_ = nullptr;
    capacity_ = 0;
    length_ = 0;
}

ReadEnd readWholeFile(DataFile& file, FileBuffer& buffer, uint32_t chunkSize,
                      const std::function<bool()>& stopRequested) {
    buffer.setLength(0);
    const uint64_t total = buffer.capacity();
    if (chunkSize == 0) return total == 0 ? ReadEnd::Complete : ReadEnd::Shortened;
    uint64_t position = 0;
    while (position < total) {
        if (stopRequested()) return ReadEnd::Stopped;
        const uint64_t wanted = std::min<uint64_t>(chunkSize, total - position);
        const int64_t got = file.readAt(position, buffer.data() + position, static_cast<size_t>(wanted));
        if (got < 0) return ReadEnd::Failed;
        position += static_cast<uint64_t>(got);
        // The capacity is at most the load limit, so the length fits.
        buffer.setLength(static_cast<uint32_t>(position));
        if (static_cast<uint64_t>(got) < wanted) return ReadEnd::Shortened;
    }
    return ReadEnd::Complete;
}

namespace {

void drawHoverSpan(App& app, Colour colour) {
    const HoverState& hover = app.shell.hover;
    if (hover.start <= 0) return;
    app.surface.setPosition(hover.start, 52);
    app.surface.lineTo(hover.end, 52, colour);
}

Next refuseAsTooBig(App& app) {
    closeDataFile(app);
    setStatusLine(app, 0, std::string(300, ' '));
    setStatusLine(app, 1, "File to big");
    showStatusLines(app);
    pause(app, 1000);
    return Next::CleanDownWindow;
}

}  // namespace

std::optional<Next> loadFileBuffer(App& app, FileBuffer& buffer) {
    Surface& s = app.surface;
    // Whatever an earlier view left behind goes before anything else, so a
    // new file never has to find room beside an old one.
    buffer.release();
    buffer.name.clear();

    s.box(0, 62, 900, 540, 0, palette::Grey, Fill::lineColour());
    app.window.setMouseButtons(NoButton);
    setStatusLine(app, 0, std::string(300, ' '));
    setStatusLine(app, 1, std::string(300, ' '));
    showStatusLines(app);

    const ListEntry* entry = app.files.selected();
    if (app.files.selectedSize < 0 || uint64_t(app.files.selectedSize) > LoadLimit) return refuseAsTooBig(app);

    drawHoverSpan(app, palette::Cream);
    if (entry) {
        s.setForeground(entry->encrypted ? palette::Cream : palette::Black);
        s.setBackground(palette::Grey);
        s.setPosition(StatusX, 90);
        s.print(withBlanks(displayName(entry->name), 200));
        s.setForeground(palette::Black);
        buffer.name = entry->name;
    }

    if (auto refused = openSelectedFile(app, OpenPurpose::Read)) return refused;

    // The size that counts is the file's own at the open, not the one the
    // list saw: the file may have grown past the limit since.
    const uint64_t size = app.dataFile->size();
    if (size > LoadLimit) return refuseAsTooBig(app);
    // The buffer's memory is asked for without exceptions: a file too large
    // for the memory left gives a message and the list, never a crash.
    if (!buffer.allocate(size)) {
        closeDataFile(app);
        app.shell.messageText = "Not enough memory to show this file";
        showMessage(app);
        return Next::ShowFileList;
    }

    drawHoverSpan(app, palette::Grey);
    setStatusLine(app, 1, "Downloading file");
    showStatusLines(app);
    // An End press made while the list was shown must not jump the new view
    // to the end of the file, nor any other earlier press move it.
    forgetEarlierKeyPresses(app.window);

    const ReadEnd end = readWholeFile(*app.dataFile, buffer, dataChunkSize(app),
                                      [&app] { return app.window.windowGone(); });
    closeDataFile(app);
    if (end == ReadEnd::Stopped) {
        buffer.release();
        return Next::ExitProgram;
    }
    // A read error leaves the bytes read before it; the viewer shows them and
    // says that the rest is missing.
    setStatusLine(app, 1, end == ReadEnd::Failed ? "Read error: only the first part of the file is shown"
                                                 : std::string(300, ' '));
    showStatusLines(app);
    return std::nullopt;
}

}  // namespace vuzad
