// Every test process keeps its state folder in a temporary folder of its
// own, so that no test reads or leaves records in the user's real one, and
// every test starts with it empty, so that no test sees another's records.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

class PrivateStateHome : public ::testing::Environment {
public:
    void SetUp() override {
        std::string pattern = "/tmp/vuzad-state-XXXXXX";
        if (const char* made = mkdtemp(pattern.data())) {
            folder_ = made;
            setenv("XDG_STATE_HOME", folder_.c_str(), 1);
        }
    }
    void TearDown() override {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

private:
    std::string folder_;
};

class EmptyStateBeforeEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        const char* home = std::getenv("XDG_STATE_HOME");
        if (!home) return;
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(home) / "vuzad", ec);
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new PrivateStateHome);
const bool listening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new EmptyStateBeforeEachTest);
    return true;
}();

}  // namespace
