#include "features/viewer/file_page.h"

#include <algorithm>
#include <utility>

#include "base/text.h"
#include "engine/navigation_keys.h"
#include "features/browse/open_file.h"
#include "platform/files.h"
#include "platform/secure_wipe.h"
#include "ui/app.h"
#include "ui/status_lines.h"

namespace vuzad {

FilePage& FilePage::operator=(FilePage&& other) noexcept {
    if (this != &other) {
        release();
        name = std::move(other.name);
        fileLength_ = std::exchange(other.fileLength_, 0);
        offset_ = std::exchange(other.offset_, 0);
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
    }
    return *this;
}

void FilePage::wipe() {
    secureWipe(bytes_.data(), bytes_.size());
    bytes_.clear();
}

void FilePage::start(uint64_t fileLength) {
    wipe();
    fileLength_ = fileLength;
    offset_ = 0;
}

void FilePage::release() {
    wipe();
    bytes_.shrink_to_fit();
    fileLength_ = 0;
    offset_ = 0;
}

ReadEnd FilePage::read(DataFile& file, uint64_t offset, size_t count) {
    wipe();
    offset_ = offset;
    if (offset >= fileLength_) return ReadEnd::Complete;
    const auto wanted = static_cast<size_t>(std::min<uint64_t>(count, fileLength_ - offset));
    bytes_.resize(wanted);
    const int64_t got = file.readAt(offset, bytes_.data(), wanted);
    if (got < 0) {
        wipe();
        return ReadEnd::Failed;
    }
    // The bytes past a short read were never the file's; they go.
    bytes_.resize(static_cast<size_t>(got));
    return bytes_.size() < wanted ? ReadEnd::Shortened : ReadEnd::Complete;
}

std::optional<uint8_t> FilePage::byteAt(uint64_t at) const {
    if (at < offset_ || at - offset_ >= bytes_.size()) return std::nullopt;
    return bytes_[static_cast<size_t>(at - offset_)];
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

std::optional<Next> openFilePage(App& app, FilePage& page) {
    Surface& s = app.surface;
    // Whatever an earlier view left behind goes before anything else.
    page.release();
    page.name.clear();

    s.box(0, 62, 900, 540, 0, palette::Grey, Fill::lineColour());
    // A press made while the file is loaded is dropped, not handed to the view.
    app.window.takeLeftPressIf([](MousePosition) { return true; });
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
        page.name = entry->name;
    }

    if (auto refused = openSelectedFile(app, OpenPurpose::Read)) return refused;

    // The size that counts is the file's own at the open, not the one the
    // list saw: the file may have grown past the limit since.
    const uint64_t size = app.dataFile->size();
    if (size > LoadLimit) return refuseAsTooBig(app);

    drawHoverSpan(app, palette::Grey);
    setStatusLine(app, 1, "Downloading file");
    showStatusLines(app);
    // An End press made while the list was shown must not jump the new view
    // to the end of the file, nor any other earlier press move it.
    forgetEarlierKeyPresses(app.window);

    // The file stays open while it is shown: the viewer reads each page it
    // shows from it, so the first page is there at once whatever the size.
    page.start(size);
    setStatusLine(app, 1, std::string(300, ' '));
    showStatusLines(app);
    return std::nullopt;
}

}  // namespace vuzad
