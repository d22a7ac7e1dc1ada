/*
 * Moves bridge settings between three forms: a DeviceSettings record, the values of a
 * configuration file and the controls of the dialog pages. For saving, the controls and the keys
 * in a ManagerState become file values, which WriteConfigTool writes once a path is settled. For
 * loading, LoadConfigTool fills the values, withConfigValues lays them over a record, and that
 * record can then go to fillControls and takeLoadedKeys. The conversions show nothing; the two
 * tools do the talking to the user.
 */
#include "core/config_transfer.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "core/address_rules.h"
#include "core/info_page.h"
#include "core/key_text.h"
#include "core/numeric_text.h"
#include "core/option_rules.h"

namespace wbu::manager {
namespace {

constexpr int32_t kAllFiles = 12900;                // "All Files"
constexpr int32_t kConfigurationFiles = 12901;      // "B2B Configuration Files"
constexpr int32_t kOverwriteTitle = 12537;          // "Save Configuration File"
constexpr int32_t kOverwriteQuestion = 12538;       // "Do you want to overwrite the existing file?"

// No size stands for no encryption. The switch has no default, which lets a compiler warn when an
// entry is added.
std::optional<KeySize> keySizeOf(SecurityEntry entry) {
  switch (entry) {
    case SecurityEntry::Open:
      break;
    case SecurityEntry::Wep40:
      return KeySize::Bits40;
    case SecurityEntry::Wep128:
      return KeySize::Bits128;
  }
  return std::nullopt;
}

std::string upperCased(std::string text) {
  // toupper is undefined for negative values other than EOF, so the lambda takes each byte as
  // unsigned char.
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

void show(UserInteraction& user, const ConfigFileMessage& message) {
  user.showMessage(message.text, message.title, message.icon);
}

}  // namespace

ConfigFileValues configValuesOf(const DeviceSettings& record) {
  // Filled by position: the order has to follow the fields of ConfigFileValues, and a swap of two
  // texts would still compile.
  return {record.IpAddress,       record.Netmask,      record.Gateway,          record.Essid,
          record.StationName,     record.MediumReservation, record.Channel,     record.TransmitRate,
          record.EncryptionStatus, record.WepKey,      record.CurrentTransmitKey};
}

DeviceSettings withConfigValues(DeviceSettings record, const ConfigFileValues& values) {
  record.IpAddress = values.IpAddress;
  record.Netmask = values.Netmask;
  record.Gateway = values.Gateway;
  record.Essid = values.Essid;
  record.StationName = values.StationName;
  record.MediumReservation = values.MediumReservation;
  record.Channel = values.Channel;
  record.TransmitRate = values.TransmitRate;
  record.EncryptionStatus = values.EncryptionStatus;
  for (std::size_t slot = 0; slot < record.WepKey.size(); ++slot) {
    if (!values.WepKey[slot].empty()) record.WepKey[slot] = values.WepKey[slot];
  }
  record.CurrentTransmitKey = values.CurrentTransmitKey;
  return record;
}

ConfigFileValues configValuesFromControls(const ConfigControls& controls, const ManagerState& keyStore) {
  ConfigFileValues values;
  values.IpAddress = addressText(controls.ipAddress);
  values.Netmask = addressText(controls.subnetMask);
  values.Gateway = isNoGateway(controls.gateway) ? "none" : addressText(controls.gateway);
  values.Essid = controls.essid;
  values.StationName = controls.stationName;
  values.MediumReservation = mediumReservationValue(controls.reservation);
  if (controls.channel) values.Channel = std::to_string(wholeValue(*controls.channel));
  values.TransmitRate = transmitRateText(controls.rates);
  if (const std::optional<KeySize> size = keySizeOf(controls.security)) {
    values.EncryptionStatus = "yes";
    values.WepKey = storedKeys(keyStore, *size);
    values.CurrentTransmitKey = storedTransmitKey(keyStore, *size);
  } else {
    values.EncryptionStatus = "no";
    // "0x" is not empty, so withConfigValues puts it over all four keys of a record, where an
    // empty text would leave them.
    values.WepKey.fill("0x");
    values.CurrentTransmitKey = "1";
  }
  return values;
}

void fillControls(ConfigControls& controls, const DeviceSettings& record) {
  controls.essid = record.Essid;
  controls.security = securityEntryOf(record);
  controls.stationName = record.StationName;
  splitIntoBoxes(record.IpAddress, controls.ipAddress);
  splitIntoBoxes(record.Netmask, controls.subnetMask);
  if (record.Gateway == "none") {
    // The way back from the "none" that configValuesFromControls writes: there is no address to
    // split, so the boxes return to their initial state.
    controls.gateway = {};
  } else {
    splitIntoBoxes(record.Gateway, controls.gateway);
  }
  controls.rates = ticksFromTransmitRate(record.TransmitRate);
  controls.reservation = reservationFromRecord(record.MediumReservation);
  const ChannelList channels = channelListFromMap(record.ChannelMap, record.Channel);
  // Cleared first, so that a record whose channel list has no selection does not keep the channel
  // shown before.
  controls.channel.reset();
  if (channels.selected) controls.channel = channels.entries[*channels.selected];
}

bool takeLoadedKeys(ManagerState& keyStore, const DeviceSettings& loaded) {
  const std::optional<KeySize> size = keySizeOf(securityEntryOf(loaded));
  if (!size) return false;
  // The keys are gathered here and stored only after all four pass, so a bad third key keeps the
  // first two out of the store as well.
  WepKeySlots keys;
  for (std::size_t slot = 0; slot < keys.size(); ++slot) {
    const std::string& key = loaded.WepKey[slot];
    if (!key.starts_with("0x")) return false;
    // Only the digits are raised, as raising the whole text would give "0X": "0xab12" becomes
    // "0xAB12".
    keys[slot] = "0x" + upperCased(key.substr(2));
    if (!isStoredKey(keys[slot], *size)) return false;
  }
  storedKeys(keyStore, *size) = keys;
  const int32_t transmitKey = wholeValue(loaded.CurrentTransmitKey);
  // A number outside the slots, such as 5, leaves the stored transmit key alone; the four keys are
  // still taken and the result is true.
  if (transmitKey >= 1 && transmitKey <= static_cast<int32_t>(keys.size())) {
    storedTransmitKey(keyStore, *size) = std::to_string(transmitKey);
  }
  return true;
}

ConfigFileFilters configFileFilters(const TextLookup& GetText) {
  return {GetText(kConfigurationFiles) + " (*.cfg)", GetText(kAllFiles) + " (*)"};
}

ConfigToolOutcome WriteConfigTool(ConfigFileChooser& chooser, UserInteraction& user, const TextLookup& GetText,
                                  FileCalls& files, const ConfigFileValues& values) {
  std::optional<std::filesystem::path> path;
  for (;;) {
    path = chooser.chooseSavePath();
    if (!path) return ConfigToolOutcome::Cancelled;
    std::error_code error;
    // This overload returns false instead of throwing when the path cannot be examined; the loop
    // then ends and the result of SaveConfigFile decides the message.
    if (!std::filesystem::exists(*path, error)) break;
    if (user.askYesNo(GetText(kOverwriteQuestion), GetText(kOverwriteTitle), MessageIcon::Question) ==
        YesNoAnswer::Yes) {
      break;
    }
  }
  const ConfigFileResult result = SaveConfigFile(*path, values, files);
  show(user, saveOutcomeMessage(result));
  return result.ok() ? ConfigToolOutcome::Done : ConfigToolOutcome::Failed;
}

ConfigToolOutcome LoadConfigTool(ConfigFileChooser& chooser, UserInteraction& user, FileCalls& files,
                                 ConfigFileValues& values) {
  const std::optional<std::filesystem::path> path = chooser.chooseOpenPath();
  if (!path) return ConfigToolOutcome::Cancelled;
  const ConfigFileResult result = LoadConfigFile(*path, values, files);
  show(user, loadOutcomeMessage(result));
  return result.ok() ? ConfigToolOutcome::Done : ConfigToolOutcome::Failed;
}

}  // namespace wbu::manager
