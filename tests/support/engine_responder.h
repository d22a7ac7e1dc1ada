#pragma once

#include "engine/engine.h"
#include "transport/virtual_segment.h"

namespace wbu::testing {

// Simulated bridges on a virtual segment: the same device behaviour that wbusim serves on a
// real socket, answering on virtual time. The engine must outlive the segment's use of it.
inline transport::Responder engineResponder(sim::Engine& engine) {
  return [&engine](std::span<const std::uint8_t> datagram, transport::Micros now) {
    std::vector<transport::TimedDatagram> replies;
    for (sim::Outgoing& outgoing : engine.handle(datagram, now)) {
      replies.push_back({std::move(outgoing.bytes), outgoing.delay});
    }
    return replies;
  };
}

}  // namespace wbu::testing
