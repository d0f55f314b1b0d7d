#include "features/statistics/statistics_panel.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/tables.h"
#include "base/text.h"
#include "engine/analysis/statistics_counter.h"
#include "engine/list_navigation.h"
#include "features/browse/folder_scan.h"
#include "features/browse/list_view.h"
#include "features/browse/open_file.h"
#include "features/statistics/chart_layout.h"
#include "platform/files.h"
#include "platform/secure_wipe.h"
#include "ui/app.h"
#include "ui/status_lines.h"
#include "ui/tool_bar.h"

namespace vuzad {

namespace {

using namespace palette;

constexpr int ProgressY = 110;
// How often the chart looks again while the right button is held.
constexpr int RightHeldLookMs = 6;

void fillBox(Surface& s, double x1, double y1, double x2, double y2, Colour c) {
    s.box(x1, y1, x2, y2, 0, c, Fill::lineColour());
}

void underlineStatisticsIcon(App& app, Colour c) {
    app.surface.line(placeOf(Icon::Statistics).underline.first, UnderlineY, placeOf(Icon::Statistics).underline.last,
                     UnderlineY, c);
}

// Each file draws its own, repeatable set of eight bars in the icon, from
// its creation time; the shared generator goes back to the time of day after.
void drawBarChartIcon(App& app, int64_t creationTime) {
    Surface& s = app.surface;
    fillBox(s, 202, 0, 250, 45, Silver);
    app.random.seed(static_cast<long double>(creationTime));
    for (int k = 0; k <= 28; k += 4) fillBox(s, 206 + k, 45, 208 + k, 45 - 30 * app.random.next(), Grey);
    app.random.seed(app.clock.secondsSinceMidnight());
}

void drawCountingPanel(App& app, const ListEntry& entry) {
    Surface& s = app.surface;
    ShellState& shell = app.shell;
    clearContentArea(app);
    s.setFont(8);
    shell.statusLines[0] = std::string(300, ' ');
    s.setForeground(entry.encrypted ? Cream : Black);
    s.setBackground(Grey);
    s.setPosition(25, 90);
    s.print(withBlanks(displayName(entry.name), 200));
    underlineStatisticsIcon(app, Cream);
    shell.statusLines[1] = withBlanks("Doing statistics", 300);
    showStatusLines(app);
    // The list is drawn in full when it is next shown.
    app.listView->invalidate();
    drawBarChartIcon(app, entry.creationTime);
}

// One table row: the label at x 25, the value ending at x 350, then three
// blanks and the pass mark.
void printRow(App& app, const FileStatistics& results, int tableRow, int statsRow) {
    Surface& s = app.surface;
    const StatsRow& row = results.rows[static_cast<size_t>(statsRow)];
    const int y = tableRowY(tableRow);
    s.setPosition(TableLabelX, y);
    s.print(row.label);
    const int width = s.textSize(row.value).width;
    s.setPosition(TableValueRight - width, y);
    s.print(row.value + "   " + charTables().verdictMarks[row.passed ? 1 : 0]);
}

void drawTable(App& app, const FileStatistics& results) {
    Surface& s = app.surface;
    s.line(0, ProgressY, Surface::Width, ProgressY, Grey);
    underlineStatisticsIcon(app, Grey);
    app.shell.statusLines[1] = std::string(300, ' ');
    showStatusLines(app);
    s.setFont(8);
    s.setForeground(TableGrey);
    s.setBackground(Grey);
    for (int k = 1; k < TableRows; ++k) s.line(TableRuleLeft, tableRuleY(k), TableRuleRight, tableRuleY(k), DimGrey);
    for (int r = 0; r < SummaryRows; ++r) printRow(app, results, r, r);
}

bool fileStillThere(const std::string& name) {
    auto found = lookupEntry(name);
    return found && found->name == name && found->isRegularFile;
}

// After a rescan the selection is brought back onto the list; the statistics
// run again when it is a file, otherwise the list is shown.
Next continueWithSelection(App& app) {
    ShellState& shell = app.shell;
    PagePosition p = clampPosition({shell.topEntry, shell.cursorRow}, app.files.count(), shell.rowsPerPage);
    shell.topEntry = p.topEntry;
    shell.cursorRow = p.cursorRow;
    selectCursorEntry(app);
    const ListEntry* entry = app.files.selected();
    return entry && !entry->isFolder ? Next::RunStatistics : Next::ShowFileList;
}

// The analysed file is gone (deleted or renamed): the folder is read again
// and the statistics start over for the entry then selected. The vanished
// name is never opened again, so nothing re-creates it.
Next restartAfterFileGone(App& app) {
    app.files.scanArmed = true;
    scanFolder(app);
    app.shell.hover.start = placeOf(Icon::Statistics).underline.first;
    app.shell.hover.end = placeOf(Icon::Statistics).underline.last;
    return continueWithSelection(app);
}

}  // namespace

// The count of the open data file, chunk by chunk, up to the size it had when
// it was opened. A short read ends the count with the bytes that arrived: the
// figures then describe exactly those bytes.
//
// The next chunk is read while the current one is counted (on two threads
// where there are two processors), into the other of two buffers; it is read
// only when the count would go on to it, so the file sees the same reads in
// the same order, and each between the same two looks at the input, as when
// reading and counting take turns.
struct StatisticsPanel::Count {
    struct ChunkRead {
        uint64_t wanted = 0;
        int64_t got = 0;
    };
    // The bytes are the file's, perhaps its plain text: they do not outlive the count.
    struct Buffers {
        std::vector<uint8_t> pair[2];
        explicit Buffers(uint32_t chunk) : pair{std::vector<uint8_t>(chunk), std::vector<uint8_t>(chunk)} {}
        ~Buffers() {
            for (auto& b : pair) secureWipe(b.data(), b.size());
        }
        Buffers(const Buffers&) = delete;
        Buffers& operator=(const Buffers&) = delete;
    };

    Count(App& app, uint64_t fileSize)
        : size(fileSize), chunk(dataChunkSize(app)), buffers(chunk), counter(countingThreadsForThisMachine()) {}

    ChunkRead readChunk(DataFile& file, uint64_t at, std::vector<uint8_t>& into) const {
        ChunkRead r;
        r.wanted = std::min<uint64_t>(chunk, size - at);
        r.got = file.readAt(at, into.data(), static_cast<size_t>(r.wanted));
        return r;
    }

    // True when nothing is left to count: the end of the file, or a read
    // that gave nothing.
    bool ended() {
        if (read.wanted == 0) return true;
        if (read.got > 0) return false;
        readFailed = read.got < 0;
        return true;
    }

    // The progress line reaches the chunk that is counted next.
    void drawProgress(Surface& s) {
        const double x = progressLineX(chunk, readIndex, size);
        s.line(lineEnd, ProgressY, x, ProgressY, DimGrey);
        lineEnd = x;
    }

    // Counts the chunk read last, reading the next one meanwhile.
    void countChunk(DataFile& file) {
        const auto length = static_cast<size_t>(read.got);
        const std::vector<uint8_t>& chunkBytes = buffers.pair[current];
        // The chunk limit is even, so only the file's last chunk (or a short
        // read, which ends the count) can have an odd length; its last byte
        // belongs to no pair but is counted all the same.
        const bool goesOn = length == read.wanted && length % 2 == 0 && bytes + length < size;
        ChunkRead next;
        counter.count(chunkBytes.data(), length, [&] {
            if (goesOn) next = readChunk(file, bytes + length, buffers.pair[1 - current]);
        });
        if (length % 2 == 1) counter.countSingleByte(chunkBytes[length - 1]);
        bytes += length;
        ++readIndex;
        read = next;
        current = 1 - current;
    }

    const uint64_t size;
    const uint32_t chunk;
    Buffers buffers;
    // Declared after the buffers, so its worker is joined before they are
    // wiped and freed.
    StatisticsCounter counter;
    ChunkRead read;
    uint64_t readIndex = 0;
    int current = 0;
    double lineEnd = 25;
    uint64_t bytes = 0;
    bool readFailed = false;
};

StatisticsPanel::StatisticsPanel() = default;
StatisticsPanel::~StatisticsPanel() = default;

std::optional<Next> StatisticsPanel::enter(App& app) {
    const ListEntry* entry = app.files.selected();
    if (!entry || entry->isFolder) return Next::ShowFileList;

    analysedName = entry->name;
    countedBytes = 0;
    countComplete = false;
    // The open comes first: a refused one leaves the list as it was, with
    // no "Doing statistics" for a count that never starts.
    if (auto refused = openSelectedFile(app, OpenPurpose::Read)) return *refused;
    // The right button may have been held down since before the panel.
    rightHeld_ = app.window.mouseButtons() == RightHeld;
    drawCountingPanel(app, *entry);

    count_ = std::make_unique<Count>(app, app.dataFile->size());
    app.surface.setPixel(25, ProgressY, DimGrey);
    if (count_->size > 0) count_->read = count_->readChunk(*app.dataFile, 0, count_->buffers.pair[0]);
    if (count_->ended()) {
        if (auto next = finishCount(app)) return leave(app, *next);
        return std::nullopt;
    }
    // Each chunk is counted after a look at the input, the first one too.
    count_->drawProgress(app.surface);
    return std::nullopt;
}

std::optional<Next> StatisticsPanel::on(App& app, const InputEvent& event) {
    if (!count_) return turn(app, event);

    // A look between two chunks: Escape abandons the count, a press on the
    // Exit icon ends the program, and any other press is dropped.
    if (event.is(InputKind::LeftPress)) {
        if (placeOf(Icon::Exit).click.contains(app.mouse.x) && inBarBand(app.mouse.y)) {
            app.window.markGone();
            return Next::ExitProgram;
        }
        return std::nullopt;
    }
    if (event.is(InputKind::RightPress)) rightHeld_ = true;
    if (event.is(InputKind::RightRelease)) rightHeld_ = false;
    if (event.is(InputKind::Key) && event.key == EscapeKey) return Next::CleanDownWindow;

    count_->countChunk(*app.dataFile);
    countedBytes = count_->bytes;
    if (!count_->ended()) {
        count_->drawProgress(app.surface);
        return std::nullopt;
    }
    return finishCount(app);
}

std::optional<Next> StatisticsPanel::finishCount(App& app) {
    const Count& count = *count_;
    countedBytes = count.bytes;
    const bool readFailed = count.readFailed;
    const StatisticsCounts counts = count.counter.totals();
    count_.reset();
    closeDataFile(app);

    if (countedBytes == 0) {
        // Emptied (or unreadable) since the folder was listed: there is
        // nothing to describe. A fresh scan drops an empty file from the list.
        app.surface.line(0, ProgressY, Surface::Width, ProgressY, Grey);
        underlineStatisticsIcon(app, Grey);
        app.shell.statusLines[1] = withBlanks(readFailed ? "File could not be read" : "File is empty", 300);
        showStatusLines(app);
        pause(app, 1000);
        app.files.scanArmed = true;
        scanFolder(app);
        continueWithSelection(app);
        return Next::ShowFileList;
    }

    // The figures describe the bytes really counted: the file may have
    // changed length since the folder was listed.
    results = computeStatistics(counts, static_cast<int64_t>(countedBytes));
    countComplete = true;
    drawTable(app, results);
    startBrowsing(app);
    return std::nullopt;
}

double StatisticsPanel::barHeightOf(int j) const {
    const int byteValue = firstByteRow + j - SummaryRows;
    return barHeight(results.byteCounts[static_cast<size_t>(byteValue)], results.maxByteCount);
}

// The window of byte rows and their bars, after the window moved.
void StatisticsPanel::drawByteRows(App& app) {
    Surface& s = app.surface;
    static const std::string Blanks(110, ' ');
    for (int j = 0; j < ChartBars; ++j) {
        s.setPosition(TableLabelX, tableRowY(SummaryRows + j));
        s.print(Blanks);
        printRow(app, results, SummaryRows + j, firstByteRow + j);
        const double top = ChartBaseLine - barHeightOf(j);
        fillBox(s, barLeft(j), ChartTop, barRight(j), top, Grey);
        fillBox(s, barLeft(j), ChartBaseLine, barRight(j), top, DimGrey);
    }
    drawnFirstByteRow = firstByteRow;
}

// The key step: the keys' own state moves the window, which is drawn again
// only when it changed.
void StatisticsPanel::keyStep(App& app, bool keyPending) {
    NavigationKeys keys = readNavigationKeys(app.window);
    firstByteRow = firstByteRowAfterKeys(firstByteRow, keys, keyPending);
    if (firstByteRow != drawnFirstByteRow) drawByteRows(app);
}

// The hover step: the bar under the pointer is drawn in DarkGrey and its row
// in Silver; pointing at the grey above a bar highlights nothing.
void StatisticsPanel::hoverStep(App& app, bool moved, bool keyPending, bool firstPass) {
    Surface& s = app.surface;
    const int x = app.mouse.x, y = app.mouse.y;
    hoveredBar = hoveredBarAt(x, y, firstPass);
    if (moved || keyPending) {
        const Colour under = s.pixel(x, y);
        if (under != DarkGrey) {
            for (int j = 0; j < ChartBars; ++j) {
                const double top = ChartBaseLine - barHeightOf(j);
                fillBox(s, barLeft(j), ChartBaseLine, barRight(j), top, DimGrey);
                if (j == hoveredBar && under == DimGrey) {
                    s.setForeground(Silver);
                    fillBox(s, barLeft(j), ChartBaseLine, barRight(j), top, DarkGrey);
                }
                printRow(app, results, SummaryRows + j, firstByteRow + j);
                s.setForeground(TableGrey);
            }
        }
    }
    app.shell.hover.product = int64_t(x) * y;
}

void StatisticsPanel::startBrowsing(App& app) {
    forgetEarlierKeyPresses(app.window);
    firstByteRow = 0;
    drawnFirstByteRow = -1;
    lastPointer = {INT_MIN, INT_MIN};

    // The first pass starts at the key step, which clamps the window to the
    // first one and draws it.
    keyStep(app, true);
    hoverStep(app, true, true, true);
    // The table is whole: the user has waited for it since the press.
    app.window.presentNow();
    lastPointer = app.mouse;
    app.shell.pendingKey = NoKey;
}

std::optional<Next> StatisticsPanel::turn(App& app, const InputEvent& event) {
    const bool moved = app.mouse.x != lastPointer.x || app.mouse.y != lastPointer.y;
    const bool key = event.is(InputKind::Key);
    switch (event.kind) {
    case InputKind::RightPress: rightHeld_ = true; break;
    case InputKind::RightRelease: rightHeld_ = false; return std::nullopt;
    case InputKind::LeftPress: break;
    // Nothing else is input to the chart unless the pointer moved; the
    // right button held looks again on every wait.
    default:
        if (!moved && !key && !rightHeld_) return std::nullopt;
        break;
    }

    if (!fileStillThere(analysedName)) return restartAfterFileGone(app);

    app.surface.line(0, 62, 0, Surface::Height, Grey);
    app.surface.line(0, 0, 0, 62, Silver);

    // Escape is looked at before the right button, which would otherwise
    // take the key's place.
    if ((key && event.key == EscapeKey) || app.window.keyDownOrPressed(AsyncKey::Escape)) return Next::CleanDownWindow;

    const int x = app.mouse.x, y = app.mouse.y;
    bool keyPending = key;
    bool runKeyStep = key && event.key.isExtended();
    if (rightHeld_ && x > 0 && x < Surface::Width && y >= 0 && y <= Surface::Height) {
        const int before = firstByteRow;
        firstByteRow = firstByteRowForPointerY(y);
        runKeyStep = true;
        // Holding the button still is no event: the rows and bars are
        // drawn again only when the pointer or the window moved.
        keyPending = moved || clampFirstByteRow(firstByteRow) != before;
    }
    if (runKeyStep) keyStep(app, true);
    hoverStep(app, moved, keyPending, false);
    lastPointer = app.mouse;

    if (event.is(InputKind::LeftPress)) {
        // A press on the Bar chart icon would only count the same file
        // again, so the panel drops it at any height.
        if (placeOf(Icon::Statistics).click.contains(x)) return std::nullopt;
        app.clock.sleepMs(3);
        if (auto next = handleBarClick(app)) return next;
        // A press that started nothing (below the bar, say) changes
        // nothing here; the table keeps its own colours.
        app.surface.setForeground(TableGrey);
        app.surface.setBackground(Grey);
    }
    return std::nullopt;
}

// While the right button is held the chart looks again as often as it
// always has, so that a window moved by the button's height follows at once.
int StatisticsPanel::wait(const App&) const {
    if (count_) return 0;
    return rightHeld_ ? RightHeldLookMs : RestWaitMs;
}

PressRoute StatisticsPanel::routePress(MousePosition) const { return PressRoute::Panel; }

Next StatisticsPanel::leave(App& app, Next next) {
    if (count_) {
        count_.reset();
        closeDataFile(app);
    }
    app.surface.setForeground(Black);
    app.surface.setBackground(Grey);
    return next;
}

}  // namespace vuzad
