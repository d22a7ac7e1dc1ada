#pragma once

// The signal monitor of the configuration dialog's Info page: while it runs, the dialog holds a
// session and the selected bridge samples the received signal strength.

#include <cstdint>

#include "core/device_access.h"
#include "core/info_page.h"

namespace wbu::manager {

// When the monitor is off: OpenSession and GetRSSI_Enable for the device, either failing ends
// the program. When it is on already: nothing.
void StartSignalMonitor(const DeviceAccess& access, int16_t device);

// When the monitor is on: GetRSSI_Disable and CloseSession, their failures ignored.
void StopSignalMonitor(const DeviceAccess& access, int16_t device);

// One reading of the device's last-packet signal strength. A failing call counts as a reading
// without a result.
SignalIndicator readSignal(IWbuTalk& Talk, int16_t device);

}  // namespace wbu::manager
