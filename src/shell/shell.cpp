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
#include "ui/command.h"
#include "ui/panel.h"
#include "ui/status_lines.h"
#include "ui/tool_bar.h"

namespace vuzad {

namespace {

const char* const OwnerNotice = "Copyright (c) Vuzad developers. All rights reserved.";

// The program at rest, between functions: the tool bar and a few keys work.
class IdlePanel final : public Panel {
public:
    std::optional<Next> enter(App& app) override {
        // The first look comes at once: the hover must follow a pointer that
        // rests where the last function left it.
        forgetHoverMark(app);
        pollMouse(app);
        updateHover(app);
        forgetHoverMark(app);
        return std::nullopt;
    }

    std::optional<Next> on(App& app, const InputEvent& event) override {
        app.shell.pendingKey = event.is(InputKind::Key) ? event.key : NoKey;
        // A press that started nothing gives the window a moment.
        if (event.is(InputKind::LeftPress)) app.clock.sleepMs(6);
        forgetHoverMark(app);
        if (!event.is(InputKind::Key)) return std::nullopt;
        if (event.key == EscapeKey) return Next::CleanDownWindow;
        if (event.key == BackspaceKey) return carryOut(app, Command::GoUp);
        app.shell.messageText.clear();
        return Next::IdleLoop;
    }

    // Every press goes to the tool bar, which tidies up even for one below it.
    PressRoute routePress(MousePosition) const override { return PressRoute::ToolBar; }

private:
    // At rest the hover mark is drawn again only for a pointer that moved
    // since the last look.
    static void forgetHoverMark(App& app) {
        app.shell.hover.start = 0;
        app.shell.hover.product = int64_t(app.mouse.x) * app.mouse.y;
    }
};

// The only input loop of the program: the panel is entered, then every event
// goes through the shell's part (the hover mark, the tool bar, the window's
// end) to the panel, until one of them leaves it.
Next runPanel(App& app, Panel& panel) {
    if (auto next = panel.enter(app)) return *next;
    for (;;) {
        const InputEvent event = app.window.nextEvent(panel.wait(app));
        if (event.is(InputKind::Closed)) return panel.leave(app, Next::ExitProgram);
        app.mouse = event.at;
        if (panel.marksHover()) updateHover(app);
        if (event.is(InputKind::LeftPress)) {
            const PressRoute route = panel.routePress(app.mouse);
            if (route == PressRoute::Dropped) continue;
            if (route == PressRoute::ToolBar) {
                if (auto next = handleBarClick(app)) return panel.leave(app, *next);
            }
        }
        if (auto next = panel.on(app, event)) return panel.leave(app, *next);
    }
}

}  // namespace

App::App(WindowPort& w, Clock& c, Surface& s)
    : window(w),
      clock(c),
      surface(s),
      key(std::make_unique<KeyBits>()),
      listView(std::make_unique<ListView>()),
      keyEditor(std::make_unique<KeyEditor>()),
      viewer(std::make_unique<Viewer>()),
      statistics(std::make_unique<StatisticsPanel>()),
      randomPanel(std::make_unique<RandomPanel>()) {
    listPanel = listView.get();
}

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

Next cleanDownWindow(App& app) {
    app.shell.cameFrom.clear();
    closeDataFile(app);
    app.surface.box(0, 63, 900, 540, 0, palette::Grey, Fill::lineColour());
    app.shell.statusLines[0] = "Vuzad";
    app.shell.statusLines[1] = OwnerNotice;
    showStatusLines(app);
    app.shell.messageText.clear();
    return Next::IdleLoop;
}

// The functions of the tool bar (and Enter's key editor): each starts on
// status lines clear of what the one before it said.
static bool startsFunction(Next next) {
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

static Next runStep(App& app, Next next) {
    if (startsFunction(next)) {
        app.surface.setFont(8);
        clearStatusTexts(app);
    }
    switch (next) {
    case Next::IdleLoop: {
        IdlePanel idle;
        return runPanel(app, idle);
    }
    case Next::ShowFileList: return runPanel(app, *app.listView);
    case Next::CleanDownWindow: return cleanDownWindow(app);
    case Next::GoToParentFolder: return goToParentFolder(app);
    case Next::FindNextEncrypted: return findNextEncrypted(app);
    case Next::OpenSelectedFolder: return openSelectedFolder(app);
    case Next::RunStatistics: return runPanel(app, *app.statistics);
    case Next::GenerateRandomNumbers: return runPanel(app, *app.randomPanel);
    case Next::ShowContents: return runPanel(app, *app.viewer);
    case Next::KeyEditorAfterOpen:
    case Next::KeyEditor: return runPanel(app, *app.keyEditor);
    case Next::EraseSelectedFile: {
        EraseConfirmation confirmation;
        return runPanel(app, confirmation);
    }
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
