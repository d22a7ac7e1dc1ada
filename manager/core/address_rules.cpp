/*
 * Joins, splits, filters and checks the four-box addresses of the network page. FilterOctetKey
 * guards typing and normalisedBox tidies a box when it is left. The three check functions then
 * judge the boxes as they stand and return either nothing or a refusal naming the box for the
 * focus. boxesFromValue takes a whole dotted text instead and applies the same limits at once. The
 * checks do not test octets of the IP address or gateway against 255, so they rely on those
 * earlier steps.
 */
#include "core/address_rules.h"

#include <algorithm>

#include "core/numeric_text.h"

namespace wbu::manager {
namespace {

constexpr int32_t kHighestOctet = 255;

constexpr int32_t kInvalidIpAddressTitle = 12511;  // "Invalid IP Address"
constexpr int32_t kInvalidIpAddressText = 12512;
constexpr int32_t kInvalidSubnetMaskTitle = 12513;  // "Invalid Subnet Mask"
constexpr int32_t kInvalidSubnetMaskText = 12514;
constexpr int32_t kInvalidGatewayTitle = 12515;  // "Invalid Gateway"
constexpr int32_t kInvalidGatewayText = 12516;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int32_t plainRule(int32_t key) { return key == kBackspaceKey || (key >= '0' && key <= '9') ? key : 0; }

// An empty box shows as a leading or trailing dot, or as two dots in a row.
bool hasMalformedDots(std::string_view text) {
  return text.starts_with('.') || text.ends_with('.') || text.find("..") != std::string_view::npos;
}

}  // namespace

std::string addressText(const AddressBoxes& boxes) {
  return boxes[0] + "." + boxes[1] + "." + boxes[2] + "." + boxes[3];
}

void splitIntoBoxes(std::string_view dotted, AddressBoxes& boxes) {
  std::string_view rest = dotted;
  for (std::size_t box = 0; box < 3; ++box) {
    const std::size_t dot = rest.find('.');
    // rest is not shortened here, so what remains ends up in the last box: "10.5" sets box 0 to 10
    // and box 3 to 5, and leaves boxes 1 and 2 alone.
    if (dot == std::string_view::npos) continue;
    const int32_t value = wholeValue(rest.substr(0, dot + 1));
    if (value >= 0 && value <= kHighestOctet) boxes[box] = std::to_string(value);
    rest.remove_prefix(dot + 1);
  }
  const int32_t value = wholeValue(rest);
  if (value >= 0 && value <= kHighestOctet) boxes[3] = std::to_string(value);
}

// Tries the key out on a copy where the result would have three digits: inserted into two, or
// replacing one selected digit of three. With "25" and the caret at the end, '6' would give 256
// and is dropped, while '5' gives 255 and stays. The bounds on start keep the copy's index valid.
int32_t FilterOctetKey(int32_t key, std::string_view text, int32_t start, int32_t length) {
  const bool character = key > 0 && key < 256;
  if (character && text.size() == 2 && length == 0 && start >= 0 && start <= 2) {
    std::string typed(text);
    typed.insert(static_cast<std::size_t>(start), 1, static_cast<char>(key));
    if (leadingDigitsValue(typed) > kHighestOctet) return 0;
  } else if (character && text.size() == 3 && length == 1 && start >= 0 && start <= 2) {
    std::string typed(text);
    typed[static_cast<std::size_t>(start)] = static_cast<char>(key);
    if (leadingDigitsValue(typed) > kHighestOctet) return 0;
  }
  return plainRule(key);
}

std::string normalisedBox(std::string_view text, AddressField field) {
  if (field == AddressField::Gateway && text.empty()) return {};
  return std::to_string(wholeValue(text));
}

bool IsValidIPAddress(std::string_view text) { return !hasMalformedDots(text) && text != "0.0.0.0"; }

bool IsValidSubnetMask(std::string_view text, const AddressBoxes& mask) {
  if (hasMalformedDots(text) || text == "0.0.0.0") return false;
  if (leadingDigitsValue(mask[0]) == 0) return false;
  for (std::size_t box = 0; box < mask.size(); ++box) {
    const int32_t value = wholeValue(mask[box]);
    if (value == kHighestOctet) continue;
    constexpr std::array<int32_t, 8> kPartialOctets{0, 128, 192, 224, 240, 248, 252, 254};
    if (std::ranges::find(kPartialOctets, value) == kPartialOctets.end()) return false;
    const bool laterAllZero = std::all_of(mask.begin() + static_cast<std::ptrdiff_t>(box) + 1, mask.end(),
                                          [](const std::string& later) { return wholeValue(later) == 0; });
    if (!laterAllZero) return false;
  }
  return true;
}

bool IsValidGateway(std::string_view text) { return !hasMalformedDots(text); }

bool isNoGateway(const AddressBoxes& boxes) { return addressText(boxes) == "..."; }

std::optional<InputRefusal> checkIpAddress(const AddressBoxes& boxes) {
  const auto refusal = [](int32_t box) {
    return inputRefusal(kInvalidIpAddressTitle, kInvalidIpAddressText, InputControl::IpAddressBox, box);
  };
  // The comparisons are on text, so they expect boxes in the form normalisedBox gives, where "00"
  // has become "0".
  if (!IsValidIPAddress(addressText(boxes)) || boxes[0] == "0") return refusal(0);
  if (boxes[3] == "0") return refusal(3);
  return std::nullopt;
}

std::optional<InputRefusal> checkSubnetMask(const AddressBoxes& boxes) {
  if (IsValidSubnetMask(addressText(boxes), boxes)) return std::nullopt;
  return inputRefusal(kInvalidSubnetMaskTitle, kInvalidSubnetMaskText, InputControl::SubnetMaskBox, 0);
}

std::optional<InputRefusal> checkGateway(const AddressBoxes& boxes) {
  // Has to come first: four empty boxes join to "...", which the dot test below would refuse.
  if (isNoGateway(boxes)) return std::nullopt;
  const auto refusal = [](int32_t box) {
    return inputRefusal(kInvalidGatewayTitle, kInvalidGatewayText, InputControl::GatewayBox, box);
  };
  if (!IsValidGateway(addressText(boxes)) || boxes[0] == "0") return refusal(0);
  if (boxes[3] == "0") return refusal(3);
  return std::nullopt;
}

std::optional<AddressBoxes> boxesFromValue(std::string_view dotted, AddressField field) {
  AddressBoxes boxes;
  std::size_t box = 0;
  std::string_view rest = dotted;
  while (true) {
    // A further part after the fourth, as in "10.0.0.1.5", ends here; too few parts are caught
    // after the loop.
    if (box == boxes.size()) return std::nullopt;
    const std::size_t dot = rest.find('.');
    const std::string_view part = rest.substr(0, dot);
    if (part.size() > kAddressBoxLength || !std::ranges::all_of(part, isDigit) ||
        leadingDigitsValue(part) > kHighestOctet) {
      return std::nullopt;
    }
    // normalisedBox would turn an empty IP address or mask part into "0" and hide the gap from the
    // checks.
    boxes[box++] = part.empty() ? std::string() : normalisedBox(part, field);
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  if (box != boxes.size()) return std::nullopt;
  return boxes;
}

}  // namespace wbu::manager
