/*
 * Fills the device table from a network scan inside one library session and reports progress along
 * the way. WBUScan overwrites entries from slot 0 and sets only the index, station name, MAC
 * address and ESSID, so the other fields keep what they held. Any failing call goes to
 * FatalNetworkError.
 */
#include "core/scan.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/talk_text.h"

namespace wbu::manager {

void ClearDeviceTable(ManagerState& state) {
  const auto used = static_cast<std::size_t>(usedEntries(state));
  for (std::size_t i = 0; i < used; ++i) {
    state.Devices[i].IpAddress.clear();
    state.Devices[i].MacAddress.clear();
  }
  state.DeviceCount = 0;
}

ScanResult WBUScan(ManagerState& state, IWbuTalk& Talk, ScanProgress& progress, FatalStop& fatal) {
  const auto require = [&fatal](HRESULT result) {
    if (result != S_OK) fatal.FatalNetworkError();
  };
  const auto requireText = [&fatal](std::optional<std::string> text) {
    if (!text) fatal.FatalNetworkError();
    return std::move(*text);
  };

  progress.setMaximum(3);
  require(Talk.OpenSession());
  progress.setValue(1);
  require(Talk.Scan());
  progress.setValue(2);

  INT answered = 0;
  require(Talk.GetDeviceCount(&answered));
  // Keeps the count as answered, while DeviceCount below is held between 0 and the table's size.
  const ScanResult result{answered, answered > static_cast<INT>(kMaxDevices)};
  state.DeviceCount = std::clamp<int32_t>(answered, 0, static_cast<int32_t>(kMaxDevices));
  // With 5 devices the maximum is 8: the loop reports 3 to 7 and the closed session 8.
  const int32_t maximum = state.DeviceCount + 3;
  progress.setMaximum(maximum);

  for (int32_t i = 0; i < state.DeviceCount; ++i) {
    DeviceSettings& entry = state.Devices[static_cast<std::size_t>(i)];
    entry.Index = static_cast<int16_t>(i);
    entry.StationName = requireText(textResult([&](BSTR* out) { return Talk.GetStationName(out, i); }));
    entry.MacAddress = requireText(textResult([&](BSTR* out) { return Talk.GetMacAddressStr(out, i); }));
    entry.Essid = requireText(textResult([&](BSTR* out) { return Talk.GetESSIDEx(out, i); }));
    progress.setValue(i + 3);
  }

  require(Talk.CloseSession());
  progress.setValue(maximum);
  return result;
}

}  // namespace wbu::manager
