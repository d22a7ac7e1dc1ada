/*
 * Converts addresses, firmware versions and ids to text and back. The parsers are strict: they cut
 * the text into an exact number of parts, read each part as a whole unsigned number and check its
 * range before narrowing it. Anything left over, missing or out of range gives nothing instead of
 * a partial result.
 */
#include "engine/text_forms.h"

#include <charconv>
#include <cstdio>

namespace wbu::sim {
namespace {

// A whole text as an unsigned number of at most maxDigits digits in the given base.
std::optional<std::uint32_t> wholeNumber(std::string_view text, int base, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  std::uint32_t value = 0;
  // from_chars takes no leading space, plus sign or "0x", and reports overflow: ten decimal digits
  // such as 4294967296 exceed 32 bits and are refused. Comparing the end pointer refuses trailing
  // characters.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits text at every separator into exactly count parts.
template <std::size_t count>
std::optional<std::array<std::string_view, count>> splitExactly(std::string_view text, char separator) {
  std::array<std::string_view, count> parts;
  for (std::size_t i = 0; i < count; ++i) {
    const auto end = text.find(separator);
    // Each part but the last must be followed by a separator, and the last must not be. Thus
    // "1.2.3" fails at the third of four parts and "1.2.3.4.5" at the fourth. Empty parts pass
    // here and are refused by wholeNumber.
    if ((end == std::string_view::npos) != (i == count - 1)) return std::nullopt;
    parts[i] = text.substr(0, end);
    if (end != std::string_view::npos) text.remove_prefix(end + 1);
  }
  return parts;
}

}  // namespace

std::string formatMac(const MacAddress& mac) {
  // Seventeen characters and the terminating zero.
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                mac[5]);
  return text;
}

std::optional<MacAddress> parseMac(std::string_view text) {
  const auto parts = splitExactly<6>(text, ':');
  if (!parts) return std::nullopt;
  MacAddress mac{};
  for (std::size_t i = 0; i < mac.size(); ++i) {
    // wholeNumber sets only an upper limit, so the length test is what refuses a single digit such
    // as "A".
    const auto value = (*parts)[i].size() == 2 ? wholeNumber((*parts)[i], 16, 2) : std::nullopt;
    if (!value) return std::nullopt;
    mac[i] = static_cast<std::uint8_t>(*value);
  }
  return mac;
}

std::string formatIp(const IpAddress& ip) {
  return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
         std::to_string(ip[3]);
}

std::optional<IpAddress> parseIp(std::string_view text) {
  const auto parts = splitExactly<4>(text, '.');
  if (!parts) return std::nullopt;
  IpAddress ip{};
  for (std::size_t i = 0; i < ip.size(); ++i) {
    const auto value = wholeNumber((*parts)[i], 10, 3);
    if (!value || *value > 255) return std::nullopt;
    ip[i] = static_cast<std::uint8_t>(*value);
  }
  return ip;
}

std::string formatFirmware(FirmwareVersion version) {
  // The longest form, 65535.65535, has 11 characters and fits.
  char text[16];
  std::snprintf(text, sizeof text, "%u.%02u", unsigned{version.major}, unsigned{version.minor});
  return text;
}

std::optional<FirmwareVersion> parseFirmware(std::string_view text) {
  const auto parts = splitExactly<2>(text, '.');
  // "1.5" is refused, so it cannot be mistaken for 1.05 or 1.50.
  if (!parts || (*parts)[1].size() != 2) return std::nullopt;
  const auto major = wholeNumber((*parts)[0], 10, 5);
  const auto minor = wholeNumber((*parts)[1], 10, 2);
  // Five digits reach 99999, so the range is checked before the cast would cut it to 16 bits.
  if (!major || *major > 0xFFFF || !minor) return std::nullopt;
  return FirmwareVersion{static_cast<std::uint16_t>(*major), static_cast<std::uint16_t>(*minor)};
}

std::string formatId(std::uint32_t id) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", id);
  return text;
}

std::optional<std::uint32_t> parseId(std::string_view text) {
  // The prefix alone selects the base: "0x10" is sixteen and "10" is ten.
  if (text.starts_with("0x") || text.starts_with("0X")) return wholeNumber(text.substr(2), 16, 8);
  return wholeNumber(text, 10, 10);
}

}  // namespace wbu::sim
