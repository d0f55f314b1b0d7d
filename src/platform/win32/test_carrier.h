#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace vuzad::win32 {

// Where the test carrier (test_carrier.cpp) keeps one feature of an open
// file: "created" for the creation time (8 bytes, little endian), or a
// stream's name without its colon ("vuzad.keycheck", "vuzad.run"). Empty
// when no carrier folder is set or the file cannot be told. Tests read and
// write these places to look past the code under test.
std::wstring carrierPlaceOf(HANDLE file, std::wstring_view feature);

}  // namespace vuzad::win32
