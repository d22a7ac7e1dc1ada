#pragma once

// What one data request has room for. A body is at most kMaxBody bytes, and every request that
// carries the password has it first, with its zero byte; texts go one byte a character.

#include <cstddef>

#include "protocol/firmware_image.h"
#include "protocol/packet.h"
#include "protocol/values.h"

namespace wbu::protocol {

// The longest password that every request can carry: the upload of a firmware block leaves the
// least room, a whole block after the password and its zero byte.
inline constexpr std::size_t kMaxPasswordLength = kMaxBody - 1 - kBlockSize;

// The longest value that a write of `item` (its own value left out) can carry in one request with a
// password of `passwordLength` bytes; 0 when not one character fits.
std::size_t setValueRoom(std::size_t passwordLength, PathItem item);

}  // namespace wbu::protocol
