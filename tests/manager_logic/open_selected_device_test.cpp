/*
 * Checks how a tag, here a MAC address, is turned into a selected table entry and how that entry
 * is then read, with a retry question after each device error. Every parameterised case runs on
 * the same scanned table and differs in the scripted session steps, which are assembled from three
 * prepared reads: successful, failing and cancelled. The final ReadResult and the selected index
 * are compared. Tags that match no scanned entry must throw before the bridge is called.
 */
#include "core/open_selected_device.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge_reads.h"
#include "named_case.h"
#include "scripted_session.h"
#include "test_support.h"

namespace wbu::manager {
namespace {

using com::test::CaseName;
using test::call;
using test::join;
using test::PrintTo;
using test::ScriptedManager;
using test::Step;

const std::string kTag = "00:40:96:AA:BB:CC";

// The built-in English texts.
std::string englishText(int32_t id) {
  static const std::map<int32_t, std::string> texts{{12543, "Device Communication Error"},
                                                    {12544, "The device is not responding."}};
  // An id that is not in the table gives an empty text instead of an error, so a wrong id shows as
  // a mismatch with kNotResponding.
  const auto found = texts.find(id);
  return found == texts.end() ? std::string() : found->second;
}

// Built from the same two texts as englishText returns, so the question proves that the texts were
// fetched through the function passed in.
const std::string kNotResponding =
    test::retryQuestion("The device is not responding.", "Device Communication Error", "none");

// Reads of the bridge at entry 1, whose cached password is "pw".
const std::vector<Step> kSuccessfulRead = join({{call("OpenSession()"), test::challenge(1, "pw", 0)},
                                                test::valueReads(1, "pw"),
                                                {call("CloseSession()")}});
// The session is closed after the failure, so a retry starts again with OpenSession().
const std::vector<Step> kFailingRead = {call("OpenSession()"), test::failingChallenge(1, "pw"),
                                        call("CloseSession()")};
// The cached password is refused and the prompt is then cancelled, which ends the read without a
// device error.
const std::vector<Step> kCancelledRead = {call("OpenSession()"), test::challenge(1, "pw", 1),
                                          test::passwordCancelled(), call("CloseSession()")};

// Entries 1 and 2 share kTag, so taking the last match instead of the first would show. Entry 3 is
// filled although DeviceCount is 3, which puts it just outside the scanned range 0 to 2.
void scanned(ManagerState& state) {
  state.DeviceCount = 3;
  state.SelectedDevice = 0;
  const char* macs[] = {"00:40:96:00:00:01", "00:40:96:AA:BB:CC", "00:40:96:AA:BB:CC", "00:40:96:00:00:04"};
  for (std::size_t i = 0; i < 4; ++i) {
    state.Devices[i].Index = static_cast<int16_t>(i);
    state.Devices[i].MacAddress = macs[i];
    state.Devices[i].Password = "pw";
  }
}

struct OpenCase {
  std::string name;
  // Holds the whole dialogue, including the retry questions between the reads.
  std::vector<Step> steps;
  ReadResult result;
};

class OpenSelectedDeviceTest : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenSelectedDeviceTest, SelectsTheFirstEntryWithTheTagAndReadsItUntilTheUserStops) {
  ScriptedManager manager;
  scanned(manager.state);
  manager.script.expect(GetParam().steps);

  EXPECT_EQ(OpenSelectedDevice(manager.access(), englishText, kTag), GetParam().result);
  // The selection moves from 0 to 1 and stays there even when the read fails or is cancelled.
  EXPECT_EQ(manager.state.SelectedDevice, 1);
}

// A device error leads to the question, and each Retry runs a complete new read. A cancelled
// password prompt returns at once, so the user is not asked a second time.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenSelectedDeviceTest,
    testing::Values(
        OpenCase{"ReadAtOnce", kSuccessfulRead, ReadResult::Read},
        OpenCase{"RetryAfterADeviceError",
                 join({kFailingRead, {test::retry(kNotResponding)}, kSuccessfulRead}), ReadResult::Read},
        OpenCase{"CancelAfterADeviceError", join({kFailingRead, {test::cancel(kNotResponding)}}),
                 ReadResult::DeviceError},
        OpenCase{
            "RetryThenCancel",
            join({kFailingRead, {test::retry(kNotResponding)}, kFailingRead, {test::cancel(kNotResponding)}}),
            ReadResult::DeviceError},
        OpenCase{"CancelledPasswordPromptAsksNothingMore", kCancelledRead, ReadResult::Cancelled}),
    CaseName{});

TEST(OpenSelectedDeviceTest, TagsMatchExactlyAndOnlyAmongTheScannedEntries) {
  ScriptedManager manager;
  scanned(manager.state);
  // The comparison is case-sensitive: the same address in lower case finds nothing.
  EXPECT_THROW(OpenSelectedDevice(manager.access(), englishText, "00:40:96:aa:bb:cc"), std::invalid_argument);
  // This address is stored in entry 3, beyond DeviceCount, so a search over the whole table would
  // wrongly find it.
  EXPECT_THROW(OpenSelectedDevice(manager.access(), englishText, "00:40:96:00:00:04"), std::invalid_argument);
  EXPECT_TRUE(manager.script.journal().empty());
}

}  // namespace
}  // namespace wbu::manager
