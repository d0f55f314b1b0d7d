#include <cmath>

#include "base/paths.h"
#include "engine/crypto/key_bits.h"
#include "features/browse/folder_scan.h"
#include "features/browse/list_view.h"
#include "features/browse/shell_commands.h"
#include "features/encrypt/key_editor.h"
#include "features/erase/secure_erase.h"
#include "features/random/random_panel.h"
#include "features/statistics/statistics_panel.h"
#include "features/viewer/viewer.h"
#include "platform/files.h"
#include "platform/system_info.h"
#include "shell/help.h"
#include "ui/app.h"
#include "ui/status_lines.h"
#include "ui/tool_bar.h"

namespace vuzad {

namespace {

const char* const OwnerNotice = "Copyright (c) Vuzad developers. All rights reserved.";

// One round of the shell's wait: returns a Next when control leaves the idle
// level, or nothing when a key waits in pendingKey for dispatch.
std::optional<Next> waitForInput(App& app) {
    // The first look comes at once: the hover must follow a pointer that
    // rests where the last function left it.
    for (bool firstLook = true;; firstLook = false) {
        if (!firstLook) app.window.waitForInput(RestWaitMs);
        app.shell.hover.start = 0;
        app.shell.hover.product = int64_t(app.mouse.x) * app.mouse.y;
        pollMouse(app);
        updateHover(app);
        if (app.window.mouseButtons() == LeftPressed) {
            app.window.setMouseButtons(NoButton);
            if (auto next = handleBarClick(app)) return next;
            app.clock.sleepMs(6);
        }
        if (app.window.windowGone()) return Next::ExitProgram;
        app.shell.pendingKey = app.window.readKey();
        if (app.shell.pendingKey.none()) continue;
        if (app.shell.pendingKey == EscapeKey) return Next::CleanDownWindow;
        return std::nullopt;
    }
}

}  // namespace

App::App(WindowPort& w, Clock& c, Surface& s)
    : window(w), clock(c), surface(s), key(std::make_unique<KeyBits>()), listView(std::make_unique<ListViewState>()),
      keyEditor(std::make_unique<KeyEditorState>()), viewer(std::make_unique<ViewerState>()),
      statistics(std::make_unique<StatisticsPanelState>()), randomPanel(std::make_unique<RandomPanelState>()) {}

App::~App() = default;

Next startUp(App& app) {
    ShellState& shell = app.shell;
    shell.currentFolder = currentDirectory();
    app.systemVersion = systemVersionText();
    app.updateDate = updateDateText();
    shell.searchIndex = -1;
    shell.topEntry = 1;
    app.toolBar = ToolBarState{};
    app.random.seed(app.clock.secondsSinceMidnight());

    app.surface.clear(palette::Grey);
    app.surface.setForeground(palette::Grey);
    app.surface.setBackground(palette::Grey);
    app.surface.box(0, 0, 900, 61, 0, palette::Silver, Fill::lineColour());
    app.surface.setBackground(palette::Grey);

    app.files.scanArmed = true;
    scanFolder(app);
    drawToolBar(app);
    shell.folderDepth = depthOf(shell.currentFolder);
    app.surface.setFont(8);
    shell.pendingKey = NoKey;
    return Next::CleanDownWindow;
}

Next idleLoop(App& app) {
    if (auto next = waitForInput(app)) return *next;
    return Next::DispatchPendingKey;
}

Next dispatchPendingKey(App& app) {
    ShellState& shell = app.shell;
    shell.messageText.clear();
    const Key key = shell.pendingKey;
    if (key == BackspaceKey) return shell.folderDepth > 0 ? Next::GoToParentFolder : Next::IdleLoop;
    if (key == FindNextKey) {
        if (shell.rowsPerPage < 17) {
            shell.pendingKey = NoKey;
            return Next::ShowFileList;
        }
        return Next::FindNextEncrypted;
    }
    return Next::IdleLoop;
}

Next cleanDownWindow(App& app) {
    app.shell.cameFrom.clear();
    closeDataFile(app);
    app.surface.box(0, 63, 900, 540, 0, palette::Grey, Fill::lineColour());
    app.shell.statusLines[0] = "Vuzad";
    app.shell.statusLines[1] = OwnerNotice;
    showStatusLines(app);
    return Next::DispatchPendingKey;
}

// The functions of the tool bar (and Enter's key editor): each starts on
// status lines clear of what the one before it said.
bool startsFunction(Next next) {
    switch (next) {
    case Next::KeyEditorAfterOpen:
    case Next::KeyEditor:
    case Next::RunStatistics:
    case Next::GenerateRandomNumbers:
    case Next::ShowContents:
    case Next::EraseSelectedFile:
    case Next::ShowHelp: return true;
    default: return false;
    }
}

Next runStep(App& app, Next next) {
    if (startsFunction(next)) {
        app.surface.setFont(8);
        clearStatusTexts(app);
    }
    switch (next) {
    case Next::IdleLoop: return idleLoop(app);
    case Next::DispatchPendingKey: return dispatchPendingKey(app);
    case Next::ShowFileList: return showFileList(app);
    case Next::CleanDownWindow: return cleanDownWindow(app);
    case Next::GoToParentFolder: return goToParentFolder(app);
    case Next::FindNextEncrypted: return findNextEncrypted(app);
    case Next::OpenSelectedFolder: return openSelectedFolder(app);
    case Next::KeyEditorAfterOpen:
    case Next::KeyEditor: return keyEditor(app);
    case Next::RunStatistics: return runStatistics(app);
    case Next::GenerateRandomNumbers: return generateRandomNumbers(app);
    case Next::ShowContents: return showContents(app);
    case Next::EraseSelectedFile: return eraseSelectedFile(app);
    case Next::ShowHelp: return showHelp(app);
    case Next::ExitProgram: return Next::ExitProgram;
    }
    return Next::ExitProgram;
}

void runProgram(App& app) {
    Next next = startUp(app);
    while (next != Next::ExitProgram) next = runStep(app, next);
    // An orderly end: nothing of the key or an open file outlives the run.
    app.key->clear();
    closeDataFile(app);
}

}  // namespace vuzad
