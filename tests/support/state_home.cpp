// Every test process keeps its state folder in a temporary folder of its
// own, so that no test reads or leaves records in the user's real one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

const auto* const registered = ::testing::AddGlobalTestEnvironment(new PrivateStateHome);

}  // namespace
