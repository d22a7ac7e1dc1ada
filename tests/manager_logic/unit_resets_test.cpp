/*
 * Runs the two reset procedures, ResetUnit and ResetToDefault, against a scripted bridge session.
 * Each test first gives the script the questions, device calls and messages it expects, then
 * starts a procedure on a ResetRun and checks the outcome it returns. Both procedures ask first,
 * do their device work in one session and report only after that session is closed. ResetToDefault
 * then opens a second session to read the bridge's values back before it reports. Behaviour the
 * two have in common is tested once with the procedure as parameter.
 */
#include "core/unit_resets.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge_reads.h"
#include "core/texts.h"
#include "named_case.h"
#include "scripted_session.h"
#include "test_support.h"

namespace wbu::manager {
namespace {

using com::test::CaseName;
using test::call;
using test::challenge;
using test::failingCall;
using test::failingChallenge;
using test::join;
using test::PrintTo;
using test::ProgramEnded;
using test::ScriptedManager;
using test::Step;
using test::valueReads;

using test::builtIn;

// A slot other than 0, so that a call naming the wrong bridge shows.
constexpr int16_t kDevice = 2;

// The same text serves for both answers: wrapped in test::event the procedure goes on, wrapped in
// test::cancel it ends as Declined.
const std::string kResetUnitQuestion = test::yesNoQuestion(
    "You are about to reset the unit.\r\nAre you sure you want to continue?", "Reset Unit", "question");
const std::string kResetToDefaultQuestion = test::yesNoQuestion(
    "Warning: \r\n\r\n"
    "Resetting the unit to the default settings\r\n"
    "will delete any changes you have made to the configuration.\r\n\r\n"
    "Are you sure you want to continue?",
    "Reset To Default", "question");

// Both procedures end in this one message, so a failed ResetToDefault also speaks of resetting the
// unit, not of the default settings.
const Step kFailureMessage =
    test::event(test::messageEvent("Failed to reset the unit.", "Device not responding", "exclamation"));

// What the windows do between the last device step and the success message.
const Step kShown = test::event("shown()");

using ResetProcedure = ResetOutcome (*)(const DeviceAccess&, const TextLookup&, int16_t,
                                        const std::function<void()>&);

// The selected bridge in slot kDevice, as read before the reset.
struct ResetRun {
  // Three bridges make slot 2 the last valid one. The password "pw" has to turn up in the scripted
  // device calls, and "Gate" differs from the station name the read-back delivers, so a test can
  // tell the old record from the new.
  ResetRun() {
    manager.state.DeviceCount = 3;
    manager.state.SelectedDevice = kDevice;
    DeviceSettings& record = manager.state.Devices[kDevice];
    record.Index = kDevice;
    record.Password = "pw";
    record.StationName = "Gate";
  }

  // The callback takes its step from the same script as the device calls, which ties the refresh
  // to its place among them. The script must therefore be set before this is called, with kShown
  // in it just where a refresh is due.
  ResetOutcome run(ResetProcedure procedure) {
    return procedure(manager.access(), builtIn, kDevice, [this] { manager.script.take(kShown.event); });
  }

  ScriptedManager manager;
};

// ---- what both resets share

struct ProcedureCase {
  std::string name;
  ResetProcedure procedure;
  std::string question;
};

class EachResetTest : public testing::TestWithParam<ProcedureCase> {};

TEST_P(EachResetTest, AnsweringNoMakesNoDeviceCall) {
  ResetRun run;
  // The question is the whole script: after a No there is no step left for a session to open.
  run.manager.script.expect({test::cancel(GetParam().question)});
  EXPECT_EQ(run.run(GetParam().procedure), ResetOutcome::Declined);
}

TEST_P(EachResetTest, AFailingOpenSessionEndsTheProgram) {
  ResetRun run;
  // Failing to open is handled apart from the later failures: there is no session to close and no
  // failure message, and the outcome is never returned because ProgramEnded is thrown.
  run.manager.script.expect(
      {test::event(GetParam().question), failingCall("OpenSession()"), test::event("FatalNetworkError()")});
  EXPECT_THROW(run.run(GetParam().procedure), ProgramEnded);
}

INSTANTIATE_TEST_SUITE_P(Procedures, EachResetTest,
                         testing::Values(ProcedureCase{"ResetUnit", &ResetUnit, kResetUnitQuestion},
                                         ProcedureCase{"ResetToDefault", &ResetToDefault,
                                                       kResetToDefaultQuestion}),
                         CaseName{});

// ---- success

std::vector<Step> readBack() {
  // The second session of ResetToDefault, on success. The 0 given to challenge lets the value
  // reads follow at once; the cancelled read-back below gives 1 and meets the password prompt
  // instead.
  return join({{call("OpenSession()"), challenge(kDevice, "pw", 0)},
               valueReads(kDevice, "pw"),
               {call("CloseSession()")}});
}

TEST(ResetUnitTest, ResetsInOneSessionThenRefreshesThenReports) {
  ResetRun run;
  run.manager.script.expect({test::event(kResetUnitQuestion), call("OpenSession()"),
                             call("ResetWbu(\"pw\", 2)"), call("CloseSession()"), kShown,
                             test::event(test::messageEvent("The unit has been reset successfully.",
                                                            "Reset Unit", "information"))});
  EXPECT_EQ(run.run(&ResetUnit), ResetOutcome::Done);
}

TEST(ResetToDefaultTest, RestoresAndRestartsInOneSessionThenReadsBackBeforeShowingAndReporting) {
  ResetRun run;
  // Filled inside the callback, not after the procedure returns, so it proves that the record was
  // already renewed when the windows were refreshed. For this the test passes its own callback
  // instead of using run(), and so its script has no kShown.
  std::string shownStation;
  run.manager.script.expect(
      join({{test::event(kResetToDefaultQuestion), call("OpenSession()"), call("ResetToDefault(\"pw\", 2)"),
             call("ResetWbu(\"pw\", 2)"), call("CloseSession()")},
            readBack(),
            {test::event(test::messageEvent("The unit has been reset to default settings.",
                                            "Reset To Default", "information"))}}));
  const ResetOutcome outcome = ResetToDefault(run.manager.access(), builtIn, kDevice, [&] {
    shownStation = run.manager.state.Devices[kDevice].StationName;
  });
  EXPECT_EQ(outcome, ResetOutcome::Done);
  EXPECT_EQ(shownStation, "Boiler House") << "the windows are shown the record as read back";
}

// ---- failure: the rest skipped, the session closed, then the failure message

struct FailureCase {
  std::string name;
  ResetProcedure procedure;
  std::string question;
  std::vector<Step> calls;  // after the question, up to the failure message
};

class ResetFailureTest : public testing::TestWithParam<FailureCase> {};

// No script here contains kShown, so the windows keep what they showed before the failure.
TEST_P(ResetFailureTest, ClosesTheSessionAndReportsWithoutShowingAnything) {
  const FailureCase& c = GetParam();
  ResetRun run;
  run.manager.script.expect(join({{test::event(c.question)}, c.calls, {kFailureMessage}}));
  EXPECT_EQ(run.run(c.procedure), ResetOutcome::Failed);
}

// A first session without any failure, for the cases where only the read-back goes wrong.
const std::vector<Step> kDefaultsSession{call("OpenSession()"), call("ResetToDefault(\"pw\", 2)"),
                                         call("ResetWbu(\"pw\", 2)"), call("CloseSession()")};

// A device call that fails inside a session is still followed by CloseSession, while a
// CloseSession that fails is not tried again. A failing ResetToDefault call leaves out ResetWbu.
// An error in the read-back counts as Failed even though the defaults were restored and the unit
// restarted in the session before.
INSTANTIATE_TEST_SUITE_P(
    Steps, ResetFailureTest,
    testing::Values(
        FailureCase{"ResetWbuOfResetUnit",
                    &ResetUnit,
                    kResetUnitQuestion,
                    {call("OpenSession()"), failingCall("ResetWbu(\"pw\", 2)"), call("CloseSession()")}},
        FailureCase{"CloseSessionOfResetUnit",
                    &ResetUnit,
                    kResetUnitQuestion,
                    {call("OpenSession()"), call("ResetWbu(\"pw\", 2)"), failingCall("CloseSession()")}},
        FailureCase{
            "ResetToDefaultSkipsTheRestart",
            &ResetToDefault,
            kResetToDefaultQuestion,
            {call("OpenSession()"), failingCall("ResetToDefault(\"pw\", 2)"), call("CloseSession()")}},
        FailureCase{"ResetWbuOfResetToDefault",
                    &ResetToDefault,
                    kResetToDefaultQuestion,
                    {call("OpenSession()"), call("ResetToDefault(\"pw\", 2)"),
                     failingCall("ResetWbu(\"pw\", 2)"), call("CloseSession()")}},
        FailureCase{"CloseSessionOfResetToDefaultSkipsTheReadBack",
                    &ResetToDefault,
                    kResetToDefaultQuestion,
                    {call("OpenSession()"), call("ResetToDefault(\"pw\", 2)"), call("ResetWbu(\"pw\", 2)"),
                     failingCall("CloseSession()")}},
        FailureCase{
            "ReadBackDeviceError", &ResetToDefault, kResetToDefaultQuestion,
            join({kDefaultsSession,
                  {call("OpenSession()"), failingChallenge(kDevice, "pw"), call("CloseSession()")}})}),
    CaseName{});

// Cancelling differs from a device error in the read-back: the outcome is Done with the success
// message, since the reset itself went through. The second session is still closed, and the record
// keeps "Gate".
TEST(ResetToDefaultTest, AReadBackCancelledAtThePasswordPromptReportsTheResetDoneAndShowsNothing) {
  // The factory settings may hold another password than the one cached.
  ResetRun run;
  run.manager.script.expect(join(
      {{test::event(kResetToDefaultQuestion)},
       kDefaultsSession,
       {call("OpenSession()"), challenge(kDevice, "pw", 1), test::passwordCancelled(), call("CloseSession()"),
        test::event(test::messageEvent("The unit has been reset to default settings.", "Reset To Default",
                                       "information"))}}));
  EXPECT_EQ(run.run(&ResetToDefault), ResetOutcome::Done);
  EXPECT_EQ(run.manager.state.Devices[kDevice].StationName, "Gate") << "nothing was read";
}

}  // namespace
}  // namespace wbu::manager
