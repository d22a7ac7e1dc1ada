// The Windows side: none of the look-ups is made here yet, so each says it is not available
// instead of reporting an empty host.
#include "host_network/host_network.h"

namespace wbu::platform {

Lookup<std::vector<Ipv4Interface>> ipv4Interfaces() { return {}; }

Lookup<std::optional<DefaultRoute>> defaultRoute() { return {}; }

Lookup<std::vector<PortHolder>> udpPortHolders(std::uint16_t) { return {}; }

}  // namespace wbu::platform
