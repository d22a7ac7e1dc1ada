/*
 * Parses a bridge's discovery answer into a DeviceRecord and builds such an answer from one, both
 * by the same table of datagram offsets. The parser first checks the length field and the room for
 * that much data, then the product where the form carries one, and only then reads the fields. The
 * builder fills the data part alone and leaves the rest of the datagram to buildDiscoveryPacket.
 */
#include "protocol/discovery.h"

#include <algorithm>

#include "protocol/byte_reader.h"
#include "protocol/packet.h"

namespace wbu::protocol {
namespace {

// Offsets in the answer datagram; its data starts at 52.
constexpr std::size_t kAnswerDataOffset = 52;
constexpr std::size_t kDataLengthOffset = 44;
// The fields fit the three forms exactly: the station name ends at 110 + 32 = 142 = 52 + 90, the
// product record at 144 + 16 = 160 = 52 + 108, and the ESSID at 160 + 32 = 192 = 52 + 140.
constexpr std::size_t kIdentityOffset = 52;
constexpr std::size_t kSerialOffset = 88;
constexpr std::size_t kMacOffset = 100;
constexpr std::size_t kIpOffset = 106;
constexpr std::size_t kStationOffset = 110;
constexpr std::size_t kProductOffset = 144;
constexpr std::size_t kEssidOffset = 160;

bool isKnownForm(std::uint16_t dataLength) {
  return dataLength == static_cast<std::uint16_t>(AnswerForm::Short) ||
         dataLength == static_cast<std::uint16_t>(AnswerForm::WithProduct) ||
         dataLength == static_cast<std::uint16_t>(AnswerForm::WithProductAndEssid);
}

// A shorter text leaves the rest of its field at the zeros the buffer was created with; a text
// that fills the width gets no terminator.
void putText(std::span<std::uint8_t> out, std::size_t offset, std::size_t width, const std::string& text) {
  std::copy_n(text.begin(), std::min(width, text.size()), out.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

std::optional<DeviceRecord> parseDiscoveryAnswer(std::span<const std::uint8_t> datagram) {
  const ByteReader in(datagram);
  const auto dataLength = in.be16(kDataLengthOffset);
  // The field reads below dereference their results unchecked and rely on this test having passed.
  if (!dataLength || !isKnownForm(*dataLength) || !in.has(kAnswerDataOffset, *dataLength))
    return std::nullopt;
  const auto form = static_cast<AnswerForm>(*dataLength);

  if (form != AnswerForm::Short) {
    // Component and variant lie 4 and 6 bytes into the record. They are big-endian here because
    // the kind, compared first, is a known one.
    if (in.be16(kProductOffset) != kExpectedProduct.kind ||
        in.be16(kProductOffset + 4) != kExpectedProduct.component ||
        in.be16(kProductOffset + 6) != kExpectedProduct.variant) {
      return std::nullopt;
    }
  }

  DeviceRecord record;
  record.id = *in.be32(8);
  for (std::size_t i = 0; i < kIdentityWords; ++i)
    record.identityWords[i] = *in.be16(kIdentityOffset + 2 * i);
  record.serialNumber = in.text(kSerialOffset, kSerialWidth);
  for (std::size_t i = 0; i < record.mac.size(); ++i) record.mac[i] = *in.u8(kMacOffset + i);
  for (std::size_t i = 0; i < record.ip.size(); ++i) record.ip[i] = *in.u8(kIpOffset + i);
  record.stationName = in.text(kStationOffset, kStationNameWidth);
  if (form == AnswerForm::WithProductAndEssid) record.essid = in.text(kEssidOffset, kEssidWidth);
  return record;
}

std::vector<std::uint8_t> buildDiscoveryAnswer(const DiscoveryAnswer& answer, std::uint32_t destId,
                                               std::uint32_t sequence) {
  const DeviceRecord& device = answer.device;
  // The enumerator's value is the data length itself, so the cast gives the buffer size.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(answer.form), 0);
  // The table counts from the start of the datagram, the buffer from its data: the serial number
  // at 88 goes to 36.
  const auto at = [](std::size_t datagramOffset) { return datagramOffset - kAnswerDataOffset; };
  for (std::size_t i = 0; i < kIdentityWords; ++i)
    putBe16(data, at(kIdentityOffset) + 2 * i, device.identityWords[i]);
  putText(data, at(kSerialOffset), kSerialWidth, device.serialNumber);
  std::copy(device.mac.begin(), device.mac.end(), data.begin() + static_cast<std::ptrdiff_t>(at(kMacOffset)));
  std::copy(device.ip.begin(), device.ip.end(), data.begin() + static_cast<std::ptrdiff_t>(at(kIpOffset)));
  putText(data, at(kStationOffset), kStationNameWidth, device.stationName);
  if (answer.form != AnswerForm::Short) {
    const auto product = answer.product.toNetwork();
    std::copy(product.begin(), product.end(), data.begin() + static_cast<std::ptrdiff_t>(at(kProductOffset)));
  }
  if (answer.form == AnswerForm::WithProductAndEssid)
    putText(data, at(kEssidOffset), kEssidWidth, device.essid);
  return buildDiscoveryPacket(destId, device.id, sequence, data);
}

}  // namespace wbu::protocol
