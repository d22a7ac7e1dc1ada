#include "core/change_password.h"

#include "core/sendable_text.h"
#include "core/talk_text.h"

namespace wbu::manager {
namespace {

constexpr int32_t kChangedTitle = 12650;         // "Change Password Success"
constexpr int32_t kCurrentInvalidTitle = 12651;  // "Change Password Error"
constexpr int32_t kNoMatchTitle = 12652;         // "Change Password Error"
constexpr int32_t kSameAsCurrentTitle = 12653;   // "Change Password Error"
constexpr int32_t kFailedTitle = 12654;          // "Change Password Error"
constexpr int32_t kChangedText = 12655;          // "The password is changed successfully."
constexpr int32_t kCurrentInvalidText = 12656;   // "The current password is invalid. Please re-enter."
constexpr int32_t kNoMatchText = 12657;          // "The new passwords do not match. Please re-enter."
constexpr int32_t kSameAsCurrentText = 12658;    // "The current password and the new password ..."
constexpr int32_t kReEnterText = 12659;          // "Please re-enter."
constexpr int32_t kFailedText = 12660;           // "Change password process failed."

constexpr INT kRefused = 1;

PasswordChangeOutcome refuse(const DeviceAccess& access, PasswordChangeOutcome outcome,
                             const std::string& text, const std::string& title) {
  access.user.showMessage(text, title, MessageIcon::Exclamation);
  return outcome;
}

// Whether the bridge no longer refuses `password`; a failing check counts as refused.
bool takesPassword(const DeviceAccess& access, int16_t device, const com::Bstr& password) {
  INT refused = kRefused;
  if (access.Talk.ChallengePassword(device, password.get(), &refused) != S_OK) return false;
  return refused != kRefused;
}

}  // namespace

PasswordChangeOutcome changePassword(const DeviceAccess& access, const TextLookup& GetText, int16_t device,
                                     const PasswordChangeEntry& typed) {
  DeviceSettings& record = deviceAt(access.state, device);
  if (typed.oldPassword != record.Password) {
    return refuse(access, PasswordChangeOutcome::CurrentInvalid, GetText(kCurrentInvalidText),
                  GetText(kCurrentInvalidTitle));
  }
  if (typed.newPassword != typed.confirmPassword) {
    return refuse(access, PasswordChangeOutcome::NoMatch, GetText(kNoMatchText), GetText(kNoMatchTitle));
  }
  if (typed.newPassword == typed.oldPassword) {
    return refuse(access, PasswordChangeOutcome::SameAsCurrent,
                  GetText(kSameAsCurrentText) + "\r\n" + GetText(kReEnterText), GetText(kSameAsCurrentTitle));
  }
  if (const auto refusal = checkSendableText(typed.newPassword)) {
    showRefusal(access.user, *refusal, GetText);
    return PasswordChangeOutcome::NotSendable;
  }

  if (access.Talk.OpenSession() != S_OK) access.fatal.FatalNetworkError();
  const com::Bstr newPassword = bstrFromUtf8(typed.confirmPassword);
  const com::Bstr cachedPassword = bstrFromUtf8(record.Password);
  const bool changed = access.Talk.ChangePassword(newPassword.get(), cachedPassword.get(), device) == S_OK &&
                       takesPassword(access, device, newPassword);
  PasswordChangeOutcome outcome = PasswordChangeOutcome::Failed;
  if (changed) {
    access.user.showMessage(GetText(kChangedText), GetText(kChangedTitle), MessageIcon::Information);
    record.Password = typed.confirmPassword;
    outcome = PasswordChangeOutcome::Changed;
  } else {
    access.user.showMessage(GetText(kFailedText), GetText(kFailedTitle), MessageIcon::Exclamation);
  }
  access.Talk.CloseSession();  // the outcome stands whatever closing answers
  return outcome;
}

}  // namespace wbu::manager
