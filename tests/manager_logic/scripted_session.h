#pragma once

// Fakes for the manager's procedures, all answering from one script: the Talk object, the user,
// the scan's progress bar and the fatal stop. The script lists every event expected, in order,
// with its answer, so a test checks the interleaving of device calls and questions as well.
// An event that is not the next one expected fails the test and gets a failing answer (a failed
// call, a cancelled prompt, Cancel), which ends any retry loop.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "component/iwbutalk.h"
#include "core/device_access.h"
#include "core/texts.h"

namespace wbu::manager::test {

// The built-in English texts, as a TextLookup.
inline std::string builtIn(int32_t id) { return std::string(BuiltInText(id)); }

struct Step {
  std::string event;                     // e.g. GetChannel("pw", 0), askPassword(), setValue(2)
  HRESULT result = S_OK;                 // of a Talk call
  std::string text;                      // the BSTR a Talk getter returns, or the typed password
  std::vector<std::optional<INT>> outs;  // INT* results in parameter order; nothing leaves one unwritten
  bool cancel = false;                   // the prompt or the Retry/Cancel box is cancelled
};

// A Talk call answering S_OK (and `text` when it returns a string).
Step call(std::string event, std::string text = {});
Step callWithOuts(std::string event, std::vector<std::optional<INT>> outs);
Step failingCall(std::string event);
Step passwordTyped(std::string text);
Step passwordCancelled();
// An askRetryCancel event ("askRetryCancel(text, title, icon)" as retryQuestion() spells it).
Step retry(std::string question);
Step cancel(std::string question);
Step event(std::string event);

std::string retryQuestion(const std::string& text, const std::string& title, const std::string& icon);
std::string okCancelQuestion(const std::string& text, const std::string& title, const std::string& icon);
std::string yesNoQuestion(const std::string& text, const std::string& title, const std::string& icon);
std::string messageEvent(const std::string& text, const std::string& title, const std::string& icon);

class Script {
 public:
  Script() = default;
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;
  ~Script();

  void expect(std::vector<Step> steps);
  // The next step if it is `event`; otherwise a test failure and nothing.
  std::optional<Step> take(const std::string& event);
  // Every event seen, expected or not, in order.
  const std::vector<std::string>& journal() const { return journal_; }

 private:
  std::deque<Step> steps_;
  std::vector<std::string> journal_;
};

class ScriptedTalk final : public IWbuTalk {
 public:
  explicit ScriptedTalk(Script& script) : script_(script) {}

  HRESULT WBU_STDMETHODCALLTYPE QueryInterface(const IID&, void**) override;
  ULONG WBU_STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG WBU_STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT WBU_STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override;
  HRESULT WBU_STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT WBU_STDMETHODCALLTYPE GetIDsOfNames(const IID&, OLECHAR**, UINT, LCID, DISPID*) override;
  HRESULT WBU_STDMETHODCALLTYPE Invoke(DISPID, const IID&, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                       UINT*) override;

  HRESULT WBU_STDMETHODCALLTYPE OpenSession() override;
  HRESULT WBU_STDMETHODCALLTYPE CloseSession() override;
  HRESULT WBU_STDMETHODCALLTYPE Scan() override;
  HRESULT WBU_STDMETHODCALLTYPE GetDeviceCount(INT* ret) override;
  HRESULT WBU_STDMETHODCALLTYPE GetIpAddressStr(BSTR* ret, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetMacAddressStr(BSTR* ret, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetStationName(BSTR* ret, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetDeviceSerialNumber(BSTR* ret, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetFirmwareVersion(BSTR* ret, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetESSID(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetRadioOperationMode(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetNetmask(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetGateway(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetMediaReservation(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetTransmitRate(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetAntennaDiversity(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetChannel(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetMacAddressStrEx(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetEnableEncryptionStatus(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetCurrentTransmitKey(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetEncryptionKeyValue(BSTR* ret, BSTR password, INT key, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetPassword(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetApRefreshPeriod(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetBroadcastStatus(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetRouteStatus(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetESSID(BSTR value, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetStationName(BSTR value, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetRadioOperationMode(BSTR value, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetMacAddressStrEx(BSTR value, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetAntennaDiversityStatus(BSTR value, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetTransmitRate(BSTR value, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetMediaReservation(BSTR value, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetEnableEncryptionStatus(BSTR value, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetIpAddressStr(BSTR value, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetNetmaskStr(BSTR value, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetGatewayValue(BSTR value, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetCurrentTransmitKey(BSTR value, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetEncryptionKeyValue(BSTR value, BSTR password, INT key, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE ResetWbu(BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE ChangePassword(BSTR value, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE ResetToDefault(BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetIpAddressStrEx(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetStationNameEx(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetChannel(BSTR value, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE ReadEventLog(BSTR* ret, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE ClearEventLog(INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE ReadRoamLog(BSTR* ret, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE ReadForwardTable(BSTR* ret, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE FWUpgPrep(BSTR, INT, BSTR, INT*, INT*) override;
  HRESULT WBU_STDMETHODCALLTYPE FWUPGSeekComp(INT, INT, BSTR, INT*) override;
  HRESULT WBU_STDMETHODCALLTYPE FWUPGUpload(INT, INT, BSTR, INT*, INT*) override;
  HRESULT WBU_STDMETHODCALLTYPE FWUPGFinalChecksum(INT, BSTR, INT*) override;
  HRESULT WBU_STDMETHODCALLTYPE FWUPGCleanUp() override;
  HRESULT WBU_STDMETHODCALLTYPE ChallengePassword(INT index, BSTR password, INT* retval) override;
  HRESULT WBU_STDMETHODCALLTYPE GetESSIDEx(BSTR* ret, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetRSSI_Enable(INT, INT*) override;
  HRESULT WBU_STDMETHODCALLTYPE GetRSSI_Disable(INT, INT*) override;
  HRESULT WBU_STDMETHODCALLTYPE GetRSSI_Clear(INT, INT*) override;
  HRESULT WBU_STDMETHODCALLTYPE GetRSSI_GetStats(INT, INT*, INT*, INT*, INT*, INT*, INT*, INT*, INT*, INT*,
                                                 INT*) override;
  HRESULT WBU_STDMETHODCALLTYPE GetSupportedChannelMap(INT index, BSTR password, INT* map,
                                                       INT* retval) override;
  HRESULT WBU_STDMETHODCALLTYPE GetFirmwareVersionEx(BSTR* ret, BSTR password, INT index) override;

 private:
  HRESULT answer(const std::string& event);
  HRESULT answerText(const std::string& event, BSTR* out);
  HRESULT answerInts(const std::string& event, std::vector<INT*> outs);
  // A method no procedure under test may call.
  HRESULT unexpected(const std::string& method);

  Script& script_;
};

class ScriptedUser final : public UserInteraction {
 public:
  explicit ScriptedUser(Script& script) : script_(script) {}
  std::optional<std::string> askPassword() override;
  RetryCancelAnswer askRetryCancel(const std::string& text, const std::string& title,
                                   MessageIcon icon) override;
  // Answered OK unless the step says cancel; the event is okCancelQuestion(...).
  OkCancelAnswer askOkCancel(const std::string& text, const std::string& title, MessageIcon icon) override;
  // Answered Yes unless the step says cancel (No); the event is yesNoQuestion(...).
  YesNoAnswer askYesNo(const std::string& text, const std::string& title, MessageIcon icon) override;
  void showMessage(const std::string& text, const std::string& title, MessageIcon icon) override;

 private:
  Script& script_;
};

class ScriptedProgress final : public ScanProgress {
 public:
  explicit ScriptedProgress(Script& script) : script_(script) {}
  void setMaximum(int32_t maximum) override;
  void setValue(int32_t value) override;

 private:
  Script& script_;
};

// Thrown where the program would have ended.
struct ProgramEnded {};

class ThrowingFatalStop final : public FatalStop {
 public:
  explicit ThrowingFatalStop(Script& script) : script_(script) {}
  [[noreturn]] void FatalNetworkError() override;

 private:
  Script& script_;
};

// A run of the manager against a script: its state and every fake, wired into a DeviceAccess.
struct ScriptedManager {
  Script script;
  ManagerState state;
  ScriptedTalk talk{script};
  ScriptedUser user{script};
  ScriptedProgress progress{script};
  ThrowingFatalStop fatal{script};

  DeviceAccess access() { return {state, talk, user, fatal}; }
};

}  // namespace wbu::manager::test
