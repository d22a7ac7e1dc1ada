/*
 * Checks how edited configuration pages become calls to a bridge. checkApply weighs the controls
 * and the key store against the record last read and gives either values or a refusal; planApply
 * turns accepted values into the calls that differ from the record, closed by a reset;
 * writeApplyPlan sends such a plan in a scripted session and then reads the bridge again. The
 * fixtures for record, pages and key store agree with one another, so a case is just the edit it
 * makes. A change to one fixture has to be carried into the others, or unchanged cases start to
 * plan writes.
 */
#include "core/apply_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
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
using test::callWithOuts;
using test::challenge;
using test::failingCall;
using test::join;
using test::PrintTo;
using test::ProgramEnded;
using test::quoted;
using test::ScriptedManager;
using test::Step;
using test::valueReads;

using test::builtIn;

// The bridge as last read: what the plan compares with.
DeviceSettings recorded() {
  DeviceSettings record;
  // Index and password return as the trailing arguments of the scripted writes, as in
  // SetChannel("11", "pw", 0), so kWrites and reRead() have to change together with them.
  record.Index = 0;
  record.Password = "pw";
  record.StationName = "Boiler House";
  record.Essid = "plant";
  record.Channel = "6";
  record.IpAddress = "10.0.0.7";
  record.Netmask = "255.255.255.0";
  record.Gateway = "10.0.0.1";
  record.EncryptionStatus = "yes";
  record.CurrentTransmitKey = "1";
  record.WepKey = test::kPlain40BitKeys;
  record.TransmitRate = "1 2 5 11";
  record.MediumReservation = "none";
  return record;
}

// The pages as they are filled from recorded(), with the key store read from it.
ConfigControls unchangedControls() {
  ConfigControls controls;
  controls.essid = "plant";
  // Wep40 and Wep128 both agree with the recorded EncryptionStatus "yes"; Open does not, and plans
  // a status call.
  controls.security = SecurityEntry::Wep40;
  controls.stationName = "Boiler House";
  controls.ipAddress = {"10", "0", "0", "7"};
  controls.subnetMask = {"255", "255", "255", "0"};
  controls.gateway = {"10", "0", "0", "1"};
  controls.rates = {true, true, true, true};
  controls.reservation = {false, ""};
  controls.channel = "6";
  return controls;
}

// Fills the 40-bit half alone, to match recorded(). A case that selects Wep128 has to supply
// WepKeys128 and CurrentKey128 itself; what it leaves out stays at its default.
ManagerState keyStore() {
  ManagerState state;
  state.WepKeys40 = test::kPlain40BitKeys;
  state.CurrentKey40 = "1";
  return state;
}

// One edit to otherwise matching pages and key store, with the answer expected for it. The lambdas
// capture nothing, which is what lets them convert to the plain function pointer.
struct CheckCase {
  const char* name;
  void (*edit)(ConfigControls&, ManagerState&);
  int32_t titleId;  // 0: accepted
  InputControl focus;
  // Counts from 0 within an address: a zero in the last part of the IP address gives 3. Refusals
  // that concern no address box carry 0 too.
  int32_t box;
};

class ApplyCheckTest : public testing::TestWithParam<CheckCase> {};

// Edits fresh copies of the pages and the key store while the record stays as it was, then
// compares the whole refusal. checkApply reports a single refusal, so a case with several faults
// shows which check comes first.
TEST_P(ApplyCheckTest, FirstFailingCheckIsTheAnswer) {
  const CheckCase& c = GetParam();
  ConfigControls controls = unchangedControls();
  ManagerState state = keyStore();
  c.edit(controls, state);
  const auto checked = checkApply(controls, recorded(), state);
  // For an accepted case the kind of result is enough here; ApplyPlanTest looks at what follows
  // from the values. The return keeps the refusal checks below from running on a result that holds
  // none.
  if (c.titleId == 0) {
    EXPECT_TRUE(std::holds_alternative<ApplyValues>(checked));
    return;
  }
  // ASSERT, because std::get on the alternative not held would throw std::bad_variant_access in
  // place of a readable failure.
  ASSERT_TRUE(std::holds_alternative<InputRefusal>(checked));
  const InputRefusal& refusal = std::get<InputRefusal>(checked);
  EXPECT_EQ(refusal.titleId, c.titleId);
  EXPECT_EQ(refusal.focus, c.focus);
  EXPECT_EQ(refusal.box, c.box);
}

// Cases with more than one fault pin the order of the checks: IP address, mask, gateway; rates
// before keys; keys before names; station name before service area. Moving a check in checkApply
// past one of these neighbours changes the title or the focus expected here. A gateway may be left
// wholly empty, but not in part.
INSTANTIATE_TEST_SUITE_P(
    Checks, ApplyCheckTest,
    testing::Values(
        CheckCase{"unchanged", [](ConfigControls&, ManagerState&) {}, 0, InputControl::None, 0},
        CheckCase{"ipLastBoxZero", [](ConfigControls& c, ManagerState&) { c.ipAddress[3] = "0"; }, 12511,
                  InputControl::IpAddressBox, 3},
        CheckCase{"ipBeforeMaskBeforeGateway",
                  [](ConfigControls& c, ManagerState&) {
                    // An empty part sends the focus to the first box, 0, although box 1 is the
                    // empty one; a zero in the last box is answered with that box itself.
                    c.ipAddress[1] = "";
                    c.subnetMask = {"255", "0", "255", "0"};
                    c.gateway[2] = "";
                  },
                  12511, InputControl::IpAddressBox, 0},
        CheckCase{"maskBeforeGateway",
                  [](ConfigControls& c, ManagerState&) {
                    c.subnetMask = {"255", "0", "255", "0"};
                    c.gateway[2] = "";
                  },
                  12513, InputControl::SubnetMaskBox, 0},
        CheckCase{"gatewayPartlyEmpty", [](ConfigControls& c, ManagerState&) { c.gateway[2] = ""; }, 12515,
                  InputControl::GatewayBox, 0},
        CheckCase{"gatewayAllEmpty", [](ConfigControls& c, ManagerState&) { c.gateway = {"", "", "", ""}; }, 0,
                  InputControl::None, 0},
        CheckCase{"noRate", [](ConfigControls& c, ManagerState&) { c.rates = {}; }, 12517, InputControl::None, 0},
        CheckCase{"rateBeforeKeys",
                  [](ConfigControls& c, ManagerState& s) {
                    // An empty initializer clears all four flags, so no rate is left selected.
                    c.rates = {};
                    s.WepKeys40[2] = "";
                  },
                  12517, InputControl::None, 0},
        CheckCase{"oneEmpty40BitKey", [](ConfigControls&, ManagerState& s) { s.WepKeys40[2] = "  "; }, 12519,
                  InputControl::None, 0},
        CheckCase{"empty128BitTransmitKey",
                  [](ConfigControls& c, ManagerState& s) {
                    c.security = SecurityEntry::Wep128;
                    // All four keys hold text and CurrentKey128 is left unset, so it is the
                    // transmit key this case is about. The refusal has the same title as one for
                    // an empty key.
                    s.WepKeys128 = {"0x01", "0x02", "0x03", "0x04"};
                  },
                  12519, InputControl::None, 0},
        CheckCase{"openNeedsNoKeys",
                  [](ConfigControls& c, ManagerState& s) {
                    c.security = SecurityEntry::Open;
                    // Empty keys are refused under Wep40, as in oneEmpty40BitKey; with Open
                    // selected the same emptiness passes.
                    s.WepKeys40 = {};
                  },
                  0, InputControl::None, 0},
        // The component would send "?" for a character outside the code page.
        CheckCase{"stationNameOutsideTheCodePage",
                  [](ConfigControls& c, ManagerState&) { c.stationName = "Gate \xE6\x97\xA5"; }, 13100,
                  InputControl::StationNameBox, 0},
        CheckCase{"serviceAreaWithAControlCharacter",
                  [](ConfigControls& c, ManagerState&) { c.essid = "yard\tnorth"; }, 13100,
                  InputControl::ServiceAreaBox, 0},
        CheckCase{"stationNameBeforeServiceArea",
                  [](ConfigControls& c, ManagerState&) {
                    c.essid = "yard\tnorth";
                    // Both names hold control characters here, so the focus tells which of them
                    // was looked at first.
                    c.stationName = "Gate\r\n";
                  },
                  13100, InputControl::StationNameBox, 0},
        CheckCase{"keysBeforeNames",
                  [](ConfigControls& c, ManagerState& s) {
                    // The three bytes are the UTF-8 form of U+65E5, which Windows-1252 has no
                    // place for.
                    c.stationName = "Gate \xE6\x97\xA5";
                    s.WepKeys40[2] = "";
                  },
                  12519, InputControl::None, 0},
        CheckCase{"westernEuropeanNamesPass",
                  [](ConfigControls& c, ManagerState&) {
                    // U+00E9 and the euro sign U+20AC are both in Windows-1252, as 0xE9 and 0x80.
                    // A test for code points up to 0xFF would wrongly turn the euro sign away.
                    c.stationName = "Caf\xC3\xA9 \xE2\x82\xAC";
                    // The literal is split because the "e" would otherwise be read as one more
                    // hexadecimal digit of the escape before it.
                    c.essid = "Stra\xC3\x9F" "e";
                  },
                  0, InputControl::None, 0}),
    CaseName{});

struct PlanCase {
  const char* name;
  void (*edit)(ConfigControls&, ManagerState&);
  // Empty means that the plan is the reset and nothing else. A key call carries its number, 1 to
  // 4, as a third value, so WepKeys40[2] is written as key 3.
  std::vector<PlannedCall> calls;  // before the reset, which always ends the plan
};

class ApplyPlanTest : public testing::TestWithParam<PlanCase> {};

// Runs checkApply first and hands its values to planApply, so a case covers both steps. The whole
// list is compared, which makes a surplus call or another order fail as surely as a missing one.
TEST_P(ApplyPlanTest, WritesWhatDiffersInTheTablesOrderThenResets) {
  const PlanCase& c = GetParam();
  ConfigControls controls = unchangedControls();
  ManagerState state = keyStore();
  c.edit(controls, state);
  const auto checked = checkApply(controls, recorded(), state);
  ASSERT_TRUE(std::holds_alternative<ApplyValues>(checked));
  std::vector<PlannedCall> expected = c.calls;
  expected.push_back({ApplyCall::ResetWbu, {}});
  EXPECT_EQ(planApply(recorded(), std::get<ApplyValues>(checked)), expected);
}

const std::string kNew128Key = "0x49D68437B1FFB0DB3FDF2D4A93";

// Each call appears because a value differs from the record, not because a control was touched.
// Two cases expect less than one might think: with no channel selected no channel call is planned,
// and switching security off sends the status "no" without any key call.
INSTANTIATE_TEST_SUITE_P(
    Plans, ApplyPlanTest,
    testing::Values(
        PlanCase{"nothingChanged", [](ConfigControls&, ManagerState&) {}, {}},
        PlanCase{"everyPlainValueInOrder",
                 [](ConfigControls& c, ManagerState&) {
                   // The first and third flags give "2 11", so the flags do not run in the order
                   // of the text "1 2 5 11", whose first and third entries are 1 and 5.
                   c.rates = {true, false, true, false};
                   // The threshold is written as a number without its leading zero: "0512" becomes
                   // "512".
                   c.reservation = {true, "0512"};
                   // Four empty boxes are written as the word "none", not as an empty address.
                   c.gateway = {"", "", "", ""};
                   c.subnetMask = {"255", "255", "0", "0"};
                   c.ipAddress = {"10", "0", "0", "9"};
                   c.channel = "11";
                   c.essid = "yard";
                   c.stationName = "Gate";
                 },
                 {{ApplyCall::SetStationName, "Gate"},
                  {ApplyCall::SetESSID, "yard"},
                  {ApplyCall::SetChannel, "11"},
                  {ApplyCall::SetIpAddressStr, "10.0.0.9"},
                  {ApplyCall::SetNetmaskStr, "255.255.0.0"},
                  {ApplyCall::SetGatewayValue, "none"},
                  {ApplyCall::SetTransmitRate, "2 11"},
                  {ApplyCall::SetMediaReservation, "512"}}},
        PlanCase{"editedBackIsNotWritten",
                 [](ConfigControls& c, ManagerState&) {
                   c.stationName = "Gate";
                   c.stationName = "Boiler House";
                 },
                 {}},
        PlanCase{"textComparedExactly", [](ConfigControls& c, ManagerState&) { c.stationName = "boiler house"; },
                 {{ApplyCall::SetStationName, "boiler house"}}},
        PlanCase{"noChannelSelectedWritesNone", [](ConfigControls& c, ManagerState&) { c.channel.reset(); }, {}},
        PlanCase{"securityOff",
                 [](ConfigControls& c, ManagerState&) { c.security = SecurityEntry::Open; },
                 {{ApplyCall::SetEnableEncryptionStatus, "no"}}},
        PlanCase{"fortyTo128KeepsTheStatusAndWritesKeys",
                 [](ConfigControls& c, ManagerState& s) {
                   // The recorded status is "yes" for either key size, so no status call is due.
                   // The transmit key goes from "1" to "2" and is written ahead of the keys, and
                   // all four 128-bit keys differ from the recorded 40-bit ones.
                   c.security = SecurityEntry::Wep128;
                   s.WepKeys128 = {kNew128Key, kNew128Key, kNew128Key, kNew128Key};
                   s.CurrentKey128 = "2";
                 },
                 {{ApplyCall::SetCurrentTransmitKey, "2"},
                  {ApplyCall::SetEncryptionKeyValue, kNew128Key, 1},
                  {ApplyCall::SetEncryptionKeyValue, kNew128Key, 2},
                  {ApplyCall::SetEncryptionKeyValue, kNew128Key, 3},
                  {ApplyCall::SetEncryptionKeyValue, kNew128Key, 4}}},
        PlanCase{"onlyTheDifferingKey",
                 [](ConfigControls&, ManagerState& s) { s.WepKeys40[2] = "0x9999999999"; },
                 {{ApplyCall::SetEncryptionKeyValue, "0x9999999999", 3}}}),
    CaseName{});

// A name equal to the recorded one skips the character check, so a bridge that already holds an
// unsendable name can still have its other settings applied. Once the name is edited the check
// holds again.
TEST(ApplyCheck, NamesTheBridgeHoldsStayWhateverTheyHoldAndAreNotWritten) {
  DeviceSettings record = recorded();
  record.StationName = "Boiler\tHouse";
  record.Essid = "pl\xC2\x81nt";  // a byte the code page leaves undefined
  ConfigControls controls = unchangedControls();
  controls.stationName = record.StationName;
  controls.essid = record.Essid;
  const auto checked = checkApply(controls, record, keyStore());
  ASSERT_TRUE(std::holds_alternative<ApplyValues>(checked));
  const std::vector<PlannedCall> resetOnly{{ApplyCall::ResetWbu, {}}};
  EXPECT_EQ(planApply(record, std::get<ApplyValues>(checked)), resetOnly);

  controls.stationName = "Boiler\tHall";  // edited: what is typed must be sendable
  const auto edited = checkApply(controls, record, keyStore());
  ASSERT_TRUE(std::holds_alternative<InputRefusal>(edited));
  EXPECT_EQ(std::get<InputRefusal>(edited).focus, InputControl::StationNameBox);
}

TEST(ApplyPlan, ChannelIsComparedByNumberAndReservationOffWritesNone) {
  DeviceSettings record = recorded();
  // "06" in the record and "6" on the page are the same channel, so a comparison by text would
  // plan a needless SetChannel.
  record.Channel = "06";
  record.MediumReservation = "1528";
  const auto checked = checkApply(unchangedControls(), record, keyStore());
  ASSERT_TRUE(std::holds_alternative<ApplyValues>(checked));
  const std::vector<PlannedCall> expected{{ApplyCall::SetMediaReservation, "none"}, {ApplyCall::ResetWbu, {}}};
  EXPECT_EQ(planApply(record, std::get<ApplyValues>(checked)), expected);
}

// ---- writing the plan against a scripted bridge

const std::vector<PlannedCall> kThreeChanges{{ApplyCall::SetStationName, "Gate"},
                                             {ApplyCall::SetChannel, "11"},
                                             {ApplyCall::SetEncryptionKeyValue, "0x9999999999", 3},
                                             {ApplyCall::ResetWbu, {}}};

// Runs parallel to kThreeChanges: entry i is the scripted call for change i, with password and
// bridge index added. WriteFailureTest indexes this list, so the two have to keep the same order
// and length.
const std::vector<Step> kWrites{call("SetStationName(\"Gate\", \"pw\", 0)"), call("SetChannel(\"11\", \"pw\", 0)"),
                                call("SetEncryptionKeyValue(\"0x9999999999\", \"pw\", 3, 0)"),
                                call("ResetWbu(\"pw\", 0)")};

// The re-read is a session of its own, opened after the writing session has been closed. The
// challenge with "pw" answers 0, which lets the reads go ahead.
std::vector<Step> reRead() {
  return join({{call("OpenSession()"), challenge(0, "pw", 0)}, valueReads(0, "pw"), {call("CloseSession()")}});
}

// writeApplyPlan is handed only the slot number, so the password in the scripted calls comes from
// the record placed here.
void selectBridge(ScriptedManager& manager) {
  manager.state.DeviceCount = 1;
  manager.state.Devices[0] = recorded();
}

TEST(WriteApplyPlan, EveryCallThenCloseAndReRead) {
  ScriptedManager manager;
  selectBridge(manager);
  manager.script.expect(join({{call("OpenSession()")}, kWrites, {call("CloseSession()")}, reRead()}));
  EXPECT_TRUE(writeApplyPlan(manager.access(), builtIn, 0, kThreeChanges));
  EXPECT_EQ(manager.state.Devices[0].StationName, "Boiler House");  // the record holds what the bridge said
}

class WriteFailureTest : public testing::TestWithParam<std::size_t> {};

// With position 2, for example, SetStationName and SetChannel succeed, SetEncryptionKeyValue
// fails, and ResetWbu is never sent. The message comes before CloseSession, and the re-read
// follows even now, since earlier calls may already have changed the bridge.
TEST_P(WriteFailureTest, TheFirstFailureStopsTheRestAndTheReset) {
  const std::size_t failing = GetParam();
  ScriptedManager manager;
  selectBridge(manager);
  std::vector<Step> steps{call("OpenSession()")};
  for (std::size_t i = 0; i < failing; ++i) steps.push_back(kWrites[i]);
  steps.push_back(failingCall(kWrites[failing].event));
  steps.push_back(test::event(test::messageEvent("Unabled to apply the current changes.", "Device not responding",
                                                 "exclamation")));
  steps.push_back(call("CloseSession()"));
  manager.script.expect(join({steps, reRead()}));
  EXPECT_FALSE(writeApplyPlan(manager.access(), builtIn, 0, kThreeChanges));
}

// The positions are the indexes of kWrites; 3 is the reset itself, whose failure is reported like
// that of any write.
INSTANTIATE_TEST_SUITE_P(EachPosition, WriteFailureTest, testing::Values(0u, 1u, 2u, 3u));

// The script stops at the fatal error: with no session open there is nothing to close, and no
// re-read follows. The program's end reaches the test as a ProgramEnded exception.
TEST(WriteApplyPlan, AFailingOpenSessionEndsTheProgramBeforeAnyWrite) {
  ScriptedManager manager;
  selectBridge(manager);
  manager.script.expect({failingCall("OpenSession()"), test::event("FatalNetworkError()")});
  EXPECT_THROW(writeApplyPlan(manager.access(), builtIn, 0, kThreeChanges), ProgramEnded);
}

}  // namespace
}  // namespace wbu::manager
