#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/codes.h"
#include "protocol/component_record.h"

namespace wbu::protocol {

// The product every genuine bridge reports; only kind, component and variant are compared.
inline constexpr ComponentRecord kExpectedProduct{.kind = 257,
                                                  .component = 0x8002 /* PR_COMP_QUILLMERE */,
                                                  .variant = 0x9000 /* PR_VEND_ORLENTA */,
                                                  .major = 0xA000 /* PR_OPTN_NONE */};

// The three forms of a discovery answer, by their data length.
enum class AnswerForm : std::uint16_t { Short = 90, WithProduct = 108, WithProductAndEssid = 140 };

inline constexpr std::size_t kIdentityWords = 18;
inline constexpr std::size_t kSerialWidth = 12;
inline constexpr std::size_t kStationNameWidth = 32;
inline constexpr std::size_t kEssidWidth = 32;

// One bridge as its discovery answer describes it.
struct DeviceRecord {
  std::array<std::uint16_t, kIdentityWords> identityWords{};  // words 7 and 8: firmware major, minor
  std::uint32_t id = 0;
  std::string serialNumber;
  std::array<std::uint8_t, 6> mac{};
  std::array<std::uint8_t, 4> ip{};  // network order
  std::string stationName;
  std::string essid;  // empty unless the answer carried one

  std::uint16_t firmwareMajor() const { return identityWords[6]; }
  std::uint16_t firmwareMinor() const { return identityWords[7]; }
};

// A datagram read as a discovery answer: its verdict (Accepted, CutShort, Request, UnknownForm or
// OtherProduct; the table's verdicts come later, from the scan) and what could be read of it.
struct AnswerReading {
  DiscoveryVerdict verdict = DiscoveryVerdict::CutShort;
  std::optional<std::uint16_t> dataLength;  // as claimed, when the datagram reaches that far
  std::optional<DeviceRecord> record;       // an answer of a known form, whole: Accepted or OtherProduct
  std::optional<ComponentRecord> product;   // the product a form with one names
};
AnswerReading readDiscoveryAnswer(std::span<const std::uint8_t> datagram);

// The record of an answer that readDiscoveryAnswer accepts, else nothing.
std::optional<DeviceRecord> parseDiscoveryAnswer(std::span<const std::uint8_t> datagram);

// A record's addresses as the component gives them: "10.0.0.3", "00:A0:F8:01:02:FF".
std::string ipText(const std::array<std::uint8_t, 4>& ip);
std::string macText(const std::array<std::uint8_t, 6>& mac);

// What a bridge sends in answer to a discovery request. Texts longer than their fields are cut.
struct DiscoveryAnswer {
  DeviceRecord device;
  ComponentRecord product = kExpectedProduct;
  AnswerForm form = AnswerForm::WithProductAndEssid;
};
std::vector<std::uint8_t> buildDiscoveryAnswer(const DiscoveryAnswer& answer, std::uint32_t destId,
                                               std::uint32_t sequence);

}  // namespace wbu::protocol
