#include "protocol/request_room.h"

#include <string>

namespace wbu::protocol {

std::size_t setValueRoom(std::size_t passwordLength, PathItem item) {
  item.value.clear();
  // Only the length of the password counts, so any bytes stand in for it.
  const std::size_t used = encodeSetValues(std::string(passwordLength, 'p'), std::span(&item, 1)).size();
  return used <= kMaxBody ? kMaxBody - used : 0;
}

}  // namespace wbu::protocol
