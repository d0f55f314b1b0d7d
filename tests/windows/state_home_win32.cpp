// Every test process keeps its state folder in a temporary folder of its
// own (LOCALAPPDATA pointed there), so that no test reads or leaves records
// in the user's real one.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>

#include "windows/remove_tree.h"

namespace {

class PrivateLocalAppData : public ::testing::Environment {
public:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1] = {};
        if (GetTempPathW(MAX_PATH + 1, temp) == 0) return;
        folder_ = std::wstring(temp) + L"vuzad-state-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(GetTickCount64());
        if (CreateDirectoryW(folder_.c_str(), nullptr)) SetEnvironmentVariableW(L"LOCALAPPDATA", folder_.c_str());
    }
    void TearDown() override {
        if (folder_.empty()) return;
        // The state folder holds two levels at most: vuzad\<kind>\<file>.
        vuzad::testing::removeTree(folder_);
    }

private:
    std::wstring folder_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new PrivateLocalAppData);

}  // namespace
