#include "support/scenario.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>

#include "support/file_helpers.h"

namespace vuzad::testing {

namespace fs = std::filesystem;

// Through std::filesystem rather than the POSIX calls, so that the Windows
// test program shares the scenarios.
ScratchFolder::ScratchFolder() {
    std::error_code ec;
    previous_ = fs::current_path(ec).string();
    std::random_device entropy;
    for (int attempt = 0; path_.empty(); ++attempt) {
        if (attempt == 100) throw std::runtime_error("no scratch folder could be made");
        const fs::path candidate = fs::temp_directory_path() / ("vuzad-test-" + std::to_string(entropy()));
        if (fs::create_directory(candidate, ec)) path_ = candidate.string();
    }
    fs::current_path(path_, ec);
    if (ec) throw std::runtime_error("the scratch folder could not be entered");
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // Nothing sensible to do in a destructor if this fails; the next test makes its own folder.
    if (!previous_.empty()) fs::current_path(previous_, ec);
    forgetKeptAttributesIn(path_);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void ScratchFolder::makeFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(fs::path(path_) / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void ScratchFolder::makeFile(const std::string& name, size_t size, uint8_t fill) const {
    makeFile(name, std::vector<uint8_t>(size, fill));
}

void ScratchFolder::makeFolder(const std::string& name) const { fs::create_directories(fs::path(path_) / name); }

std::vector<uint8_t> ScratchFolder::read(const std::string& name) const {
    std::ifstream in(fs::path(path_) / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool ScratchFolder::exists(const std::string& name) const {
    std::error_code ec;
    return fs::exists(fs::symlink_status(fs::path(path_) / name, ec));
}

FontLibrary& sharedFonts() {
    static FontLibrary fonts(openSystemFonts());
    return fonts;
}

Scenario::Scenario() : surface(&sharedFonts()) {}

Scenario::~Scenario() { app.reset(); }

void Scenario::run() {
    app = std::make_unique<App>(window, clock, surface);
    runProgram(*app);
    // A scripted check that never ran would let a scenario pass without
    // checking anything, so input left over is a failure of the scenario.
    EXPECT_EQ(window.eventsLeft(), 0u) << "the program ended before the script did (at " << clock.nowMs() << " ms of "
                                       << window.scriptTime() << " ms)";
}

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(gen());
    return out;
}

std::string trimmed(const std::string& text) {
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace vuzad::testing
