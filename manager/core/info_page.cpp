/*
 * Turns a bridge's settings record and one signal reading into the texts and picture numbers that
 * the page shows. infoRows calls the formatters for security, transmit rate and medium reservation
 * and lays their results out under two headings in a fixed order. It also writes to the record, so
 * building the rows changes the caller's TransmitRate. signalIndicator stands apart and depends on
 * its two arguments alone.
 */
#include "core/info_page.h"

#include "core/numeric_text.h"
#include "core/utf8_text.h"

namespace wbu::manager {
namespace {

constexpr int32_t kWirelessBridgeHeading = 12469;
constexpr int32_t kSettingsHeading = 12470;
constexpr int32_t kSerialNumberLabel = 12474;
constexpr int32_t kFirmwareVersionLabel = 12475;
constexpr int32_t kMacAddressLabel = 12476;
constexpr int32_t kIpAddressLabel = 12477;
constexpr int32_t kSubnetMaskLabel = 12478;
constexpr int32_t kGatewayLabel = 12479;
constexpr int32_t kStationNameLabel = 12480;
constexpr int32_t kSecuritySettingLabel = 12481;
constexpr int32_t kServiceAreaLabel = 12482;
constexpr int32_t kChannelLabel = 12483;
constexpr int32_t kTransmitRateLabel = 12421;
constexpr int32_t kMediumReservationLabel = 12422;
constexpr int32_t kProgramVersionLabel = 12472;
constexpr int32_t kOpenSystemText = 12463;
constexpr int32_t kWep40Text = 12464;
constexpr int32_t kWep128Text = 12465;
constexpr int32_t kDisabledText = 12449;
constexpr int32_t kEnabledText = 12450;
constexpr int32_t kThresholdText = 12451;
constexpr int32_t kBytesText = 12452;

constexpr std::size_t k40BitKeyLength = 12;
constexpr int32_t kHighestPercentage = 100;

// Scans left to right and does not look again at what it has put in, so replacing "5" by "5.5"
// comes to an end. `from` must not be empty: an empty one would match without moving `at`.
std::string replacedAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at).starts_with(from)) {
      result += to;
      at += from.size();
    } else {
      result += text[at++];
    }
  }
  return result;
}

}  // namespace

std::string trimmedSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // A character other than a space exists by now, so the second search cannot fail: "  ab " gives
  // 2 and 3, hence a length of 2.
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

SecurityEntry securityEntryOf(const DeviceSettings& record) {
  if (record.EncryptionStatus == "no") return SecurityEntry::Open;
  // A status other than exactly "no" counts as encrypted, and a key 1 that is not 12 characters
  // long, an empty one included, as 128-bit.
  return characterCount(record.WepKey[0]) == k40BitKeyLength ? SecurityEntry::Wep40 : SecurityEntry::Wep128;
}

int32_t securityTextId(SecurityEntry entry) {
  switch (entry) {
    case SecurityEntry::Open:
      return kOpenSystemText;
    case SecurityEntry::Wep40:
      return kWep40Text;
    case SecurityEntry::Wep128:
      break;
  }
  return kWep128Text;
}

std::string transmitRateDisplay(std::string_view transmitRate) {
  // Outer spaces must go first, as each space left becomes a unit and a slash: "1 2 " untrimmed
  // would end in a slash and a unit without a number. The last rate gets its unit from the final
  // addition.
  const std::string rates = trimmedSpaces(replacedAll(trimmedSpaces(transmitRate), "5", "5.5"));
  return replacedAll(rates, " ", " Mbps / ") + " Mbps";
}

std::string mediumReservationDisplay(std::string_view mediumReservation, const TextLookup& GetText) {
  if (trimmedSpaces(mediumReservation) == "none") return GetText(kDisabledText);
  return GetText(kEnabledText) + " (" + GetText(kThresholdText) + " = " +
         std::to_string(wholeValue(mediumReservation)) + " " + GetText(kBytesText) + ")";
}

std::vector<InfoRow> infoRows(DeviceSettings& record, const TextLookup& GetText, const ProgramVersion& version) {
  record.TransmitRate = trimmedSpaces(record.TransmitRate);
  const auto row = [&GetText](int32_t label, std::string value) {
    return InfoRow{"  " + GetText(label), std::move(value), false};
  };
  const auto heading = [&GetText](int32_t label) { return InfoRow{GetText(label), {}, true}; };
  return {
      heading(kWirelessBridgeHeading),
      row(kSerialNumberLabel, record.SerialNumber),
      row(kFirmwareVersionLabel, record.FirmwareVersion),
      row(kMacAddressLabel, record.MacAddress),
      row(kIpAddressLabel, record.IpAddress),
      row(kSubnetMaskLabel, record.Netmask),
      row(kGatewayLabel, record.Gateway),
      heading(kSettingsHeading),
      row(kStationNameLabel, record.StationName),
      row(kSecuritySettingLabel, GetText(securityTextId(securityEntryOf(record)))),
      row(kServiceAreaLabel, record.Essid),
      row(kChannelLabel, record.Channel),
      row(kTransmitRateLabel, transmitRateDisplay(record.TransmitRate)),
      row(kMediumReservationLabel, mediumReservationDisplay(record.MediumReservation, GetText)),
      row(kProgramVersionLabel, "v" + std::to_string(version.major) + "." + std::to_string(version.minor) +
                                    " Revision " + std::to_string(version.revision)),
  };
}

SignalIndicator signalIndicator(INT result, INT lastPacketRssi) {
  // A failed reading leaves the label unset, whereas a value above 100 replaces it with "Error".
  if (result != 0) return {kNoSignalPicture, std::nullopt};
  const INT v = lastPacketRssi;
  if (v > kHighestPercentage) return {kNoSignalPicture, "Error"};
  const std::string label = std::to_string(v) + "%";
  // Tested from the strongest band down, so each test needs only its lower limit: 80 fails the
  // first, passes the second and gives picture 2 with "80%". Zero and negative values fall through
  // to the no-signal picture but still set a label.
  if (v >= 81) return {1, label};
  if (v >= 61) return {2, label};
  if (v >= 41) return {3, label};
  if (v >= 21) return {4, label};
  if (v >= 1) return {5, label};
  return {kNoSignalPicture, label};
}

}  // namespace wbu::manager
