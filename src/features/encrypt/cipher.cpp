#include "features/encrypt/cipher.h"

#include <cmath>

#include "engine/crypto/key_bits.h"
#include "engine/runs/recorded_run.h"
#include "engine/runs/run_plan.h"
#include "features/browse/open_file.h"
#include "platform/files.h"
#include "ui/app.h"
#include "ui/status_lines.h"
#include "ui/tool_bar.h"

namespace vuzad {

namespace {

// Files this large keep the picture the progress left on the Sheet icon.
constexpr uint64_t SheetRedrawLimit = 3000000;

// The Sheet icon turns, chunk by chunk, from the lined sheet of a plain file
// into the speckled sheet of an encrypted one, or back.
class ProgressPicture {
public:
    ProgressPicture(App& app, bool encrypting, int64_t creationTime, uint64_t size)
        : app_(app), encrypting_(encrypting), seed_(creationTime), size_(size), chunk_(chunkSizeFor(size)) {}

    void beforeChunk(uint64_t m) {
        const long double f = static_cast<long double>(chunk_) * m / static_cast<long double>(size_ - 1);
        const int step = static_cast<int>(std::floor(26 * f));
        if (step == lastStep_) return;
        lastStep_ = step;
        Surface& s = app_.surface;
        const Colour lines = encrypting_ ? palette::Silver : palette::Grey;
        for (int d = 0; d <= step + 1; d += 2) s.line(299, 15 + d, 323, 15 + d, lines);
        if (!encrypting_) return;
        // The same seed every time, so the dots already drawn are drawn again
        // in the same places and only the new rows add to the picture.
        app_.random.seed(static_cast<long double>(seed_));
        drawSheetDots(app_, static_cast<int>(std::llrint(16 + 26 * f)));
    }

private:
    App& app_;
    bool encrypting_;
    int64_t seed_;
    uint64_t size_;
    uint32_t chunk_;
    int lastStep_ = -1;
};

void setMark(App& app, ListEntry& entry, bool encrypted) {
    if (entry.encrypted == encrypted) return;
    entry.encrypted = encrypted;
    app.shell.encryptedCount += encrypted ? 1 : -1;
}

// A run that stopped short leaves its file counted as marked until the same
// key finishes it.
void markUnfinished(App& app, ListEntry& entry, bool encrypting) {
    entry.unfinished = encrypting ? UnfinishedRun::Encryption : UnfinishedRun::Decryption;
    setMark(app, entry, true);
}

// The tool bar after a mark changed: the hover mark, the Sheet icon, the
// Grid icon's count and the entry's line in the Lines icon.
void redrawMarkedIcons(App& app, const ListEntry& entry) {
    const HoverState& hover = app.shell.hover;
    if (hover.start != 0) app.surface.line(hover.start, UnderlineY, hover.end, UnderlineY, palette::Grey);
    redrawSheetIconForNewMark(app, entry, entry.size < SheetRedrawLimit ? SheetRedraw::Now : SheetRedraw::Later);
    drawGridIcon(app);
    const int64_t row = static_cast<int64_t>(app.files.selectedIndex) - (app.shell.topEntry - 1);
    if (row >= 0 && row < app.shell.rowsPerPage) {
        app.surface.setFont(8);
        drawLinesIconRow(app, static_cast<int>(row), entry, false);
    }
}

// Every way out of a run: no key material and no open file survive it.
// Another program may have deleted or renamed the file while it was open:
// the run went on with the data the open file holds, which its name no
// longer leads to, and the user must not look for the result there.
RunReport endRun(App& app, RunReport report) {
    app.key->clear();
    const ListEntry* entry = app.files.selected();
    if (app.dataFile && entry && !app.dataFile->isStillNamed(entry->name))
        report.problem = "The file no longer exists under its name";
    closeDataFile(app);
    if (!report.leave && app.window.windowGone()) report.leave = Next::ExitProgram;
    if (report.problem.empty()) report.problem = app.recordNotice.take().value_or("");
    return report;
}

}  // namespace

// What the run reports to the window: the Sheet icon's progress, a close
// request (honoured once the run is over), and the new marker's date.
class WindowSink final : public RunSink {
public:
    WindowSink(App& app, ListEntry& entry, ProgressPicture& progress) : app_(app), entry_(entry), progress_(progress) {}
    void beforeChunk(uint64_t m) override {
        progress_.beforeChunk(m);
        if (app_.duringRun) app_.duringRun();
        if (app_.window.windowGone()) closeRequested = true;
    }
    int64_t newCreationTime(const RunPlan& plan) override {
        return finishedRunCreationTime(plan, app_.random, entry_.lastWriteTime);
    }
    bool closeRequested = false;

private:
    App& app_;
    ListEntry& entry_;
    ProgressPicture& progress_;
};

RunReport transformFile(App& app) {
    RunReport report;
    ListEntry* entry = app.files.selected();
    if (!entry || entry->isFolder) {
        report.problem = "No file selected";
        return endRun(app, report);
    }
    if (auto next = openSelectedFile(app, OpenPurpose::Write)) {
        report.leave = *next;
        return endRun(app, report);
    }
    DataFile& file = *app.dataFile;

    // The list was made earlier; the open file tells how things are now.
    const int64_t lastWrite = file.lastWriteTime();
    if (lastWrite >= 0) entry->lastWriteTime = lastWrite;
    const RunFacts facts = gatherRunFacts(file, app.recordNotice, entry->encrypted);
    entry->creationTime = facts.creation;
    entry->size = file.size();
    app.files.selectedSize = static_cast<int64_t>(entry->size);

    RunDecision decision = planRun(facts, *app.key);
    if (decision.markerChanged) {
        setMark(app, *entry, decision.markerNow);
        redrawSheetIcon(app);
        drawGridIcon(app);
    }
    if (!decision.plan) {
        report.problem = decision.refusal;
        return endRun(app, report);
    }
    RunPlan& plan = *decision.plan;
    // The marker choice: a new year for an encryption; the plan has the year
    // and month of a decryption or of an unfinished run. The generator is
    // then seeded from the marker, which decides a decryption's new date.
    startRunSession(plan, app.random);
    const bool encrypting = plan.mark.encrypting;
    app.surface.setFont(8);
    app.shell.statusLines[1] = encrypting ? "Encrypting" : "Decrypting";
    showStatusLines(app);

    // No input is read while the run lasts, and a closed window does not cut
    // it short: half a file transformed would be lost. The close is honoured
    // once the marker is written.
    ProgressPicture progress(app, encrypting, plan.creation, plan.mark.size);
    WindowSink sink(app, *entry, progress);
    const RunEnd end = executePlan(file, entry->name, plan, *app.key, app.recordNotice, sink);
    if (sink.closeRequested) report.leave = Next::ExitProgram;

    if (!end.done) {
        // The marker stays as it was; a run that changed bytes keeps its
        // mark and leaves the file marked as unfinished until it is finished.
        report.problem = end.problem;
        if (end.unfinished) markUnfinished(app, *entry, encrypting);
        redrawSheetIcon(app);
        return endRun(app, report);
    }
    entry->unfinished = UnfinishedRun::None;
    entry->creationTime = end.newCreation;
    const int64_t written = file.lastWriteTime();
    if (written >= 0) entry->lastWriteTime = written;
    setMark(app, *entry, encrypting);
    report.markFlipped = true;
    report.problem = keptAsFoundText(end.keptAsFound);
    redrawMarkedIcons(app, *entry);
    return endRun(app, report);
}

}  // namespace vuzad
