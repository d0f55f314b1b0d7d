#pragma once
#include <filesystem>
#include <fstream>
#include <string>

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
        for (int i = 0; i < entryCount; ++i) std::ofstream(path + "/file-" + std::to_string(i)) << "bytes " << i << '\n';
    }
    return path;
}

}  // namespace vuzad
