#pragma once

// The Linux side's reading of /proc, through an injected reader so that tests hand it sample text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host_network/host_network.h"

namespace wbu::platform {

class ProcFiles {
 public:
  virtual ~ProcFiles() = default;
  // A file's whole text; nothing when it cannot be read.
  virtual std::optional<std::string> read(const std::string& path) = 0;
  // The names in a folder; none when it cannot be listed (another user's /proc/PID/fd).
  virtual std::vector<std::string> entries(const std::string& folder) = 0;
  // Where a symbolic link points; nothing when it cannot be read.
  virtual std::optional<std::string> link(const std::string& path) = 0;
};

// The sockets of /proc/net/udp and /proc/net/udp6 bound to the port, each with every process whose
// descriptors (/proc/PID/fd links "socket:[INODE]") hold it, or once without a process when none
// that this user can look into does.
std::vector<PortHolder> findUdpPortHolders(std::uint16_t port, ProcFiles& files);

// The first route of /proc/net/route that is up with destination and mask 0.
std::optional<DefaultRoute> findDefaultRoute(ProcFiles& files);

}  // namespace wbu::platform
