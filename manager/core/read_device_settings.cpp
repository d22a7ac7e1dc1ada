#include "core/read_device_settings.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/password_prompt.h"
#include "core/talk_text.h"
#include "core/utf8_text.h"

namespace wbu::manager {
namespace {

// Fixed in the program, never taken from the text table.
constexpr std::string_view kPasswordErrorText = "You have entered an invalid password.";
constexpr std::string_view kPasswordErrorTitle = "Password Error";

constexpr std::size_t k40BitKeyLength = 12;
constexpr std::size_t k128BitKeyLength = 28;

// Whether the number a channel text starts with is 0: blanks skipped, an optional sign, decimal
// digits; an empty or non-numeric text counts as 0.
bool channelNumberIsZero(std::string_view text) {
  std::size_t at = text.find_first_not_of(" \t");
  if (at == std::string_view::npos) return true;
  if (text[at] == '+' || text[at] == '-') ++at;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (text[at] != '0') return false;
  }
  return true;
}

// "0x" and the key's digits in upper case: the first two characters, normally "0x" or "0X", are
// replaced whatever they are.
std::string normalisedKey(std::string_view text) {
  std::string key = "0x";
  for (const char c : text.substr(firstCharacters(text, 2).size())) {
    key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return key;
}

enum class PasswordCheck { Accepted, Cancelled, Failed };

// One run of ReadDeviceSettings for the entry at index_, inside the session it opened.
class DeviceReader {
 public:
  DeviceReader(const DeviceAccess& access, int16_t index)
      : access_(access), talk_(access.Talk), index_(index), entry_(deviceAt(access.state, index)) {}

  PasswordCheck checkPassword() {
    std::optional<bool> refused = refusesPassword();
    if (!refused) return PasswordCheck::Failed;
    while (*refused) {
      applyPasswordPromptAnswer(access_.state, access_.user.askPassword());
      if (access_.state.PasswordCancelled) return PasswordCheck::Cancelled;
      refused = refusesPassword();
      if (!refused) return PasswordCheck::Failed;
      if (*refused &&
          access_.user.askRetryCancel(std::string(kPasswordErrorText), std::string(kPasswordErrorTitle),
                                      MessageIcon::Exclamation) == RetryCancelAnswer::Cancel) {
        access_.state.PasswordCancelled = true;
        return PasswordCheck::Cancelled;
      }
    }
    return PasswordCheck::Accepted;
  }

  // Everything after the password check; false at the first failing call.
  bool readValues() {
    const com::Bstr passwordText = bstrFromUtf8(entry_.Password);
    const BSTR password = passwordText.get();
    DeviceSettings& entry = entry_;

    // A failure leaves ChannelMap alone, and so does a refusal: the library then does not write the map.
    INT map = entry.ChannelMap;
    INT ignoredStatus = 0;
    if (talk_.GetSupportedChannelMap(index_, password, &map, &ignoredStatus) == S_OK) entry.ChannelMap = map;

    const bool identityRead =
        read(entry.StationName, [&](BSTR* out) { return talk_.GetStationNameEx(out, password, index_); }) &&
        read(entry.MacAddress, [&](BSTR* out) { return talk_.GetMacAddressStr(out, index_); }) &&
        read(entry.Essid, [&](BSTR* out) { return talk_.GetESSID(out, password, index_); }) &&
        read(entry.SerialNumber, [&](BSTR* out) { return talk_.GetDeviceSerialNumber(out, index_); }) &&
        read(entry.FirmwareVersion,
             [&](BSTR* out) { return talk_.GetFirmwareVersionEx(out, password, index_); }) &&
        read(entry.IpAddress, [&](BSTR* out) { return talk_.GetIpAddressStrEx(out, password, index_); }) &&
        read(entry.Netmask, [&](BSTR* out) { return talk_.GetNetmask(out, password, index_); }) &&
        read(entry.Gateway, [&](BSTR* out) { return talk_.GetGateway(out, password, index_); }) &&
        read(entry.Channel, [&](BSTR* out) { return talk_.GetChannel(out, password, index_); });
    if (!identityRead) return false;

    // A bridge without a valid channel gets the first one its map offers ("0" when none).
    if (channelNumberIsZero(entry.Channel)) {
      const std::string channel = std::to_string(FirstSupportedChannel(access_.state));
      if (talk_.SetChannel(bstrFromUtf8(channel).get(), password, index_) != S_OK) return false;
      if (!read(entry.Channel, [&](BSTR* out) { return talk_.GetChannel(out, password, index_); })) {
        return false;
      }
    }

    const bool radioRead =
        read(entry.TransmitRate,
             [&](BSTR* out) { return talk_.GetTransmitRate(out, password, entry.Index); }) &&
        read(entry.MediumReservation,
             [&](BSTR* out) { return talk_.GetMediaReservation(out, password, entry.Index); }) &&
        read(entry.EncryptionStatus,
             [&](BSTR* out) { return talk_.GetEnableEncryptionStatus(out, password, index_); });
    if (!radioRead) return false;

    for (INT key = 1; key <= 4; ++key) {
      const auto slot = static_cast<std::size_t>(key - 1);
      std::string& value = entry.WepKey[slot];
      if (!read(value, [&](BSTR* out) { return talk_.GetEncryptionKeyValue(out, password, key, index_); })) {
        return false;
      }
      value = normalisedKey(value);
      const std::size_t length = characterCount(value);
      if (length == k40BitKeyLength) access_.state.WepKeys40[slot] = value;
      if (length == k128BitKeyLength) access_.state.WepKeys128[slot] = value;
    }

    if (!read(entry.CurrentTransmitKey,
              [&](BSTR* out) { return talk_.GetCurrentTransmitKey(out, password, index_); })) {
      return false;
    }
    // Key 1 alone decides which key set the transmit key belongs to.
    const std::size_t firstKeyLength = characterCount(entry.WepKey[0]);
    if (firstKeyLength == k40BitKeyLength) {
      access_.state.CurrentKey40 = entry.CurrentTransmitKey;
    } else if (firstKeyLength == k128BitKeyLength) {
      access_.state.CurrentKey128 = entry.CurrentTransmitKey;
    }
    return true;
  }

 private:
  // ChallengePassword with the entry's current password; nothing when the call failed.
  std::optional<bool> refusesPassword() {
    INT refused = 0;
    if (talk_.ChallengePassword(index_, bstrFromUtf8(entry_.Password).get(), &refused) != S_OK) {
      return std::nullopt;
    }
    return refused != 0;
  }

  template <typename Call>
  static bool read(std::string& field, Call&& call) {
    std::optional<std::string> text = textResult(std::forward<Call>(call));
    if (!text) return false;
    field = std::move(*text);
    return true;
  }

  DeviceAccess access_;
  IWbuTalk& talk_;
  INT index_;
  DeviceSettings& entry_;
};

}  // namespace

ReadResult ReadDeviceSettings(const DeviceAccess& access, int16_t index) {
  DeviceReader reader(access, index);
  if (access.Talk.OpenSession() != S_OK) access.fatal.FatalNetworkError();
  access.state.PasswordCancelled = false;

  ReadResult result = ReadResult::Read;
  switch (reader.checkPassword()) {
    case PasswordCheck::Accepted:
      if (!reader.readValues()) result = ReadResult::DeviceError;
      break;
    case PasswordCheck::Cancelled:
      result = ReadResult::Cancelled;
      break;
    case PasswordCheck::Failed:
      result = ReadResult::DeviceError;
      break;
  }
  // Nothing depends on the close: the result is already decided.
  access.Talk.CloseSession();
  return result;
}

}  // namespace wbu::manager
