#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "session/session.h"
#include "transport/virtual_segment.h"

namespace wbu::fuzz {

using Bytes = std::vector<std::uint8_t>;

// How one fuzz input carries several datagrams: a count byte, then for each datagram a
// big-endian 16-bit length and its bytes. An input that ends early simply holds fewer or
// shorter datagrams, so every input means something.
inline constexpr std::size_t kMaxDatagramsPerGroup = 16;

// Reads one group from offset on and moves offset past it.
std::vector<Bytes> readDatagrams(std::span<const std::uint8_t> input, std::size_t& offset);
// The inverse, for seeds: appends one group to out.
void appendDatagrams(Bytes& out, std::span<const Bytes> datagrams);

inline constexpr std::uint32_t kDeviceId = 0x0401E240;
inline constexpr std::uint32_t kHostId = 0x40A8010A;  // what a session on the default segment gets

// A session opened on a virtual segment: the path that bytes from a bridge take, with no socket.
struct Bench {
  class Silent final : public transport::Diagnostics {
   public:
    void toStandardError(std::string_view) override {}
    void toStandardOutput(std::string_view) override {}
  };

  Bench();
  transport::VirtualSegment segment;
  std::unique_ptr<transport::Network> network;
  Silent diagnostics;
  session::Session session;
};

// A bridge that accepts every control request and answers every data request with `data`.
transport::Responder acceptingBridge(Bytes data);

}  // namespace wbu::fuzz
