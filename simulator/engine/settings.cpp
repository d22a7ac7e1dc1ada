/*
 * Decides whether a bridge accepts a text value at a configuration path. A table pairs each path
 * with a check function, valueProblem looks up the row and runs its check, and the check returns
 * nothing to accept or a phrase giving the reason to refuse. All checks share one signature, so
 * they all receive the channel map, although only the channel rule judges by it. Nothing here
 * stores or changes a setting, and the same path, value and map give the same verdict.
 */
#include "engine/settings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <initializer_list>

#include "engine/text_forms.h"

namespace wbu::sim {
namespace {

using Problem = std::optional<std::string>;
using Check = Problem (*)(std::string_view value, ChannelMap channels);

// Decimal digits without a sign or leading zeros, as the bridge prints its numbers.
std::optional<int> plainDecimal(std::string_view text, std::size_t maxDigits) {
  // "0" passes but "07" does not. Callers keep maxDigits at 4 or less, so the number fits an int.
  if (text.empty() || text.size() > maxDigits || (text.size() > 1 && text[0] == '0') ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The match is exact and case matters: "Yes" against yes and no gives: not one of "yes", "no".
Problem oneOf(std::string_view value, std::initializer_list<std::string_view> accepted) {
  if (std::find(accepted.begin(), accepted.end(), value) != accepted.end()) return std::nullopt;
  std::string list;
  for (const auto text : accepted) list += (list.empty() ? "\"" : ", \"") + std::string(text) + "\"";
  return "not one of " + list;
}

Problem yesOrNo(std::string_view value, ChannelMap) { return oneOf(value, {"yes", "no"}); }

Problem operatingMode(std::string_view value, ChannelMap) {
  return oneOf(value, {"infrastructure", "ad-hoc"});
}

// The ESSID and the station name: empty is allowed, as the units themselves take it.
Problem name(std::string_view value, ChannelMap) {
  // The length is counted in bytes, so 32 pass and 33 are refused.
  if (value.size() > kMaxNameLength) return "longer than 32 characters";
  return std::nullopt;
}

Problem password(std::string_view value, ChannelMap) {
  if (value.size() > kMaxPasswordLength) return "longer than 15 characters";
  return std::nullopt;
}

Problem ipAddress(std::string_view value, ChannelMap) {
  const auto ip = parseIp(value);
  if (!ip) return "not dotted decimal";
  if (*ip == IpAddress{0, 0, 0, 0} || *ip == IpAddress{255, 255, 255, 255}) return "not a host address";
  return std::nullopt;
}

Problem netmask(std::string_view value, ChannelMap) {
  const auto mask = parseIp(value);
  if (!mask) return "not dotted decimal";
  // The first octet goes into the top byte, so the mask's leading ones become the leading bits of
  // the word.
  const std::uint32_t bits = (std::uint32_t{(*mask)[0]} << 24) | (std::uint32_t{(*mask)[1]} << 16) |
                             (std::uint32_t{(*mask)[2]} << 8) | (*mask)[3];
  if (bits == 0 || std::countl_one(bits) + std::countr_zero(bits) != 32) return "not a contiguous netmask";
  return std::nullopt;
}

Problem gateway(std::string_view value, ChannelMap channels) {
  if (value == "none") return std::nullopt;
  // Only whether ipAddress objects matters here; its text is dropped for one that also mentions
  // "none".
  if (ipAddress(value, channels)) return "neither \"none\" nor a dotted decimal host address";
  return std::nullopt;
}

Problem channel(std::string_view value, ChannelMap channels) {
  const auto number = plainDecimal(value, 2);
  // A "0" parses as a number, and has() then turns it down because channels start at 1.
  if (!number || !channels.has(*number)) return "not a channel of this bridge (" + channels.describe() + ")";
  return std::nullopt;
}

Problem transmitRates(std::string_view value, ChannelMap) {
  constexpr std::array<std::string_view, 4> kRates{"1", "2", "5", "11"};
  std::size_t next = 0;  // rates must rise, so each one is looked for after the one before
  std::size_t start = 0;
  for (;;) {
    const auto end = value.find(' ', start);
    const auto code =
        value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // For "1 2 11" next goes 1, 2, 4. "2 1" fails because the search for "1" starts after "2", and
    // a repeated rate fails the same way. An empty value, a double space or a space at either end
    // yields an empty code, which matches no rate.
    const auto found = std::find(kRates.begin() + static_cast<std::ptrdiff_t>(next), kRates.end(), code);
    if (found == kRates.end()) return "not rate codes from 1 2 5 11, rising, one space apart";
    next = static_cast<std::size_t>(found - kRates.begin()) + 1;
    if (end == std::string_view::npos) return std::nullopt;
    start = end + 1;
  }
}

Problem mediumReservation(std::string_view value, ChannelMap) {
  if (value == "none") return std::nullopt;
  const auto bytes = plainDecimal(value, 4);
  if (!bytes || *bytes > kMaxMediumReservation) return "neither \"none\" nor a number from 0 to 1528";
  return std::nullopt;
}

Problem transmitKey(std::string_view value, ChannelMap) { return oneOf(value, {"1", "2", "3", "4"}); }

// 40-bit and 128-bit keys in either case; the bridge keeps them as written.
Problem wepKey(std::string_view value, ChannelMap) {
  // The min keeps substr from throwing on a value shorter than two characters; such a value then
  // fails the "0x" test.
  const auto digits = value.substr(std::min<std::size_t>(2, value.size()));
  if (!value.starts_with("0x") || (digits.size() != 10 && digits.size() != 26) ||
      !std::all_of(digits.begin(), digits.end(), isHexDigit)) {
    return "not \"0x\" and 10 or 26 hexadecimal digits";
  }
  return std::nullopt;
}

Problem macAddress(std::string_view value, ChannelMap) {
  const auto mac = parseMac(value);
  if (!mac) return "not six hexadecimal pairs joined by ':'";
  // The lowest bit of the first octet marks group addresses, broadcast included: 01 is refused, 00
  // is accepted.
  if (((*mac)[0] & 1u) != 0) return "a group address";
  return std::nullopt;
}

struct Rule {
  std::string_view path;
  Check check;
};

// The four key paths are written out and must stay equal to what paths::encryptionKey returns for
// 1 to 4. A path without a row here counts as unknown everywhere.
const std::array kRules{
    Rule{paths::kEssid, &name},
    Rule{paths::kOperatingMode, &operatingMode},
    Rule{paths::kMediumReservation, &mediumReservation},
    Rule{paths::kTransmitRate, &transmitRates},
    Rule{paths::kAntennaDiversity, &yesOrNo},
    Rule{paths::kChannel, &channel},
    Rule{paths::kMacAddress, &macAddress},
    Rule{paths::kEnableEncryption, &yesOrNo},
    Rule{paths::kStationName, &name},
    Rule{paths::kIpAddress, &ipAddress},
    Rule{paths::kNetmask, &netmask},
    Rule{paths::kGateway, &gateway},
    Rule{paths::kBroadcast, &yesOrNo},
    Rule{paths::kRoute, &yesOrNo},
    Rule{paths::kTransmitKey, &transmitKey},
    Rule{"lan0/encryption/encryption key 1", &wepKey},
    Rule{"lan0/encryption/encryption key 2", &wepKey},
    Rule{"lan0/encryption/encryption key 3", &wepKey},
    Rule{"lan0/encryption/encryption key 4", &wepKey},
    Rule{paths::kPassword, &password},
};

// The path must match exactly. The pointer leads into the constant table, so it stays valid after
// the call; null means there is no such path.
const Rule* ruleOf(std::string_view path) {
  const auto found =
      std::find_if(kRules.begin(), kRules.end(), [path](const Rule& rule) { return rule.path == path; });
  return found == kRules.end() ? nullptr : &*found;
}

}  // namespace

// The number is not checked: 5 gives a path that isKnownPath denies.
std::string paths::encryptionKey(int number) {
  return "lan0/encryption/encryption key " + std::to_string(number);
}

// Needs at least one channel in the map; with no bit set the result would be 17, which is no
// channel.
int ChannelMap::lowest() const { return std::countr_zero(bits) + 1; }

int ChannelMap::count() const { return std::popcount(bits); }

std::string ChannelMap::describe() const {
  const int first = lowest();
  const int last = 16 - std::countl_zero(bits);
  // The channels are a run exactly when their count equals the span from first to last. Bits
  // 0x1FFF give 13 channels from 1 to 13, so "1 to 13"; bits 0x0421 give 3 channels across a span
  // of 11, so they are listed as "1 6 11".
  if (count() == last - first + 1) return std::to_string(first) + " to " + std::to_string(last);
  std::string list;
  for (int channel = 1; channel <= kChannelCount; ++channel) {
    if (has(channel)) list += (list.empty() ? "" : " ") + std::to_string(channel);
  }
  return list;
}

bool isKnownPath(std::string_view path) { return ruleOf(path) != nullptr; }

// An unknown path is also answered with a text, so a caller that must tell it from a refused value
// asks isKnownPath first.
std::optional<std::string> valueProblem(std::string_view path, std::string_view value, ChannelMap channels) {
  const Rule* rule = ruleOf(path);
  if (rule == nullptr) return "no such value";
  return rule->check(value, channels);
}

}  // namespace wbu::sim
