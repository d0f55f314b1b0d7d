#include "support/scenario.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace vuzad::testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) previous_ = cwd;
    std::string pattern = (fs::temp_directory_path() / "vuzad-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

ScratchFolder::~ScratchFolder() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
        // Nothing sensible to do in a destructor; the next test makes its own folder.
    }
    std::error_code ec;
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
    EXPECT_EQ(window.eventsLeft(), 0u) << "the program ended before the script did (at " << clock.nowMs()
                                       << " ms of " << window.scriptTime() << " ms)";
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
