#pragma once

#include <utility>
#include <vector>

#include "transport/host_address.h"

namespace wbu::testing {

// Host-address look-ups that give what the test says, and note where the route was asked for.
class ScriptedHostAddresses final : public transport::HostAddressSource {
 public:
  ScriptedHostAddresses(transport::NameLookup name, transport::RouteLookup route)
      : name_(std::move(name)), route_(std::move(route)) {}
  transport::NameLookup addressOfName() override { return name_; }
  transport::RouteLookup addressTowards(const transport::SocketAddress& destination) override {
    asked.push_back(destination);
    return route_;
  }
  std::vector<transport::SocketAddress> asked;

 private:
  transport::NameLookup name_;
  transport::RouteLookup route_;
};

}  // namespace wbu::testing
