#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vuzad {

// Formats a number with a digit mask such as "### ### ###", "0.000000" or
// "#.################":
//   '0'  a digit that is always written;
//   '#'  a digit written only when it is significant (no leading zeros, and
//        no trailing zeros after the point);
//   '.'  the decimal point, written only when a decimal digit follows it;
//   ';'  separates the section used for negative values;
//   any other character (a blank, a minus sign) is copied as it stands.
// The value is rounded to the mask's number of decimals exactly on its binary
// value, ties to even. Integer digits that do not fit the mask are all written
// at its first digit position. A negative value that rounds to zero takes
// the negative section where the mask has one ("-0.000000"), and the
// positive section, without a sign, where it has none. Any other negative
// value without a negative section gets a leading '-'.
std::string formatMask(long double value, std::string_view mask);

// Removes the blanks at the start of a text.
std::string trimLeadingBlanks(std::string text);

// A count in groups of three digits, the leading blanks removed; a count of 0
// gives "0" rather than an empty text.
std::string formatCount(uint64_t n, std::string_view mask = "### ### ### ### ###");

}  // namespace vuzad
