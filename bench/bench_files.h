#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace vuzad {

// The folder of many small files that the scan benchmarks share: made under
// /tmp on the first run and kept, so later runs skip the slow set-up.
// VUZAD_SCAN_DIR names another folder to use.
inline std::string scanBenchFolder(int entryCount) {
    if (const char* given = std::getenv("VUZAD_SCAN_DIR")) return given;
    namespace fs = std::filesystem;
    const std::string path = "/tmp/vuzad-scan-bench-" + std::to_string(entryCount);
    std::error_code error;
    int found = 0;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) ++found;
    if (found != entryCount) {
        fs::remove_all(path, error);
        fs::create_directories(path);
        for (int i = 0; i < entryCount; ++i)
            std::ofstream(path + "/file-" + std::to_string(i)) << "bytes " << i << '\n';
    }
    return path;
}

// The file a benchmark works on: the one an environment variable names, or
// 64 MiB of random bytes made under /tmp for the run and removed afterwards.
class BenchFile {
public:
    BenchFile(const char* environmentVariable, const char* defaultName) {
        if (const char* given = std::getenv(environmentVariable)) {
            path_ = given;
            return;
        }
        path_ = (std::filesystem::temp_directory_path() / defaultName).string();
        made_ = true;
        std::mt19937_64 random(11);
        std::vector<uint64_t> block(1 << 17);  // 1 MiB
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        for (int mib = 0; mib < 64; ++mib) {
            for (auto& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
    }
    ~BenchFile() {
        if (made_) std::remove(path_.c_str());
    }
    BenchFile(const BenchFile&) = delete;
    BenchFile& operator=(const BenchFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool made_ = false;
};

}  // namespace vuzad
