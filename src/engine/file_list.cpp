/*
 * Builds the list view's count line from folder, file and encrypted counts.
 */
#include "engine/file_list.h"

namespace vuzad {

std::string countLine(int64_t folders, int64_t files, int64_t encrypted) {
    std::string line;
    // Zero counts are left out, so all zeros give an empty line.
    if (folders > 0) line += std::to_string(folders) + (folders > 1 ? " folders " : " folder ");
    if (files > 0) line += std::to_string(files) + (files > 1 ? " files " : " file ");
    if (encrypted > 0) line += std::to_string(encrypted) + " encrypted";
    return line;
}

}  // namespace vuzad
