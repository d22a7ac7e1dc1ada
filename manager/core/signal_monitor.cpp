/*
 * Runs signal sampling inside a session that stays open between calls. SignalMonitorOn in the
 * shared state pairs each start with one stop, so repeated calls of either open or close nothing
 * twice.
 */
#include "core/signal_monitor.h"

namespace wbu::manager {

void StartSignalMonitor(const DeviceAccess& access, int16_t device) {
  if (access.state.SignalMonitorOn) return;
  access.state.SignalMonitorOn = true;
  INT result = 0;
  if (access.Talk.OpenSession() != S_OK || access.Talk.GetRSSI_Enable(device, &result) != S_OK) {
    access.fatal.FatalNetworkError();
  }
}

void StopSignalMonitor(const DeviceAccess& access, int16_t device) {
  if (!access.state.SignalMonitorOn) return;
  INT result = 0;
  access.Talk.GetRSSI_Disable(device, &result);
  access.Talk.CloseSession();
  access.state.SignalMonitorOn = false;
}

SignalIndicator readSignal(IWbuTalk& Talk, int16_t device) {
  INT last = 0, count = 0, minimum = 0, average = 0, maximum = 0;
  INT windowCount = 0, windowMinimum = 0, windowAverage = 0, windowMaximum = 0, result = 0;
  // The call fills all these values, but only result and last are used for the indicator.
  if (Talk.GetRSSI_GetStats(device, &last, &count, &minimum, &average, &maximum, &windowCount, &windowMinimum,
                            &windowAverage, &windowMaximum, &result) != S_OK) {
    return {};
  }
  return signalIndicator(result, last);
}

}  // namespace wbu::manager
