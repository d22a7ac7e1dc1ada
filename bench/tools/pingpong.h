#pragma once

#include <cstddef>
#include <optional>

#include "transport/udp_network.h"

namespace wbu::bench {

// The sizes of one exchange's two round trips: the control request and reply, then the data
// request and reply.
struct ExchangeSizes {
  std::size_t controlRequest = 32;
  std::size_t controlReply = 28;
  std::size_t dataRequest = 64;
  std::size_t dataReply = 40;
};

// Answers every datagram at the bridge port with one of the length its first two bytes ask
// for, until a stop signal. The wire's limit for stop-and-wait: nothing but the two syscalls.
int serveEcho(const transport::Endpoint& endpoint);

// Exchanges per second of a client doing two ping-pong round trips per exchange: the best of
// `windows` measurements of `seconds` each; nothing when a reply went missing.
std::optional<double> pingPongRate(const transport::Endpoint& endpoint, const ExchangeSizes& sizes,
                                   double seconds, int windows);

}  // namespace wbu::bench
