#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/shared_random.h"
#include "engine/file_list.h"
#include "engine/runs/safeguards.h"
#include "platform/clock.h"
#include "platform/window_port.h"
#include "ui/next.h"
#include "ui/panel.h"
#include "ui/shell_state.h"
#include "ui/surface.h"

namespace vuzad {

class DataFile;
class KeyBits;
class ListView;
class KeyEditor;
class Viewer;
class StatisticsPanel;
class RandomPanel;

// Kinds of the Sheet/Folder icon as drawn. SheetNone is no picture at all:
// wanted or drawn, it differs from every kind, so the next drawSheetIcon
// draws whatever the selection is.
enum SheetKind : int { SheetPlain = 0, SheetNone = 1, SheetFolder = 2, SheetMarked = 3 };

// What the tool bar's changing icons show; only the tool bar reads and writes it.
struct ToolBarState {
    int64_t gridDrawn = -1;        // squares last drawn in the Grid icon
    int sheetWanted = SheetPlain;  // the kind the next drawSheetIcon wants
    int sheetDrawn = SheetNone;    // the kind drawn last
    int64_t sheetSeed = 0;         // creation time of the marked file whose dots are drawn
};

// Everything the program's functions share, owned for the whole run. One
// instance is built by main (or by a test) and passed by reference.
struct App {
    App(WindowPort& window, Clock& clock, Surface& surface);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    WindowPort& window;
    Clock& clock;
    Surface& surface;

    ShellState shell;
    SharedRandom random;
    ToolBarState toolBar;
    FileList files;
    MousePosition mouse;        // as last polled
    std::string updateDate;     // " 2017 March 29"
    std::string systemVersion;  // "Linux 6.1", "Windows version 10.0.19045"
    // A problem with the record of encrypted files, said once per session.
    RecordNotice recordNotice;  // the record's problem, said once a session

    std::unique_ptr<DataFile> dataFile;  // the one data file open at a time
    // The name whose open dataFile the key editor holds for its run: the run
    // uses that same open file, so no other program can take the file in
    // between. Empty when no file is held; closing the data file ends it.
    std::string heldForRun;
    // Called between two pieces of a run's work, on the logic thread: the
    // window's refused closes are answered there.
    std::function<void()> duringRun;
    std::unique_ptr<KeyBits> key;
    std::unique_ptr<ListView> listView;
    // The list view as a panel, for what draws over its page and must ask
    // for the page again (the status lines, the other functions).
    Panel* listPanel = nullptr;
    std::unique_ptr<KeyEditor> keyEditor;
    std::unique_ptr<Viewer> viewer;
    std::unique_ptr<StatisticsPanel> statistics;
    std::unique_ptr<RandomPanel> randomPanel;
};

// Runs start-up and then every panel until the program ends.
void runProgram(App& app);

// Shell entry points and subroutines.
Next startUp(App& app);
Next cleanDownWindow(App& app);
void clearContentArea(App& app);
void closeDataFile(App& app);
// Sleeps for a pause in the program's flow (a one-second notice, say).
void pause(App& app, int milliseconds);

// Input steps shared by every loop.
void pollMouse(App& app);

}  // namespace vuzad
