#pragma once

// wbu doctor's checks of why a bridge is not found: the endpoint in effect, the host port, the host
// address, the interfaces and the route of the broadcast, then one discovery pass on an endpoint of
// its own, through the library's transport and session layers, with the scan's own verdict on every
// datagram. Each finding says what was found and ends in one line of advice.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host_network/host_network.h"
#include "protocol/discovery.h"
#include "protocol/packet.h"
#include "transport/udp_network.h"

namespace wbu::cli::doctor {

enum class Level { Ok, Note, Problem };
std::string_view levelName(Level level);

enum class Check { Endpoint, HostPort, HostAddress, Interfaces, Route, Discovery };
std::string_view checkName(Check check);

struct Finding {
  Check check = Check::Endpoint;
  Level level = Level::Ok;
  std::string text;
  std::string advice;
};

// A datagram of the discovery pass with the verdict of the library's scan.
struct HeardAnswer {
  protocol::DiscoveryVerdict verdict = protocol::DiscoveryVerdict::CutShort;
  Level level = Level::Problem;
  std::size_t length = 0;
  std::optional<protocol::PacketView> header;
  protocol::AnswerReading reading;
  std::string text;  // what it is, after the verdict's name
  std::string advice;
};

struct Report {
  std::optional<std::string> setting;           // WBU_ENDPOINT as given
  std::optional<transport::Endpoint> endpoint;  // in effect; nothing when the setting is malformed
  std::vector<Finding> findings;                // in the order checked
  std::vector<platform::PortHolder> holders;    // of a host port that could not be bound
  platform::Lookup<std::vector<platform::Ipv4Interface>> interfaces;
  bool listened = false;
  std::vector<HeardAnswer> answers;

  std::size_t accepted() const;
  std::size_t problems() const;
};

// What the doctor looks at: the system's, or a test's.
struct Surroundings {
  std::optional<std::string> endpointSetting;  // WBU_ENDPOINT; nothing when unset
  std::function<std::unique_ptr<transport::Network>(const transport::Endpoint&)> network;
  std::function<std::unique_ptr<transport::HostAddressSource>()> hostAddresses;
  std::function<platform::Lookup<std::vector<platform::Ipv4Interface>>()> interfaces;
  std::function<platform::Lookup<std::optional<platform::DefaultRoute>>()> defaultRoute;
  std::function<platform::Lookup<std::vector<platform::PortHolder>>(std::uint16_t)> udpPortHolders;
};
Surroundings systemSurroundings();

// Runs the checks in order. A malformed endpoint ends them; a host port that cannot be bound
// leaves out the discovery pass.
Report examine(const Surroundings& surroundings = systemSurroundings());

// The broadcast's way out, judged from the interfaces and the default route (pure, for tests):
// a directed broadcast needs an interface whose network holds it; the limited broadcast leaves by
// the default route, which Linux requires for it.
Finding judgeRoute(std::uint32_t broadcast,
                   const platform::Lookup<std::vector<platform::Ipv4Interface>>& interfaces,
                   const platform::Lookup<std::optional<platform::DefaultRoute>>& route);

// "10.0.0.1/24".
std::string interfaceAddressText(const platform::Ipv4Interface& adapter);

// "up, broadcast 10.0.0.255"; "down, loopback, no broadcast".
std::string interfaceStateText(const platform::Ipv4Interface& adapter);

}  // namespace wbu::cli::doctor
