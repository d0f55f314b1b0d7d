#pragma once
#include <optional>

#include "base/text.h"

namespace vuzad {

// The table of a single-byte Windows code page, from the conversion tables
// the system has; nothing for a code page that is not single-byte (UTF-8,
// 932, 936, 949, 950) or that the system does not know. Bytes the page
// leaves unassigned, and those it maps to the C1 controls, are U+FFFD.
std::optional<CodePageTable> codePageTable(unsigned codePage);

// The table of the system's active ANSI code page (GetACP), when it is a
// single-byte one.
std::optional<CodePageTable> activeCodePageTable();

}  // namespace vuzad
