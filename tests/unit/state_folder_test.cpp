/*
 * Tests the state folder helpers on real temporary folders: where stateFolder puts the program's
 * folder from XDG_STATE_HOME or HOME and with what permissions, how writeFileDurably replaces a
 * file whole while leftover temporaries stay hidden, and that a folder which cannot be made gives
 * an empty result.
 */
#include "platform/state_folder.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/file_helpers.h"

namespace vuzad {
namespace {

// Points XDG_STATE_HOME (and HOME) elsewhere for one test.
class StateHome {
public:
    StateHome(const char* state, const char* home) : oldState_(get("XDG_STATE_HOME")), oldHome_(get("HOME")) {
        set("XDG_STATE_HOME", state);
        set("HOME", home);
    }
    // Restores both variables as they were, unsetting one that was unset, so later tests see the
    // original environment.
    ~StateHome() {
        set("XDG_STATE_HOME", oldState_ ? oldState_->c_str() : nullptr);
        set("HOME", oldHome_ ? oldHome_->c_str() : nullptr);
    }

private:
    // Copies the value, since the pointer getenv returns may not stay valid after the next setenv.
    static std::optional<std::string> get(const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void set(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    std::optional<std::string> oldState_, oldHome_;
};

TEST(StateFolder, FollowsXdgStateHomeOrFallsBackToHome) {
    testing::TempFolder temp;
    const std::string state = temp / "state", home = temp / "home";
    // A trailing slash on XDG_STATE_HOME is dropped, a relative one is passed over for
    // HOME/.local/state, and with both unset there is no folder.
    struct Case {
        std::optional<std::string> state;
        std::optional<std::string> home;
        std::optional<std::string> expected;
    } cases[] = {
        {state, home, state + "/vuzad"},
        {state + "/", home, state + "/vuzad"},
        {"relative/path", home, home + "/.local/state/vuzad"},  // not absolute: ignored
        {std::nullopt, home, home + "/.local/state/vuzad"},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        StateHome scope(c.state ? c.state->c_str() : nullptr, c.home ? c.home->c_str() : nullptr);
        EXPECT_EQ(stateFolder(), c.expected) << c.state.value_or("(unset)");
        if (c.expected) {
            struct stat info {};
            ASSERT_EQ(stat(c.expected->c_str(), &info), 0);
            // The folder is made on demand and open to its owner alone.
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
    }
}

TEST(StateFolder, DurableWriteReplacesWholeAndLeavesNoTemporary) {
    testing::TempFolder temp;
    StateHome scope((temp / "s").c_str(), nullptr);
    auto runs = stateSubfolder("runs");
    ASSERT_TRUE(runs);
    const std::string path = *runs + "/record";
    // The first content holds a NUL byte, written with an explicit length of 11, and the shorter
    // second write must leave none of it behind.
    ASSERT_TRUE(writeFileDurably(path, std::string("first\0bytes", 11)));
    ASSERT_TRUE(writeFileDurably(path, "second"));
    EXPECT_EQ(readStateFile(path), "second");
    EXPECT_EQ(filesIn(*runs), std::vector<std::string>{"record"});

    // A temporary left by a crash between write and rename is not a record.
    testing::writeWholeFile(path + ".partial", "torn");
    // The .partial file sits in the folder but is not listed.
    EXPECT_EQ(filesIn(*runs), std::vector<std::string>{"record"});

    ASSERT_TRUE(removeFileDurably(path));
    EXPECT_FALSE(readStateFile(path));
    EXPECT_TRUE(removeFileDurably(path));  // already gone is gone
}

TEST(StateFolder, UnwritableStateFolderIsReportedNotFatal) {
    testing::TempFolder temp;
    testing::writeWholeFile(temp / "file", "x");
    // A plain file where the folder should be: nothing can be made under it.
    StateHome scope((temp / "file").c_str(), nullptr);
    // A plain file stands where the folder must be made, so each call fails with an empty or false
    // result instead of stopping the program.
    EXPECT_FALSE(stateFolder());
    EXPECT_FALSE(stateSubfolder("runs"));
    EXPECT_FALSE(writeFileDurably(temp / "file/vuzad/x", "y"));
}

}  // namespace
}  // namespace vuzad
