/*
 * Checks how a scan fills the device table, by comparing the library calls and progress updates
 * with a scripted sequence. One helper builds that sequence from the number of bridges that answer
 * and the number the table takes, and most tests run a scan against it and then inspect the table
 * and the result. The failure test cuts the same sequence short at each library call in turn.
 * Clearing the table is tested separately, without a script.
 */
#include "core/scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_session.h"

namespace wbu::manager {
namespace {

using test::call;
using test::callWithOuts;
using test::event;
using test::failingCall;
using test::ScriptedManager;
using test::Step;

// Gives each index its own address; adding 10 avoids one-digit groups. Index 256 becomes
// 00:40:96:00:12:66.
std::string macOf(int i) {
  return "00:40:96:00:" + std::to_string(10 + i / 100) + ":" + std::to_string(10 + i % 100);
}

// The whole scan of `answered` bridges of which the table takes `listed`, progress included.
std::vector<Step> scanSteps(int answered, int listed) {
  // The maximum starts at 3 because the number of bridges is not known until GetDeviceCount
  // answers; it then grows by the number listed. With two bridges the values run 1, 2, 3, 4, 5
  // against a maximum of 5, the last one following CloseSession.
  std::vector<Step> steps{event("setMaximum(3)"),
                          call("OpenSession()"),
                          event("setValue(1)"),
                          call("Scan()"),
                          event("setValue(2)"),
                          callWithOuts("GetDeviceCount()", {answered}),
                          event("setMaximum(" + std::to_string(listed + 3) + ")")};
  for (int i = 0; i < listed; ++i) {
    const std::string index = std::to_string(i);
    steps.push_back(call("GetStationName(" + index + ")", "station " + index));
    steps.push_back(call("GetMacAddressStr(" + index + ")", macOf(i)));
    steps.push_back(call("GetESSIDEx(" + index + ")", "area " + std::to_string(i % 2)));
    steps.push_back(event("setValue(" + std::to_string(i + 3) + ")"));
  }
  steps.push_back(call("CloseSession()"));
  steps.push_back(event("setValue(" + std::to_string(listed + 3) + ")"));
  return steps;
}

ScanResult scan(ScriptedManager& manager) {
  return WBUScan(manager.state, manager.talk, manager.progress, manager.fatal);
}

TEST(ClearDeviceTableTest, EmptiesTheAddressesOfUsedEntriesAndKeepsTheRest) {
  ManagerState state;
  // Only entries 0 and 1 count as used, so entry 2 must keep its addresses although it is filled
  // in the same way.
  state.DeviceCount = 2;
  for (DeviceSettings& entry : state.Devices) {
    entry.IpAddress = "10.0.0.1";
    entry.MacAddress = "00:40:96:00:00:01";
    entry.Password = "secret";
    entry.StationName = "north";
  }

  ClearDeviceTable(state);

  EXPECT_EQ(state.DeviceCount, 0);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const bool used = i < 2;
    EXPECT_EQ(state.Devices[i].IpAddress.empty(), used);
    EXPECT_EQ(state.Devices[i].MacAddress.empty(), used);
    EXPECT_EQ(state.Devices[i].Password, "secret");
    EXPECT_EQ(state.Devices[i].StationName, "north");
  }
}

TEST(WBUScanTest, NoBridgeRunsTheProgressFrom0To2ThenToItsMaximum3) {
  ScriptedManager manager;
  manager.script.expect(scanSteps(0, 0));

  const ScanResult result = scan(manager);

  EXPECT_EQ(manager.state.DeviceCount, 0);
  EXPECT_EQ(result.bridgesAnswered, 0);
  EXPECT_FALSE(result.moreThanTableHolds);
}

TEST(WBUScanTest, FillsOneEntryPerBridgeAndAdvancesTheProgressPerBridge) {
  ScriptedManager manager;
  // These two fields are not among those a scan reads, so values already in the entry have to
  // survive it.
  manager.state.Devices[1].Password = "kept";
  manager.state.Devices[1].SerialNumber = "from an earlier read";
  manager.script.expect(scanSteps(3, 3));

  const ScanResult result = scan(manager);

  EXPECT_EQ(manager.state.DeviceCount, 3);
  EXPECT_EQ(result.bridgesAnswered, 3);
  EXPECT_FALSE(result.moreThanTableHolds);
  for (int i = 0; i < 3; ++i) {
    const DeviceSettings& entry = manager.state.Devices[static_cast<std::size_t>(i)];
    EXPECT_EQ(entry.Index, i);
    EXPECT_EQ(entry.StationName, "station " + std::to_string(i));
    EXPECT_EQ(entry.MacAddress, macOf(i));
    EXPECT_EQ(entry.Essid, "area " + std::to_string(i % 2));
  }
  EXPECT_EQ(manager.state.Devices[1].Password, "kept");
  EXPECT_EQ(manager.state.Devices[1].SerialNumber, "from an earlier read");
}

// The script lists bridges 0 to 256 only: a call for bridge 257 would be an unexpected event.
TEST(WBUScanTest, MoreBridgesThanTheTableHoldsFillsEntries0To256AndSaysSo) {
  ScriptedManager manager;
  manager.script.expect(scanSteps(300, 257));

  const ScanResult result = scan(manager);

  // The table stops at 257 entries while the result still reports all 300 answers, so the two
  // numbers must not be used for each other.
  EXPECT_EQ(manager.state.DeviceCount, 257);
  EXPECT_EQ(result.bridgesAnswered, 300);
  EXPECT_TRUE(result.moreThanTableHolds);
  EXPECT_EQ(manager.state.Devices[256].MacAddress, macOf(256));
}

// The boundary case: 257 answers fill entries 0 to 256 with none left over.
TEST(WBUScanTest, ExactlyAFullTableIsNoOverflow) {
  ScriptedManager manager;
  manager.script.expect(scanSteps(257, 257));
  EXPECT_FALSE(scan(manager).moreThanTableHolds);
}

TEST(WBUScanTest, EveryFailingCallEndsTheProgramThere) {
  const std::vector<Step> complete = scanSteps(2, 2);
  for (std::size_t failing = 0; failing < complete.size(); ++failing) {
    // Works because progress events begin with a lower-case "set", while the names of the library
    // calls begin with a capital.
    if (complete[failing].event.starts_with("set")) continue;  // progress, not a library call
    SCOPED_TRACE("failing: " + complete[failing].event);
    ScriptedManager manager;
    // The steps before the failing one run normally, and the second expect continues the same
    // sequence. No CloseSession follows the fatal error, even when the session is already open.
    manager.script.expect({complete.begin(), complete.begin() + static_cast<std::ptrdiff_t>(failing)});
    manager.script.expect({failingCall(complete[failing].event), event("FatalNetworkError()")});

    EXPECT_THROW(scan(manager), test::ProgramEnded);
  }
}

}  // namespace
}  // namespace wbu::manager
