#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text forms of a bridge's identity, as descriptions give them and the program prints them.
namespace wbu::sim {

using MacAddress = std::array<std::uint8_t, 6>;
using IpAddress = std::array<std::uint8_t, 4>;  // network order

struct FirmwareVersion {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
};

// "00:A0:F8:01:02:03": six hexadecimal pairs joined by ':' (either case when parsing).
std::string formatMac(const MacAddress& mac);
std::optional<MacAddress> parseMac(std::string_view text);

// Dotted decimal, four numbers from 0 to 255.
std::string formatIp(const IpAddress& ip);
std::optional<IpAddress> parseIp(std::string_view text);

// Major "." two-digit minor, such as "1.05".
std::string formatFirmware(FirmwareVersion version);
std::optional<FirmwareVersion> parseFirmware(std::string_view text);

// "0x0C360021".
std::string formatId(std::uint32_t id);
// "0x" and one to eight hexadecimal digits, or decimal digits.
std::optional<std::uint32_t> parseId(std::string_view text);

}  // namespace wbu::sim
