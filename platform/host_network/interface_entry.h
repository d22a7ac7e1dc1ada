#pragma once

// The Linux side's reading of one getifaddrs entry, apart so that tests hand it entries of their own.

#include <ifaddrs.h>

#include "host_network/host_network.h"

namespace wbu::platform {

// An entry of the IPv4 family. An interface with the broadcast flag but no broadcast address set
// comes from glibc with its own address in the broadcast field; that one counts as none.
Ipv4Interface ipv4InterfaceOf(const ifaddrs& entry);

}  // namespace wbu::platform
