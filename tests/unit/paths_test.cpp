/*
 * Checks the path helpers against one table of POSIX and Windows rows, with the form passed
 * explicitly so every row runs on either build. Besides the expected root, depth, parent and last
 * name, each row must reach a root after exactly its depth of parentOf steps. childOf and
 * isAbsolute get their own cases, and a last test calls the form-less overloads.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

namespace vuzad {
namespace {

// One expected outcome per path; a root is its own parent, with depth 0 and an empty last name.
struct PathCase {
    PathStyle style;
    const char* path;
    const char* root;
    bool isRoot;
    // Names below the root: "/home/a b/" has 2, since a trailing separator adds none, and a
    // doubled one as in "/x//y" adds none either.
    int depth;
    const char* parent;
    const char* lastName;
};

// Short aliases keep each table row on one line.
constexpr PathStyle P = PathStyle::Posix;
constexpr PathStyle W = PathStyle::Windows;

// One table for both forms; it runs on both builds, whichever form is native.
const PathCase Cases[] = {
    // POSIX: only '/' separates; a backslash is part of a name.
    {P, "/", "/", true, 0, "/", ""},
    {P, "/home", "/", false, 1, "/", "home"},
    {P, "/home/a b/c", "/", false, 3, "/home/a b", "c"},
    {P, "/home/a b/", "/", false, 2, "/home", "a b"},
    {P, "/x/new\nline\xff", "/", false, 2, "/x", "new\nline\xff"},
    {P, "/x/a\\b", "/", false, 2, "/x", "a\\b"},
    {P, "/x//y", "/", false, 2, "/x", "y"},
    {P, "//", "//", true, 0, "//", ""},
    // Drives, with either separator and with or without the trailing one.
    {W, "C:\\", "C:\\", true, 0, "C:\\", ""},
    {W, "C:", "C:", true, 0, "C:", ""},
    {W, "C:/", "C:/", true, 0, "C:/", ""},
    {W, "C:\\x", "C:\\", false, 1, "C:\\", "x"},
    {W, "C:\\x\\inner", "C:\\", false, 2, "C:\\x", "inner"},
    {W, "C:\\x\\inner\\", "C:\\", false, 2, "C:\\x", "inner"},
    {W, "C:/x/inner", "C:/", false, 2, "C:/x", "inner"},
    {W, "d:\\x/mixed\\end", "d:\\", false, 3, "d:\\x/mixed", "end"},
    // Shares: the server and share name are the root.
    {W, "\\\\server\\share", "\\\\server\\share", true, 0, "\\\\server\\share", ""},
    {W, "\\\\server\\share\\", "\\\\server\\share\\", true, 0, "\\\\server\\share\\", ""},
    {W, "\\\\server\\share\\a\\b", "\\\\server\\share\\", false, 2, "\\\\server\\share\\a", "b"},
    {W, "//server/share/a", "//server/share/", false, 1, "//server/share/", "a"},
    // The long-path prefix, before a drive or a share.
    {W, "\\\\?\\C:\\", "\\\\?\\C:\\", true, 0, "\\\\?\\C:\\", ""},
    {W, "\\\\?\\C:\\x\\y", "\\\\?\\C:\\", false, 2, "\\\\?\\C:\\x", "y"},
    {W, "\\\\?\\UNC\\server\\share\\", "\\\\?\\UNC\\server\\share\\", true, 0, "\\\\?\\UNC\\server\\share\\", ""},
    {W, "\\\\?\\UNC\\server\\share\\x", "\\\\?\\UNC\\server\\share\\", false, 1, "\\\\?\\UNC\\server\\share\\", "x"},
    {W, "\\\\?\\unc\\server\\share\\x\\y\\", "\\\\?\\unc\\server\\share\\", false, 2, "\\\\?\\unc\\server\\share\\x",
     "y"},
    // The current drive's root.
    {W, "\\", "\\", true, 0, "\\", ""},
    {W, "\\x\\y", "\\", false, 2, "\\x", "y"},
};

TEST(Paths, EveryFormIsSplitAtItsOwnSeparatorsAboveItsRoot) {
    for (const PathCase& c : Cases) {
        // Labels every failure with the row's form and path, since one loop checks all rows.
        SCOPED_TRACE(std::string(c.style == P ? "posix " : "windows ") + c.path);
        EXPECT_EQ(rootOf(c.path, c.style), c.root);
        EXPECT_EQ(isRoot(c.path, c.style), c.isRoot);
        EXPECT_EQ(depthOf(c.path, c.style), c.depth);
        EXPECT_EQ(parentOf(c.path, c.style), c.parent);
        EXPECT_EQ(lastNameOf(c.path, c.style), c.lastName);
        // Going up as many times as the depth always ends at the root.
        std::string up = c.path;
        // For C:\x\inner, depth 2, the walk goes to C:\x and then to C:\, and only that last step
        // may be a root, so a depth that is off by one either way fails here.
        for (int i = 0; i < c.depth; ++i) {
            EXPECT_FALSE(isRoot(up, c.style)) << up;
            up = parentOf(up, c.style);
        }
        EXPECT_TRUE(isRoot(up, c.style)) << up;
    }
}

TEST(Paths, AChildHasOneSeparatorBeforeItsName) {
    EXPECT_EQ(childOf("/home", "a b", P), "/home/a b");
    EXPECT_EQ(childOf("/", "home", P), "/home");
    EXPECT_EQ(childOf("/home/", "x", P), "/home/x");
    EXPECT_EQ(childOf("C:\\", "x", W), "C:\\x");
    // A bare drive gets a backslash before the name, giving C:\x rather than the drive-relative
    // C:x.
    EXPECT_EQ(childOf("C:", "x", W), "C:\\x");
    EXPECT_EQ(childOf("C:\\x", "inner", W), "C:\\x\\inner");
    EXPECT_EQ(childOf("C:/x/", "inner", W), "C:/x/inner");
    EXPECT_EQ(childOf("\\\\server\\share", "a", W), "\\\\server\\share\\a");
    // A child's parent and last name give the two parts back.
    for (const PathCase& c : Cases) {
        // Every row, roots included, must take one more name: the child's last name is n and its
        // depth rises by exactly one.
        const std::string child = childOf(c.path, "n", c.style);
        EXPECT_EQ(lastNameOf(child, c.style), "n") << c.path;
        EXPECT_EQ(depthOf(child, c.style), c.depth + 1) << c.path;
    }
}

// A Windows path is absolute only with a drive and a separator, a share, or the long-path prefix;
// C:, C:x, \x and /x still lean on a current drive or folder, and under POSIX the backslash path
// is a relative name.
TEST(Paths, OnlyAPathFromARootThatNeedsNoCurrentPlaceIsAbsolute) {
    const struct {
        const char* path;
        PathStyle style;
        bool absolute;
    } cases[] = {
        {"/", PathStyle::Posix, true},
        {"/home/a", PathStyle::Posix, true},
        {"home/a", PathStyle::Posix, false},
        {"", PathStyle::Posix, false},
        {"\\x\\y", PathStyle::Posix, false},
        {"C:\\x", PathStyle::Windows, true},
        {"c:/x", PathStyle::Windows, true},
        {"C:\\", PathStyle::Windows, true},
        {"C:", PathStyle::Windows, false},
        {"C:x", PathStyle::Windows, false},
        {"\\x", PathStyle::Windows, false},
        {"/x", PathStyle::Windows, false},
        {"\\\\srv\\share\\x", PathStyle::Windows, true},
        {"\\\\?\\C:\\x", PathStyle::Windows, true},
        {"//srv/share", PathStyle::Windows, true},
        {"x\\y", PathStyle::Windows, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isAbsolute(c.path, c.style), c.absolute) << c.path;
}

TEST(Paths, TheNativeFormIsTheSystemsOwn) {
#ifdef _WIN32
    // Without a form the native one applies: backslashes separate here, so C:\x\inner has depth 2.
    EXPECT_EQ(depthOf("C:\\x\\inner"), 2);
    EXPECT_EQ(parentOf("C:\\x"), "C:\\");
#else
    // On POSIX the backslash stays inside the name a\b, so the depth is 2, not 3.
    EXPECT_EQ(depthOf("/x/a\\b"), 2);
    EXPECT_EQ(parentOf("/x"), "/");
#endif
}

}  // namespace
}  // namespace vuzad
