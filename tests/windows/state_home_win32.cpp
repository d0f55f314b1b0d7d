// Every test process keeps its state folder in a temporary folder of its
// own (LOCALAPPDATA pointed there), so that no test reads or leaves records
// in the user's real one, and the test carrier's store in another
// (VUZAD_TEST_CARRIER; see src/platform/win32/test_carrier.cpp). Both are
// emptied before every test, so that no test sees another's records, nor
// the marker of a removed file whose index a new file got.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>

#include "windows/remove_tree.h"

namespace {

std::wstring madeFolder(const wchar_t* kind) {
    wchar_t temp[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, temp) == 0) return {};
    const std::wstring folder =
        std::wstring(temp) + kind + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
    return CreateDirectoryW(folder.c_str(), nullptr) ? folder : std::wstring();
}

std::wstring stateHome, carrier;

class PrivateLocalAppData : public ::testing::Environment {
public:
    void SetUp() override {
        stateHome = madeFolder(L"vuzad-state-");
        if (!stateHome.empty()) SetEnvironmentVariableW(L"LOCALAPPDATA", stateHome.c_str());
        carrier = madeFolder(L"vuzad-carrier-");
        if (!carrier.empty()) SetEnvironmentVariableW(L"VUZAD_TEST_CARRIER", carrier.c_str());
    }
    void TearDown() override {
        for (const std::wstring& folder : {stateHome, carrier})
            if (!folder.empty()) vuzad::testing::removeTree(folder);
    }
};

class EmptyBeforeEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        if (!stateHome.empty()) vuzad::testing::removeTree(stateHome + L"\\vuzad");
        if (!carrier.empty()) {
            vuzad::testing::removeTree(carrier);
            CreateDirectoryW(carrier.c_str(), nullptr);
        }
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new PrivateLocalAppData);
const bool listening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new EmptyBeforeEachTest);
    return true;
}();

}  // namespace
