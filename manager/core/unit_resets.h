#pragma once

// The two resets of the configuration dialog's Tools page: restarting the unit, and restoring its
// factory settings and then restarting it. Each asks first, with No as the default answer.

#include <cstdint>
#include <functional>

#include "core/device_access.h"
#include "core/text_lookup.h"

namespace wbu::manager {

enum class ResetOutcome : uint8_t {
  Declined,  // the question was answered with anything but Yes: nothing was sent
  Done,      // the bridge took the reset; the success message was shown
  Failed,    // a call failed; "Failed to reset the unit." was shown
};

// For `device` (SelectedDevice; its record's password goes with every call): the question, then
// OpenSession, ResetWbu, CloseSession, `refresh` (the main window's RefreshWithoutRescan) and the
// success message. A failing OpenSession ends the program through FatalNetworkError. After any
// other failing call the rest is skipped; the session opened is still closed, and closed before
// the failure message, so that no session stays open while the message waits for the user.
ResetOutcome ResetUnit(const DeviceAccess& access, const TextLookup& GetText, int16_t device,
                       const std::function<void()>& refresh);

// As ResetUnit, with ResetToDefault before ResetWbu in the session. After the session the bridge
// is read back into its record (ReadDeviceSettings); a read that fails counts as a failure.
// `showDefaults` then shows what was read (the pages refilled, then the main window's
// RefreshWithoutRescan) before the success message. A read cancelled at the password prompt read
// nothing: the success message comes without it.
ResetOutcome ResetToDefault(const DeviceAccess& access, const TextLookup& GetText, int16_t device,
                            const std::function<void()>& showDefaults);

}  // namespace wbu::manager
