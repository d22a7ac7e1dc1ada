// Edges of the trouble a bridge can be given, each once found wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/control.h"
#include "engine/description.h"
#include "engine_fixture.h"

namespace wbu::sim {
namespace {

using namespace test;
using std::chrono::milliseconds;
using std::chrono::seconds;

using FaultEdges = OneBridge;

// The two statuses sit in separate entries for the same path, and the read entry stands first. A
// lookup that stopped at the first entry with the right path would find no write status there and
// let the write through, so the search has to go on until it meets an entry that holds the status
// it needs.
TEST_F(FaultEdges, APathNamedByAReadAndAWriteFaultRefusesBoth) {
  bridge().faults().paths = {{.path = "lan0/hardware/channel", .refuseRead = 5},
                             {.path = "lan0/hardware/channel", .refuseWrite = 4}};
  EXPECT_EQ(set({item("lan0/hardware/channel", "6")}), 4);
  EXPECT_THAT(askWithPassword(16, pathList(protocol::encodeGetValues(
                                               "public", std::vector{item("lan0/hardware/channel")}),
                                           "public")),
              ::testing::ElementsAre(5));
}

// A step of 250 ms: the first level for the samples at 100 and 200 ms, the second from 300 ms.
TEST_F(FaultEdges, ASignalStepOfNoWholeNumberOfSamplesKeepsItsTime) {
  // A step cut down to 200 ms would already show 30 at 500 ms, and one rounded up to 300 ms would
  // still show 20 at 600 ms. The last two readings below rule out both.
  reconfigure([](BridgeConfig& c) {
    c.signal = SignalScript{.levels = {10, 20, 30}, .step = milliseconds{250}};
  });
  // The levels are counted from the request with body 1 at 100 s, not from time zero.
  now = seconds{100};
  ask(54, {1});
  now = seconds{100} + milliseconds{200};
  EXPECT_EQ(ask(54, {0}).at(7), 10);
  now = seconds{100} + milliseconds{500};
  EXPECT_EQ(ask(54, {0}).at(7), 20);
  now = seconds{100} + milliseconds{600};
  EXPECT_EQ(ask(54, {0}).at(7), 30);
}

// Each case spoils its own copy of the fixture's config, so one refusal cannot hide another. Where
// the text is checked, it must name the field at fault. Leaving times out means a fault is never
// spent, whereas a count of 0 is refused.
TEST_F(FaultEdges, CountsThatStartAtZeroAndAChannelGivenTwiceAreRefused) {
  BridgeConfig silentAtZero = config;
  silentAtZero.faults.silentAfter = 0;
  EXPECT_THAT(configProblem(silentAtZero), ::testing::Optional(::testing::HasSubstr("silentAfter")));
  BridgeConfig spentAtOnce = config;
  spentAtOnce.faults.requests = {{.code = 28, .status = 2, .times = 0}};
  EXPECT_NE(configProblem(spentAtOnce), std::nullopt);
  BridgeConfig channelTwice = config;
  channelTwice.channelZero = true;
  channelTwice.rawSettings = {{"lan0/hardware/channel", "7"}};
  EXPECT_THAT(configProblem(channelTwice), ::testing::Optional(::testing::HasSubstr("channelZero")));
}

// Time stands still throughout, so the last answer comes from the command and not from the hour
// running out.
TEST_F(FaultEdges, TakingTheTimeOfASilenceAwayWakesTheBridge) {
  Control control(engine, 42, 1);
  const std::string bridgeId = formatId(id());
  // The text is spliced in as the value of "faults", so each caller has to pass a whole JSON
  // object.
  const auto faults = [&](const std::string& json) {
    return control.execute(
        R"({"command": "faults", "bridge": ")" + bridgeId + R"(", "faults": )" + json + "}", now);
  };
  ASSERT_THAT(faults(R"({"silentAfter": 1, "silentSeconds": 3600})"), ::testing::HasSubstr("for 3600 s"));
  EXPECT_FALSE(engine.handle(dataRequest(id(), 28, {}), now).empty());
  EXPECT_TRUE(engine.handle(dataRequest(id(), 28, {}), now).empty());
  faults(R"({"silentSeconds": null})");
  EXPECT_FALSE(engine.handle(dataRequest(id(), 28, {}), now).empty());
}

}  // namespace
}  // namespace wbu::sim
