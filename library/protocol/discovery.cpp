#include "protocol/discovery.h"

#include <algorithm>
#include <cstdio>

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

AnswerReading readDiscoveryAnswer(std::span<const std::uint8_t> datagram) {
  const ByteReader in(datagram);
  AnswerReading reading;
  reading.dataLength = in.be16(kDataLengthOffset);
  if (!reading.dataLength) return reading;  // CutShort
  if (*reading.dataLength == 0) {
    reading.verdict = DiscoveryVerdict::Request;
    return reading;
  }
  if (!isKnownForm(*reading.dataLength)) {
    reading.verdict = DiscoveryVerdict::UnknownForm;
    return reading;
  }
  if (!in.has(kAnswerDataOffset, *reading.dataLength)) return reading;  // CutShort
  const auto form = static_cast<AnswerForm>(*reading.dataLength);

  // Only kind, component and variant decide; the whole record is kept to show what it names.
  reading.verdict = DiscoveryVerdict::Accepted;
  if (form != AnswerForm::Short) {
    const auto bytes = in.upTo(kProductOffset, ComponentRecord::kSize);  // whole: the form holds it
    const ComponentRecord& product =
        reading.product.emplace(ComponentRecord::fromNetwork(bytes.first<ComponentRecord::kSize>()));
    // Another kind fails the first test, so component and variant are compared only as a product
    // record reads them.
    if (product.kind != kExpectedProduct.kind || product.component != kExpectedProduct.component ||
        product.variant != kExpectedProduct.variant) {
      reading.verdict = DiscoveryVerdict::OtherProduct;
    }
  }

  DeviceRecord& record = reading.record.emplace();
  record.id = *in.be32(8);
  for (std::size_t i = 0; i < kIdentityWords; ++i)
    record.identityWords[i] = *in.be16(kIdentityOffset + 2 * i);
  record.serialNumber = in.text(kSerialOffset, kSerialWidth);
  for (std::size_t i = 0; i < record.mac.size(); ++i) record.mac[i] = *in.u8(kMacOffset + i);
  for (std::size_t i = 0; i < record.ip.size(); ++i) record.ip[i] = *in.u8(kIpOffset + i);
  record.stationName = in.text(kStationOffset, kStationNameWidth);
  if (form == AnswerForm::WithProductAndEssid) record.essid = in.text(kEssidOffset, kEssidWidth);
  return reading;
}

std::optional<DeviceRecord> parseDiscoveryAnswer(std::span<const std::uint8_t> datagram) {
  AnswerReading reading = readDiscoveryAnswer(datagram);
  if (reading.verdict != DiscoveryVerdict::Accepted) return std::nullopt;
  return std::move(reading.record);
}

std::string ipText(const std::array<std::uint8_t, 4>& ip) {
  return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
         std::to_string(ip[3]);
}

std::string macText(const std::array<std::uint8_t, 6>& mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                mac[5]);
  return text;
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
