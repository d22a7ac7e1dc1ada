/*
 * Test doubles that turn each call the manager makes on a device, the user, the progress bar or
 * the fatal stop into a line of text and look that line up in one shared Script. A test first
 * queues steps with expect(). The code under test then calls the fakes, which build the event
 * text, pass it to Script::take() and turn the returned step into an HRESULT, out parameters or a
 * dialog answer. Because the fakes refer to the same Script, the order between device calls and
 * questions is checked too. Steps still queued when the Script is destroyed fail the test.
 */
#include "scripted_session.h"

#include <sstream>
#include <string_view>
#include <utility>

#include "cli/text.h"
#include "com/bstr.h"

namespace wbu::manager::test {
namespace {

// Puts a string argument in quotes, so that it differs from a number: "2" against 2. The length
// comes from SysStringLen, which gives 0 for a null BSTR, so null and empty strings both appear as
// "" in the event text.
std::string argument(BSTR text) {
  return '"' + cli::utf8FromUtf16(std::u16string_view(text == nullptr ? u"" : text, SysStringLen(text))) +
         '"';
}
std::string argument(INT number) { return std::to_string(number); }

// Spells a call the way scripts must write it: strings quoted, numbers bare, separated by a comma
// and a space. The password "pw" and index 0 passed for GetChannel give GetChannel("pw", 0).
// Matching is by exact text, so a change of spacing or quoting here breaks every script that lists
// such a call.
template <typename... Args>
std::string signature(std::string_view method, const Args&... args) {
  std::string text(method);
  text += '(';
  // Empty for the first argument and ", " from then on, since the fold sets it after appending
  // each argument. With no arguments the fold does nothing and the result is just "method()".
  std::string_view separator;
  ((text += separator, text += argument(args), separator = ", "), ...);
  return text + ')';
}

const char* iconName(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::None:
      return "none";
    case MessageIcon::Exclamation:
      return "exclamation";
    case MessageIcon::Information:
      return "information";
    case MessageIcon::Stop:
      return "stop";
    case MessageIcon::Question:
      return "question";
  }
  // Reached only by a value outside the enumerators. The odd name then shows up in the event text
  // and in the mismatch report.
  return "?";
}

}  // namespace

// The text matters only to methods answered through answerText(); the others ignore it.
Step call(std::string event, std::string text) {
  return {std::move(event), S_OK, std::move(text), {}, false};
}
// An empty optional keeps its place in the list but writes nothing, so {std::nullopt, 1} sets only
// the second INT* of the call.
Step callWithOuts(std::string event, std::vector<std::optional<INT>> outs) {
  return {std::move(event), S_OK, {}, std::move(outs), false};
}
// Carries no text or results, so the caller's out parameters stay as they were before the call.
Step failingCall(std::string event) { return {std::move(event), WBU_E_FAILURE, {}, {}, false}; }
Step passwordTyped(std::string text) { return {"askPassword()", S_OK, std::move(text), {}, false}; }
// The cancel flag, not the empty text, marks the cancellation. passwordTyped("") is a different
// answer: the user confirmed an empty password.
Step passwordCancelled() { return {"askPassword()", S_OK, {}, {}, true}; }
// An unset cancel flag is the positive answer to any of the boxes, so this step would equally mean
// OK or Yes if given one of those questions.
Step retry(std::string question) { return {std::move(question), S_OK, {}, {}, false}; }
// Serves the three kinds of question alike: it is read as Cancel by askRetryCancel() and
// askOkCancel(), and as No by askYesNo().
Step cancel(std::string question) { return {std::move(question), S_OK, {}, {}, true}; }
// Builds the same step as retry(). It suits events whose answer nobody reads, such as setValue(2)
// or a message, and also questions to be answered OK or Yes.
Step event(std::string event) { return {std::move(event), S_OK, {}, {}, false}; }

// Used both by tests writing the script and by ScriptedUser reporting the real question, so the
// two spellings cannot drift apart. The text goes in unescaped, line breaks included, and the icon
// is one of the names from iconName().
std::string retryQuestion(const std::string& text, const std::string& title, const std::string& icon) {
  return "askRetryCancel(\"" + text + "\", \"" + title + "\", " + icon + ")";
}
std::string okCancelQuestion(const std::string& text, const std::string& title, const std::string& icon) {
  return "askOkCancel(\"" + text + "\", \"" + title + "\", " + icon + ")";
}
std::string yesNoQuestion(const std::string& text, const std::string& title, const std::string& icon) {
  return "askYesNo(\"" + text + "\", \"" + title + "\", " + icon + ")";
}
std::string messageEvent(const std::string& text, const std::string& title, const std::string& icon) {
  return "showMessage(\"" + text + "\", \"" + title + "\", " + icon + ")";
}

// Reports the steps nobody consumed, which is how a procedure that stops too early is caught.
// After a mismatch the step that was expected stays queued, so it can be listed here as well, as a
// consequence of the first failure.
Script::~Script() {
  std::ostringstream left;
  for (const Step& step : steps_) left << "\n  " << step.event;
  EXPECT_TRUE(steps_.empty()) << "expected events that never came:" << left.str();
}

// Appends to whatever is still queued, so a test may build its script in several calls.
void Script::expect(std::vector<Step> steps) {
  for (Step& step : steps) steps_.push_back(std::move(step));
}

// Consumes a step only on an exact match; a mismatch leaves the front step waiting. With A, B
// queued, the events B, A report B as unexpected, then match A, and leave B for the destructor to
// report. The failures are non-fatal, so the code under test keeps running and callers must handle
// the empty result.
std::optional<Step> Script::take(const std::string& event) {
  // Recorded before any check, so that unexpected events appear in the journal too.
  journal_.push_back(event);
  if (steps_.empty()) {
    ADD_FAILURE() << "unexpected event " << event << " after the end of the script";
    return std::nullopt;
  }
  if (steps_.front().event != event) {
    ADD_FAILURE() << "unexpected event " << event << "\n  expected " << steps_.front().event;
    return std::nullopt;
  }
  // Moved out before pop_front() destroys the element.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  return step;
}

// ---- ScriptedTalk

HRESULT ScriptedTalk::answer(const std::string& event) {
  const std::optional<Step> step = script_.take(event);
  return step ? step->result : WBU_E_FAILURE;
}

// Writes the out parameter only when the step succeeds; a failing or unexpected call leaves it
// untouched. On success the BSTR is released from its wrapper, so freeing it is up to the caller,
// as usual for COM out strings.
HRESULT ScriptedTalk::answerText(const std::string& event, BSTR* out) {
  const std::optional<Step> step = script_.take(event);
  if (!step) return WBU_E_FAILURE;
  if (step->result == S_OK) {
    const std::optional<std::u16string> text = cli::utf16FromUtf8(step->text);
    // Bad text in the script is a mistake in the test itself: it fails the test, and the call goes
    // on with an empty string.
    EXPECT_TRUE(text.has_value()) << "the script's answer to " << event << " is not UTF-8";
    *out = com::Bstr(text.value_or(u"")).release();
  }
  return step->result;
}

// Pairs the scripted results with the INT* parameters by position. For FWUPGUpload, {50, 0} writes
// 50 to percent and 0 to retval. Unlike answerText(), it writes them whatever the step's result
// is, so a failing step with results can be scripted too.
HRESULT ScriptedTalk::answerInts(const std::string& event, std::vector<INT*> outs) {
  const std::optional<Step> step = script_.take(event);
  if (!step) return WBU_E_FAILURE;
  EXPECT_LE(step->outs.size(), outs.size()) << "the script gives too many results for " << event;
  // Bounded by both lists: surplus results are dropped after the failure above, and parameters
  // beyond the scripted results stay unwritten.
  for (std::size_t i = 0; i < step->outs.size() && i < outs.size(); ++i) {
    if (step->outs[i]) *outs[i] = *step->outs[i];
  }
  return step->result;
}

// Records the bare name followed by "(...)", a spelling signature() does not produce for the
// scripted methods, so take() normally reports a mismatch. The call fails in any case, and the
// arguments and out parameters are not looked at.
HRESULT ScriptedTalk::unexpected(const std::string& method) {
  script_.take(method + "(...)");
  return WBU_E_FAILURE;
}

// The fake is handed over directly as an IWbuTalk, so interface queries and late-bound dispatch
// are treated as unexpected calls.
HRESULT ScriptedTalk::QueryInterface(const IID&, void**) { return unexpected("QueryInterface"); }
HRESULT ScriptedTalk::GetTypeInfoCount(UINT*) { return unexpected("GetTypeInfoCount"); }
HRESULT ScriptedTalk::GetTypeInfo(UINT, LCID, ITypeInfo**) { return unexpected("GetTypeInfo"); }
HRESULT ScriptedTalk::GetIDsOfNames(const IID&, OLECHAR**, UINT, LCID, DISPID*) {
  return unexpected("GetIDsOfNames");
}
HRESULT ScriptedTalk::Invoke(DISPID, const IID&, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return unexpected("Invoke");
}

HRESULT ScriptedTalk::OpenSession() { return answer("OpenSession()"); }
HRESULT ScriptedTalk::CloseSession() { return answer("CloseSession()"); }
HRESULT ScriptedTalk::Scan() { return answer("Scan()"); }
HRESULT ScriptedTalk::GetDeviceCount(INT* ret) { return answerInts("GetDeviceCount()", {ret}); }
// Only GetIpAddressStrEx, the variant taking a password, can be scripted. The same goes for
// GetFirmwareVersion and GetFirmwareVersionEx, whereas both forms of GetStationName are accepted.
HRESULT ScriptedTalk::GetIpAddressStr(BSTR*, INT) { return unexpected("GetIpAddressStr"); }
// As in the other getters, the event names only the inputs. The out pointer is left out because
// its address would mean nothing in a script.
HRESULT ScriptedTalk::GetMacAddressStr(BSTR* ret, INT index) {
  return answerText(signature("GetMacAddressStr", index), ret);
}
HRESULT ScriptedTalk::GetStationName(BSTR* ret, INT index) {
  return answerText(signature("GetStationName", index), ret);
}
HRESULT ScriptedTalk::GetDeviceSerialNumber(BSTR* ret, INT index) {
  return answerText(signature("GetDeviceSerialNumber", index), ret);
}
HRESULT ScriptedTalk::GetFirmwareVersion(BSTR*, INT) { return unexpected("GetFirmwareVersion"); }
HRESULT ScriptedTalk::GetESSID(BSTR* ret, BSTR password, INT index) {
  return answerText(signature("GetESSID", password, index), ret);
}
HRESULT ScriptedTalk::GetRadioOperationMode(BSTR*, BSTR, INT) { return unexpected("GetRadioOperationMode"); }
HRESULT ScriptedTalk::GetNetmask(BSTR* ret, BSTR password, INT index) {
  return answerText(signature("GetNetmask", password, index), ret);
}
HRESULT ScriptedTalk::GetGateway(BSTR* ret, BSTR password, INT index) {
  return answerText(signature("GetGateway", password, index), ret);
}
HRESULT ScriptedTalk::GetMediaReservation(BSTR* ret, BSTR password, INT index) {
  return answerText(signature("GetMediaReservation", password, index), ret);
}
HRESULT ScriptedTalk::GetTransmitRate(BSTR* ret, BSTR password, INT index) {
  return answerText(signature("GetTransmitRate", password, index), ret);
}
HRESULT ScriptedTalk::GetAntennaDiversity(BSTR*, BSTR, INT) { return unexpected("GetAntennaDiversity"); }
HRESULT ScriptedTalk::GetChannel(BSTR* ret, BSTR password, INT index) {
  return answerText(signature("GetChannel", password, index), ret);
}
HRESULT ScriptedTalk::GetMacAddressStrEx(BSTR*, BSTR, INT) { return unexpected("GetMacAddressStrEx"); }
HRESULT ScriptedTalk::GetEnableEncryptionStatus(BSTR* ret, BSTR password, INT index) {
  return answerText(signature("GetEnableEncryptionStatus", password, index), ret);
}
HRESULT ScriptedTalk::GetCurrentTransmitKey(BSTR* ret, BSTR password, INT index) {
  return answerText(signature("GetCurrentTransmitKey", password, index), ret);
}
// The key number comes before the device index: key 1 of the bridge in slot 2 is
// GetEncryptionKeyValue("pw", 1, 2).
HRESULT ScriptedTalk::GetEncryptionKeyValue(BSTR* ret, BSTR password, INT key, INT index) {
  return answerText(signature("GetEncryptionKeyValue", password, key, index), ret);
}
HRESULT ScriptedTalk::GetPassword(BSTR*, BSTR, INT) { return unexpected("GetPassword"); }
HRESULT ScriptedTalk::GetApRefreshPeriod(BSTR*, BSTR, INT) { return unexpected("GetApRefreshPeriod"); }
HRESULT ScriptedTalk::GetBroadcastStatus(BSTR*, BSTR, INT) { return unexpected("GetBroadcastStatus"); }
HRESULT ScriptedTalk::GetRouteStatus(BSTR*, BSTR, INT) { return unexpected("GetRouteStatus"); }
// Setters list the new value first, then the password, then the index, for example
// SetESSID("plant", "pw", 2). Swapped strings therefore show up as a mismatch.
HRESULT ScriptedTalk::SetESSID(BSTR value, BSTR password, INT index) {
  return answer(signature("SetESSID", value, password, index));
}
HRESULT ScriptedTalk::SetStationName(BSTR value, BSTR password, INT index) {
  return answer(signature("SetStationName", value, password, index));
}
HRESULT ScriptedTalk::SetRadioOperationMode(BSTR, BSTR, INT) { return unexpected("SetRadioOperationMode"); }
HRESULT ScriptedTalk::SetMacAddressStrEx(BSTR, BSTR, INT) { return unexpected("SetMacAddressStrEx"); }
HRESULT ScriptedTalk::SetAntennaDiversityStatus(BSTR, BSTR, INT) {
  return unexpected("SetAntennaDiversityStatus");
}
HRESULT ScriptedTalk::SetTransmitRate(BSTR value, BSTR password, INT index) {
  return answer(signature("SetTransmitRate", value, password, index));
}
HRESULT ScriptedTalk::SetMediaReservation(BSTR value, BSTR password, INT index) {
  return answer(signature("SetMediaReservation", value, password, index));
}
HRESULT ScriptedTalk::SetEnableEncryptionStatus(BSTR value, BSTR password, INT index) {
  return answer(signature("SetEnableEncryptionStatus", value, password, index));
}
HRESULT ScriptedTalk::SetIpAddressStr(BSTR value, BSTR password, INT index) {
  return answer(signature("SetIpAddressStr", value, password, index));
}
HRESULT ScriptedTalk::SetNetmaskStr(BSTR value, BSTR password, INT index) {
  return answer(signature("SetNetmaskStr", value, password, index));
}
HRESULT ScriptedTalk::SetGatewayValue(BSTR value, BSTR password, INT index) {
  return answer(signature("SetGatewayValue", value, password, index));
}
HRESULT ScriptedTalk::SetCurrentTransmitKey(BSTR value, BSTR password, INT index) {
  return answer(signature("SetCurrentTransmitKey", value, password, index));
}
HRESULT ScriptedTalk::SetEncryptionKeyValue(BSTR value, BSTR password, INT key, INT index) {
  return answer(signature("SetEncryptionKeyValue", value, password, key, index));
}
HRESULT ScriptedTalk::ResetWbu(BSTR password, INT index) { return answer(signature("ResetWbu", password, index)); }
HRESULT ScriptedTalk::ChangePassword(BSTR value, BSTR password, INT index) {
  return answer(signature("ChangePassword", value, password, index));
}
HRESULT ScriptedTalk::ResetToDefault(BSTR password, INT index) {
  return answer(signature("ResetToDefault", password, index));
}
HRESULT ScriptedTalk::GetIpAddressStrEx(BSTR* ret, BSTR password, INT index) {
  return answerText(signature("GetIpAddressStrEx", password, index), ret);
}
HRESULT ScriptedTalk::GetStationNameEx(BSTR* ret, BSTR password, INT index) {
  return answerText(signature("GetStationNameEx", password, index), ret);
}
HRESULT ScriptedTalk::SetChannel(BSTR value, BSTR password, INT index) {
  return answer(signature("SetChannel", value, password, index));
}
HRESULT ScriptedTalk::ReadEventLog(BSTR* ret, INT index) {
  return answerText(signature("ReadEventLog", index), ret);
}
HRESULT ScriptedTalk::ClearEventLog(INT index) { return answer(signature("ClearEventLog", index)); }
HRESULT ScriptedTalk::ReadRoamLog(BSTR* ret, INT index) {
  return answerText(signature("ReadRoamLog", index), ret);
}
HRESULT ScriptedTalk::ReadForwardTable(BSTR* ret, INT index) {
  return answerText(signature("ReadForwardTable", index), ret);
}
// The firmware calls do not share one argument order: here the password precedes the index, while
// the calls below put the index first. The event follows each method's own parameter order.
HRESULT ScriptedTalk::FWUpgPrep(BSTR password, INT index, BSTR image, INT* components, INT* retval) {
  return answerInts(signature("FWUpgPrep", password, index, image), {components, retval});
}
HRESULT ScriptedTalk::FWUPGSeekComp(INT component, INT index, BSTR password, INT* retval) {
  return answerInts(signature("FWUPGSeekComp", component, index, password), {retval});
}
HRESULT ScriptedTalk::FWUPGUpload(INT component, INT index, BSTR password, INT* percent, INT* retval) {
  return answerInts(signature("FWUPGUpload", component, index, password), {percent, retval});
}
HRESULT ScriptedTalk::FWUPGFinalChecksum(INT index, BSTR password, INT* retval) {
  return answerInts(signature("FWUPGFinalChecksum", index, password), {retval});
}
HRESULT ScriptedTalk::FWUPGCleanUp() { return answer("FWUPGCleanUp()"); }
// Two results are independent here: the HRESULT says whether the call worked, and retval carries
// the device's answer. A script can thus let the call succeed while retval is nonzero.
HRESULT ScriptedTalk::ChallengePassword(INT index, BSTR password, INT* retval) {
  return answerInts(signature("ChallengePassword", index, password), {retval});
}
HRESULT ScriptedTalk::GetESSIDEx(BSTR* ret, INT index) {
  return answerText(signature("GetESSIDEx", index), ret);
}
HRESULT ScriptedTalk::GetRSSI_Enable(INT index, INT* retval) {
  return answerInts(signature("GetRSSI_Enable", index), {retval});
}
HRESULT ScriptedTalk::GetRSSI_Disable(INT index, INT* retval) {
  return answerInts(signature("GetRSSI_Disable", index), {retval});
}
HRESULT ScriptedTalk::GetRSSI_Clear(INT index, INT* retval) {
  return answerInts(signature("GetRSSI_Clear", index), {retval});
}
// Takes up to ten results in parameter order, with retval last. A script that wants to set only
// retval needs nine empty entries in front of it.
HRESULT ScriptedTalk::GetRSSI_GetStats(INT index, INT* last, INT* count, INT* minimum, INT* average, INT* maximum,
                                       INT* windowCount, INT* windowMinimum, INT* windowAverage,
                                       INT* windowMaximum, INT* retval) {
  return answerInts(signature("GetRSSI_GetStats", index), {last, count, minimum, average, maximum, windowCount,
                                                          windowMinimum, windowAverage, windowMaximum, retval});
}
HRESULT ScriptedTalk::GetSupportedChannelMap(INT index, BSTR password, INT* map, INT* retval) {
  return answerInts(signature("GetSupportedChannelMap", index, password), {map, retval});
}
HRESULT ScriptedTalk::GetFirmwareVersionEx(BSTR* ret, BSTR password, INT index) {
  return answerText(signature("GetFirmwareVersionEx", password, index), ret);
}

// ---- the user, the progress bar and the fatal stop

std::optional<std::string> ScriptedUser::askPassword() {
  std::optional<Step> step = script_.take("askPassword()");
  // An event out of turn counts as a cancelled prompt, while an empty typed password is returned
  // as an empty string.
  if (!step || step->cancel) return std::nullopt;
  return std::move(step->text);
}

RetryCancelAnswer ScriptedUser::askRetryCancel(const std::string& text, const std::string& title,
                                               MessageIcon icon) {
  const std::optional<Step> step = script_.take(retryQuestion(text, title, iconName(icon)));
  // Only a matching step without the cancel flag gives Retry; the step's result and text are not
  // consulted.
  return step && !step->cancel ? RetryCancelAnswer::Retry : RetryCancelAnswer::Cancel;
}

OkCancelAnswer ScriptedUser::askOkCancel(const std::string& text, const std::string& title, MessageIcon icon) {
  const std::optional<Step> step = script_.take(okCancelQuestion(text, title, iconName(icon)));
  return step && !step->cancel ? OkCancelAnswer::Ok : OkCancelAnswer::Cancel;
}

YesNoAnswer ScriptedUser::askYesNo(const std::string& text, const std::string& title, MessageIcon icon) {
  const std::optional<Step> step = script_.take(yesNoQuestion(text, title, iconName(icon)));
  return step && !step->cancel ? YesNoAnswer::Yes : YesNoAnswer::No;
}

void ScriptedUser::showMessage(const std::string& text, const std::string& title, MessageIcon icon) {
  // There is no answer to give, so the returned step is dropped; a mismatch has already failed the
  // test inside take().
  script_.take(messageEvent(text, title, iconName(icon)));
}

void ScriptedProgress::setMaximum(int32_t maximum) {
  script_.take("setMaximum(" + std::to_string(maximum) + ")");
}
void ScriptedProgress::setValue(int32_t value) { script_.take("setValue(" + std::to_string(value) + ")"); }

// Records the event first, since nothing after the throw would run. It throws even when the event
// was not expected, because the function must not return to its caller.
void ThrowingFatalStop::FatalNetworkError() {
  script_.take("FatalNetworkError()");
  throw ProgramEnded{};
}

}  // namespace wbu::manager::test
