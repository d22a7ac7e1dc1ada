#pragma once

// Reading one bridge into its DeviceSettings entry: the password check (with the prompt when the
// bridge refuses the cached password), the channel map and every configuration value.

#include <cstdint>

#include "core/device_access.h"

namespace wbu::manager {

enum class ReadResult : int16_t {
  Read = 0,         // every value read
  Cancelled = 1,    // the user cancelled the password prompt or the "Password Error" box
  DeviceError = 2,  // a library call failed after the session was opened
};

// One session, closed before it returns; a failing OpenSession ends the program through
// FatalNetworkError. index is the bridge's table slot, SelectedDevice in this program: the
// password prompt caches its answer, and the channel repair takes its map, at SelectedDevice.
// After a device error the fields read before the failure hold their new values.
// Throws std::out_of_range for an index outside 0-256.
ReadResult ReadDeviceSettings(const DeviceAccess& access, int16_t index);

}  // namespace wbu::manager
