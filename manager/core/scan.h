#pragma once

// The scan of frmProgress: which bridges answer, into Devices and DeviceCount.

#include <cstdint>

#include "component/iwbutalk.h"
#include "core/device_settings.h"
#include "core/fatal_stop.h"
#include "core/user_interaction.h"

namespace wbu::manager {

struct ScanResult {
  // As GetDeviceCount gave it; DeviceCount is this number, at most kMaxDevices.
  int32_t bridgesAnswered = 0;
  // More bridges answered than Devices holds: only the first kMaxDevices are listed.
  bool moreThanTableHolds = false;
};

// Empties IpAddress and MacAddress of every used entry and sets DeviceCount to 0. Every other
// field, the cached Password included, keeps its value.
void ClearDeviceTable(ManagerState& state);

// One scan: OpenSession, Scan, GetDeviceCount, the station name, MAC address and service area of
// each bridge into entries 0 to DeviceCount - 1 (Index set to the entry's own index), CloseSession.
// The progress runs 0, 1 (session open), 2 (scanned), then one step per bridge up to its maximum
// DeviceCount + 3. Any failing call ends the program through FatalNetworkError.
ScanResult WBUScan(ManagerState& state, IWbuTalk& Talk, ScanProgress& progress, FatalStop& fatal);

}  // namespace wbu::manager
