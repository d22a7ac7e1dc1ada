#pragma once

#include <cstdint>
#include <string>

#include "transport/socket_address.h"

namespace wbu::transport {

// The host's name and the first IPv4 address that its name lookup gives.
struct NameLookup {
  std::string name;           // empty when the system gave none
  std::uint32_t address = 0;  // host order; 0 when the name has no IPv4 address
  std::string failure;        // why not, in the system's words
};

// The address this host sends from towards a destination: that of the interface that carries
// the route there.
struct RouteLookup {
  std::uint32_t address = 0;  // host order; 0 when there is none
  std::string failure;        // why not, in the system's words
};

// Where the host's own address is looked up: the system, or a test.
class HostAddressSource {
 public:
  virtual ~HostAddressSource() = default;
  virtual NameLookup addressOfName() = 0;
  virtual RouteLookup addressTowards(const SocketAddress& destination) = 0;
};

// gethostname and getaddrinfo; for the route, a UDP socket connected to the destination, which
// sends nothing. Each look-up starts the socket services itself where the system has them.
class SystemHostAddresses final : public HostAddressSource {
 public:
  NameLookup addressOfName() override;
  RouteLookup addressTowards(const SocketAddress& destination) override;
};

// The host's address as the library takes it for its host id: the first IPv4 address of the
// host's name, and when the name has none, the address of the interface that carries the route to
// the broadcast address, so that a host whose name is missing from its hosts file still works.
struct HostAddress {
  enum class Origin { Name, Route, Nowhere };
  Origin origin = Origin::Nowhere;
  std::uint32_t address = 0;  // host order; 0 from nowhere
  NameLookup name;
  RouteLookup route;  // looked up only when the name gave nothing
};
HostAddress findHostAddress(HostAddressSource& source, const SocketAddress& broadcast);

// What was found and what to do about it, in words shared by the library's report and wbu doctor.
struct HostAddressWords {
  std::string found;  // the host name "box" has no IPv4 address (Name or service not known); ...
  std::string advice;
};
HostAddressWords describeHostAddress(const HostAddress& host, const SocketAddress& broadcast);

// The system's hosts file, where a host's name gets its address.
#ifdef _WIN32
inline constexpr const char* kHostsFile = "%SystemRoot%\\System32\\drivers\\etc\\hosts";
#else
inline constexpr const char* kHostsFile = "/etc/hosts";
#endif

}  // namespace wbu::transport
