/*
 * Tests the encryption-marker rule and the POSIX code that stores a file's creation time.
 * hasEncryptionMarker accepts only creation times on 1 January, at any hour, of a year from 1601
 * through 1899. On ordinary file systems the carrier keeps an 8-byte little-endian time in an
 * extended attribute of its own, and readCreationTime prefers that attribute over the statx birth
 * time. The by-name reader readCreationTimeAt returns its last argument when the attribute is
 * absent or is not 8 bytes long. The NTFS test is run by an outside script and checks that the
 * Windows creation-time attribute is read and written instead.
 */
#include "platform/posix/marker_carrier.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

#include "base/file_time.h"
#include "engine/crypto/marker.h"
#include "platform/files.h"
#include "platform/posix/key_check_carrier.h"
#include "support/file_helpers.h"

namespace vuzad {
namespace {

using testing::readWholeFile;
using testing::TempFolder;
using testing::writeWholeFile;

// Both values are file-time ticks; each byte array is the attribute content that the tests pair
// with the value above it.
constexpr int64_t Marker1850 = 78576480000000000;  // 1850-01-01 00:00 UTC
const unsigned char Marker1850Bytes[8] = {0x00, 0xc0, 0x19, 0x6a, 0xe4, 0x28, 0x17, 0x01};
constexpr int64_t Marker1777 = 55540512000000000;  // 1777-01-01 00:00 UTC
const unsigned char Marker1777Bytes[8] = {0x00, 0x40, 0x67, 0x28, 0xcd, 0x51, 0xc5, 0x00};

// ---- The marker rule ----

TEST(MarkerRule, OnlyFirstOfJanuaryBefore1900InUtc) {
    // File times count 100-nanosecond ticks, so 10,000 ticks make one millisecond.
    constexpr int64_t Millisecond = 10'000;
    struct Case {
        const char* what;
        int64_t creationTime;
        bool marked;
    } cases[] = {
        {"31 Dec 1899 23:59:59.9999999", fileTimeOfUtcMidnight(1900, 1, 1) - 1, false},
        {"1 Jan 1899 23:59:59.999", fileTimeOfUtcMidnight(1899, 1, 2) - Millisecond, true},
        {"1 Jan 1900 00:00", fileTimeOfUtcMidnight(1900, 1, 1), false},
        {"1 Jan 1850 05:00", Marker1850 + 5 * 3600 * FileTicksPerSecond, true},
        {"1 Jan 1601 00:00 (file time 0)", 0, true},
        {"2 Jan 1850", fileTimeOfUtcMidnight(1850, 1, 2), false},
        {"1 Feb 1850", fileTimeOfUtcMidnight(1850, 2, 1), false},
        {"1 Jan 2020", fileTimeOfUtcMidnight(2020, 1, 1), false},
        {"1 Jan 1600, before any creation time a disk can hold", fileTimeOfUtcMidnight(1600, 1, 1), false},
    };
    for (const Case& c : cases) EXPECT_EQ(hasEncryptionMarker(c.creationTime), c.marked) << c.what;
}

// ---- The carrier ----

std::optional<int64_t> statxBirthTime(int fd) {
    // statx fills stx_btime only when the file system reports it, which it signals with
    // STATX_BTIME in stx_mask. A missing birth time therefore gives nullopt rather than a zero
    // time.
    struct statx info {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &info) != 0 || !(info.stx_mask & STATX_BTIME)) return std::nullopt;
    return fileTimeFromUnix(info.stx_btime.tv_sec, info.stx_btime.tv_nsec);
}

std::vector<unsigned char> rawAttribute(int fd, const char* name) {
    // 64 bytes is more than any attribute written in these tests; a failed read, such as for an
    // absent attribute, yields an empty vector.
    unsigned char bytes[64];
    ssize_t n = fgetxattr(fd, name, bytes, sizeof bytes);
    if (n < 0) return {};
    return std::vector<unsigned char>(bytes, bytes + n);
}

std::vector<std::string> attributeNames(int fd) {
    char names[4096];
    // flistxattr fills the buffer with names, each ended by a zero byte, and the loop steps past
    // each name and its terminator. A failed call returns a negative n, which leaves the result
    // empty.
    ssize_t n = flistxattr(fd, names, sizeof names);
    std::vector<std::string> result;
    for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(std::strlen(names + i)) + 1) result.emplace_back(names + i);
    return result;
}

class MarkerCarrier : public ::testing::Test {
protected:
    // Skips the fixture when the temp folder's file system refuses user attributes. The probe
    // attribute is then removed so the file starts with no attributes, which
    // ProbeChangesNothingItCanBeSeen relies on.
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        writeWholeFile(folder_ / "plain", "some bytes");
        fd_ = open((folder_ / "plain").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd_, 0);
        unsigned char probe = 0;
        if (fsetxattr(fd_, "user.vuzad.test", &probe, 1, 0) != 0) GTEST_SKIP() << "no user attributes under /tmp";
        fremovexattr(fd_, "user.vuzad.test");
        // dirFd_ is the directory handle that the by-name reader resolves "plain" and the other
        // names against.
        dirFd_ = open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(dirFd_, 0);
    }
    void TearDown() override {
        if (fd_ >= 0) close(fd_);
        if (dirFd_ >= 0) close(dirFd_);
    }
    // A failing ASSERT here ends only this helper, not the calling test.
    void setOwnAttribute(int fd, const void* bytes, size_t n) {
        ASSERT_EQ(fsetxattr(fd, OwnCreationTimeAttribute, bytes, n, 0), 0);
    }

    TempFolder folder_;
    // -1 marks a handle that was never opened, so TearDown closes only what SetUp opened.
    int fd_ = -1;
    int dirFd_ = -1;
};

TEST_F(MarkerCarrier, OwnAttributeComesFirstAndIsLittleEndian) {
    setOwnAttribute(fd_, Marker1850Bytes, sizeof Marker1850Bytes);
    EXPECT_EQ(readCreationTime(fd_), Marker1850);
    // Even when a fallback of 123 is given, the by-name reader returns the attribute's time.
    EXPECT_EQ(readCreationTimeAt(dirFd_, "plain", false, int64_t{123}), Marker1850);
}

TEST_F(MarkerCarrier, WithoutAttributeTheBirthTimeOrNothing) {
    // Whatever the file system reports as birth time, or nothing at all.
    EXPECT_EQ(readCreationTime(fd_), statxBirthTime(fd_));
    // Whatever birth time the file has, the by-name reader returns the fallback it is given when
    // there is no attribute.
    EXPECT_EQ(readCreationTimeAt(dirFd_, "plain", false, int64_t{42}), 42);
    EXPECT_EQ(readCreationTimeAt(dirFd_, "plain", false, std::nullopt), std::nullopt);
    EXPECT_FALSE(mayHaveNtfsCreationTime(fd_)) << "the temp folder is not expected on FUSE";
}

TEST_F(MarkerCarrier, AttributeOfAnotherLengthIsIgnored) {
    // Lengths on both sides of 8 are rejected, and the reads behave as if no attribute were there.
    for (size_t length : {size_t{4}, size_t{9}}) {
        std::vector<unsigned char> bytes(length, 0x01);
        setOwnAttribute(fd_, bytes.data(), bytes.size());
        EXPECT_EQ(readCreationTime(fd_), statxBirthTime(fd_)) << length << " bytes";
        EXPECT_EQ(readCreationTimeAt(dirFd_, "plain", false, int64_t{42}), 42) << length << " bytes";
    }
    // Writing over the damaged attribute repairs it.
    EXPECT_TRUE(writeCreationTime(fd_, Marker1850));
    EXPECT_EQ(readCreationTime(fd_), Marker1850);
}

TEST_F(MarkerCarrier, WrittenTimesReadBack) {
    // Zero and INT64_MAX check the extremes of the round trip. Marker1777 goes last because the
    // raw bytes are compared with its byte array afterwards.
    const int64_t values[] = {
        Marker1850, 0,         fileTimeOfUtcMidnight(1899, 1, 1), fileTimeOfUtcMidnight(2019, 6, 3) + 1234567,
        INT64_MAX,  Marker1777};
    for (int64_t value : values) {
        ASSERT_TRUE(writeCreationTime(fd_, value)) << value;
        EXPECT_EQ(readCreationTime(fd_), value);
        EXPECT_EQ(readCreationTimeAt(dirFd_, "plain", false, std::nullopt), value);
    }
    // The attribute holds exactly the documented bytes.
    EXPECT_EQ(rawAttribute(fd_, OwnCreationTimeAttribute),
              std::vector<unsigned char>(Marker1777Bytes, Marker1777Bytes + 8));
}

TEST_F(MarkerCarrier, ProbeChangesNothingItCanBeSeen) {
    const auto before = readCreationTime(fd_);
    // The probe must leave both the read time and the attribute list unchanged, both before and
    // after the own attribute exists.
    EXPECT_TRUE(canStoreCreationTime(fd_));
    EXPECT_EQ(readCreationTime(fd_), before);
    EXPECT_TRUE(attributeNames(fd_).empty()) << "the probe left an attribute behind";

    setOwnAttribute(fd_, Marker1850Bytes, sizeof Marker1850Bytes);
    EXPECT_TRUE(canStoreCreationTime(fd_));
    EXPECT_EQ(readCreationTime(fd_), Marker1850);
    EXPECT_EQ(attributeNames(fd_), std::vector<std::string>{OwnCreationTimeAttribute});
}

TEST_F(MarkerCarrier, FileSystemWithoutAttributesCannotCarryTheMarker) {
    // procfs files are regular files that take no extended attributes.
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(canStoreCreationTime(fd));
    // Writing fails there as well as probing.
    EXPECT_FALSE(writeCreationTime(fd, Marker1850));
    close(fd);
}

TEST_F(MarkerCarrier, ImmutableFileCannotCarryTheMarker) {
    setOwnAttribute(fd_, Marker1850Bytes, sizeof Marker1850Bytes);
    int flags = 0;
    // Changing inode flags needs a file system that supports them and, for the immutable flag,
    // enough privilege, so either failure skips the test.
    if (ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) GTEST_SKIP() << "no inode flags here";
    int immutable = flags | FS_IMMUTABLE_FL;
    if (ioctl(fd_, FS_IOC_SETFLAGS, &immutable) != 0) GTEST_SKIP() << "cannot make a file immutable here";
    const bool canStore = canStoreCreationTime(fd_);
    const bool written = writeCreationTime(fd_, Marker1777);
    const auto after = readCreationTime(fd_);
    // The flags are restored before any check, because an immutable file could not be removed
    // along with the temporary folder.
    ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    EXPECT_FALSE(canStore);
    EXPECT_FALSE(written);
    // The refused write must leave the earlier Marker1850 time in place.
    EXPECT_EQ(after, Marker1850);
}

TEST_F(MarkerCarrier, EveryNameRouteGivesTheSameAnswer) {
    // The name mixes a newline, bytes above 127 and 200 more characters, to check that no route
    // mangles or truncates names.
    const std::string odd = std::string("new\nline \xff\xfe ") + std::string(200, 'n');
    writeWholeFile(folder_ / odd, "x");
    int oddFd = open((folder_ / odd).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(oddFd, 0);
    setOwnAttribute(oddFd, Marker1777Bytes, sizeof Marker1777Bytes);
    close(oddFd);
    setOwnAttribute(fd_, Marker1850Bytes, sizeof Marker1850Bytes);
    // "link" is a symbolic link to "plain", used to check that the by-name routes follow links.
    ASSERT_EQ(symlink("plain", (folder_ / "link").c_str()), 0);

    // The route this kernel takes on its own, then each other one that works here.
    readCreationTimeAt(dirFd_, "plain", false, std::nullopt);
    // ProcPath and OpenEntry are tested on every kernel. SystemCall is added only when
    // nameAttributeRoute reports it as the route chosen by the call above.
    std::vector<detail::NameAttributeRoute> routes = {detail::NameAttributeRoute::ProcPath,
                                                      detail::NameAttributeRoute::OpenEntry};
    if (detail::nameAttributeRoute() == detail::NameAttributeRoute::SystemCall) {
        routes.push_back(detail::NameAttributeRoute::SystemCall);
    }
    for (auto route : routes) {
        detail::forceNameAttributeRoute(route);
        SCOPED_TRACE(static_cast<int>(route));
        EXPECT_EQ(readCreationTimeAt(dirFd_, "plain", false, std::nullopt), Marker1850);
        EXPECT_EQ(readCreationTimeAt(dirFd_, "link", false, std::nullopt), Marker1850);  // links are followed
        EXPECT_EQ(readCreationTimeAt(dirFd_, odd.c_str(), false, std::nullopt), Marker1777);
        EXPECT_EQ(readCreationTimeAt(dirFd_, "missing", false, int64_t{7}), 7);
    }
    // Clears the forced route so later tests use the carrier's own choice.
    detail::forceNameAttributeRoute(std::nullopt);
}

// Run by tests/e2e/ntfs_marker_check.sh on a file of a freshly mounted NTFS
// image whose Windows creation time it has set to 1850-01-01.
TEST(MarkerCarrierNtfs, WindowsCreationTimeIsReadAndWritten) {
    // The test needs a file on an NTFS image, named by VUZAD_NTFS_FILE, and is skipped without it.
    const char* path = std::getenv("VUZAD_NTFS_FILE");
    if (path == nullptr) GTEST_SKIP() << "VUZAD_NTFS_FILE is not set; tests/e2e/ntfs_marker_check.sh sets it";
    int fd = open(path, O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    EXPECT_TRUE(mayHaveNtfsCreationTime(fd));
    EXPECT_EQ(readCreationTime(fd), Marker1850);

    // The folder scan reads it too, and marks the file.
    const std::filesystem::path file(path);
    // listFolder reads creation times for the whole folder; the entry with this file's name must
    // report the same time and count as marked.
    FolderListing listing = listFolder(file.parent_path().string());
    ASSERT_TRUE(listing.readable);
    bool seen = false;
    for (const FolderEntry& entry : listing.entries) {
        if (entry.name != file.filename().string()) continue;
        seen = true;
        EXPECT_EQ(entry.creationTime, Marker1850);
        EXPECT_TRUE(hasEncryptionMarker(entry.creationTime));
    }
    EXPECT_TRUE(seen);

    // Writing goes to the Windows creation time, not to an attribute of our own.
    EXPECT_TRUE(canStoreCreationTime(fd));
    EXPECT_EQ(readCreationTime(fd), Marker1850);
    EXPECT_TRUE(writeCreationTime(fd, Marker1777));
    // The new time lands in NtfsCreationTimeAttribute as the bytes paired with Marker1777, and no
    // own attribute is created.
    EXPECT_EQ(rawAttribute(fd, NtfsCreationTimeAttribute),
              std::vector<unsigned char>(Marker1777Bytes, Marker1777Bytes + 8));
    EXPECT_TRUE(rawAttribute(fd, OwnCreationTimeAttribute).empty());
    EXPECT_EQ(readCreationTime(fd), Marker1777);

    // A file that arrived with an own attribute (copied from another disk
    // with its attributes) must not keep reading the stale marker after a
    // new time is written, or a decrypted file would still look encrypted.
    const std::string copied = (file.parent_path() / "copied with attributes").string();
    writeWholeFile(copied, "bytes");
    int copyFd = open(copied.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(copyFd, 0);
    // This part runs only when the NTFS mount accepts the own attribute. Writing a plain date must
    // then make both the read and the NTFS attribute agree on that date, not on the stale
    // Marker1850.
    if (fsetxattr(copyFd, OwnCreationTimeAttribute, Marker1850Bytes, 8, 0) == 0) {
        const int64_t plainDate = fileTimeOfUtcMidnight(2019, 6, 3);
        EXPECT_TRUE(writeCreationTime(copyFd, plainDate));
        EXPECT_EQ(readCreationTime(copyFd), plainDate);
        EXPECT_EQ(rawAttribute(copyFd, NtfsCreationTimeAttribute).size(), 8u);
    }
    close(copyFd);
    unlink(copied.c_str());

    // The key check is written where the marker is: ntfs-3g keeps user
    // attributes, so it travels with the file on NTFS as well.
    EXPECT_TRUE(writeKeyCheckAttribute(fd, "check bytes"));
    EXPECT_EQ(readKeyCheckAttribute(fd), "check bytes");
    EXPECT_TRUE(removeKeyCheckAttribute(fd));
    // Once removed, the key check reads back as absent.
    EXPECT_FALSE(readKeyCheckAttribute(fd));
    EXPECT_TRUE(removeKeyCheckAttribute(fd)) << "removing what is not there is no failure";
    close(fd);
}

}  // namespace
}  // namespace vuzad
