// From the scan of a folder of 100,000 entries to the first page of the list
// view drawn: what a user waits for after opening a big folder. Runs on a
// window double that ends the list view's loop after its first pass, on the
// real surface and fonts and on real files.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "base/paths.h"
#include "bench_files.h"
#include "engine/list_navigation.h"
#include "features/browse/folder_scan.h"
#include "features/browse/list_view.h"
#include "platform/doubles/virtual_clock.h"
#include "platform/files.h"
#include "ui/app.h"
#include "ui/fonts.h"
#include "ui/surface.h"

namespace vuzad {
namespace {

constexpr int EntryCount = 100'000;

std::string benchFolder() { return scanBenchFolder(EntryCount); }

// A folder of 1,000 files whose names are in many scripts, read either way
// and mixed: made under /tmp on the first run and kept.
std::string namesBenchFolder() {
    namespace fs = std::filesystem;
    const std::string path = "/tmp/vuzad-names-bench-1000";
    const char* const patterns[] = {
        "photo_%04d.jpg",        "%04d שלום עולם.txt", "%04d ملف عربي.txt",     "%04d report-تقرير-2024.pdf",
        "%04d 漢字の名前.txt",   "%04d Ελληνικά.odt",  "%04d résumé final.doc", "%04d 한국어 파일.hwp",
        "%04d Отчёт за год.xls", "%04d 😀 smile ☕.png"};
    std::error_code error;
    int found = 0;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) ++found;
    if (found != 1000) {
        fs::remove_all(path, error);
        fs::create_directories(path);
        char name[128];
        for (int i = 0; i < 1000; ++i) {
            std::snprintf(name, sizeof name, patterns[i % std::size(patterns)], i);
            std::ofstream(path + "/" + name) << "bytes " << i << '\n';
        }
    }
    return path;
}

// A window that reports itself closed: the list view draws its first page
// when it is entered and would end at its first event.
class ClosedWindow final : public WindowPort {
public:
    InputEvent nextEvent(int) override { return InputEvent{InputKind::Closed, NoKey, {-100, -100}}; }
    bool takeLeftPressIf(const std::function<bool(MousePosition)>&) override { return false; }
    Key readKey() override { return NoKey; }
    MousePosition pollMouse() override { return {-100, -100}; }
    int mouseButtons() const override { return NoButton; }
    bool windowGone() const override { return true; }
    void markGone() override {}
    bool keyDownOrPressed(AsyncKey) override { return false; }
    void minimize() override {}
    void setClipboardText(const std::string&) override {}
};

struct ListBench {
    FontLibrary fonts{openSystemFonts()};
    Surface surface{&fonts};
    ClosedWindow window;
    VirtualClock clock;
    App app{window, clock, surface};
    std::string previousFolder = currentDirectory();

    explicit ListBench(const std::string& folder) {
        if (!changeDirectory(folder)) throw std::runtime_error("the bench folder cannot be entered");
        app.shell.currentFolder = currentDirectory();
        app.shell.folderDepth = depthOf(app.shell.currentFolder);
        surface.setFont(8);
    }
    ~ListBench() { static_cast<void>(changeDirectory(previousFolder)); }  // nothing to do if it fails

    // As after opening the folder: a fresh scan, then the list view.
    void scanAndShow() {
        app.files.scanArmed = true;
        scanFolder(app);
        show();
    }
    void show() {
        app.listView->invalidate();
        app.listView->countShown = -1;
        app.shell.cameFrom.clear();
        benchmark::DoNotOptimize(app.listView->enter(app));
    }
};

// The selection bar around the first row's name: the page was drawn.
bool firstPageDrawn(const ListBench& bench) { return bench.surface.pixel(20, 86) == palette::Silver; }

void BM_ScanToFirstPage100k(benchmark::State& state) {
    ListBench bench(benchFolder());
    for (auto _ : state) bench.scanAndShow();
    if (bench.app.files.count() != EntryCount) state.SkipWithError("the folder does not list 100,000 entries");
    if (!firstPageDrawn(bench)) state.SkipWithError("the first page was not drawn");
    state.counters["entries"] = static_cast<double>(bench.app.files.count());
}
BENCHMARK(BM_ScanToFirstPage100k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The list view's own share: count line, status lines and the first page,
// with the list already scanned.
void BM_FirstPageOfScanned100k(benchmark::State& state) {
    ListBench bench(benchFolder());
    bench.scanAndShow();
    for (auto _ : state) bench.show();
    if (!firstPageDrawn(bench)) state.SkipWithError("the first page was not drawn");
}
BENCHMARK(BM_FirstPageOfScanned100k)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The first page of a folder of 1,000 names in many scripts in a program
// that has drawn no text yet: every glyph is rendered and every name laid
// out anew, as at start-up.
void BM_FirstPageOf1000NamesAtStart(benchmark::State& state) {
    const std::string folder = namesBenchFolder();
    std::unique_ptr<ListBench> bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench.reset();
        bench = std::make_unique<ListBench>(folder);
        state.ResumeTiming();
        bench->scanAndShow();
    }
    if (bench->app.files.count() != 1000) state.SkipWithError("the folder does not list 1,000 entries");
    if (!firstPageDrawn(*bench)) state.SkipWithError("the first page was not drawn");
}
BENCHMARK(BM_FirstPageOf1000NamesAtStart)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same page drawn again, as when the list comes back.
void BM_FirstPageOf1000NamesAgain(benchmark::State& state) {
    ListBench bench(namesBenchFolder());
    bench.scanAndShow();
    for (auto _ : state) bench.show();
    if (!firstPageDrawn(bench)) state.SkipWithError("the first page was not drawn");
}
BENCHMARK(BM_FirstPageOf1000NamesAgain)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace vuzad
