#include "features/statistics/statistics_panel.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/tables.h"
#include "base/text.h"
#include "features/statistics/chart_layout.h"
#include "engine/list_navigation.h"
#include "engine/analysis/statistics_counter.h"
#include "features/browse/folder_scan.h"
#include "features/browse/list_view.h"
#include "features/browse/open_file.h"
#include "platform/files.h"
#include "platform/secure_wipe.h"
#include "ui/app.h"
#include "ui/status_lines.h"
#include "ui/tool_bar.h"

namespace vuzad {

namespace {

using namespace palette;


constexpr int ProgressY = 110;

void fillBox(Surface& s, double x1, double y1, double x2, double y2, Colour c) {
    s.box(x1, y1, x2, y2, 0, c, Fill::lineColour());
}

void underlineStatisticsIcon(App& app, Colour c) {
    app.surface.line(placeOf(Icon::Statistics).underline.first, UnderlineY, placeOf(Icon::Statistics).underline.last, UnderlineY, c);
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

// The poll between two chunks: Escape abandons the run, a press on the exit
// icon ends the program, and any other press is consumed and ignored.
std::optional<Next> pollDuringCount(App& app) {
    WindowPort& window = app.window;
    pollMouse(app);
    if (window.windowGone()) return Next::ExitProgram;
    if (window.mouseButtons() == LeftPressed) {
        window.setMouseButtons(NoButton);
        const int x = app.mouse.x, y = app.mouse.y;
        if (placeOf(Icon::Exit).click.contains(x) && inBarBand(y)) {
            window.markGone();
            return Next::ExitProgram;
        }
    }
    if (window.readKey() == EscapeKey) return Next::CleanDownWindow;
    return std::nullopt;
}

struct CountResult {
    StatisticsCounts counts;
    uint64_t bytes = 0;
    bool readFailed = false;
};

// Reads the open data file once, chunk by chunk, up to the size it had when
// it was opened, and counts it. A short read ends the count with the bytes
// that arrived: the figures then describe exactly those bytes. Returns where
// control goes when the user stopped the count.
//
// The next chunk is read while the current one is counted (on two threads
// where there are two processors), into the other of two buffers; it is read
// only when the count would go on to it, so the file sees the same reads in
// the same order, and each between the same two looks at the input, as when
// reading and counting take turns.
std::optional<Next> countOpenFile(App& app, CountResult& result) {
    DataFile& file = *app.dataFile;
    Surface& s = app.surface;
    const uint64_t size = file.size();
    const uint32_t chunk = dataChunkSize(app);
    std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(chunk), std::vector<uint8_t>(chunk)};
    // The bytes are the file's, perhaps its plain text: they do not outlive the count.
    struct Wipe {
        std::vector<uint8_t> (&buffers)[2];
        ~Wipe() {
            for (auto& b : buffers) secureWipe(b.data(), b.size());
        }
    } wipe{buffers};
    // Declared after the buffers, so its worker is joined, on every way out
    // of this function, before they are wiped and freed.
    StatisticsCounter counter(countingThreadsForThisMachine());

    struct ChunkRead {
        uint64_t wanted = 0;
        int64_t got = 0;
    };
    auto readChunk = [&](uint64_t at, std::vector<uint8_t>& into) {
        ChunkRead r;
        r.wanted = std::min<uint64_t>(chunk, size - at);
        r.got = file.readAt(at, into.data(), static_cast<size_t>(r.wanted));
        return r;
    };

    s.setPixel(25, ProgressY, DimGrey);
    double lineEnd = 25;
    uint64_t readIndex = 0;
    int current = 0;
    ChunkRead read;
    if (size > 0) read = readChunk(0, buffers[current]);
    while (read.wanted > 0) {
        if (read.got <= 0) {
            result.readFailed = read.got < 0;
            break;
        }
        const double x = progressLineX(chunk, readIndex, size);
        s.line(lineEnd, ProgressY, x, ProgressY, DimGrey);
        lineEnd = x;
        if (auto next = pollDuringCount(app)) return next;

        const auto length = static_cast<size_t>(read.got);
        const std::vector<uint8_t>& bytes = buffers[current];
        // The chunk limit is even, so only the file's last chunk (or a short
        // read, which ends the count) can have an odd length; its last byte
        // belongs to no pair but is counted all the same.
        const bool goesOn = length == read.wanted && length % 2 == 0 && result.bytes + length < size;
        ChunkRead next;
        counter.count(bytes.data(), length, [&] {
            if (goesOn) next = readChunk(result.bytes + length, buffers[1 - current]);
        });
        if (length % 2 == 1) counter.countSingleByte(bytes[length - 1]);
        result.bytes += length;
        ++readIndex;
        read = next;
        current = 1 - current;
    }
    result.counts = counter.totals();
    return std::nullopt;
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

double barHeightOf(const StatisticsPanelState& st, int j) {
    const int byteValue = st.firstByteRow + j - SummaryRows;
    return barHeight(st.results.byteCounts[static_cast<size_t>(byteValue)], st.results.maxByteCount);
}

void drawTable(App& app, const StatisticsPanelState& st) {
    Surface& s = app.surface;
    s.line(0, ProgressY, Surface::Width, ProgressY, Grey);
    underlineStatisticsIcon(app, Grey);
    app.shell.statusLines[1] = std::string(300, ' ');
    showStatusLines(app);
    s.setFont(8);
    s.setForeground(TableGrey);
    s.setBackground(Grey);
    for (int k = 1; k < TableRows; ++k) s.line(TableRuleLeft, tableRuleY(k), TableRuleRight, tableRuleY(k), DimGrey);
    for (int r = 0; r < SummaryRows; ++r) printRow(app, st.results, r, r);
}

// The window of byte rows and their bars, after the window moved.
void drawByteRows(App& app, StatisticsPanelState& st) {
    Surface& s = app.surface;
    static const std::string Blanks(110, ' ');
    for (int j = 0; j < ChartBars; ++j) {
        s.setPosition(TableLabelX, tableRowY(SummaryRows + j));
        s.print(Blanks);
        printRow(app, st.results, SummaryRows + j, st.firstByteRow + j);
        const double top = ChartBaseLine - barHeightOf(st, j);
        fillBox(s, barLeft(j), ChartTop, barRight(j), top, Grey);
        fillBox(s, barLeft(j), ChartBaseLine, barRight(j), top, DimGrey);
    }
    st.drawnFirstByteRow = st.firstByteRow;
}

// The key step: the keys' own state moves the window, which is drawn again
// only when it changed.
void keyStep(App& app, StatisticsPanelState& st, bool keyPending) {
    NavigationKeys keys = readNavigationKeys(app.window);
    st.firstByteRow = firstByteRowAfterKeys(st.firstByteRow, keys, keyPending);
    if (st.firstByteRow != st.drawnFirstByteRow) drawByteRows(app, st);
}

// The hover step: the bar under the pointer is drawn in DarkGrey and its row
// in Silver; pointing at the grey above a bar highlights nothing.
void hoverStep(App& app, StatisticsPanelState& st, bool moved, bool keyPending, bool firstPass) {
    Surface& s = app.surface;
    const int x = app.mouse.x, y = app.mouse.y;
    st.hoveredBar = hoveredBarAt(x, y, firstPass);
    if (moved || keyPending) {
        const Colour under = s.pixel(x, y);
        if (under != DarkGrey) {
            for (int j = 0; j < ChartBars; ++j) {
                const double top = ChartBaseLine - barHeightOf(st, j);
                fillBox(s, barLeft(j), ChartBaseLine, barRight(j), top, DimGrey);
                if (j == st.hoveredBar && under == DimGrey) {
                    s.setForeground(Silver);
                    fillBox(s, barLeft(j), ChartBaseLine, barRight(j), top, DarkGrey);
                }
                printRow(app, st.results, SummaryRows + j, st.firstByteRow + j);
                s.setForeground(TableGrey);
            }
        }
    }
    app.shell.hover.product = int64_t(x) * y;
}

bool analysedFileStillThere(const StatisticsPanelState& st) {
    auto found = lookupEntry(st.analysedName);
    return found && found->name == st.analysedName && found->isRegularFile;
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

Next leavePanel(App& app, Next next) {
    app.surface.setForeground(Black);
    app.surface.setBackground(Grey);
    return next;
}

Next browseByteCounts(App& app, StatisticsPanelState& st) {
    WindowPort& window = app.window;
    forgetEarlierKeyPresses(window);
    st.firstByteRow = 0;
    st.drawnFirstByteRow = -1;
    st.lastPointer = {INT_MIN, INT_MIN};
    pollMouse(app);

    // The first pass starts at the key step, which clamps the window to the
    // first one and draws it.
    keyStep(app, st, true);
    hoverStep(app, st, true, true, true);
    // The table is whole: the user has waited for it since the press.
    window.presentNow();
    st.lastPointer = app.mouse;
    app.shell.pendingKey = NoKey;

    for (;;) {
        if (window.mouseButtons() == LeftPressed) {
            window.setMouseButtons(NoButton);
            // A press on the Bar chart icon would only count the same file
            // again, so the panel drops it at any height.
            const bool onStatisticsIcon = placeOf(Icon::Statistics).click.contains(app.mouse.x);
            if (!onStatisticsIcon) {
                app.clock.sleepMs(3);
                if (auto next = handleBarClick(app)) return leavePanel(app, *next);
                // A press that started nothing (below the bar, say) changes
                // nothing here; the table keeps its own colours.
                app.surface.setForeground(TableGrey);
                app.surface.setBackground(Grey);
            }
        }

        // Wait for an event: a move, a key or a button. The window ends the
        // wait when one comes, so a waiting panel costs no CPU.
        app.clock.sleepMs(6);
        Key key;
        bool moved = false;
        for (;;) {
            pollMouse(app);
            if (window.windowGone()) return leavePanel(app, Next::ExitProgram);
            key = window.readKey();
            moved = app.mouse.x != st.lastPointer.x || app.mouse.y != st.lastPointer.y;
            if (moved || !key.none() || window.mouseButtons() != NoButton) break;
            window.waitForInput(RestWaitMs);
        }
        app.shell.pendingKey = key;

        if (!analysedFileStillThere(st)) return leavePanel(app, restartAfterFileGone(app));

        app.surface.line(0, 62, 0, Surface::Height, Grey);
        app.surface.line(0, 0, 0, 62, Silver);
        if (moved) updateHover(app);

        // Escape is looked at before the right button, which would otherwise
        // take the key's place.
        if (key == EscapeKey || window.keyDownOrPressed(AsyncKey::Escape)) return leavePanel(app, Next::CleanDownWindow);

        const int x = app.mouse.x, y = app.mouse.y;
        bool keyPending = !key.none();
        bool runKeyStep = key.isExtended();
        if (window.mouseButtons() == RightHeld && x > 0 && x < Surface::Width && y >= 0 && y <= Surface::Height) {
            const int before = st.firstByteRow;
            st.firstByteRow = firstByteRowForPointerY(y);
            runKeyStep = true;
            // Holding the button still is no event: the rows and bars are
            // drawn again only when the pointer or the window moved.
            keyPending = moved || clampFirstByteRow(st.firstByteRow) != before;
        }
        if (runKeyStep) keyStep(app, st, true);
        hoverStep(app, st, moved, keyPending, false);
        st.lastPointer = app.mouse;
        app.shell.pendingKey = NoKey;
    }
}

}  // namespace

Next runStatistics(App& app) {
    StatisticsPanelState& st = *app.statistics;
    const ListEntry* entry = app.files.selected();
    if (!entry || entry->isFolder) return Next::ShowFileList;

    st.analysedName = entry->name;
    st.countedBytes = 0;
    st.countComplete = false;
    // The open comes first: a refused one leaves the list as it was, with
    // no "Doing statistics" for a count that never starts.
    if (auto refused = openSelectedFile(app, OpenPurpose::Read)) return *refused;
    drawCountingPanel(app, *entry);
    CountResult count;
    auto stopped = countOpenFile(app, count);
    closeDataFile(app);
    st.countedBytes = count.bytes;
    if (stopped) return leavePanel(app, *stopped);

    if (count.bytes == 0) {
        // Emptied (or unreadable) since the folder was listed: there is
        // nothing to describe. A fresh scan drops an empty file from the list.
        app.surface.line(0, ProgressY, Surface::Width, ProgressY, Grey);
        underlineStatisticsIcon(app, Grey);
        app.shell.statusLines[1] = withBlanks(count.readFailed ? "File could not be read" : "File is empty", 300);
        showStatusLines(app);
        pause(app, 1000);
        app.files.scanArmed = true;
        scanFolder(app);
        continueWithSelection(app);
        return leavePanel(app, Next::ShowFileList);
    }

    // The figures describe the bytes really counted: the file may have
    // changed length since the folder was listed.
    st.results = computeStatistics(count.counts, static_cast<int64_t>(count.bytes));
    st.countComplete = true;
    drawTable(app, st);
    return browseByteCounts(app, st);
}

}  // namespace vuzad
