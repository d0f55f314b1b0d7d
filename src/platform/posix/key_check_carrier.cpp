/*
 * Reads, stores and removes the key check as the KeyCheckAttribute extended attribute of an open
 * file, through the small-attribute helpers.
 */
#include "platform/posix/key_check_carrier.h"

#include "platform/posix/small_attribute.h"

namespace vuzad {

std::optional<std::string> readKeyCheckAttribute(int fd) { return readSmallAttribute(fd, KeyCheckAttribute); }

bool writeKeyCheckAttribute(int fd, std::string_view bytes) { return writeAttribute(fd, KeyCheckAttribute, bytes); }

bool removeKeyCheckAttribute(int fd) { return removeAttribute(fd, KeyCheckAttribute); }

}  // namespace vuzad
