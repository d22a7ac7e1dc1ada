#include "core/unit_resets.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "core/read_device_settings.h"
#include "core/talk_text.h"

namespace wbu::manager {
namespace {

constexpr int32_t kResetUnitTitle = 12523;           // "Reset Unit"
constexpr int32_t kResetUnitWarning = 12524;         // "You are about to reset the unit."
constexpr int32_t kResetUnitQuestion = 12525;        // "Are you sure you want to continue?"
constexpr int32_t kResetUnitDoneTitle = 12526;       // "Reset Unit"
constexpr int32_t kResetUnitDoneText = 12527;        // "The unit has been reset successfully."
constexpr int32_t kResetFailedTitle = 12528;         // "Device not responding"
constexpr int32_t kResetFailedText = 12529;          // "Failed to reset the unit."
constexpr int32_t kResetToDefaultTitle = 12530;      // "Reset To Default"
constexpr int32_t kResetToDefaultWarning = 12531;    // "Warning: "
constexpr int32_t kResetToDefaultEffect = 12532;     // "Resetting the unit to the default settings"
constexpr int32_t kResetToDefaultLoss = 12533;       // "will delete any changes you have made ..."
constexpr int32_t kResetToDefaultQuestion = 12534;   // "Are you sure you want to continue?"
constexpr int32_t kResetToDefaultDoneTitle = 12535;  // "Reset To Default"
constexpr int32_t kResetToDefaultDoneText = 12536;   // "The unit has been reset to default settings."

constexpr const char* kLineBreak = "\r\n";

using ResetCall = HRESULT (WBU_STDMETHODCALLTYPE IWbuTalk::*)(BSTR password, INT index);

bool confirmed(const DeviceAccess& access, const std::string& text, const std::string& title) {
  return access.user.askYesNo(text, title, MessageIcon::Question) == YesNoAnswer::Yes;
}

// One session holding `calls` up to the first that fails. A failing OpenSession ends the program;
// once open, the session is closed whatever the calls did. True when every call, the closing
// included, succeeded.
bool inOneSession(const DeviceAccess& access, int16_t device, std::initializer_list<ResetCall> calls) {
  const com::Bstr password = bstrFromUtf8(deviceAt(access.state, device).Password);
  if (access.Talk.OpenSession() != S_OK) access.fatal.FatalNetworkError();
  const bool made = std::ranges::all_of(
      calls, [&](ResetCall call) { return (access.Talk.*call)(password.get(), device) == S_OK; });
  const bool closed = access.Talk.CloseSession() == S_OK;
  return made && closed;
}

ResetOutcome failed(const DeviceAccess& access, const TextLookup& GetText) {
  access.user.showMessage(GetText(kResetFailedText), GetText(kResetFailedTitle), MessageIcon::Exclamation);
  return ResetOutcome::Failed;
}

ResetOutcome done(const DeviceAccess& access, const TextLookup& GetText, const std::function<void()>& show,
                  int32_t textId, int32_t titleId) {
  if (show) show();
  access.user.showMessage(GetText(textId), GetText(titleId), MessageIcon::Information);
  return ResetOutcome::Done;
}

}  // namespace

ResetOutcome ResetUnit(const DeviceAccess& access, const TextLookup& GetText, int16_t device,
                       const std::function<void()>& refresh) {
  const std::string question = GetText(kResetUnitWarning) + kLineBreak + GetText(kResetUnitQuestion);
  if (!confirmed(access, question, GetText(kResetUnitTitle))) return ResetOutcome::Declined;
  if (!inOneSession(access, device, {&IWbuTalk::ResetWbu})) return failed(access, GetText);
  return done(access, GetText, refresh, kResetUnitDoneText, kResetUnitDoneTitle);
}

ResetOutcome ResetToDefault(const DeviceAccess& access, const TextLookup& GetText, int16_t device,
                            const std::function<void()>& showDefaults) {
  const std::string question = GetText(kResetToDefaultWarning) + kLineBreak + kLineBreak +
                               GetText(kResetToDefaultEffect) + kLineBreak + GetText(kResetToDefaultLoss) +
                               kLineBreak + kLineBreak + GetText(kResetToDefaultQuestion);
  if (!confirmed(access, question, GetText(kResetToDefaultTitle))) return ResetOutcome::Declined;
  // The factory settings take effect with the restart; the read then finds them.
  if (!inOneSession(access, device, {&IWbuTalk::ResetToDefault, &IWbuTalk::ResetWbu})) {
    return failed(access, GetText);
  }
  // The factory password may well differ from the one cached: a prompt the user cancels leaves
  // the reset done, with nothing read to show.
  const ReadResult read = ReadDeviceSettings(access, device);
  if (read == ReadResult::DeviceError) return failed(access, GetText);
  return done(access, GetText, read == ReadResult::Read ? showDefaults : nullptr, kResetToDefaultDoneText,
              kResetToDefaultDoneTitle);
}

}  // namespace wbu::manager
