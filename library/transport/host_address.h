#pragma once

#include <cstdint>

namespace wbu::transport {

// The host's first IPv4 address from its name, in host order; 0 when there is none. On Windows,
// only once the socket services have started.
std::uint32_t hostAddressFromName();

}  // namespace wbu::transport
