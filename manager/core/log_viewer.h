#pragma once

// What frmLogViewer does with the bridge: read its three texts, clear its event log, and place
// its controls when the window is resized. The log calls carry no password.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/device_access.h"
#include "core/main_window_layout.h"
#include "core/text_lookup.h"

namespace wbu::manager {

// The three texts as the boxes show them, in the order of the tabs.
struct DeviceLogs {
  std::string eventLog;      // txtLog(0)
  std::string forwardTable;  // txtLog(1)
  std::string roamLog;       // txtLog(2), the association log
};

// Every line feed becomes carriage return and line feed, whatever precedes it: a text that
// already ends its lines with CR LF gains a second CR in each.
std::string withCrLf(std::string_view text);

// Refresh, for `device` (SelectedDevice): one session, ReadEventLog, ReadForwardTable and
// ReadRoamLog in this order, then CloseSession. When a read fails the rest are skipped, the
// session is closed, and then the read message is shown (it names the event log whichever read
// failed); nothing is returned. A failing OpenSession ends the program through FatalNetworkError.
std::optional<DeviceLogs> ReadDeviceLogs(const DeviceAccess& access, const TextLookup& GetText,
                                         int16_t device);

// Clear: one session, ClearEventLog, CloseSession; then, when the bridge cleared its log, a
// Refresh in a session of its own. When clearing fails the clear message is shown after the
// session closed and nothing is read. Nothing is returned when either part failed.
std::optional<DeviceLogs> ClearDeviceEventLog(const DeviceAccess& access, const TextLookup& GetText,
                                              int16_t device);

// The window never gets smaller than this, outer size, in the design.
inline constexpr TwipSize kLogViewerMinimumSize{6345, 4775};
// The size it is designed at.
inline constexpr TwipSize kLogViewerDesignSize{8250, 5205};

// The least outer size for buttons of this size and tabs whose captions take `tabs` across: the
// design's minimum, or more where they need it.
TwipSize logViewerMinimumSize(TwipSize buttons, int32_t tabs);

// Where the controls go, in the window's client area. The three boxes share one place.
struct LogViewerLayout {
  TwipRect tabLogSelect;
  TwipRect txtLog;
  TwipRect cmdRefresh;
  TwipRect cmdClear;
  TwipRect cmdClose;

  friend bool operator==(const LogViewerLayout&, const LogViewerLayout&) = default;
};

// window: the outer size; a side below `minimum` is laid out at the minimum, where the window is
// held. buttons: the size of each of the three buttons, which they keep: the row ends where the
// design's does, and the strip and the boxes leave room for buttons taller than the design's.
LogViewerLayout logViewerLayout(TwipSize window, TwipSize buttons, TwipSize minimum);

}  // namespace wbu::manager
