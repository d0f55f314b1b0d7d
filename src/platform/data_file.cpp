// What a DataFile does without the system, shared by every platform's files:
// its ownership of the open file moves with it and ends in close().
#include <utility>

#include "platform/files.h"

namespace vuzad {

DataFile::~DataFile() { close(); }

DataFile::DataFile(DataFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      writable_(std::exchange(other.writable_, false)),
      followsLinks_(std::exchange(other.followsLinks_, false)),
      size_(std::exchange(other.size_, 0)),
      restorePermissions_(std::exchange(other.restorePermissions_, -1)),
      carriedPending_(std::exchange(other.carriedPending_, false)) {}

DataFile& DataFile::operator=(DataFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        writable_ = std::exchange(other.writable_, false);
        followsLinks_ = std::exchange(other.followsLinks_, false);
        size_ = std::exchange(other.size_, 0);
        restorePermissions_ = std::exchange(other.restorePermissions_, -1);
        carriedPending_ = std::exchange(other.carriedPending_, false);
    }
    return *this;
}

}  // namespace vuzad
