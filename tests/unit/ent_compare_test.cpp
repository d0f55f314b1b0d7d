/*
 * Compares this code's entropy, chi-square and mean texts for a file with the report of the ent
 * tool, digit for digit. Each test writes a file into a temporary folder named after the process.
 * The file is counted chunk by chunk through countPairs and countSingleByte, and computeStatistics
 * turns the counts into rows. ent is then run on the same file, and the matching numbers are cut
 * out of its report. The suite skips itself where ent is absent, and the gzip case also skips when
 * gzip fails.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "engine/analysis/statistics.h"

// Holds our entropy, chi-square and mean texts against the Debian `ent`
// tool's on real files: both print these three measures with the same
// number of decimals, so the digits must agree.

namespace vuzad {
namespace {

namespace fs = std::filesystem;

const char* const EntPath = "/usr/bin/ent";

// Returns all of the command's standard output. If the pipe cannot be opened the result is empty,
// which then fails the check for "Entropy = ".
std::string runCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The text between `before` and the next occurrence of `after` in ent's report.
std::string between(const std::string& text, const std::string& before, const std::string& after) {
    size_t start = text.find(before);
    if (start == std::string::npos) return "<missing \"" + before + "\">";
    start += before.size();
    size_t end = text.find(after, start);
    // When after never follows, end is npos and substr takes the rest of the text. A missing
    // before yields a marked text that can never equal a number.
    return text.substr(start, end - start);
}

// The file counted the way a run counts it: 262150-byte chunks, an odd last byte alone.
FileStatistics statisticsOf(const fs::path& file) {
    constexpr size_t ChunkLimit = 262150;
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> chunk(ChunkLimit);
    StatisticsCounts counts;
    int64_t size = 0;
    while (in) {
        in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
        auto n = static_cast<size_t>(in.gcount());
        // Only the final read can come back short, so n is 0 only once the file is used up.
        if (n == 0) break;
        countPairs(counts, chunk.data(), n);
        // 262150 is even, so pairs stay aligned across chunks. Only the last byte of an odd-sized
        // final chunk is counted alone.
        if (n % 2 == 1) countSingleByte(counts, chunk[n - 1]);
        size += static_cast<int64_t>(n);
    }
    return computeStatistics(counts, size);
}

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string englishText(size_t approximateSize) {
    const char* sentences[] = {
        "The statistics panel tells the user how random the bytes of a file look. ",
        "An encrypted file should no longer show the structure of its plain form, ",
        "so its entropy comes close to eight bits per byte while a letter keeps far less. ",
        "Every byte value is counted once, and each count is compared with what chance would give.\n",
        "Pairs of bytes estimate pi, and their products give a serial correlation; ",
        "none of it proves a cipher strong, but a poor one shows at a glance. ",
    };
    // The fixed seed gives the same text on every run, so a failing case can be repeated.
    std::mt19937 gen(11);
    std::string text;
    while (text.size() < approximateSize) text += sentences[gen() % std::size(sentences)];
    return text;
}

class EntCompare : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(EntPath)) GTEST_SKIP() << EntPath << " is not installed";
        // The process id keeps concurrent runs from sharing one folder.
        dir_ = fs::temp_directory_path() / ("vuzad_ent_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The error code keeps cleanup from throwing when a removal fails.
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }

    void expectSameDigits(const fs::path& file) {
        SCOPED_TRACE(file.filename().string());
        std::string report = runCommand(std::string(EntPath) + " '" + file.string() + "'");
        ASSERT_NE(report.find("Entropy = "), std::string::npos) << report;
        FileStatistics ours = statisticsOf(file);
        // Rows 0, 1 and 2 must hold entropy, chi-square and mean, each compared as text with ent's
        // printed digits.
        EXPECT_EQ(ours.rows[0].value, between(report, "Entropy = ", " bits per byte."));
        EXPECT_EQ(ours.rows[1].value, between(report, " samples is ", ", and"));
        EXPECT_EQ(ours.rows[2].value, between(report, "Arithmetic mean value of data bytes is ", " ("));
    }

    fs::path dir_;
};

TEST_F(EntCompare, RandomBytes) {
    std::mt19937_64 gen(42);
    // Three full chunks plus 777 bytes leave a final chunk of odd length, so the lone-byte path
    // runs.
    std::string bytes(3 * 262150 + 777, '\0');  // several chunks and an odd tail
    for (char& b : bytes) b = static_cast<char>(gen());
    writeFile(dir_ / "random.bin", bytes);
    expectSameDigits(dir_ / "random.bin");
}

TEST_F(EntCompare, EnglishText) {
    writeFile(dir_ / "prose.txt", englishText(300001));
    expectSameDigits(dir_ / "prose.txt");
}

TEST_F(EntCompare, Zeros) {
    writeFile(dir_ / "zeros.bin", std::string(100000, '\0'));
    expectSameDigits(dir_ / "zeros.bin");
    // A one-byte file has no pair at all and is counted only through countSingleByte.
    writeFile(dir_ / "one.bin", "A");
    expectSameDigits(dir_ / "one.bin");
}

TEST_F(EntCompare, GzipCompressed) {
    writeFile(dir_ / "prose.txt", englishText(2000000));
    // gzip -9 writes a compressed copy beside the text. A nonzero status skips the test rather
    // than failing it.
    int status = std::system(
        ("gzip -9 -c '" + (dir_ / "prose.txt").string() + "' > '" + (dir_ / "prose.gz").string() + "'").c_str());
    if (status != 0) GTEST_SKIP() << "gzip is not available";
    expectSameDigits(dir_ / "prose.gz");
}

}  // namespace
}  // namespace vuzad
