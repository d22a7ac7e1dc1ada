/*
 * Turns fuzz input into groups of datagrams and back, and supplies an opened session and a
 * scripted bridge to exchange them with. The reader and the writer share one byte layout, so a
 * change to either needs the same change in the other.
 */
#include "fuzz/datagrams.h"

#include <algorithm>

#include "protocol/byte_reader.h"
#include "protocol/codes.h"
#include "protocol/packet.h"

namespace wbu::fuzz {

std::vector<Bytes> readDatagrams(std::span<const std::uint8_t> input, std::size_t& offset) {
  const protocol::ByteReader in(input);
  const std::size_t count = std::min<std::size_t>(in.u8(offset).value_or(0), kMaxDatagramsPerGroup);
  ++offset;
  std::vector<Bytes> datagrams;
  for (std::size_t i = 0; i < count && offset < input.size(); ++i) {
    // A length cut off by the end of the input counts as 0, yet offset still moves two bytes and
    // can end past the input.
    const std::size_t length = in.be16(offset).value_or(0);
    offset += 2;
    const auto bytes = in.upTo(offset, length);
    datagrams.emplace_back(bytes.begin(), bytes.end());
    offset += bytes.size();
  }
  return datagrams;
}

void appendDatagrams(Bytes& out, std::span<const Bytes> datagrams) {
  // The casts keep only the low bits, so a group must stay within the 16 datagrams the reader
  // takes, each of at most 65535 bytes. A length of 300 is written as 0x01, 0x2C.
  out.push_back(static_cast<std::uint8_t>(datagrams.size()));
  for (const Bytes& datagram : datagrams) {
    out.push_back(static_cast<std::uint8_t>(datagram.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(datagram.size()));
    out.insert(out.end(), datagram.begin(), datagram.end());
  }
}

// Members are built in the order the struct declares them: network comes from segment, and session
// uses network and diagnostics, so session must stay last.
Bench::Bench() : network(segment.network()), session(*network, diagnostics) { session.open(); }

transport::Responder acceptingBridge(Bytes data) {
  return [data = std::move(data)](std::span<const std::uint8_t> request, transport::Micros) {
    const auto packet = protocol::PacketView::read(request);
    if (!packet) return std::vector<transport::TimedDatagram>{};
    if (packet->kind == static_cast<std::uint8_t>(protocol::PacketKind::KIND_CONTROL)) {
      const auto reply = protocol::buildControlReply(packet->srcId, kDeviceId, packet->sequence, true);
      return std::vector<transport::TimedDatagram>{{Bytes(reply.begin(), reply.end())}};
    }
    return std::vector<transport::TimedDatagram>{
        {protocol::buildDataReply(packet->srcId, kDeviceId, packet->sequence, data)}};
  };
}

}  // namespace wbu::fuzz
