// The Linux side: getifaddrs for the interfaces, /proc for the routes and the sockets' holders.
#include <dirent.h>
#include <ifaddrs.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "host_network/host_network.h"
#include "host_network/interface_entry.h"
#include "host_network/proc_tables.h"

namespace wbu::platform {
namespace {

// Gives the parsers of proc_tables the live /proc. A process may end between being listed and
// being read, so each failure comes back as nothing or as an empty list and the scan goes on.
class SystemProcFiles final : public ProcFiles {
 public:
  std::optional<std::string> read(const std::string& path) override {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    // Read until the stream ends, as files under /proc commonly report a size of 0 whatever they
    // hold.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  std::vector<std::string> entries(const std::string& folder) override {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), &::closedir);
    if (!directory) return names;
    while (const dirent* entry = ::readdir(directory.get())) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    return names;
  }

  std::optional<std::string> link(const std::string& path) override {
    char target[256];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    // readlink cuts a long target without saying so, so a result that fills all 256 bytes may be
    // incomplete and counts as unreadable.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
    return std::string(target, static_cast<std::size_t>(length));
  }
};

}  // namespace

Lookup<std::vector<Ipv4Interface>> ipv4Interfaces() {
  Lookup<std::vector<Ipv4Interface>> lookup;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return lookup;
  lookup.available = true;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface may have no address at all, so the null check comes before the family. One with
    // two IPv4 addresses gives two entries.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    lookup.found.push_back(ipv4InterfaceOf(*entry));
  }
  ::freeifaddrs(list);
  return lookup;
}

Lookup<std::optional<DefaultRoute>> defaultRoute() {
  SystemProcFiles files;
  // Only a probe: findDefaultRoute reads the table again. A readable table without a default route
  // is still an available answer, with nothing found.
  if (!files.read("/proc/net/route")) return {};
  return {true, findDefaultRoute(files)};
}

Lookup<std::vector<PortHolder>> udpPortHolders(std::uint16_t port) {
  SystemProcFiles files;
  if (!files.read("/proc/net/udp")) return {};
  return {true, findUdpPortHolders(port, files)};
}

}  // namespace wbu::platform
