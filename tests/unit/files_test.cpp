/*
 * Tests the platform file layer against the real filesystem under a fresh temporary folder:
 * listing folders, looking up single entries, changing and reporting the current folder, opening
 * data files with an exclusive lock, reading and writing at offsets, restoring file modes, and
 * removing names. Each check is compared with direct system calls (lstat, readdir, statx,
 * utimensat, flock), so the code under test is never its own reference. The InTempFolder fixture
 * records the current folder before each test and returns to it afterwards, because several tests
 * chdir into folders that are deleted at the end. Tests that change user, file size limits or
 * signal handling fork a child and report through its exit code.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <vector>

#include "base/file_time.h"
#include "engine/crypto/marker.h"
#include "platform/posix/marker_carrier.h"
#include "support/file_helpers.h"

namespace vuzad {
namespace {

using testing::readWholeFile;
using testing::setOwnAttribute;
using testing::TempFolder;
using testing::writeWholeFile;

constexpr int64_t Marker1850 = 78576480000000000;  // 1850-01-01 00:00 UTC

const std::string NewlineName = "new\nline";
const std::string InvalidUtf8Name = "bad \xff\xfe\xc3 utf8";
const std::string LongestName(255, 'L');

bool exists(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a dangling or circular link still counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

void setTimes(const std::string& path, int64_t unixSeconds, long nanoseconds) {
    // Access and modification times are both set. AT_SYMLINK_NOFOLLOW would stamp a link itself
    // rather than its target; the tests only pass real files and folders here.
    struct timespec times[2] = {{unixSeconds, nanoseconds}, {unixSeconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The names in the order readdir gives them, read here without the code under test.
std::vector<std::string> readdirOrder(const std::string& path) {
    std::vector<std::string> names;
    // An unreadable or missing folder gives an empty list, not a failure.
    DIR* folder = opendir(path.c_str());
    if (!folder) return names;
    while (const dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(folder);
    return names;
}

// Tests that change the current folder put it back afterwards.
class InTempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        // An O_PATH descriptor to the starting folder lets TearDown return to it with fchdir even
        // after the test has entered a folder that is later removed. Without this, later tests
        // would run inside a deleted temp folder.
        saved_ = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(saved_, 0);
    }
    void TearDown() override {
        // saved_ stays -1 when SetUp failed before opening, so there is nothing to restore or
        // close.
        if (saved_ >= 0) {
            EXPECT_EQ(fchdir(saved_), 0);
            close(saved_);
        }
    }
    // Lets the tests use bare relative names, which lookupEntry and the odd-name calls resolve
    // against the current folder.
    void enterFolder() { ASSERT_EQ(chdir(folder_.path().c_str()), 0); }

    TempFolder folder_;
    int saved_ = -1;
};

// ---- Listing ----

using ListFolder = InTempFolder;

TEST_F(ListFolder, EveryKindOfEntryInReaddirOrder) {
    writeWholeFile(folder_ / "file", "12345");
    writeWholeFile(folder_ / ".hidden", "hidden");
    writeWholeFile(folder_ / "empty", "");
    ASSERT_EQ(mkdir((folder_ / "sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", (folder_ / "link to folder").c_str()), 0);
    ASSERT_EQ(symlink("file", (folder_ / "link to file").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (folder_ / "dangling").c_str()), 0);
    ASSERT_EQ(symlink("circle", (folder_ / "circle").c_str()), 0);
    ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0644), 0);
    // Three names that are valid only as bytes: one with a newline, one that is not UTF-8, and one
    // of 255 bytes, the longest one component can have.
    for (const std::string& name : {NewlineName, InvalidUtf8Name, LongestName}) writeWholeFile(folder_ / name, "odd");

    struct Expected {
        bool isFolder, isRegularFile;
        uint64_t size;
    };
    // Links that lead somewhere take the kind and size of their target, so "link to file" is 5
    // bytes. Links that lead nowhere are neither folder nor file, and their size is the length of
    // their own text: "nowhere" gives 7 and "circle" gives 6. Folders and the fifo report size 0.
    const std::map<std::string, Expected> expected = {
        {"file", {false, true, 5}},      {".hidden", {false, true, 6}},        {"empty", {false, true, 0}},
        {"sub", {true, false, 0}},       {"link to folder", {true, false, 0}}, {"link to file", {false, true, 5}},
        {"dangling", {false, false, 7}}, {"circle", {false, false, 6}},        {"fifo", {false, false, 0}},
        {NewlineName, {false, true, 3}}, {InvalidUtf8Name, {false, true, 3}},  {LongestName, {false, true, 3}},
    };

    FolderListing listing = listFolder(folder_.path());
    ASSERT_TRUE(listing.readable);
    std::vector<std::string> names;
    for (const FolderEntry& entry : listing.entries) {
        names.push_back(entry.name);
        auto want = expected.find(entry.name);
        ASSERT_NE(want, expected.end()) << "unexpected entry " << entry.name;
        EXPECT_EQ(entry.isFolder, want->second.isFolder) << entry.name;
        EXPECT_EQ(entry.isRegularFile, want->second.isRegularFile) << entry.name;
        EXPECT_EQ(entry.size, want->second.size) << entry.name;
    }
    // The listing must match raw readdir order exactly, which rules out both sorting and
    // reordering.
    EXPECT_EQ(names, readdirOrder(folder_.path()));  // never sorted, "." and ".." left out
    EXPECT_EQ(names.size(), expected.size());
}

TEST_F(ListFolder, CreationTimeFromTheCarrierElseLastWrite) {
    writeWholeFile(folder_ / "marked", "x");
    writeWholeFile(folder_ / "plain", "x");
    ASSERT_EQ(mkdir((folder_ / "marked folder").c_str(), 0755), 0);
    // The first marker write doubles as a probe: if the filesystem refuses user attributes, the
    // whole test is skipped rather than failed.
    if (!setOwnAttribute(folder_ / "marked", Marker1850)) GTEST_SKIP() << "no user attributes under /tmp";
    ASSERT_TRUE(setOwnAttribute(folder_ / "marked folder", Marker1850));
    // 2001-02-03 04:05:06.7 UTC, with a tick count checked by hand.
    const int64_t stamp = fileTimeOfUtcMidnight(2001, 2, 3) + (4 * 3600 + 5 * 60 + 6) * FileTicksPerSecond + 7'000'000;
    // 981,173,106 seconds plus 700,000,000 ns is the instant stamp spells out. 0.7 s shows up as
    // 7,000,000 ticks, so one tick here is 100 ns.
    setTimes(folder_ / "marked", 981'173'106, 700'000'000);
    setTimes(folder_ / "plain", 981'173'106, 700'000'000);

    struct statx plainInfo {};
    ASSERT_EQ(statx(AT_FDCWD, (folder_ / "plain").c_str(), 0, STATX_BTIME, &plainInfo), 0);
    // Where the filesystem reports a birth time, an unmarked file must list with it. Otherwise the
    // test expects the last write time in its place.
    const int64_t plainCreation = (plainInfo.stx_mask & STATX_BTIME)
                                      ? fileTimeFromUnix(plainInfo.stx_btime.tv_sec, plainInfo.stx_btime.tv_nsec)
                                      : stamp;

    std::map<std::string, FolderEntry> byName;
    // Keyed by name, because the order of the three entries is not fixed.
    for (FolderEntry& entry : listFolder(folder_.path()).entries) byName[entry.name] = entry;
    ASSERT_EQ(byName.size(), 3u);
    EXPECT_EQ(byName["marked"].creationTime, Marker1850);
    EXPECT_EQ(byName["marked"].lastWriteTime, stamp);
    // Only the presence of the marker is checked for the folder, not the exact value.
    EXPECT_TRUE(hasEncryptionMarker(byName["marked folder"].creationTime));  // folders count as well
    EXPECT_EQ(byName["plain"].creationTime, plainCreation);
    EXPECT_EQ(byName["plain"].lastWriteTime, stamp);
}

TEST_F(ListFolder, EmptyMissingAndRemovedFolders) {
    FolderListing empty = listFolder(folder_.path());
    EXPECT_TRUE(empty.readable);
    EXPECT_TRUE(empty.entries.empty());

    writeWholeFile(folder_ / "file", "x");
    // Neither a missing path nor a regular file can be listed.
    EXPECT_FALSE(listFolder(folder_ / "missing").readable);
    EXPECT_FALSE(listFolder(folder_ / "file").readable);

    // A folder removed while the program stands in it still opens as "."
    // and reads as empty (the system reports the end of the folder); the
    // name of the current folder is then unknown.
    const std::string doomed = folder_ / "doomed";
    ASSERT_EQ(mkdir(doomed.c_str(), 0755), 0);
    ASSERT_EQ(chdir(doomed.c_str()), 0);
    // The folder is removed while it is still the current one, so "." still opens but has no name
    // any more.
    ASSERT_EQ(rmdir(doomed.c_str()), 0);
    EXPECT_TRUE(listFolder(".").entries.empty());
    EXPECT_EQ(currentDirectory(), "");
}

TEST_F(ListFolder, FolderWithoutReadPermissionIsUnreadable) {
    // Root ignores the missing read bit, so the listing would succeed.
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root from reading a folder";
    writeWholeFile(folder_ / "file", "x");
    ASSERT_EQ(chmod(folder_.path().c_str(), 0300), 0);
    FolderListing listing = listFolder(folder_.path());
    // The mode is put back before any check, so the temp folder stays removable even when an
    // expectation fails.
    chmod(folder_.path().c_str(), 0700);
    EXPECT_FALSE(listing.readable);
    EXPECT_TRUE(listing.entries.empty());
}

TEST_F(ListFolder, LookupEntrySeesWhatTheListingSees) {
    writeWholeFile(folder_ / "file", "12345");
    ASSERT_EQ(mkdir((folder_ / "sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", (folder_ / "link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (folder_ / "dangling").c_str()), 0);
    // The marked file makes sure lookupEntry reads the attribute carrier just as listFolder does,
    // not only stat fields.
    ASSERT_TRUE(setOwnAttribute(folder_ / "file", Marker1850));
    enterFolder();

    for (const FolderEntry& listed : listFolder(".").entries) {
        auto looked = lookupEntry(listed.name);
        ASSERT_TRUE(looked.has_value()) << listed.name;
        EXPECT_EQ(looked->name, listed.name);
        EXPECT_EQ(looked->isFolder, listed.isFolder) << listed.name;
        EXPECT_EQ(looked->isRegularFile, listed.isRegularFile) << listed.name;
        EXPECT_EQ(looked->size, listed.size) << listed.name;
        EXPECT_EQ(looked->creationTime, listed.creationTime) << listed.name;
        EXPECT_EQ(looked->lastWriteTime, listed.lastWriteTime) << listed.name;
    }
    EXPECT_FALSE(lookupEntry("missing").has_value());
}

TEST_F(ListFolder, FolderStampFollowsChanges) {
    setTimes(folder_.path(), 981'173'106, 700'000'000);
    // folderStamp returns the folder's last write time in file ticks; -1 stands for a folder it
    // cannot stat.
    const int64_t set = folderStamp(folder_.path());
    EXPECT_EQ(set, fileTimeOfUtcMidnight(2001, 2, 3) + (4 * 3600 + 5 * 60 + 6) * FileTicksPerSecond + 7'000'000);
    writeWholeFile(folder_ / "new", "x");
    // Creating an entry updates the folder's modification time, so the stamp must move.
    EXPECT_NE(folderStamp(folder_.path()), set);
    EXPECT_EQ(folderStamp(folder_ / "missing"), -1);
}

TEST_F(ListFolder, TheWalkedPathIsKeptOnlyWhileItLeadsToTheCurrentFolder) {
    ASSERT_EQ(mkdir((folder_ / "target").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder_ / "other").c_str(), 0755), 0);
    ASSERT_EQ(symlink("target", (folder_ / "link").c_str()), 0);
    // Entering through a link: currentDirectory then reports the resolved folder, not the link.
    ASSERT_TRUE(changeDirectory(folder_ / "link"));
    const std::string resolved = currentDirectory();
    EXPECT_EQ(resolved, folder_ / "target");
    // The path as walked is returned only when it is absolute and still leads to the current
    // folder. Every other case falls back to the resolved path.
    EXPECT_EQ(currentDirectoryAsWalked(folder_ / "link"), folder_ / "link");
    EXPECT_EQ(currentDirectoryAsWalked(folder_ / "other"), resolved) << "a path to another folder";
    EXPECT_EQ(currentDirectoryAsWalked("link"), resolved) << "a relative path says nothing";
    EXPECT_EQ(currentDirectoryAsWalked(""), resolved);
    ASSERT_EQ(unlink((folder_ / "link").c_str()), 0);
    ASSERT_EQ(symlink("other", (folder_ / "link").c_str()), 0);
    // Once the link is pointed at "other", the walked path no longer leads here and is dropped.
    EXPECT_EQ(currentDirectoryAsWalked(folder_ / "link"), resolved) << "the link now leads elsewhere";
}

// ---- Names as bytes ----

using OddNames = InTempFolder;

TEST_F(OddNames, RoundTripThroughEveryCall) {
    enterFolder();
    for (const std::string& name : {NewlineName, InvalidUtf8Name, LongestName}) {
        // PrintToString escapes the newline and the invalid bytes, so a failure message stays
        // readable.
        SCOPED_TRACE(::testing::PrintToString(name));
        writeWholeFile(name, "contents");

        const auto listed = listFolder(".").entries;
        // Exactly one match, so the name is neither mangled nor listed twice.
        EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [&](const FolderEntry& e) { return e.name == name; }), 1);
        auto looked = lookupEntry(name);
        ASSERT_TRUE(looked.has_value());
        EXPECT_EQ(looked->name, name);

        OpenStatus status{};
        // LinkPolicy::Refuse is fine here because each name is a plain file.
        DataFile file = DataFile::openExclusive(name, LinkPolicy::Refuse, status);
        ASSERT_EQ(status, OpenStatus::Opened);
        char bytes[8] = {};
        EXPECT_EQ(file.readAt(0, bytes, sizeof bytes), 8);
        EXPECT_EQ(std::string(bytes, 8), "contents");
        file.close();

        EXPECT_TRUE(removeFile(name));
        EXPECT_FALSE(exists(name));
    }
}

TEST_F(OddNames, FoldersWithOddNamesAndLongPaths) {
    // A path of about 1300 bytes through odd folder names: longer than the
    // first buffer currentDirectory tries.
    std::string path = folder_.path();
    // The three 250-byte names and the 255-byte name add 1,005 bytes. The slashes, the two odd
    // names and the temp path bring the total to about 1,300.
    for (const std::string& name : {NewlineName, InvalidUtf8Name, std::string(250, 'a'), std::string(250, 'b'),
                                    std::string(250, 'c'), LongestName}) {
        path += "/" + name;
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    }
    ASSERT_TRUE(changeDirectory(path));
    EXPECT_EQ(currentDirectory(), path);
    EXPECT_NE(folderStamp("."), -1);
    // A failed change must leave the current folder where it was.
    EXPECT_FALSE(changeDirectory("missing"));
    EXPECT_EQ(currentDirectory(), path);
    ASSERT_TRUE(changeDirectory(".."));
    // Going up drops the last component: one slash plus the 255-byte LongestName, 256 bytes in
    // all.
    EXPECT_EQ(currentDirectory(), path.substr(0, path.size() - 256));
}

// ---- Data files ----

using DataFileOpen = InTempFolder;

TEST_F(DataFileOpen, ReadsAndWritesInPlace) {
    std::string contents(1000, '\0');
    // i * 7 wraps in a char, giving a pattern with no long runs, so a read at the wrong offset
    // would show.
    for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 7);
    writeWholeFile(folder_ / "data", contents);

    OpenStatus status{};
    DataFile file = DataFile::openExclusive(folder_ / "data", LinkPolicy::Follow, status);
    ASSERT_EQ(status, OpenStatus::Opened);
    EXPECT_TRUE(file.isOpen());
    EXPECT_TRUE(file.writable());
    EXPECT_EQ(file.size(), 1000u);

    char tail[100];
    // 990 + 100 runs past the 1000-byte end, so only 10 bytes come back. A read that starts
    // exactly at the end gives 0.
    EXPECT_EQ(file.readAt(990, tail, sizeof tail), 10);  // short only at the end
    EXPECT_EQ(std::string(tail, 10), contents.substr(990));
    EXPECT_EQ(file.readAt(1000, tail, sizeof tail), 0);
    EXPECT_TRUE(file.writeAt(5, "XYZ", 3));
    // Writing inside the file overwrites bytes without changing the length.
    EXPECT_EQ(file.size(), 1000u);
    file.close();
    EXPECT_FALSE(file.isOpen());
    // A closed file reports -1 from readAt and false from writeAt rather than touching any
    // descriptor.
    EXPECT_EQ(file.readAt(0, tail, 1), -1);
    EXPECT_FALSE(file.writeAt(0, "x", 1));

    contents.replace(5, 3, "XYZ");
    EXPECT_EQ(readWholeFile(folder_ / "data"), contents);
}

TEST_F(DataFileOpen, RefusesWhatIsNotAnExistingRegularFile) {
    writeWholeFile(folder_ / "file", "abc");
    ASSERT_EQ(mkdir((folder_ / "sub").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("file", (folder_ / "link").c_str()), 0);
    ASSERT_EQ(symlink("gone", (folder_ / "dangling").c_str()), 0);
    ASSERT_EQ(symlink("circle", (folder_ / "circle").c_str()), 0);

    struct Case {
        const char* name;
        LinkPolicy policy;
        OpenStatus expected;
    } cases[] = {
        {"missing", LinkPolicy::Follow, OpenStatus::Missing},  {"sub", LinkPolicy::Follow, OpenStatus::NotRegular},
        {"fifo", LinkPolicy::Follow, OpenStatus::NotRegular},  // and it must not hang
        {"dangling", LinkPolicy::Follow, OpenStatus::Missing}, {"circle", LinkPolicy::Follow, OpenStatus::NotRegular},
        {"link", LinkPolicy::Refuse, OpenStatus::NotRegular},  {"dangling", LinkPolicy::Refuse, OpenStatus::NotRegular},
        {"link", LinkPolicy::Follow, OpenStatus::Opened},      {"file", LinkPolicy::Refuse, OpenStatus::Opened},
    };
    for (const Case& c : cases) {
        // status starts as Opened so every refusal has to overwrite it for the check to pass.
        OpenStatus status = OpenStatus::Opened;
        DataFile file = DataFile::openExclusive(folder_ / c.name, c.policy, status);
        EXPECT_EQ(status, c.expected) << c.name;
        // A refused open must also leave the returned DataFile closed.
        EXPECT_EQ(file.isOpen(), c.expected == OpenStatus::Opened) << c.name;
    }
    // Nothing was created on the way.
    EXPECT_FALSE(exists(folder_ / "missing"));
    // Following the dangling link must not create its target "gone".
    EXPECT_FALSE(exists(folder_ / "gone"));
    EXPECT_EQ(readWholeFile(folder_ / "file"), "abc");
}

TEST_F(DataFileOpen, LockedFileIsRefusedUntilReleased) {
    writeWholeFile(folder_ / "data", "abc");
    const std::string name = folder_ / "data";

    // Another holder: a lock taken on a separate open of the file.
    int other = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // An exclusive, non-blocking flock on a separate open of the same file stands in for another
    // program holding it.
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    OpenStatus status{};
    EXPECT_FALSE(DataFile::openExclusive(name, LinkPolicy::Follow, status).isOpen());
    EXPECT_EQ(status, OpenStatus::Locked);
    // Closing that descriptor drops its lock, so the next open succeeds.
    close(other);

    DataFile first = DataFile::openExclusive(name, LinkPolicy::Follow, status);
    ASSERT_EQ(status, OpenStatus::Opened);
    // flock locks belong to each open file description, so a second open in the same process is
    // refused too.
    DataFile second = DataFile::openExclusive(name, LinkPolicy::Follow, status);
    EXPECT_EQ(status, OpenStatus::Locked);
    EXPECT_FALSE(second.isOpen());

    // Moving keeps the one open file (and its lock); destroying it releases both.
    DataFile moved(std::move(first));
    EXPECT_FALSE(first.isOpen());
    EXPECT_TRUE(moved.isOpen());
    // The result is discarded at once; only the status matters, and it shows the lock moved along
    // with the file.
    DataFile::openExclusive(name, LinkPolicy::Follow, status);
    EXPECT_EQ(status, OpenStatus::Locked);
    { DataFile gone = std::move(moved); }
    EXPECT_FALSE(moved.isOpen());
    EXPECT_TRUE(DataFile::openExclusive(name, LinkPolicy::Follow, status).isOpen());
    EXPECT_EQ(status, OpenStatus::Opened);
}

// Viewing never changes a file's mode, and opening for writing leaves the
// mode as it found it once the file is closed.
TEST_F(DataFileOpen, OpeningLeavesTheModeAsItWas) {
    const std::string name = folder_ / "read only";
    writeWholeFile(name, "abc");
    ASSERT_EQ(chmod(name.c_str(), 0444), 0);
    for (OpenPurpose purpose : {OpenPurpose::Read, OpenPurpose::Write}) {
        OpenStatus status{};
        DataFile file = DataFile::openExclusive(name, LinkPolicy::Follow, status, purpose);
        EXPECT_EQ(status, OpenStatus::Opened);
        // Only the Read purpose is checked for being read-only. Under Write, root may open a 0444
        // file writable anyway.
        if (purpose == OpenPurpose::Read) {
            EXPECT_FALSE(file.writable());
        }
        file.close();
        struct stat info {};
        ASSERT_EQ(stat(name.c_str(), &info), 0);
        // The mask 07777 keeps the permission bits plus setuid, setgid and sticky, and drops the
        // file type bits.
        EXPECT_EQ(info.st_mode & 07777, 0444u);
    }
}

// A run cut short cannot put back the mode it changed; the run that
// finishes it does, from its record.
TEST_F(DataFileOpen, AModeToRestoreIsPutBackAtClose) {
    const std::string name = folder_ / "was read only";
    writeWholeFile(name, "abc");
    ASSERT_EQ(chmod(name.c_str(), 0644), 0);
    OpenStatus status{};
    DataFile file = DataFile::openExclusive(name, LinkPolicy::Follow, status, OpenPurpose::Write);
    ASSERT_EQ(status, OpenStatus::Opened);
    // -1 means this open recorded no mode to put back.
    EXPECT_EQ(file.permissionsToRestore(), -1) << "nothing was changed by this open";
    // Asks close to set 0444, standing in for a mode a cut-short earlier run had left changed.
    file.restorePermissionsAtClose(0444);
    file.close();
    struct stat info {};
    ASSERT_EQ(stat(name.c_str(), &info), 0);
    // close applied the requested mode even though the file was 0644 while open.
    EXPECT_EQ(info.st_mode & 07777, 0444u);
}

// A user who is not root and owns a read-only file gets the owner's write
// bit for as long as the file is open for writing, and the mode back after.
TEST_F(DataFileOpen, OwnerGetsTheWriteBitOnlyWhileTheFileIsOpen) {
    // Only root can fork a child and switch it to another user.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string name = folder_ / "locked down";
    writeWholeFile(name, "abc");
    constexpr uid_t Nobody = 65534;
    ASSERT_EQ(chown(name.c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(chmod(name.c_str(), 0444), 0);
    // The other user needs search and write access to the folder to reach the file.
    ASSERT_EQ(chmod(folder_.path().c_str(), 0777), 0);
    // The child reports through its exit code, because gtest assertions in a child would not reach
    // the parent's results. _exit skips the child's atexit handlers.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(Nobody) != 0 || setuid(Nobody) != 0) _exit(10);
        OpenStatus status{};
        DataFile file = DataFile::openExclusive(name, LinkPolicy::Follow, status, OpenPurpose::Write);
        struct stat during {};
        if (status != OpenStatus::Opened || !file.writable() || stat(name.c_str(), &during) != 0) _exit(11);
        // While the file is open, the owner's write bit is added: 0444 becomes 0644.
        if ((during.st_mode & 07777) != 0644) _exit(12);
        file.close();
        _exit(0);
    }
    int result = 0;
    ASSERT_EQ(waitpid(child, &result, 0), child);
    ASSERT_TRUE(WIFEXITED(result));
    EXPECT_EQ(WEXITSTATUS(result), 0) << "10: could not become nobody, 11: not opened for writing, 12: mode";
    struct stat after {};
    ASSERT_EQ(stat(name.c_str(), &after), 0);
    // After the child closed the file, its mode is back to 0444.
    EXPECT_EQ(after.st_mode & 07777, 0444u);
}

TEST_F(DataFileOpen, FileThatRefusesWritingOpensReadOnly) {
    const std::string name = folder_ / "immutable";
    writeWholeFile(name, "abc");
    // Root may write any file whatever its mode; an immutable file refuses
    // even root.
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    // Not every filesystem supports inode flags, and setting the immutable one needs privilege;
    // either gap skips the test.
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) GTEST_SKIP() << "no inode flags here";
    int immutable = flags | FS_IMMUTABLE_FL;
    if (ioctl(fd, FS_IOC_SETFLAGS, &immutable) != 0) GTEST_SKIP() << "cannot make a file immutable here";

    OpenStatus status{};
    DataFile file = DataFile::openExclusive(name, LinkPolicy::Follow, status);
    // The results are captured first so the immutable flag can be cleared before any check runs.
    const bool opened = status == OpenStatus::Opened;
    const bool writable = file.writable();
    const bool wrote = static_cast<bool>(file.writeAt(0, "X", 1));
    char first = 0;
    const int64_t read = file.readAt(0, &first, 1);
    file.close();
    // The flag is cleared through the still-open descriptor; otherwise the temp folder could not
    // be removed.
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
    close(fd);

    EXPECT_TRUE(opened);
    EXPECT_FALSE(writable);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(first, 'a');
    EXPECT_EQ(readWholeFile(name), "abc");
}

// A name leads to the open file the way the file was opened: through a link
// only when links were followed. The count of names follows hard links.
TEST_F(DataFileOpen, KnowsWhetherItsNameStillLeadsToItAndHowManyNamesItHas) {
    enterFolder();
    writeWholeFile("data", "abcdefgh");
    ASSERT_EQ(symlink("data", "link"), 0);
    OpenStatus status{};
    DataFile viaLink = DataFile::openExclusive("link", LinkPolicy::Follow, status);
    ASSERT_EQ(status, OpenStatus::Opened);
    EXPECT_TRUE(viaLink.isStillNamed("link"));
    EXPECT_TRUE(viaLink.isStillNamed("data"));
    // nameCount counts hard links to the file, and a symbolic link adds none.
    EXPECT_EQ(viaLink.nameCount(), 1u);
    viaLink.close();

    DataFile file = DataFile::openExclusive("data", LinkPolicy::Refuse, status);
    ASSERT_EQ(status, OpenStatus::Opened);
    EXPECT_TRUE(file.isStillNamed("data"));
    EXPECT_FALSE(file.isStillNamed("link")) << "a link is not the file itself";
    ASSERT_EQ(link("data", "second"), 0);
    // A hard link adds a second name to the same file.
    EXPECT_EQ(file.nameCount(), 2u);
    ASSERT_EQ(unlink("second"), 0);
    ASSERT_EQ(unlink("data"), 0);
    EXPECT_FALSE(file.isStillNamed("data"));
    // With both names unlinked the open file has no names left, yet it stays open.
    EXPECT_EQ(file.nameCount(), 0u);
    writeWholeFile("data", "new");
    // A new file under the old name is a different file, so the name no longer leads to the open
    // one.
    EXPECT_FALSE(file.isStillNamed("data")) << "another file under the same name";
}

TEST_F(DataFileOpen, WriteFailureIsReportedNotSwallowed) {
    // A child process with a 4096-byte file size limit: the first part of the
    // write succeeds, the rest fails, and writeAt must say so.
    const std::string name = folder_ / "data";
    writeWholeFile(name, std::string(100, 'a'));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, going past the size limit makes the write fail with an error
        // instead of killing the child.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            4096, 4096
        };
        setrlimit(RLIMIT_FSIZE, &limit);
        OpenStatus status{};
        DataFile file = DataFile::openExclusive(name, LinkPolicy::Follow, status);
        if (status != OpenStatus::Opened) _exit(2);
        std::string block(8192, 'b');
        // 100 bytes stay well under the 4096-byte limit.
        if (!file.writeAt(0, block.data(), 100)) _exit(3);  // within the limit
        // 8192 bytes would cross 4096: part of the write may succeed before the rest fails, and
        // writeAt must still return false.
        if (file.writeAt(0, block.data(), block.size())) _exit(4);
        _exit(0);
    }
    int result = 0;
    ASSERT_EQ(waitpid(child, &result, 0), child);
    ASSERT_TRUE(WIFEXITED(result));
    EXPECT_EQ(WEXITSTATUS(result), 0);
}

TEST_F(DataFileOpen, SyncsAndDates) {
    const std::string name = folder_ / "data";
    writeWholeFile(name, "abc");
    setTimes(name, 981'173'106, 700'000'000);
    OpenStatus status{};
    DataFile file = DataFile::openExclusive(name, LinkPolicy::Follow, status);
    ASSERT_EQ(status, OpenStatus::Opened);

    // dataSyncCount is a process-wide counter that each successful syncData raises by one.
    const uint64_t syncsBefore = dataSyncCount();
    EXPECT_TRUE(file.syncData());
    EXPECT_TRUE(file.syncData());
    EXPECT_EQ(dataSyncCount(), syncsBefore + 2);

    EXPECT_EQ(file.lastWriteTime(),
              fileTimeOfUtcMidnight(2001, 2, 3) + (4 * 3600 + 5 * 60 + 6) * FileTicksPerSecond + 7'000'000);
    if (!file.canStoreCreationTime()) GTEST_SKIP() << "no user attributes under /tmp";
    // If no creation time is stored, the last write time is used, and a fresh file must carry no
    // marker either way.
    EXPECT_FALSE(hasEncryptionMarker(file.creationTime().value_or(file.lastWriteTime())));
    ASSERT_TRUE(file.writeCreationTime(Marker1850));
    EXPECT_EQ(file.creationTime(), Marker1850);
    file.close();
    // After close, writing fails and reading gives std::nullopt.
    EXPECT_FALSE(file.writeCreationTime(Marker1850));
    EXPECT_EQ(file.creationTime(), std::nullopt);

    // The marker outlives the open file: a new listing sees it.
    auto entries = listFolder(folder_.path()).entries;
    // The only entry is "data", so its creation time must carry the marker written through the
    // open file.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(hasEncryptionMarker(entries[0].creationTime));
}

// ---- Removal ----

using RemoveFile = InTempFolder;

TEST_F(RemoveFile, RemovesTheNameNeverTheLinkTarget) {
    writeWholeFile(folder_ / "target", "keep me");
    ASSERT_EQ(symlink("target", (folder_ / "link").c_str()), 0);
    ASSERT_EQ(mkdir((folder_ / "sub").c_str(), 0755), 0);

    // The link name goes away while its target keeps its contents.
    EXPECT_TRUE(removeFile(folder_ / "link"));
    EXPECT_FALSE(exists(folder_ / "link"));
    EXPECT_EQ(readWholeFile(folder_ / "target"), "keep me");

    // removeFile does not remove folders and reports false for them, just as it does for missing
    // names.
    EXPECT_FALSE(removeFile(folder_ / "sub"));
    EXPECT_TRUE(exists(folder_ / "sub"));
    EXPECT_FALSE(removeFile(folder_ / "missing"));

    EXPECT_TRUE(removeFile(folder_ / "target"));
    // syncFolder succeeds on an existing folder and fails on a missing one.
    EXPECT_TRUE(syncFolder(folder_.path()));
    EXPECT_FALSE(syncFolder(folder_ / "missing"));
    // After the two removals only "sub" remains.
    EXPECT_TRUE(readdirOrder(folder_.path()) == std::vector<std::string>{"sub"});
}

}  // namespace
}  // namespace vuzad
