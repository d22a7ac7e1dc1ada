/*
 * Turns a MAC address into a table index, records it as the selection and reads that bridge's
 * settings, repeating the read for as long as the user asks. The lookup throws before
 * SelectedDevice is written, so an unknown address leaves the earlier selection in place.
 */
#include "core/open_selected_device.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace wbu::manager {
namespace {

constexpr int32_t kDeviceCommunicationErrorTitle = 12543;  // "Device Communication Error"
constexpr int32_t kDeviceNotRespondingText = 12544;        // "The device is not responding."

int16_t entryTagged(const ManagerState& state, std::string_view tag) {
  const int32_t used = usedEntries(state);
  for (int32_t i = 0; i < used; ++i) {
    if (state.Devices[static_cast<std::size_t>(i)].MacAddress == tag) return static_cast<int16_t>(i);
  }
  throw std::invalid_argument("no bridge in the table has the MAC address " + std::string(tag));
}

}  // namespace

ReadResult OpenSelectedDevice(const DeviceAccess& access, const TextLookup& GetText, std::string_view tag) {
  const int16_t index = entryTagged(access.state, tag);
  access.state.SelectedDevice = index;
  ReadResult result = ReadDeviceSettings(access, index);
  // The result is tested first, so only DeviceError brings up the question; other results go
  // straight to the caller. On any answer but Retry, DeviceError is returned and the selection
  // stays.
  while (result == ReadResult::DeviceError &&
         access.user.askRetryCancel(GetText(kDeviceNotRespondingText),
                                    GetText(kDeviceCommunicationErrorTitle),
                                    MessageIcon::None) == RetryCancelAnswer::Retry) {
    result = ReadDeviceSettings(access, index);
  }
  return result;
}

}  // namespace wbu::manager
