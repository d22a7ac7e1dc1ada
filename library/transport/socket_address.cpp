#include "transport/socket_address.h"

namespace wbu::transport {

std::string dottedAddress(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::string socketAddressText(const SocketAddress& address) {
  return dottedAddress(address.address) + ":" + std::to_string(address.port);
}

}  // namespace wbu::transport
