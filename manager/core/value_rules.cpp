/*
 * Turns a configuration value given as one text into the text to store, or into a refusal.
 * checkConfigValue first applies the test common to all values, then the rule for the kind of
 * value: addresses, keys and rates are rebuilt in a normal form, while names come back as given.
 * refusalText and showRefusal later put a refusal into words through the caller's GetText.
 */
#include "core/value_rules.h"

#include <algorithm>

#include "core/address_rules.h"
#include "core/key_text.h"
#include "core/option_rules.h"
#include "core/sendable_text.h"
#include "core/utf8_text.h"

namespace wbu::manager {
namespace {

constexpr int32_t kInvalidServiceAreaTitle = 12500;
constexpr int32_t kInvalidServiceAreaText = 12501;
constexpr int32_t kInvalidKeyTitle = 12506;
constexpr int32_t kInvalidKeyText = 12509;
constexpr int32_t kInvalidTransmitRateTitle = 12517;
constexpr int32_t kInvalidTransmitRateText = 12518;

// With text id 0, refusalText looks nothing up and returns the detail alone.
InputRefusal refusedWith(std::string detail) { return inputRefusal(0, 0, InputControl::None, 0, std::move(detail)); }

// Signs and spaces fail, and so does an empty text, on which std::stoi would throw.
bool isDigits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// How Apply refuses an address that no typing into the boxes could give.
std::optional<InputRefusal> checkAddress(AddressField field, const AddressBoxes& boxes) {
  switch (field) {
    case AddressField::IpAddress:
      return checkIpAddress(boxes);
    case AddressField::SubnetMask:
      return checkSubnetMask(boxes);
    case AddressField::Gateway:
      break;
  }
  return checkGateway(boxes);
}

std::variant<std::string, InputRefusal> addressValue(AddressField field, std::string_view text) {
  if (field == AddressField::Gateway && (text == "none" || text == "...")) return std::string("none");
  // Text the boxes cannot hold fails the first check, whose message and box it then takes.
  const AddressBoxes unusable{"0", "", "", ""};  // not four empty boxes: for a gateway they pass
  const std::optional<AddressBoxes> boxes = boxesFromValue(text, field);
  // `boxes` may be dereferenced below only because a text without boxes is refused here, so
  // `unusable` must fail the check of every field.
  if (auto refused = checkAddress(field, boxes.value_or(unusable))) return *refused;
  return addressText(*boxes);
}

std::variant<std::string, InputRefusal> keyValue(std::string_view text) {
  std::string stored = "0x";
  // Only the prefix and the digits a to f change: "0Xabcdef0123" becomes "0xABCDEF0123". Other
  // characters are copied as they are for isStoredKey to judge, and a text without the prefix
  // leaves the bare "0x".
  if (text.size() > 2 && (text.starts_with("0x") || text.starts_with("0X"))) {
    for (const char c : text.substr(2)) stored += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  for (const KeySize size : {KeySize::Bits40, KeySize::Bits128}) {
    if (isStoredKey(stored, size)) return stored;
  }
  return inputRefusal(kInvalidKeyTitle, kInvalidKeyText, InputControl::None, 0,
                      "a key is 0x and 10 (40-bit) or 26 (128-bit) hexadecimal digits, not all zero");
}

std::variant<std::string, InputRefusal> ratesValue(std::string_view text) {
  TxRateBoxes ticks{};
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const std::string_view token = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    // Leading, trailing and doubled spaces give empty tokens, which are skipped.
    if (token.empty()) continue;
    const auto code = std::ranges::find(kTxRateCodes, token);
    if (code == kTxRateCodes.end()) {
      return inputRefusal(kInvalidTransmitRateTitle, 0, InputControl::None, 0,
                          "the rates are 1, 2, 5 (for 5.5 Mbps) and 11, separated by spaces");
    }
    // The position in kTxRateCodes is also the index of the box, so both must keep the same order.
    // Ticking a box twice changes nothing: "11 1 11" gives the same ticks as "1 11".
    ticks[static_cast<std::size_t>(code - kTxRateCodes.begin())] = true;
  }
  std::string rates = transmitRateText(ticks);
  if (rates.empty()) return inputRefusal(kInvalidTransmitRateTitle, kInvalidTransmitRateText);
  return rates;
}

std::variant<std::string, InputRefusal> reservationValue(std::string_view text) {
  if (text == "none") return std::string("none");
  // The length is tested before std::stoi, which throws on a number too large for int. The digits
  // are passed on as typed, leading zeros included.
  if (isDigits(text) && text.size() <= kRtsThresholdLength && std::stoi(std::string(text)) <= kHighestRtsThreshold) {
    return mediumReservationValue({true, std::string(text)});
  }
  return refusedWith("the RTS threshold is none or a number of bytes from 0 to " +
                     std::to_string(kHighestRtsThreshold));
}

}  // namespace

std::variant<std::string, InputRefusal> checkConfigValue(ConfigValue value, std::string_view text) {
  // Comes first so that the rules below see only well-formed UTF-8, which characterCount needs to
  // count correctly.
  if (auto refused = checkSendableText(text)) return *refused;
  switch (value) {
    case ConfigValue::StationName:
      // Counted in characters, not bytes: 32 times "ü" is 64 bytes and still fits.
      if (characterCount(text) > kNameLength) return refusedWith("a station name is at most 32 characters long");
      return std::string(text);
    case ConfigValue::Essid:
      if (characterCount(text) > kNameLength) {
        return inputRefusal(kInvalidServiceAreaTitle, kInvalidServiceAreaText, InputControl::None, 0,
                            "a WLAN service area is at most 32 characters long");
      }
      return std::string(text);
    case ConfigValue::Channel:
      // At most two digits reach std::stoi. "07" is accepted and returned as "7", "007" is refused
      // for its length, and "0" and "15" for their range.
      if (isDigits(text) && text.size() <= 2 && std::stoi(std::string(text)) >= 1 &&
          std::stoi(std::string(text)) <= 14) {
        return std::to_string(std::stoi(std::string(text)));
      }
      return refusedWith("a channel is a number from 1 to 14");
    case ConfigValue::IpAddress:
      return addressValue(AddressField::IpAddress, text);
    case ConfigValue::Netmask:
      return addressValue(AddressField::SubnetMask, text);
    case ConfigValue::Gateway:
      return addressValue(AddressField::Gateway, text);
    case ConfigValue::EncryptionStatus:
      if (text == "yes" || text == "no") return std::string(text);
      return refusedWith("encryption is yes or no");
    case ConfigValue::TransmitKey:
      if (text.size() == 1 && text[0] >= '1' && text[0] <= '4') return std::string(text);
      return refusedWith("the transmit key is 1, 2, 3 or 4");
    case ConfigValue::WepKey:
      return keyValue(text);
    case ConfigValue::TransmitRate:
      return ratesValue(text);
    case ConfigValue::MediumReservation:
      break;
  }
  return reservationValue(text);
}

namespace {

std::string textWithArgument(const InputRefusal& refusal, const TextLookup& GetText) {
  std::string text = refusal.textId != 0 ? GetText(refusal.textId) : std::string();
  // Only the first %1 is replaced, and the inserted argument is not searched again, so a "%1"
  // typed by the user stays as it is.
  if (const std::size_t place = text.find("%1"); place != std::string::npos) text.replace(place, 2, refusal.argument);
  return text;
}

}  // namespace

std::string refusalText(const InputRefusal& refusal, const TextLookup& GetText) {
  std::string text = textWithArgument(refusal, GetText);
  // The line break is added only between two parts, so a detail without a text starts on the first
  // line.
  if (!refusal.detail.empty()) text += (text.empty() ? "" : "\n") + refusal.detail;
  return text;
}

// The box shows the text with its argument; the detail is added by refusalText alone.
void showRefusal(UserInteraction& user, const InputRefusal& refusal, const TextLookup& GetText) {
  user.showMessage(textWithArgument(refusal, GetText), GetText(refusal.titleId), MessageIcon::Exclamation);
}

}  // namespace wbu::manager
