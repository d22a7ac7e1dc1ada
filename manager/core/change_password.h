#pragma once

// What OK of frmChangePassword does: three checks of the typed texts against each other and the
// cached password, then one session in which the bridge is given the new password and asked
// whether it now takes it.

#include <cstdint>
#include <string>

#include "core/device_access.h"
#include "core/text_lookup.h"

namespace wbu::manager {

// The three boxes of the window, as typed.
struct PasswordChangeEntry {
  std::string oldPassword;      // txtOldPassword
  std::string newPassword;      // txtNewPassword
  std::string confirmPassword;  // txtConfirmPassword
};

enum class PasswordChangeOutcome : uint8_t {
  // Refused before anything was sent; the window stays open with the focus in the box named.
  CurrentInvalid,  // txtOldPassword is not the cached password
  NoMatch,         // txtConfirmPassword differs from txtNewPassword
  SameAsCurrent,   // txtNewPassword is the current password
  NotSendable,     // txtNewPassword holds what the bridge would not get as typed
  // After the session: the window closes.
  Failed,   // the bridge did not take the new password; the cached one stays
  Changed,  // the bridge takes the new password, which is now the cached one
};

// For `device` (SelectedDevice), whose record's Password is the cached password. Comparisons are
// exact; then the new password must be sendable as typed (the component would put "?" for a
// character outside Windows-1252). A refusal shows its message and sends nothing. Otherwise:
// OpenSession (a failure ends the program through FatalNetworkError), ChangePassword with the
// confirmation as the new password and the cached one as the current, then ChallengePassword with
// the new one. When ChangePassword itself fails the check is skipped: a bridge that does not
// answer would pass it, and the change would be reported, and the new password cached, without
// the bridge having it. The outcome's message is shown inside the session; CloseSession follows
// whatever it answers.
PasswordChangeOutcome changePassword(const DeviceAccess& access, const TextLookup& GetText, int16_t device,
                                     const PasswordChangeEntry& typed);

}  // namespace wbu::manager
