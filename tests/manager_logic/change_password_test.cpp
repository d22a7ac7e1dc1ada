/*
 * Checks the password change from the typed entry to the cached password. changePassword first
 * compares the three typed texts with one another and with the cached password; a refusal shows a
 * message and opens no session. An accepted entry is sent in one session, confirmed by a challenge
 * with the new password, reported, and only then found in the cache. ChangeRun sets up the manager
 * state for the tests, and each test scripts the exact order of calls and messages.
 */
#include "core/change_password.h"

#include <gtest/gtest.h>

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

using test::builtIn;

// A slot other than 0, so that a call naming the wrong bridge shows.
constexpr int16_t kDevice = 2;

// The refusals and the failure share this title and icon; the success message and those about
// unsendable characters have titles of their own.
std::string exclamation(const std::string& text) {
  return test::messageEvent(text, "Change Password Error", "exclamation");
}
const Step kFailedMessage = test::event(exclamation("Change password process failed."));
const Step kChangedMessage = test::event(
    test::messageEvent("The password is changed successfully.", "Change Password Success", "information"));

// Three bridges with the third selected. The scripted manager's state is what changePassword reads
// and updates, so a test needs a fresh ChangeRun for each attempt.
struct ChangeRun {
  explicit ChangeRun(const std::string& cached = "pw") {
    manager.state.DeviceCount = 3;
    manager.state.SelectedDevice = kDevice;
    manager.state.Devices[kDevice].Index = kDevice;
    manager.state.Devices[kDevice].Password = cached;
  }
  PasswordChangeOutcome run(const PasswordChangeEntry& typed) {
    return changePassword(manager.access(), builtIn, kDevice, typed);
  }
  // Returns a reference into the live state, so reading it after run() shows whether the cache was
  // replaced.
  const std::string& cached() const { return manager.state.Devices[kDevice].Password; }

  ScriptedManager manager;
};

// ---- refusals: in the order of the checks, each with its message, nothing sent

struct RefusalCase {
  std::string name;
  PasswordChangeEntry typed;  // against the cached "pw"
  PasswordChangeOutcome outcome;
  std::string message;
};

class PasswordChangeRefusalTest : public testing::TestWithParam<RefusalCase> {};

// The message is the one event in the script: a refusal that still opened a session would depart
// from it. The cache is checked as well, since a changed one would no longer match the bridge's
// password.
TEST_P(PasswordChangeRefusalTest, ShowsItsMessageSendsNothingAndKeepsTheCachedPassword) {
  const RefusalCase& c = GetParam();
  ChangeRun run;
  run.manager.script.expect({test::event(c.message)});
  EXPECT_EQ(run.run(c.typed), c.outcome);
  EXPECT_EQ(run.cached(), "pw");
}

const std::string kCurrentInvalid = exclamation("The current password is invalid. Please re-enter.");
const std::string kNoMatch = exclamation("The new passwords do not match. Please re-enter.");
// The bytes CF 89 are the UTF-8 form of U+03C9; the message quotes the character and also gives
// its code.
const std::string kCharacterNotSent = test::messageEvent(
    "A bridge cannot hold the character \"\xCF\x89\" (U+03C9). Use only the characters of "
    "Windows-1252 (Western European).",
    "Text Cannot Be Sent", "exclamation");
const std::string kSameAsCurrent =
    exclamation("The current password and the new password should not be the same.\r\nPlease re-enter.");

// Entries with two faults pin the order. "px", "new", "other" is answered as a wrong current
// password, "pw", "pw", "new" as a mismatch, and a new password with an unsendable character but
// another confirmation as a mismatch too. Comparisons respect case: "PW" is not "pw" and "New" is
// not "new".
INSTANTIATE_TEST_SUITE_P(
    Checks, PasswordChangeRefusalTest,
    testing::Values(
        RefusalCase{
            "WrongCurrent", {"px", "new", "new"}, PasswordChangeOutcome::CurrentInvalid, kCurrentInvalid},
        RefusalCase{"CurrentInAnotherCase",
                    {"PW", "new", "new"},
                    PasswordChangeOutcome::CurrentInvalid,
                    kCurrentInvalid},
        RefusalCase{"EmptyCurrentForACachedOne",
                    {"", "new", "new"},
                    PasswordChangeOutcome::CurrentInvalid,
                    kCurrentInvalid},
        RefusalCase{"WrongCurrentIsCheckedBeforeTheMismatch",
                    {"px", "new", "other"},
                    PasswordChangeOutcome::CurrentInvalid,
                    kCurrentInvalid},
        RefusalCase{"Mismatch", {"pw", "new", "New"}, PasswordChangeOutcome::NoMatch, kNoMatch},
        RefusalCase{"ConfirmationEmpty", {"pw", "new", ""}, PasswordChangeOutcome::NoMatch, kNoMatch},
        RefusalCase{"MismatchIsCheckedBeforeTheSameness",
                    {"pw", "pw", "new"},
                    PasswordChangeOutcome::NoMatch,
                    kNoMatch},
        RefusalCase{
            "SameAsCurrent", {"pw", "pw", "pw"}, PasswordChangeOutcome::SameAsCurrent, kSameAsCurrent},
        // The component would send "?" in the place of what Windows-1252 lacks.
        RefusalCase{"NewOutsideTheCodePage",
                    {"pw", "n\xCF\x89", "n\xCF\x89"},
                    PasswordChangeOutcome::NotSendable,
                    kCharacterNotSent},
        RefusalCase{
            "NewWithAControlCharacter",
            {"pw", "n\tw", "n\tw"},
            PasswordChangeOutcome::NotSendable,
            test::messageEvent("A bridge setting cannot hold a control character such as a line break or "
                               "a tab (U+0009 here).",
                               "Text Cannot Be Sent", "exclamation")},
        RefusalCase{"MismatchIsCheckedBeforeTheCharacters",
                    {"pw", "n\xCF\x89", "new"},
                    PasswordChangeOutcome::NoMatch,
                    kNoMatch}),
    CaseName{});

// ---- the session

TEST(PasswordChangeTest, ChangesChecksReportsAndCachesTheNewPasswordInOneSession) {
  // ChangePassword takes the new password before the old one. The challenge then has to use the
  // new one, as the bridge no longer answers to "pw", and the success message is shown before the
  // session closes.
  ChangeRun run;
  run.manager.script.expect({call("OpenSession()"), call("ChangePassword(\"new\", \"pw\", 2)"),
                             challenge(kDevice, "new", 0), kChangedMessage, call("CloseSession()")});
  EXPECT_EQ(run.run({"pw", "new", "new"}), PasswordChangeOutcome::Changed);
  EXPECT_EQ(run.cached(), "new");
}

// An empty cached password is not treated as missing: the empty box equals it, and "" is sent as
// the old password.
TEST(PasswordChangeTest, AnEmptyCachedPasswordIsMatchedByAnEmptyCurrentBox) {
  ChangeRun run("");
  run.manager.script.expect({call("OpenSession()"), call("ChangePassword(\"secret\", \"\", 2)"),
                             challenge(kDevice, "secret", 0), kChangedMessage, call("CloseSession()")});
  EXPECT_EQ(run.run({"", "secret", "secret"}), PasswordChangeOutcome::Changed);
  EXPECT_EQ(run.cached(), "secret");
}

// By the time the session closes the bridge has accepted the new password, so the result stays
// Changed and the cache is replaced. Going back to "pw" would leave the cache out of step with the
// bridge.
TEST(PasswordChangeTest, AFailingCloseSessionLeavesTheOutcome) {
  ChangeRun run;
  run.manager.script.expect({call("OpenSession()"), call("ChangePassword(\"new\", \"pw\", 2)"),
                             challenge(kDevice, "new", 0), kChangedMessage, failingCall("CloseSession()")});
  EXPECT_EQ(run.run({"pw", "new", "new"}), PasswordChangeOutcome::Changed);
  EXPECT_EQ(run.cached(), "new");
}

// The entry itself is valid, so the checks are passed and the session is the first thing to fail.
// No failure message is scripted, because the fatal error takes its place.
TEST(PasswordChangeTest, AFailingOpenSessionEndsTheProgramBeforeAnythingIsSent) {
  ChangeRun run;
  run.manager.script.expect({failingCall("OpenSession()"), test::event("FatalNetworkError()")});
  EXPECT_THROW(run.run({"pw", "new", "new"}), ProgramEnded);
  EXPECT_EQ(run.cached(), "pw");
}

struct FailureCase {
  std::string name;
  std::vector<Step> calls;  // between OpenSession and the failure message
};

class PasswordChangeFailureTest : public testing::TestWithParam<FailureCase> {};

// Whatever goes wrong after OpenSession ends alike: one failure message, then CloseSession, with
// "pw" still cached.
TEST_P(PasswordChangeFailureTest, ReportsTheFailureClosesTheSessionAndKeepsTheCachedPassword) {
  ChangeRun run;
  run.manager.script.expect(
      join({{call("OpenSession()")}, GetParam().calls, {kFailedMessage, call("CloseSession()")}}));
  EXPECT_EQ(run.run({"pw", "new", "new"}), PasswordChangeOutcome::Failed);
  EXPECT_EQ(run.cached(), "pw");
}

// The three ways to fail are a challenge that answers 1 where 0 would confirm, a challenge call
// that fails, and a ChangePassword that fails. After the last of these no challenge may follow.
INSTANTIATE_TEST_SUITE_P(
    Calls, PasswordChangeFailureTest,
    testing::Values(
        FailureCase{"CheckRefusesTheNewPassword",
                    {call("ChangePassword(\"new\", \"pw\", 2)"), challenge(kDevice, "new", 1)}},
        FailureCase{"CheckCallFails",
                    {call("ChangePassword(\"new\", \"pw\", 2)"), failingChallenge(kDevice, "new")}},
        // A bridge that stopped answering fails the change but would pass the check.
        FailureCase{"ChangeFailsAndTheCheckIsNotAsked", {failingCall("ChangePassword(\"new\", \"pw\", 2)")}}),
    CaseName{});

}  // namespace
}  // namespace wbu::manager
