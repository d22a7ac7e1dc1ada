/*
 * Guards the device table of a ManagerState against bad indexes and finds the selected bridge's
 * first channel, which also throws when SelectedDevice is outside the table.
 */
#include "core/device_settings.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace wbu::manager {
namespace {

void checkIndex(int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= kMaxDevices) {
    throw std::out_of_range("device index " + std::to_string(index) + " is outside the table");
  }
}

}  // namespace

DeviceSettings& deviceAt(ManagerState& state, int32_t index) {
  checkIndex(index);
  return state.Devices[static_cast<std::size_t>(index)];
}

const DeviceSettings& deviceAt(const ManagerState& state, int32_t index) {
  checkIndex(index);
  return state.Devices[static_cast<std::size_t>(index)];
}

int32_t usedEntries(const ManagerState& state) {
  return std::clamp<int32_t>(state.DeviceCount, 0, static_cast<int32_t>(kMaxDevices));
}

int16_t FirstSupportedChannel(const ManagerState& state) {
  int32_t map = deviceAt(state, state.SelectedDevice).ChannelMap;
  if (map <= 0) return 0;
  // Each halving brings the next channel's bit to the lowest place: 12 is even, 6 is even, 3 is
  // odd, so map 12 gives channel 3.
  for (int16_t channel = 1; channel <= 14; ++channel) {
    if (map % 2 == 1) return channel;
    map /= 2;
  }
  return 0;
}

}  // namespace wbu::manager
