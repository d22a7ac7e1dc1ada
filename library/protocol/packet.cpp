/*
 * Builds and recognises the datagrams of the protocol, for both the library and the device side.
 * The builders size a zeroed buffer, put any extension at offset 24 and then call writeHeader,
 * which sums the header and so has to come after the extension. On the receiving side
 * PacketView::read extracts the fixed fields, the predicates compare them with what an exchange
 * waits for, and dataReplyData then locates the data of a reply that passed.
 */
#include "protocol/packet.h"

#include <algorithm>

#include "protocol/checksums.h"

namespace wbu::protocol {
namespace {

// By headerLength, an extLength of 22 puts the header sum at offset 46, 4 puts it at 30, and both
// 2 and 0 put it at 26. Data requests and data replies therefore both carry their data at offset
// 32.
constexpr std::uint8_t kDiscoveryExtLength = 22;
constexpr std::uint8_t kControlExtLength = 4;
constexpr std::uint8_t kReplyExtLength = 2;
constexpr std::uint8_t kDataRequestExtLength = 0;

struct HeaderFields {
  std::uint32_t destId;
  std::uint32_t srcId;
  std::uint32_t sequence;
  std::uint8_t kind;
  std::uint8_t extLength;
  std::uint8_t detail;
  std::uint8_t flag;
};

// Writes the header up to and including the header sum into out, which the caller sized to
// hold it; the extension area is left as the caller filled it (zero unless set).
void writeHeader(std::span<std::uint8_t> out, const HeaderFields& fields, std::uint16_t dataLength) {
  // For extLength 4 this is ((4 + 25) & ~3) + 2 = 30, so dataLength goes to offset 28 and the sum
  // to offset 30.
  const std::size_t h = headerLength(fields.extLength);
  std::copy_n("QLVX", 4, out.begin());
  putBe32(out, 4, fields.destId);
  putBe32(out, 8, fields.srcId);
  putBe32(out, 12, fields.sequence);
  putBe32(out, 16, 0);
  out[20] = fields.kind;
  out[21] = fields.extLength;
  out[22] = fields.detail;
  out[23] = fields.flag;
  putBe16(out, h - 2, dataLength);
  putBe16(out, h, headerSum(out.subspan(4, h - 4)));
}

// A packet whose data follows the data sum.
std::vector<std::uint8_t> buildWithData(const HeaderFields& fields, std::span<const std::uint8_t> extension,
                                        std::span<const std::uint8_t> data) {
  const std::size_t h = headerLength(fields.extLength);
  // The 6 bytes after the header are the 2-byte header sum and the 4-byte data sum. With extLength
  // 0 or 2 that makes 26 + 6 = 32, which is kDataOffset.
  std::vector<std::uint8_t> packet(h + 6 + data.size(), 0);
  // The extension must fit between offset 24 and dataLength at H - 2: 20 bytes for the discovery
  // header, none for data requests and replies.
  std::copy(extension.begin(), extension.end(), packet.begin() + 24);
  writeHeader(packet, fields, static_cast<std::uint16_t>(data.size()));
  putBe32(packet, h + 2, dataSum(data));
  std::copy(data.begin(), data.end(), packet.begin() + static_cast<std::ptrdiff_t>(h + 6));
  return packet;
}

// Exactly fills the extension area of a discovery header, offsets 24 to 43; its first word is 1
// and the rest zero.
std::array<std::uint8_t, 20> discoveryExtension() {
  std::array<std::uint8_t, 20> extension{};
  putBe32(extension, 0, 1);
  return extension;
}

}  // namespace

std::optional<PacketView> PacketView::read(std::span<const std::uint8_t> datagram) {
  const ByteReader in(datagram);
  // This one check covers the dereferences below, the last of which reads offset 23. A shorter
  // datagram gives no view at all.
  if (!in.has(0, 24)) return std::nullopt;
  PacketView view;
  view.destId = *in.be32(4);
  view.srcId = *in.be32(8);
  view.sequence = *in.be32(12);
  view.kind = *in.u8(20);
  view.extLength = *in.u8(21);
  view.detail = *in.u8(22);
  view.flag = *in.u8(23);
  view.length = datagram.size();
  return view;
}

// The extension moves the field: it is at offset 24 for an extLength of 0 or 2 and at offset 44
// for 22.
std::optional<std::uint16_t> readDataLength(std::span<const std::uint8_t> datagram, std::uint8_t extLength) {
  return ByteReader(datagram).be16(headerLength(extLength) - 2);
}

std::array<std::uint8_t, kControlRequestSize> buildControlRequest(std::uint32_t destId, std::uint32_t srcId,
                                                                  std::uint32_t sequence, RequestCode code) {
  std::array<std::uint8_t, kControlRequestSize> packet{};
  // The extension is set before writeHeader so that the header sum includes it. It occupies
  // offsets 24 to 27, ahead of dataLength at 28.
  putBe16(packet, 24, 5);
  writeHeader(packet,
              {destId, srcId, sequence, static_cast<std::uint8_t>(PacketKind::KIND_CONTROL),
               kControlExtLength, static_cast<std::uint8_t>(code), 1},
              0);
  return packet;
}

// The request code travels in the kind field here, whereas a control request carries it in detail
// under a fixed kind. The body must leave the packet within kMaxDatagram: 32 + 1468 = 1500.
std::vector<std::uint8_t> buildDataRequest(std::uint32_t destId, std::uint32_t srcId, std::uint32_t sequence,
                                           RequestCode code, std::span<const std::uint8_t> body) {
  return buildWithData(
      {destId, srcId, sequence, static_cast<std::uint8_t>(code), kDataRequestExtLength, 0, 0}, {}, body);
}

std::array<std::uint8_t, kDiscoveryRequestSize> buildDiscoveryRequest(std::uint32_t srcId,
                                                                      std::uint32_t sequence) {
  std::array<std::uint8_t, kDiscoveryRequestSize> packet{};
  const auto extension = discoveryExtension();
  std::copy(extension.begin(), extension.end(), packet.begin() + 24);
  writeHeader(packet,
              {kAllDevices, srcId, sequence, static_cast<std::uint8_t>(PacketKind::KIND_DISCOVERY),
               kDiscoveryExtLength, 0, 0},
              0);
  return packet;  // data sum 0 at 48, then zero bytes to the full size
}

// Acceptance is detail 1 with flag 0, refusal the reverse; isControlReplyAccepted tests for
// exactly the first pair, so the two must change together.
std::array<std::uint8_t, kControlReplySize> buildControlReply(std::uint32_t destId, std::uint32_t srcId,
                                                              std::uint32_t sequence, bool accepted) {
  std::array<std::uint8_t, kControlReplySize> packet{};
  writeHeader(
      packet,
      {destId, srcId, sequence, static_cast<std::uint8_t>(PacketKind::KIND_CONTROL_REPLY), kReplyExtLength,
       static_cast<std::uint8_t>(accepted ? 1 : 0), static_cast<std::uint8_t>(accepted ? 0 : 1)},
      0);
  return packet;
}

std::vector<std::uint8_t> buildDataReply(std::uint32_t destId, std::uint32_t srcId, std::uint32_t sequence,
                                         std::span<const std::uint8_t> data) {
  return buildWithData({destId, srcId, sequence, static_cast<std::uint8_t>(PacketKind::KIND_DATA_REPLY),
                        kReplyExtLength, 0, 0},
                       {}, data);
}

std::vector<std::uint8_t> buildDiscoveryPacket(std::uint32_t destId, std::uint32_t srcId,
                                               std::uint32_t sequence, std::span<const std::uint8_t> data) {
  return buildWithData({destId, srcId, sequence, static_cast<std::uint8_t>(PacketKind::KIND_DISCOVERY),
                        kDiscoveryExtLength, 0, 0},
                       discoveryExtension(), data);
}

// A control reply has a fixed size, hence the exact length test, while a data reply may be any
// length from 28 bytes up.
bool isControlReplyFrom(const PacketView& packet, std::uint32_t deviceId) {
  return packet.length == kControlReplySize && packet.srcId == deviceId &&
         packet.kind == static_cast<std::uint8_t>(PacketKind::KIND_CONTROL_REPLY) &&
         packet.extLength == kReplyExtLength;
}

bool isControlReplyAccepted(const PacketView& packet) { return packet.detail == 1 && packet.flag == 0; }

bool isDataReplyFrom(const PacketView& packet, std::uint32_t deviceId) {
  return packet.length >= kControlReplySize && packet.srcId == deviceId &&
         packet.kind == static_cast<std::uint8_t>(PacketKind::KIND_DATA_REPLY) &&
         packet.extLength == kReplyExtLength;
}

// Offset 24 holds dataLength only for the header size that isDataReplyFrom requires, so apply that
// test first. A datagram too short for the field counts as having no data.
std::span<const std::uint8_t> dataReplyData(std::span<const std::uint8_t> datagram) {
  const ByteReader in(datagram);
  return in.upTo(kDataOffset, in.be16(24).value_or(0));
}

}  // namespace wbu::protocol
