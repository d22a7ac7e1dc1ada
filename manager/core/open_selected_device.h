#pragma once

// The first half of the Configure and Info actions: find the chosen bridge, make it the selected
// device and read it, offering Retry while it does not answer.

#include <string_view>

#include "core/device_access.h"
#include "core/read_device_settings.h"
#include "core/text_lookup.h"

namespace wbu::manager {

// tag: the Tag of the chosen bridge node, matched exactly against MacAddress of entries 0 to
// DeviceCount - 1; the first match becomes SelectedDevice. Throws std::invalid_argument when no
// entry matches, which only a tree out of step with Devices gives.
ReadResult OpenSelectedDevice(const DeviceAccess& access, const TextLookup& GetText, std::string_view tag);

}  // namespace wbu::manager
