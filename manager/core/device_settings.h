#pragma once

// What the manager knows about the bridges for one run: one DeviceSettings entry per bridge of
// the latest scan, the bridge the dialogs work on, and the two sets of WEP keys. The windows own
// one ManagerState and hand it to every operation; nothing of it is global.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace wbu::manager {

// Entries 0 to 256 of Devices.
inline constexpr std::size_t kMaxDevices = 257;

// Four WEP key texts; key slot k (1 to 4) is element k - 1.
using WepKeySlots = std::array<std::string, 4>;

// One bridge as last scanned and read. Texts are UTF-8.
struct DeviceSettings {
  int16_t Index = 0;     // library device index, set by the scan
  std::string Password;  // the last password that worked for this table slot; survives rescans
  std::string SerialNumber;
  std::string FirmwareVersion;
  std::string MacAddress;  // key and Tag of the bridge's tree node
  std::string Essid;
  std::string StationName;
  std::string IpAddress;
  std::string Netmask;
  std::string Gateway;
  std::string EncryptionStatus;    // "yes" or "no"
  std::string CurrentTransmitKey;  // "1" to "4"
  WepKeySlots WepKey;              // "0x" and upper-case hexadecimal digits
  std::string TransmitRate;
  std::string MediumReservation;
  std::string Channel;
  int32_t ChannelMap = 0;  // bit 0 = channel 1 ... bit 13 = channel 14
};

struct ManagerState {
  // Entry i describes library device i of the latest scan.
  std::array<DeviceSettings, kMaxDevices> Devices{};
  int32_t DeviceCount = 0;
  int16_t SelectedDevice = 0;
  bool PasswordCancelled = false;

  // One key set per key size for the whole run, filled from whichever bridge was read last.
  std::string EncryptionKeySize;  // "40" or "128"
  WepKeySlots WepKeys40;          // 12 characters each, or empty
  WepKeySlots WepKeys128;         // 28 characters each, or empty
  std::string CurrentKey40;       // "1" to "4"
  std::string CurrentKey128;      // "1" to "4"
  std::string KeysFromString;     // "yes", "no", or empty until the key dialog's first OK

  // The configuration dialog holds a session and the selected bridge samples its signal.
  bool SignalMonitorOn = false;
};

// The entry at index; throws std::out_of_range outside 0-256, which only a programming error gives.
DeviceSettings& deviceAt(ManagerState& state, int32_t index);
const DeviceSettings& deviceAt(const ManagerState& state, int32_t index);

// DeviceCount kept inside the table: how many entries from index 0 on are in use.
int32_t usedEntries(const ManagerState& state);

// The lowest channel (1-14) the map of entry SelectedDevice offers, or 0 when it offers none;
// a map with bit 31 set offers none.
int16_t FirstSupportedChannel(const ManagerState& state);

}  // namespace wbu::manager
