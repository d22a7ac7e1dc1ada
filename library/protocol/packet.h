#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/byte_reader.h"
#include "protocol/codes.h"

namespace wbu::protocol {

inline constexpr std::uint16_t kProtocolPort = 20035;
inline constexpr std::uint32_t kAllDevices = 0xFFFFFFFF;
inline constexpr std::size_t kMaxDatagram = 1500;  // the receive buffer of either end
inline constexpr std::size_t kMaxBody = 1468;      // body bytes that fit one data request
inline constexpr std::size_t kDataOffset = 32;     // data of data requests and replies
inline constexpr std::size_t kControlRequestSize = 32;
inline constexpr std::size_t kControlReplySize = 28;
inline constexpr std::size_t kDiscoveryRequestSize = 192;

// Size of the header up to and including dataLength: H in the layout, where the header sum
// follows at H and the data sum at H + 2.
constexpr std::size_t headerLength(std::uint8_t extLength) { return ((extLength + 25u) & ~3u) + 2u; }
constexpr std::size_t extensionLength(std::uint8_t extLength) { return headerLength(extLength) - 26u; }

// The fixed header fields as they stand in a packet, read through a bounds-checked reader.
struct PacketView {
  std::uint32_t destId = 0;
  std::uint32_t srcId = 0;
  std::uint32_t sequence = 0;
  std::uint8_t kind = 0;
  std::uint8_t extLength = 0;
  std::uint8_t detail = 0;
  std::uint8_t flag = 0;
  std::size_t length = 0;  // bytes of the datagram

  // The header fields of any datagram of at least 24 bytes.
  static std::optional<PacketView> read(std::span<const std::uint8_t> datagram);
};

// dataLength of a packet with the given extension size class, if the datagram holds it.
std::optional<std::uint16_t> readDataLength(std::span<const std::uint8_t> datagram, std::uint8_t extLength);

// Library side.
std::array<std::uint8_t, kControlRequestSize> buildControlRequest(std::uint32_t destId, std::uint32_t srcId,
                                                                  std::uint32_t sequence, RequestCode code);
std::vector<std::uint8_t> buildDataRequest(std::uint32_t destId, std::uint32_t srcId, std::uint32_t sequence,
                                           RequestCode code, std::span<const std::uint8_t> body);
std::array<std::uint8_t, kDiscoveryRequestSize> buildDiscoveryRequest(std::uint32_t srcId,
                                                                      std::uint32_t sequence);

// Device side.
std::array<std::uint8_t, kControlReplySize> buildControlReply(std::uint32_t destId, std::uint32_t srcId,
                                                              std::uint32_t sequence, bool accepted);
std::vector<std::uint8_t> buildDataReply(std::uint32_t destId, std::uint32_t srcId, std::uint32_t sequence,
                                         std::span<const std::uint8_t> data);

// A packet with the discovery header (extLength 22) carrying data: the form of discovery answers.
std::vector<std::uint8_t> buildDiscoveryPacket(std::uint32_t destId, std::uint32_t srcId,
                                               std::uint32_t sequence, std::span<const std::uint8_t> data);

// What an exchange accepts as the answers it waits for.
bool isControlReplyFrom(const PacketView& packet, std::uint32_t deviceId);
bool isControlReplyAccepted(const PacketView& packet);
bool isDataReplyFrom(const PacketView& packet, std::uint32_t deviceId);

// The data of a data reply: dataLength bytes from offset 32, cut to what arrived.
std::span<const std::uint8_t> dataReplyData(std::span<const std::uint8_t> datagram);

}  // namespace wbu::protocol
