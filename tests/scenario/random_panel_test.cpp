/*
 * Checks the random-number panel opened from the tool bar's Random icon. One click writes 50,000
 * numbers to the clipboard, draws the first ones as bars and as lines inside the icon, and reports
 * the result on the status line. numbersOf checks the clipboard's fixed record layout and returns
 * the values, which the tests compare with the panel's table and with the pixels drawn. Further
 * tests check that a second click replaces the clipboard, and that a clipboard held by another
 * program gets no write.
 */
#include "features/random/random_panel.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace vuzad {
namespace {

using testing::iconPoint;
using testing::Scenario;
using testing::trimmed;

// The random icon's column in the tool bar.
void clickRandomIcon(ScriptedWindow& w) { w.click(iconPoint(Icon::Random)).wait(200); }

// The numbers of a clipboard text that has the right shape; fails the test
// at the first record that has not.
std::vector<long double> numbersOf(const std::string& text) {
    // Expects 50,000 records of 20 characters each: an 18-character number field, trimmed before
    // it is checked, then CR LF. 50,000 × 20 gives the 1,000,000 expected.
    std::vector<long double> numbers;
    EXPECT_EQ(text.size(), 1000000u);
    for (size_t at = 0; at + 20 <= text.size(); at += 20) {
        const std::string record = text.substr(at, 18);
        const std::string digits = trimmed(record);
        EXPECT_EQ(text.substr(at + 18, 2), "\r\n") << "record " << at / 20;
        // No digit before the point: ".25" rather than "0.25".
        EXPECT_EQ(digits[0], '.') << "record " << at / 20 << ": " << record;
        EXPECT_EQ(digits.find_first_not_of(".0123456789"), std::string::npos) << record;
        EXPECT_EQ(digits.find('.', 1), std::string::npos) << record;
        const long double v = std::strtold(digits.c_str(), nullptr);
        EXPECT_GE(v, 0) << record;
        EXPECT_LT(v, 1) << record;
        // HasFailure covers the whole test, so an earlier failure such as a wrong size also stops
        // the loop at the first record, before anything is pushed, and the returned list is empty.
        if (::testing::Test::HasFailure()) break;
        numbers.push_back(v);
    }
    return numbers;
}

TEST(RandomPanel, PutsFiftyThousandNumbersOnTheClipboard) {
    Scenario s;
    clickRandomIcon(s.script());
    s.script().close();
    s.run();

    EXPECT_EQ(s.statusLine(0), " Generated 50 000 pseudo random numbers");
    EXPECT_EQ(trimmed(s.statusLine(1)), "");
    ASSERT_EQ(s.window.clipboardWrites, 1);
    const std::vector<long double> numbers = numbersOf(s.window.clipboard);
    ASSERT_EQ(numbers.size(), 50000u);
    // The clipboard holds the generator's table as it stands now.
    const RandomNumberTable& table = s.app->randomPanel->table;
    // Every seventh record, which starts at 20 * i, is compared with formatRandomRecord of the
    // table entry at the same index.
    for (size_t i = 0; i < numbers.size(); i += 7)
        ASSERT_EQ(s.window.clipboard.substr(20 * i, 18), formatRandomRecord(table.value(i))) << i;
}

TEST(RandomPanel, DrawsTheFirstNumbersAsBarsAndIconLines) {
    Scenario s;
    clickRandomIcon(s.script());
    s.script().close();
    s.run();
    const std::vector<long double> numbers = numbersOf(s.window.clipboard);
    ASSERT_EQ(numbers.size(), 50000u);

    // The row step is 23 times 0.7f widened to double, about 16.1, and roundPixel turns each row
    // position into a pixel row.
    const double rowStep = 23 * static_cast<double>(0.7f);
    for (int i = 0; i < 24; ++i) {
        const double v = static_cast<double>(numbers[static_cast<size_t>(i)]);
        const int y = roundPixel(97 + i * rowStep);
        // A bar runs from x 145 for 720 × v pixels: v 0.5 ends at 505, so x 504 must be DimGrey
        // and x 505 Grey. A bar ending at 146 or earlier is too short for the inside check.
        const int end = roundPixel(145 + 720 * v);
        if (end > 146) {
            EXPECT_EQ(s.pixel(end - 1, y), palette::DimGrey) << "bar " << i;
        }
        EXPECT_EQ(s.pixel(end, y), palette::Grey) << "after bar " << i;
        EXPECT_EQ(s.pixel(140, y), palette::Grey) << "before bar " << i;
    }
    // Nothing below the 24th row.
    for (int x = 25; x < 890; x += 5) ASSERT_EQ(s.pixel(x, roundPixel(92 + 24 * rowStep) + 3), palette::Grey) << x;
    // The first 14 numbers as lines in the icon, on its silver ground.
    for (int i = 0; i < 14; ++i) {
        const double v = static_cast<double>(numbers[static_cast<size_t>(i)]);
        const int y = 18 + 2 * i;
        // Icon lines are 2 pixels apart from y 18 and are dark from x 253. A line of value v ends
        // at 255 + 32 × v, for example 263 for v 0.25.
        const int end = roundPixel(255 + 32 * v);
        EXPECT_EQ(s.pixel(253, y), palette::DimGrey) << "line " << i;
        EXPECT_EQ(s.pixel(end - 1, y), palette::DimGrey) << "line " << i;
        EXPECT_EQ(s.pixel(end, y), palette::Silver) << "after line " << i;
    }
    EXPECT_EQ(s.pixel(270, 45), palette::Silver) << "the icon's ground below the lines";
    EXPECT_NE(s.pixel(265, 52), palette::Cream) << "the underline is back to its normal colour";
}

// Each click writes the clipboard once; the first text is copied between the two clicks.
TEST(RandomPanel, ASecondGenerationReplacesTheClipboard) {
    Scenario s;
    std::string first;
    clickRandomIcon(s.script());
    s.script().then([&] { first = s.window.clipboard; });
    clickRandomIcon(s.script());
    s.script().close();
    s.run();
    ASSERT_EQ(s.window.clipboardWrites, 2);
    EXPECT_EQ(numbersOf(first).size(), 50000u);
    EXPECT_EQ(numbersOf(s.window.clipboard).size(), 50000u);
    EXPECT_NE(first, s.window.clipboard);
}

}  // namespace
}  // namespace vuzad

namespace vuzad {
namespace {

TEST(RandomPanel, AClipboardHeldElsewhereIsSaidNotReportedAsDone) {
    testing::Scenario s;
    // The window reports the clipboard as held by another program. The click must then make no
    // write and must put the message below on the status line.
    s.window.clipboardHeldElsewhere = true;
    s.script().click(testing::iconPoint(Icon::Random)).wait(500).close();
    s.run();
    EXPECT_EQ(s.window.clipboardWrites, 0);
    EXPECT_EQ(testing::trimmed(s.statusLine(0)),
              " The clipboard is held by another program: the numbers were not placed");
}

}  // namespace
}  // namespace vuzad
