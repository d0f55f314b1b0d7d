#pragma once
#include <string>

#include "platform/files.h"

namespace vuzad {

// The folder listing by FindFirstFileExW (basic information, large
// fetches), for volumes that refuse to list a folder through its handle
// with file indexes (some network shares and older file systems). Each
// entry's identity is then asked of the entry itself. listFolder falls back
// to it; it is public so that tests can compare the two.
FolderListing listFolderByFind(const std::string& path);

}  // namespace vuzad
