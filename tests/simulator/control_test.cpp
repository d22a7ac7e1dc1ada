// The control channel: commands that change a running segment, checked through the engine.
#include "engine/control.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/rssi.h"
#include "engine_fixture.h"
#include "protocol/byte_reader.h"

namespace wbu::sim {
namespace {

using namespace test;
using std::chrono::milliseconds;
using std::chrono::seconds;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Optional;
using ::testing::SizeIs;
using ::testing::StartsWith;

// The engine, the control channel and the generated bridges share this seed, which is what lets a
// test predict the bridge that the next add will start from.
constexpr std::uint32_t kSeed = 11;

// Fills in the first bridge: %ID% its id, %IP% its IP address.
std::string withFirst(std::string text, const BridgeConfig& first) {
  // Each mark is replaced until none is left. The search restarts at the beginning every time and
  // still ends, because a formatted id or address contains no mark. Text without marks comes back
  // unchanged.
  for (const auto& [mark, value] :
       {std::pair<std::string, std::string>{"%ID%", formatId(first.id)}, {"%IP%", formatIp(first.ip)}}) {
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
      text.replace(at, mark.size(), value);
  }
  return text;
}

// Commands go in through the control channel, and their effects are checked by sending protocol
// requests to the engine behind it. Both work on the same two generated bridges and the same
// virtual time.
class ControlTest : public ::testing::Test {
 protected:
  ControlTest() {
    for (const auto& bridge : generated) engine.add(bridge);
  }

  std::string run(const std::string& command) { return control.execute(withFirst(command, first()), now); }
  // A successful command's lines; a refusal fails the test.
  std::string lines(const std::string& command) {
    // A failed command is reported with EXPECT, because ASSERT cannot be used in a function that
    // returns a value. The caller therefore goes on with the error text.
    const ControlOutcome outcome = readControlAnswer(run(command));
    EXPECT_TRUE(outcome.ok) << command << ": " << outcome.text;
    return outcome.text;
  }

  const BridgeConfig& first() const { return generated[0]; }
  // The bridge that the next add starts from.
  static BridgeConfig generatedAt(std::size_t position) {
    // Positions count from zero: generatedAt(2) generates three bridges and keeps the last, the
    // one after the two that the fixture starts with.
    return generateBridges(static_cast<int>(position) + 1, kSeed).back();
  }

  std::optional<protocol::DeviceRecord> discovered(std::uint32_t id) {
    // The request goes to the whole segment, so the answers are searched for the one with this id.
    // No value means that this bridge gave no readable answer.
    for (const auto& out : engine.handle(discoveryRequest(), now)) {
      auto record = protocol::parseDiscoveryAnswer(out.bytes);
      if (record && record->id == id) return record;
    }
    return std::nullopt;
  }
  // The reply data to a request for the firmware record, or nothing when there was no reply.
  std::optional<Bytes> component(std::uint32_t id) {
    // The length of the data tells the outcomes apart: a normal record has 16 bytes, while a
    // status fault leaves the status byte alone.
    const auto out = engine.handle(dataRequest(id, 80, passwordBody("public", {108})), now);
    if (out.empty()) return std::nullopt;
    return onlyReplyData(out, id);
  }
  // There are three results: true for an accepted request, false for a refused one, and no value
  // for silence or an unreadable reply. Compare with EXPECT_EQ, because a plain truth check would
  // only ask whether a reply came and would take a refusal for success.
  std::optional<bool> controlAccepted(std::uint32_t id) {
    const auto out = engine.handle(controlRequest(id, RequestCode::REQ_GET_COMPONENT), now);
    if (out.size() != 1) return std::nullopt;
    const auto packet = protocol::PacketView::read(out[0].bytes);
    if (!packet) return std::nullopt;
    return protocol::isControlReplyAccepted(*packet);
  }
  // The last signal level of the statistics at this time.
  int lastLevel(std::uint32_t id, microseconds at) {
    // This moves the time of the whole fixture, so later commands and requests run at that moment
    // too.
    now = at;
    const Bytes data = onlyReplyData(engine.handle(dataRequest(id, 54, {0}), now), id);
    const auto last = protocol::ByteReader(data).u8(7);
    // Levels are single bytes, so -1 cannot be mistaken for one; it marks a reply with fewer than
    // eight bytes.
    return last ? int{*last} : -1;
  }
  // Sends the same request as lastLevel, but with 1 in the body instead of 0. The signal test does
  // this once, before its first reading.
  void enableStatistics(std::uint32_t id) { onlyReplyData(engine.handle(dataRequest(id, 54, {1}), now), id); }

  const std::vector<BridgeConfig> generated = generateBridges(2, kSeed);
  Engine engine{kSeed};
  // The 2 is the position where adds begin and has to match the number of bridges generated above.
  // The engine is declared first because the control channel is built on it.
  Control control{engine, kSeed, 2};
  microseconds now{seconds{5}};
};

TEST_F(ControlTest, ListGivesALinePerBridge) {
  const std::string answer = run(R"({"command": "list"})");
  EXPECT_THAT(answer, StartsWith("{"));
  // The answer itself has no newline at its end, while each line of the text inside it has one.
  // That is why two bridges give exactly two newlines below.
  EXPECT_THAT(answer, Not(EndsWith("\n")));
  const ControlOutcome outcome = readControlAnswer(answer);
  ASSERT_TRUE(outcome.ok);
  for (const auto& bridge : generated) {
    EXPECT_THAT(outcome.text,
                HasSubstr(formatId(bridge.id) + "  " + formatIp(bridge.ip) + "  \"" + bridge.station +
                          "\"  essid \"" + bridge.essid + "\"  firmware 1.05  faults: none\n"));
  }
  EXPECT_EQ(std::count(outcome.text.begin(), outcome.text.end(), '\n'), 2);
}

TEST_F(ControlTest, AddedBridgeTakesWhatItGivesAndTheRestFromTheNextGeneratedBridge) {
  // Position 2 is the first one not yet in use, so its id, MAC address, serial number and channels
  // must show up wherever the command gives no value.
  const BridgeConfig base = generatedAt(2);
  const std::string text = lines(R"({"command": "add", "bridge": {"ip": "10.0.9.9", "station": "added"}})");
  EXPECT_THAT(text, HasSubstr(formatId(base.id) + "  10.0.9.9  \"added\""));
  const auto record = discovered(base.id);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->stationName, "added");
  EXPECT_EQ(record->ip, (IpAddress{10, 0, 9, 9}));
  EXPECT_EQ(record->mac, base.mac);
  EXPECT_EQ(record->serialNumber, base.serial);
  EXPECT_EQ(engine.bridge(base.id)->config().channels.bits, base.channels.bits);

  // The next one starts from the position after.
  EXPECT_THAT(lines(R"({"command": "add", "bridge": {}})"), HasSubstr(formatId(generatedAt(3).id)));
  // Two bridges from the fixture and two added ones.
  EXPECT_EQ(engine.bridges().size(), 4u);
}

TEST_F(ControlTest, AddPassesOverAGeneratedIdThatIsTaken) {
  const BridgeConfig later = generatedAt(3);
  // This add uses up position 2 but carries the id of position 3. The next add would start from
  // position 3, finds that id taken and moves on to position 4.
  lines(R"({"command": "add", "bridge": {"id": )" + std::to_string(later.id) + "}}");
  ASSERT_NE(engine.bridge(later.id), nullptr);
  EXPECT_THAT(lines(R"({"command": "add", "bridge": {}})"), HasSubstr(formatId(generatedAt(4).id)));
  EXPECT_EQ(engine.bridges().size(), 4u);
}

TEST_F(ControlTest, AddedBridgeCarriesItsFaultsAndDeviceFields) {
  const BridgeConfig base = generatedAt(2);
  lines(R"({"command": "add", "bridge": {"firmware": "3.01", "faults": {"refuseControl": true},
                                          "texts": {"roamLog": "fixed\r\n"}}})");
  // False rather than no value: the bridge still replies, but with a refusal.
  EXPECT_EQ(controlAccepted(base.id), false);
  EXPECT_EQ(protocol::textUpToZero(onlyReplyData(engine.handle(dataRequest(base.id, 50, {}), now), base.id)),
            "fixed\r\n");
  const auto record = discovered(base.id);
  ASSERT_TRUE(record);
  EXPECT_EQ(formatFirmware({record->firmwareMajor(), record->firmwareMinor()}), "3.01");
}

class RemoveBy : public ControlTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RemoveBy, RemovesThatBridgeAlone) {
  // The parameter is JSON text including its quotes, so it is joined in as it stands; run then
  // fills in the mark.
  const std::string text = lines(std::string(R"({"command": "remove", "bridge": )") + GetParam() + "}");
  EXPECT_THAT(text, HasSubstr(formatId(first().id)));
  EXPECT_EQ(engine.bridge(first().id), nullptr);
  // first() reads the test's own list of generated bridges, not the engine, so it stays valid
  // after the removal.
  EXPECT_FALSE(discovered(first().id));
  EXPECT_EQ(component(first().id), std::nullopt);
  EXPECT_TRUE(discovered(generated[1].id));
}

// The names come from the index because the values contain characters that a test name may not
// have. The order of the values and the names has to stay in step.
INSTANTIATE_TEST_SUITE_P(References, RemoveBy, ::testing::Values(R"("%ID%")", R"("%IP%")"),
                         [](const auto& testCase) { return std::string(testCase.index == 0 ? "Id" : "Ip"); });

TEST_F(ControlTest, RemoveByTheNumberOfItsId) {
  // Here the id is a plain decimal JSON number instead of the formatted text.
  lines(R"({"command": "remove", "bridge": )" + std::to_string(first().id) + "}");
  EXPECT_EQ(engine.bridge(first().id), nullptr);
}

TEST_F(ControlTest, RemoveByIpFindsTheAddressTheBridgeRunsWith) {
  // Written, then put into effect by a restart.
  const std::uint32_t id = first().id;
  const auto written =
      protocol::encodeSetValues("public", std::vector{item("lan0/ip/ip address", "10.0.7.7")});
  // The write only stores the new address. The request after it restarts the bridge, and from then
  // on the bridge is found by 10.0.7.7.
  ASSERT_THAT(onlyReplyData(engine.handle(dataRequest(id, 17, written), now), id), ElementsAre(0));
  ASSERT_THAT(onlyReplyData(engine.handle(dataRequest(id, 0, passwordBody("public", {})), now), id),
              ElementsAre(0));
  // %IP% still stands for the generated address, which no bridge runs with any more, so the
  // command is refused.
  EXPECT_FALSE(readControlAnswer(run(R"({"command": "remove", "bridge": "%IP%"})")).ok);
  lines(R"({"command": "remove", "bridge": "10.0.7.7"})");
  EXPECT_EQ(engine.bridge(id), nullptr);
}

TEST_F(ControlTest, FaultsMergeOverTheBridgesFaultsAndNullSwitchesOneOff) {
  lines(R"({"command": "faults", "bridge": "%ID%", "faults": {"refuseControl": true}})");
  EXPECT_EQ(controlAccepted(first().id), false);
  // This command names only the new fault, so refuseControl has to survive it. Addressing the
  // bridge by IP this time shows that both kinds of reference reach the same bridge.
  const std::string silent = lines(R"({"command": "faults", "bridge": "%IP%", "faults": {"silent": true}})");
  EXPECT_THAT(silent, HasSubstr("silent"));
  EXPECT_EQ(component(first().id), std::nullopt);
  EXPECT_FALSE(discovered(first().id));
  // Silence wins over refusal: with both faults on there is no reply at all, so the result is no
  // value instead of false.
  EXPECT_EQ(controlAccepted(first().id), std::nullopt);

  lines(R"({"command": "faults", "bridge": "%ID%", "faults": {"silent": null}})");
  EXPECT_THAT(component(first().id), Optional(SizeIs(16u)));
  EXPECT_TRUE(discovered(first().id));
  EXPECT_EQ(controlAccepted(first().id), false) << "the other fault stays";
  EXPECT_EQ(controlAccepted(generated[1].id), true) << "the other bridge is untouched";

  lines(R"({"command": "faults", "bridge": "%ID%", "faults": {"refuseControl": null}})");
  EXPECT_EQ(controlAccepted(first().id), true);
  EXPECT_THAT(lines(R"({"command": "list"})"), Not(HasSubstr("refuses")));
}

TEST_F(ControlTest, FaultsOfTheNewKindsAreSwitchedOnAndOff) {
  lines(R"({"command": "faults", "bridge": "%ID%",
             "faults": {"requests": [{"request": "REQ_GET_COMPONENT", "selector": 108, "status": 9}],
                        "paths": [{"path": "lan0/hardware/channel", "write": 4}]}})");
  // The fault matches the request and selector that component() sends, so the 16-byte record gives
  // way to the single status 9.
  EXPECT_THAT(component(first().id), Optional(ElementsAre(9)));
  // A null removes the whole list of request faults, not one entry of it.
  lines(R"({"command": "faults", "bridge": "%ID%", "faults": {"requests": null}})");
  EXPECT_THAT(component(first().id), Optional(SizeIs(16u)));
  const auto written = protocol::encodeSetValues("public", std::vector{item("lan0/hardware/channel", "6")});
  EXPECT_THAT(onlyReplyData(engine.handle(dataRequest(first().id, 17, written), now), first().id),
              ElementsAre(4))
      << "the path fault was not named, so it stays";

  lines(R"({"command": "faults", "bridge": "%ID%", "faults": {"silentAfter": 1}})");
  // The count starts when the fault is set: the bridge has already replied several times in this
  // test, yet it answers one more request before it falls silent.
  EXPECT_TRUE(component(first().id));
  EXPECT_FALSE(component(first().id));
}

TEST_F(ControlTest, SignalSetsTheLevelsFromNowOnAndOffGoesBackToTheWander) {
  const std::uint32_t id = first().id;
  enableStatistics(id);
  now = seconds{10};
  lines(R"({"command": "signal", "bridge": "%ID%", "signal": 57})");
  // A single number holds for as long as the signal is set.
  EXPECT_EQ(lastLevel(id, seconds{11}), 57);

  now = seconds{20};
  lines(R"({"command": "signal", "bridge": "%IP%", "signal": [10, 90]})");
  // A reading exactly on a step's end still shows that step. The first level covers 20 s to 21 s,
  // so 21.0 s gives 10 and 21.1 s gives 90.
  EXPECT_EQ(lastLevel(id, seconds{21}), 10) << "a second each";
  EXPECT_EQ(lastLevel(id, seconds{21} + milliseconds{100}), 90);

  now = seconds{30};
  lines(
      R"({"command": "signal", "bridge": "%ID%", "signal": {"levels": [0, 40], "stepSeconds": 0.5, "repeat": true}})");
  // Two steps of half a second make a cycle of one second: 30.5 s is the end of the first step,
  // 30.6 s lies in the second, and 31.1 s is in the first step of the next cycle.
  EXPECT_EQ(lastLevel(id, seconds{30} + milliseconds{500}), 0);
  EXPECT_EQ(lastLevel(id, seconds{30} + milliseconds{600}), 40);
  EXPECT_EQ(lastLevel(id, seconds{31} + milliseconds{100}), 0);

  now = seconds{40};
  lines(R"({"command": "signal", "bridge": "%ID%", "signal": null})");
  EXPECT_FALSE(engine.bridge(id)->config().signal);
  // The wander depends only on the id and the number of sample intervals since time zero, so it
  // continues as if the signal had never been set.
  EXPECT_EQ(lastLevel(id, seconds{47}), signalLevel(id, seconds{47} / RssiStatistics::kSampleInterval));
}

// Refused commands: the answer says why and nothing changes.

struct RefusedCase {
  // Becomes part of the test name, so it may hold only letters and digits.
  const char* name;
  const char* command;  // %ID% and %IP% stand for the first bridge
  const char* error;    // a part of the error text
  // GoogleTest prints the parameter through this, so a failure shows the command and not raw
  // bytes.
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.command; }
};

class Refused : public ControlTest, public ::testing::WithParamInterface<RefusedCase> {
 protected:
  // What a command could change: the bridges and their faults as listed, and their signal.
  std::string snapshot() {
    std::string text = run(R"({"command": "list"})");
    // The list does not show signals, so one word per bridge is added. It tells whether a signal
    // is set, not which levels it has.
    for (const auto& [id, bridge] : engine.bridges()) text += bridge.config().signal ? " signal" : " wander";
    return text;
  }
};

TEST_P(Refused, SaysWhyAndChangesNothing) {
  // Gives the bridge a fault beforehand, so that a refused command that wiped or replaced the
  // faults would change the snapshot.
  lines(R"({"command": "faults", "bridge": "%ID%", "faults": {"refuseControl": true}})");
  const std::string before = snapshot();
  const std::string answer = run(GetParam().command);
  EXPECT_THAT(answer, HasSubstr(R"("ok":false)"));
  const ControlOutcome outcome = readControlAnswer(answer);
  EXPECT_FALSE(outcome.ok);
  // The expected error may contain marks as well, as in the case of the id already in use.
  EXPECT_THAT(outcome.text, HasSubstr(withFirst(GetParam().error, first())));
  EXPECT_EQ(snapshot(), before);
  // Nor was a position of the generated bridges used up.
  EXPECT_THAT(lines(R"({"command": "add", "bridge": {}})"), HasSubstr(formatId(generatedAt(2).id)));
}

// Every case must leave the bridges as they were, even when part of the command is valid:
// FaultNotBoolean sets silent correctly before its bad field, and silent must still not take
// effect. An unknown reference is quoted in the error as the command wrote it, so 0x1 is not
// padded to eight digits. AddUnservable fails because serial "6" derives id 6 while the command
// asks for 5.
INSTANTIATE_TEST_SUITE_P(
    Commands, Refused,
    ::testing::Values(
        RefusedCase{"NotJson", R"({"command": "list")", "a command is one JSON object"},
        RefusedCase{"NotAnObject", R"(["list"])", "a command is one JSON object"},
        RefusedCase{"NoCommand", R"({"bridge": "%ID%"})", "no \"command\""},
        RefusedCase{"UnknownCommand", R"({"command": "reboot", "bridge": "%ID%"})",
                    "unknown command \"reboot\""},
        RefusedCase{"CommandNotText", R"({"command": 3})", "unknown command 3"},
        RefusedCase{"RemoveWithoutBridge", R"({"command": "remove"})", "no \"bridge\""},
        RefusedCase{"UnknownId", R"({"command": "remove", "bridge": "0x00000001"})", "no bridge 0x00000001"},
        RefusedCase{"UnknownIp", R"({"command": "remove", "bridge": "10.9.9.9"})",
                    "no bridge runs with the IP address 10.9.9.9"},
        RefusedCase{"UnknownIdNumber", R"({"command": "remove", "bridge": 1})", "no bridge 1"},
        RefusedCase{"BridgeNotAReference", R"({"command": "remove", "bridge": true})", "no bridge true"},
        RefusedCase{"NotAnId", R"({"command": "remove", "bridge": "tower"})", "no bridge tower"},
        RefusedCase{"FaultsOfUnknownBridge",
                    R"({"command": "faults", "bridge": "0x1", "faults": {"silent": true}})", "no bridge 0x1"},
        RefusedCase{"NoFaults", R"({"command": "faults", "bridge": "%ID%"})", "no \"faults\""},
        RefusedCase{"FaultsNotAnObject", R"({"command": "faults", "bridge": "%ID%", "faults": [true]})",
                    "faults: expected an object"},
        RefusedCase{"UnknownFault", R"({"command": "faults", "bridge": "%ID%", "faults": {"slient": true}})",
                    "faults: unknown field \"slient\""},
        RefusedCase{
            "FaultNotBoolean",
            R"({"command": "faults", "bridge": "%ID%", "faults": {"silent": true, "discoveryOnly": 1}})",
            "faults.discoveryOnly: expected true or false"},
        RefusedCase{
            "FaultOfAnUnknownPath",
            R"({"command": "faults", "bridge": "%ID%", "faults": {"paths": [{"path": "lan0/x/y", "read": 5}]}})",
            "faults.paths[0].path: \"lan0/x/y\" is not a value of the bridges"},
        RefusedCase{"DropShareAboveOne",
                    R"({"command": "faults", "bridge": "%ID%", "faults": {"dropShare": 2}})",
                    "faults.dropShare: expected a number from 0 to 1"},
        RefusedCase{"NoSignal", R"({"command": "signal", "bridge": "%ID%"})", "no \"signal\""},
        RefusedCase{"SignalTooHigh", R"({"command": "signal", "bridge": "%ID%", "signal": 256})",
                    "signal: expected a number from 0 to 255"},
        RefusedCase{"SignalNoLevels", R"({"command": "signal", "bridge": "%ID%", "signal": []})",
                    "signal: expected a list of levels"},
        RefusedCase{"SignalWord", R"({"command": "signal", "bridge": "%ID%", "signal": "off"})",
                    "signal: expected a level from 0 to 255"},
        RefusedCase{
            "SignalStepTooShort",
            R"({"command": "signal", "bridge": "%ID%", "signal": {"levels": [1], "stepSeconds": 0.05}})",
            "signal.stepSeconds"},
        RefusedCase{"AddWithoutBridge", R"({"command": "add"})", "no \"bridge\""},
        RefusedCase{"AddNotAnObject", R"({"command": "add", "bridge": "10.0.0.9"})",
                    "bridge: expected an object"},
        RefusedCase{"AddUnknownField", R"({"command": "add", "bridge": {"colour": "red"}})",
                    "bridge: unknown field \"colour\""},
        RefusedCase{"AddIdInUse", R"({"command": "add", "bridge": {"id": "%ID%"}})",
                    "bridge %ID%: the id is already in use"},
        RefusedCase{"AddUnservable", R"({"command": "add", "bridge": {"id": 5, "serial": "6"}})",
                    "serial number \"6\" derives the id 0x00000006"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The words of `wbusim ctl`.

TEST_F(ControlTest, CommandWordsMakeCommandsTheChannelCarriesOut) {
  // Follows the whole path of a command line: the marks are filled in word by word, the words
  // become one JSON command, the channel carries it out, and its answer is read back.
  const auto execute = [this](std::vector<std::string> words) {
    for (auto& word : words) word = withFirst(word, first());
    const ControlOutcome outcome = readControlAnswer(control.execute(controlCommand(words), now));
    EXPECT_TRUE(outcome.ok) << outcome.text;
    return outcome.text;
  };
  const std::string list = execute({"list"});
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2);

  execute({"faults", "%IP%", R"({"silent": true})"});
  EXPECT_FALSE(discovered(first().id));
  execute({"faults", "%ID%", R"({"silent": null})"});
  EXPECT_TRUE(discovered(first().id));

  // The signal commands change this bridge in place, so the reference shows their effect. It must
  // not be used after the remove at the end.
  const Bridge& bridge = *engine.bridge(first().id);
  execute({"signal", "%ID%", "57"});
  ASSERT_TRUE(bridge.config().signal);
  EXPECT_THAT(bridge.config().signal->levels, ElementsAre(57));
  execute({"signal", "%IP%", R"({"levels": [1, 2], "repeat": true})"});
  ASSERT_TRUE(bridge.config().signal);
  EXPECT_THAT(bridge.config().signal->levels, ElementsAre(1, 2));
  EXPECT_TRUE(bridge.config().signal->repeat);
  // The word off clears the signal here, although the JSON text "off" is refused as a signal in
  // the cases above.
  execute({"signal", "%ID%", "off"});
  EXPECT_FALSE(bridge.config().signal);

  EXPECT_THAT(execute({"add", R"({"station": "by words"})"}), HasSubstr("\"by words\""));
  EXPECT_THAT(execute({"remove", "%ID%"}), HasSubstr(formatId(first().id)));
  EXPECT_EQ(engine.bridge(first().id), nullptr);
}

struct WordsCase {
  const char* name;
  std::vector<std::string> words;
  const char* message;  // a part of it
  friend void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }
};

// No engine is needed, because the words are refused before a command exists. The addresses in the
// cases are never looked up.
class BadWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(BadWords, AreRefusedWithTheReason) {
  // The exception is caught by hand so that its message can be checked. FAIL covers words that are
  // wrongly accepted, and an exception of another type fails the test by escaping.
  try {
    const std::string command = controlCommand(GetParam().words);
    FAIL() << "made " << command;
  } catch (const std::invalid_argument& error) {
    EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
  }
}

// Compared as a part of the message, so the real usage text may go on after it.
constexpr const char* kUsage = "expected list, add BRIDGE_JSON, remove BRIDGE, faults BRIDGE FAULTS_JSON";

// A wrong number of words or an unknown first word gives the usage text. With the right number of
// words, JSON that cannot be parsed gets its own message, which quotes the word.
INSTANTIATE_TEST_SUITE_P(
    Words, BadWords,
    ::testing::Values(
        WordsCase{"None", {}, kUsage}, WordsCase{"ListWithMore", {"list", "all"}, kUsage},
        WordsCase{"AddAlone", {"add"}, kUsage}, WordsCase{"AddTwice", {"add", "{}", "{}"}, kUsage},
        WordsCase{"RemoveAlone", {"remove"}, kUsage},
        WordsCase{"RemoveTwo", {"remove", "10.0.0.3", "10.0.0.4"}, kUsage},
        WordsCase{"FaultsWithoutFaults", {"faults", "10.0.0.3"}, kUsage},
        WordsCase{"SignalWithoutLevels", {"signal", "10.0.0.3"}, kUsage},
        WordsCase{"Unknown", {"reboot", "10.0.0.3"}, kUsage},
        WordsCase{"BridgeNotJson", {"add", "{station: x}"}, "the bridge is not JSON: {station: x}"},
        WordsCase{"FaultsNotJson", {"faults", "10.0.0.3", "silent"}, "the faults is not JSON: silent"},
        WordsCase{"LevelsNotJson", {"signal", "10.0.0.3", "loud"}, "the levels is not JSON: loud"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ControlAnswer, ReadsRefusalsAndUnreadableAnswers) {
  struct Case {
    const char* answer;
    bool ok;
    const char* text;
  };
  // The "ok" field decides: without it an answer is unreadable, even if it has an "error". A
  // refusal without a reason reads "refused", and a success without text gives an empty string.
  for (const Case& c : {Case{R"({"ok":false,"error":"no bridge 0x1"})", false, "no bridge 0x1"},
                        Case{R"({"ok":false})", false, "refused"}, Case{R"({"ok":true})", true, ""},
                        Case{"garbage", false, "unreadable answer: garbage"},
                        Case{R"(["ok"])", false, "unreadable answer: [\"ok\"]"},
                        Case{R"({"error":"x"})", false, R"(unreadable answer: {"error":"x"})"}}) {
    const ControlOutcome outcome = readControlAnswer(c.answer);
    // All cases share one loop, so the answer is added to the message to show which one failed.
    EXPECT_EQ(outcome.ok, c.ok) << c.answer;
    EXPECT_EQ(outcome.text, c.text) << c.answer;
  }
}

}  // namespace
}  // namespace wbu::sim
