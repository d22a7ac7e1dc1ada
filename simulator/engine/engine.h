#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bridge.h"

namespace wbu::sim {

// A datagram the bridges send, due `delay` after the datagram that caused it.
struct Outgoing {
  std::vector<std::uint8_t> bytes;
  std::chrono::microseconds delay{0};
};

// Any number of bridges on one segment, as a pure state machine: each datagram heard at a
// (virtual) time yields what the bridges send back. Time-outs and clocks belong to the caller.
class Engine {
 public:
  // One line per request: time, bridge id, request, outcome.
  using RequestLog = std::function<void(std::string_view line)>;

  // The seed drives the drop-share faults, so a run can be repeated exactly.
  explicit Engine(std::uint32_t seed = 1) : random_(seed) {}

  // Throws std::invalid_argument for a configuration that cannot be served or an id in use.
  void add(BridgeConfig config);
  bool remove(std::uint32_t id);
  Bridge* bridge(std::uint32_t id);
  const Bridge* bridge(std::uint32_t id) const;
  const std::map<std::uint32_t, Bridge>& bridges() const { return bridges_; }

  void setRequestLog(RequestLog log) { requestLog_ = std::move(log); }

  std::vector<Outgoing> handle(std::span<const std::uint8_t> datagram, std::chrono::microseconds now);

 private:
  struct Request;

  void answerDiscovery(const Request& request, std::vector<Outgoing>& out);
  void answerControl(const Request& request, Bridge& bridge, std::vector<Outgoing>& out);
  void answerData(const Request& request, Bridge& bridge, std::vector<Outgoing>& out);
  // Whether the bridge hears the request at all (addressed: to its id, not discovery); logs
  // what it missed.
  bool hears(const Request& request, const Bridge& bridge, std::string_view what, bool addressed);
  // Puts a reply on the wire with the bridge's delay, duplication and losses; false when every copy was lost.
  bool send(const Bridge& bridge, std::vector<std::uint8_t> bytes, std::vector<Outgoing>& out);
  bool lost(const Bridge& bridge);
  void log(const Request& request, const Bridge& bridge, std::string_view what,
           std::string_view outcome) const;

  std::map<std::uint32_t, Bridge> bridges_;
  std::mt19937 random_;
  RequestLog requestLog_;
};

}  // namespace wbu::sim
