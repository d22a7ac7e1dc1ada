// Description fields for raw settings, component records, signal scripts, fixed texts and the
// request, path and silence faults.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/description.h"
#include "engine/engine.h"

namespace wbu::sim {
namespace {

using protocol::ComponentRecord;
using std::chrono::microseconds;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Records are compared through their network encoding, so two records are equal when toNetwork
// writes the same contents for both.
bool sameRecord(const ComponentRecord& a, const ComponentRecord& b) { return a.toNetwork() == b.toNetwork(); }

// Each of the four bridges shows another way of writing the fields. The first fills nearly
// everything, the second gives a signal list and a partial boot code, the third gives the signal
// as an object, and the empty fourth shows what omission leaves behind.
TEST(DescriptionKnobs, ReadsTheNewFieldsOfABridge) {
  const auto description = parseDescription(R"({"bridges": [
    {"rawSettings": {"lan0/hardware/channel": "15", "lan0/encryption/encryption key 1": ""},
     "hardware": {"component": "HW_COMP_HSB_REVB", "variant": "0x2002", "major": 12289, "value": "0x000186A0"},
     "bootCode": {"component": "SW_COMP_302_BOOT", "version": "2.04", "aux": 3},
     "signal": 57,
     "texts": {"eventLog": "a\r\nb\r\n", "roamLog": "", "forwardTable": "MAC\r\n"},
     "faults": {"requests": [{"request": "REQ_CHANNEL_MAP", "status": 2},
                             {"request": 80, "selector": 96, "silent": true, "times": 3},
                             {"request": "0x1E", "silent": true}],
                "paths": [{"path": "lan0/hardware/channel", "write": 4},
                          {"path": "system/configure/password", "read": 5, "write": "0x06"}],
                "silentAfter": 7, "silentSeconds": 2.5, "discoveryOnly": true}},
    {"signal": [0, 40, 100], "bootCode": {"major": "0x0002", "minor": 9}},
    {"signal": {"levels": [5, 6], "stepSeconds": 0.5, "repeat": true}},
    {}]})");
  // An assertion is needed here because the lines below index up to bridges[3]. A shorter list
  // must end the test before those reads.
  ASSERT_EQ(description.bridges.size(), 4u);
  const BridgeConfig& first = description.bridges[0];
  // A raw setting with an empty text stays in the map as an entry of its own. It is not treated as
  // a setting that was left out.
  EXPECT_EQ(first.rawSettings,
            (Settings{{"lan0/hardware/channel", "15"}, {"lan0/encryption/encryption key 1", ""}}));
  // The record kind 256 comes from the field being "hardware", since a "kind" member is refused as
  // unknown. The component name turns into 0x1001 and decimal 12289 is 0x3001. The 32-bit "value"
  // is split into two 16-bit words, high word first, so 0x000186A0 becomes 0x0001 and 0x86A0.
  EXPECT_TRUE(sameRecord(
      first.hardware,
      {.kind = 256, .component = 0x1001, .variant = 0x2002, .major = 0x3001, .extra = {0x0001, 0x86A0}}));
  // "version" is shorthand for two fields: "2.04" gives major 2 and minor 4. The variant is not in
  // the document and keeps its default, while the name replaces the default component 0x1801 with
  // 0x1800.
  EXPECT_TRUE(
      sameRecord(first.bootCode,
                 {.kind = 258, .aux = 3, .component = 0x1800, .variant = 0x2800, .major = 2, .minor = 4}));
  // The signal is optional, so its presence has to be asserted before the lines below dereference
  // it.
  ASSERT_TRUE(first.signal);
  // A bare number is read as a script with one level. It gets the same defaults as a list: a step
  // of one second and no repetition.
  EXPECT_THAT(first.signal->levels, ElementsAre(57));
  EXPECT_EQ(first.signal->step, microseconds{1000000});
  EXPECT_FALSE(first.signal->repeat);
  EXPECT_EQ(first.texts.eventLog, "a\r\nb\r\n");
  // An empty text is a value that was given. This comparison would fail if roamLog were unset,
  // which is the state the empty fourth bridge is checked for.
  EXPECT_EQ(first.texts.roamLog, "");
  EXPECT_EQ(first.texts.forwardTable, "MAC\r\n");

  const Faults& faults = first.faults;
  ASSERT_EQ(faults.requests.size(), 3u);
  // The name REQ_CHANNEL_MAP is resolved to its code while parsing, so the stored fault holds just
  // the number 55. Selector and times stay unset when the document omits them.
  EXPECT_EQ(faults.requests[0].code, 55);
  EXPECT_EQ(faults.requests[0].selector, std::nullopt);
  EXPECT_EQ(faults.requests[0].status, 2);
  EXPECT_EQ(faults.requests[0].times, std::nullopt);
  // The selector is accepted although the request is given as 80 and not by name. The rule that
  // only REQ_GET_COMPONENT has a selector therefore looks at the resolved code.
  EXPECT_EQ(faults.requests[1].code, 80);
  EXPECT_EQ(faults.requests[1].selector, 96);
  // Silence has no flag of its own in a request fault. A fault without a status is the silent one,
  // so code that reads these entries must test status before using it.
  EXPECT_EQ(faults.requests[1].status, std::nullopt) << "silent";
  EXPECT_EQ(faults.requests[1].times, 3u);
  // Hexadecimal text works for request codes too: 0x1E is 30.
  EXPECT_EQ(faults.requests[2].code, 30);
  EXPECT_EQ(faults.requests[2].status, std::nullopt);
  ASSERT_EQ(faults.paths.size(), 2u);
  EXPECT_EQ(faults.paths[0].path, "lan0/hardware/channel");
  // Refusals of reads and writes are independent. Only "write" was given for this path, so reading
  // it must stay unaffected, while the second path carries both statuses.
  EXPECT_EQ(faults.paths[0].refuseRead, std::nullopt);
  EXPECT_EQ(faults.paths[0].refuseWrite, 4);
  EXPECT_EQ(faults.paths[1].refuseRead, 5);
  EXPECT_EQ(faults.paths[1].refuseWrite, 6);
  EXPECT_EQ(faults.silentAfter, 7u);
  // Seconds may have a fraction and are stored as whole microseconds, so 2.5 becomes 2500000.
  EXPECT_EQ(faults.silentFor, microseconds{2500000});
  EXPECT_TRUE(faults.discoveryOnly);

  const BridgeConfig& second = description.bridges[1];
  ASSERT_TRUE(second.signal);
  // In the list form every number is one level, kept in the order written. Zero is a valid level.
  EXPECT_THAT(second.signal->levels, ElementsAre(0, 40, 100));
  EXPECT_EQ(second.signal->step, microseconds{1000000}) << "a second each";
  EXPECT_FALSE(second.signal->repeat);
  // Major and minor may be given separately when "version" is absent, and each takes a number or
  // hexadecimal text. Component and variant are omitted, so the expected 0x1801 and 0x2800 are the
  // default values.
  EXPECT_TRUE(sameRecord(second.bootCode,
                         {.kind = 258, .component = 0x1801, .variant = 0x2800, .major = 2, .minor = 9}))
      << "what is left out is the factory's";

  const BridgeConfig& third = description.bridges[2];
  ASSERT_TRUE(third.signal);
  EXPECT_THAT(third.signal->levels, ElementsAre(5, 6));
  // The object form is the one that can set the step and the repetition: 0.5 seconds become 500000
  // microseconds.
  EXPECT_EQ(third.signal->step, microseconds{500000});
  EXPECT_TRUE(third.signal->repeat);

  const BridgeConfig& plain = description.bridges[3];
  EXPECT_TRUE(plain.rawSettings.empty());
  // A bridge without component fields gets the complete default records, not records filled with
  // zeros.
  EXPECT_TRUE(sameRecord(plain.hardware, kDefaultHardware));
  EXPECT_TRUE(sameRecord(plain.bootCode, kDefaultBootCode));
  EXPECT_FALSE(plain.signal);
  // Each operand tests whether the optional holds a value and not what the text is. One text set
  // to "" by default would already make this fail.
  EXPECT_FALSE(plain.texts.eventLog || plain.texts.roamLog || plain.texts.forwardTable);
  EXPECT_EQ(describeFaults(plain.faults), "none");

  // Parsing is half of the check. The engine must also take each parsed configuration, including
  // the one with raw settings and the one with nothing set.
  Engine engine(description.seed);
  for (const auto& bridge : description.bridges) EXPECT_NO_THROW(engine.add(bridge));
}

// The five entries mix names, plain numbers and decimal text, and cover both ends of the range
// from 0 to 255 for codes and for statuses.
TEST(DescriptionKnobs, RequestsGoByNameOrNumber) {
  const auto description = parseDescription(R"({"bridges": [{"faults": {"requests": [
    {"request": "REQ_RESET", "status": 1}, {"request": "REQ_FINAL_CHECKSUM", "silent": true},
    {"request": "REQ_RSSI", "status": 0}, {"request": 255, "status": 255}, {"request": "99", "silent": true}]}}]})");
  const auto& requests = description.bridges.at(0).faults.requests;
  ASSERT_EQ(requests.size(), 5u);
  // Code 0 is a real request, so a parser must not use zero to mean that the name was not found.
  EXPECT_EQ(requests[0].code, 0);
  EXPECT_EQ(requests[1].code, 83);
  EXPECT_EQ(requests[2].code, 54);
  // Status 0 is a status that was given. It must stay distinct from an unset status, which would
  // make the request silent.
  EXPECT_EQ(requests[2].status, 0);
  EXPECT_EQ(requests[3].code, 255);
  EXPECT_EQ(requests[3].status, 255);
  // Text made of digits is read as a decimal number before it could be rejected as an unknown
  // request name.
  EXPECT_EQ(requests[4].code, 99);
}

// This is the accepted side of the length limit. The case TextTooLong below uses one character
// more and must be refused.
TEST(DescriptionKnobs, FixedTextOfTheFullAnswerSizeIsAccepted) {
  const std::string text(kMaxTextAnswer, 'x');
  // The text is spliced between two raw literals without escaping. That works because it holds
  // nothing but the letter x; quotes, backslashes or line breaks would need JSON escapes.
  const auto description =
      parseDescription(R"({"bridges": [{"texts": {"forwardTable": ")" + text + R"("}}]})");
  EXPECT_EQ(description.bridges.at(0).texts.forwardTable, text);
}

// One faulty bridge and the complaint expected for it. The bridge is a std::string because many
// cases build their JSON with the helpers below or with a generated long text, so a pointer into a
// temporary would dangle.
struct KnobError {
  const char* name;
  std::string bridge;   // the one listed bridge
  const char* message;  // a part of the error text
  // GoogleTest finds this friend by argument-dependent lookup and prints the JSON of a failing
  // case instead of the raw bytes of the struct.
  friend void PrintTo(const KnobError& c, std::ostream* os) { *os << c.bridge; }
};

class KnobErrors : public ::testing::TestWithParam<KnobError> {};

// The exception is caught by hand because its text has to be examined. FAIL ends the test when the
// document is accepted, and an exception of another type escapes the handler and is reported as a
// failure.
TEST_P(KnobErrors, NameWhereAndWhat) {
  // The bridge becomes the sole entry of the list, which is why the expected messages start with
  // bridges[0].
  const std::string document = R"({"bridges": [)" + GetParam().bridge + "]}";
  try {
    parseDescription(document);
    FAIL() << "accepted " << document;
  } catch (const DescriptionError& error) {
    // A substring is enough, so a case may pin the whole sentence or just the location at its
    // start.
    EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
  }
}

// The helpers nest: requestFault("55") yields {"faults": {"requests": [55]}}, which is then placed
// in the bridge list. Their argument is pasted in unchecked, so it must be valid JSON.
std::string faults(const std::string& inner) { return R"({"faults": )" + inner + "}"; }
// The argument may hold several elements separated by commas. SecondRequestFault uses this to show
// that the error carries the index of the faulty entry, requests[1], and not that of the first.
std::string requestFault(const std::string& inner) { return faults(R"({"requests": [)" + inner + "]}"); }
std::string pathFault(const std::string& inner) { return faults(R"({"paths": [)" + inner + "]}"); }

// Each case breaks one rule and is otherwise acceptable, so the message can be traced to that
// rule. Number cases sit just outside the range: 65536 for 16 bits, 4294967296 for 32 bits, 256
// for 8 bits, and 0 where counting starts at 1. Names are case-sensitive, as the lower-case
// variants show. The first member of each case becomes the test name, so it must be unique and
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fields, KnobErrors,
    ::testing::Values(
        // Raw settings.
        KnobError{"RawSettingsNotAnObject", R"({"rawSettings": ["lan0/hardware/channel"]})",
                  "bridges[0].rawSettings: expected an object of values by path"},
        KnobError{"RawSettingNotText", R"({"rawSettings": {"lan0/hardware/channel": 15}})",
                  "bridges[0].rawSettings[\"lan0/hardware/channel\"]: expected text"},
        KnobError{"RawSettingUnknown", R"({"rawSettings": {"lan0/hardware/colour": "red"}})",
                  "bridges[0]: raw setting \"lan0/hardware/colour\": not a value of this bridge"},
        KnobError{
            "RawSettingAlsoInSettings",
            R"({"settings": {"lan0/hardware/channel": "6"}, "rawSettings": {"lan0/hardware/channel": "15"}})",
            "bridges[0]: raw setting \"lan0/hardware/channel\": also given in settings"},
        // Component records.
        KnobError{"HardwareNotAnObject", R"({"hardware": "HW_COMP_PCM"})",
                  "bridges[0].hardware: expected an object"},
        KnobError{"HardwareKind", R"({"hardware": {"kind": 257}})",
                  "bridges[0].hardware: unknown field \"kind\""},
        KnobError{"HardwareUnknownName", R"({"hardware": {"component": "HW_COMP_NONE"}})",
                  "bridges[0].hardware.component: expected a number, \"0x\" hexadecimal text or an "
                  "identifier name"},
        KnobError{"HardwareNameInOtherCase", R"({"hardware": {"component": "hw_comp_pcm"}})",
                  "bridges[0].hardware.component: expected a number"},
        KnobError{"HardwareFieldTooBig", R"({"hardware": {"major": 65536}})",
                  "bridges[0].hardware.major: expected a number from 0 to 65535"},
        KnobError{"HardwareFieldNegative", R"({"hardware": {"variant": -1}})", "bridges[0].hardware.variant"},
        KnobError{"HardwareValueTooBig", R"({"hardware": {"value": 4294967296}})",
                  "bridges[0].hardware.value: expected a number from 0 to 4294967295"},
        KnobError{"BootCodeVersionAndMajor", R"({"bootCode": {"version": "1.02", "major": 1}})",
                  "bridges[0].bootCode: give \"version\" or \"major\" and \"minor\", not both"},
        KnobError{"BootCodeVersionAndMinor", R"({"bootCode": {"version": "1.02", "minor": 2}})",
                  "bridges[0].bootCode: give \"version\""},
        KnobError{"BootCodeVersionMalformed", R"({"bootCode": {"version": "1.5"}})",
                  "bridges[0].bootCode.version: expected a version such as \"1.05\""},
        // Signal.
        KnobError{"SignalText", R"({"signal": "strong"})",
                  "bridges[0].signal: expected a level from 0 to 255, a list"},
        KnobError{"SignalTooHigh", R"({"signal": 256})",
                  "bridges[0].signal: expected a number from 0 to 255"},
        KnobError{"SignalNegative", R"({"signal": -1})", "bridges[0].signal"},
        KnobError{"SignalFraction", R"({"signal": 5.5})", "bridges[0].signal"},
        KnobError{"SignalEmptyList", R"({"signal": []})", "bridges[0].signal: expected a list of levels"},
        KnobError{"SignalLevelTooHigh", R"({"signal": [1, 300]})",
                  "bridges[0].signal[1]: expected a number from 0 to 255"},
        KnobError{"SignalWithoutLevels", R"({"signal": {"stepSeconds": 1}})",
                  "bridges[0].signal: no \"levels\""},
        KnobError{"SignalUnknownField", R"({"signal": {"levels": [1], "step": 1}})",
                  "bridges[0].signal: unknown field \"step\""},
        KnobError{"SignalStepTooShort", R"({"signal": {"levels": [1], "stepSeconds": 0.05}})",
                  "bridges[0].signal.stepSeconds: expected a number from 0.1 to 3600"},
        KnobError{"SignalStepTooLong", R"({"signal": {"levels": [1], "stepSeconds": 3601}})",
                  "bridges[0].signal.stepSeconds"},
        KnobError{"SignalRepeatNotBoolean", R"({"signal": {"levels": [1], "repeat": 1}})",
                  "bridges[0].signal.repeat: expected true or false"},
        KnobError{"SignalObjectLevelsEmpty", R"({"signal": {"levels": []}})",
                  "bridges[0].signal.levels: expected a list of levels"},
        // Fixed texts.
        KnobError{"TextsNotAnObject", R"({"texts": "log"})", "bridges[0].texts: expected an object"},
        KnobError{"TextsUnknownField", R"({"texts": {"roamlog": ""}})",
                  "bridges[0].texts: unknown field \"roamlog\""},
        KnobError{"TextNotText", R"({"texts": {"eventLog": ["a"]}})",
                  "bridges[0].texts.eventLog: expected text"},
        KnobError{"TextTooLong",
                  R"({"texts": {"roamLog": ")" + std::string(kMaxTextAnswer + 1, 'x') + R"("}})",
                  "bridges[0].texts.roamLog: longer than 1408 characters"},
        KnobError{"TextWithAZero", R"({"texts": {"forwardTable": "a\u0000b"}})",
                  "bridges[0].texts.forwardTable: holds a zero character"},
        // Request faults.
        KnobError{"RequestsNotAList", faults(R"({"requests": {"request": 55, "status": 2}})"),
                  "bridges[0].faults.requests: expected a list"},
        KnobError{"RequestFaultNotAnObject", requestFault("55"),
                  "bridges[0].faults.requests[0]: expected an object"},
        KnobError{"RequestFaultWithoutRequest", requestFault(R"({"status": 2})"),
                  "bridges[0].faults.requests[0]: no \"request\""},
        KnobError{"RequestFaultUnknownField", requestFault(R"({"request": 55, "status": 2, "after": 1})"),
                  "bridges[0].faults.requests[0]: unknown field \"after\""},
        KnobError{
            "RequestUnknownName", requestFault(R"({"request": "REQ_REBOOT", "status": 2})"),
            "bridges[0].faults.requests[0].request: expected a request name such as \"REQ_CHANNEL_MAP\""},
        KnobError{"RequestNameInOtherCase", requestFault(R"({"request": "req_channel_map", "status": 2})"),
                  "bridges[0].faults.requests[0].request: expected a request name"},
        KnobError{"RequestCodeTooBig", requestFault(R"({"request": 256, "status": 2})"),
                  "bridges[0].faults.requests[0].request: expected a number from 0 to 255"},
        KnobError{"SelectorOfAnotherRequest",
                  requestFault(R"({"request": "REQ_CHANNEL_MAP", "selector": 72, "status": 2})"),
                  "bridges[0].faults.requests[0].selector: only REQ_GET_COMPONENT has a selector"},
        KnobError{"SelectorTooBig",
                  requestFault(R"({"request": "REQ_GET_COMPONENT", "selector": 256, "status": 2})"),
                  "bridges[0].faults.requests[0].selector: expected a number from 0 to 255"},
        KnobError{"NeitherStatusNorSilent", requestFault(R"({"request": 55})"),
                  "bridges[0].faults.requests[0]: give either \"status\" or \"silent\": true"},
        KnobError{"SilentFalseWithoutStatus", requestFault(R"({"request": 55, "silent": false})"),
                  "bridges[0].faults.requests[0]: give either \"status\" or \"silent\": true"},
        KnobError{"SilentNotBoolean", requestFault(R"({"request": 55, "silent": 1})"),
                  "bridges[0].faults.requests[0].silent: expected true or false"},
        KnobError{"StatusTooBig", requestFault(R"({"request": 55, "status": 256})"),
                  "bridges[0].faults.requests[0].status: expected a number from 0 to 255"},
        KnobError{"TimesZero", requestFault(R"({"request": 55, "status": 2, "times": 0})"),
                  "bridges[0].faults.requests[0].times: expected a number from 1 to 4294967295"},
        KnobError{"TimesFraction", requestFault(R"({"request": 55, "status": 2, "times": 1.5})"),
                  "bridges[0].faults.requests[0].times"},
        KnobError{"SecondRequestFault", requestFault(R"({"request": 55, "status": 2}, {"request": 28})"),
                  "bridges[0].faults.requests[1]: give either"},
        // Path faults.
        KnobError{"PathsNotAList", faults(R"({"paths": {"path": "lan0/hardware/channel", "read": 4}})"),
                  "bridges[0].faults.paths: expected a list"},
        KnobError{"PathFaultNotAnObject", pathFault(R"("lan0/hardware/channel")"),
                  "bridges[0].faults.paths[0]: expected an object"},
        KnobError{"PathFaultWithoutPath", pathFault(R"({"read": 4})"),
                  "bridges[0].faults.paths[0]: no \"path\""},
        KnobError{"PathUnknown", pathFault(R"({"path": "lan0/hardware/colour", "read": 4})"),
                  "bridges[0].faults.paths[0].path: \"lan0/hardware/colour\" is not a value of the bridges"},
        KnobError{"PathRefusesNothing", pathFault(R"({"path": "lan0/hardware/channel"})"),
                  "bridges[0].faults.paths[0]: give the status of a \"read\" or \"write\" refusal"},
        KnobError{"PathReadTooBig", pathFault(R"({"path": "lan0/hardware/channel", "read": 256})"),
                  "bridges[0].faults.paths[0].read: expected a number from 0 to 255"},
        KnobError{"PathWriteNotANumber", pathFault(R"({"path": "lan0/hardware/channel", "write": true})"),
                  "bridges[0].faults.paths[0].write"},
        KnobError{"PathFaultUnknownField",
                  pathFault(R"({"path": "lan0/hardware/channel", "read": 4, "mode": 1})"),
                  "bridges[0].faults.paths[0]: unknown field \"mode\""},
        // Silence.
        KnobError{"SilentAfterZero", faults(R"({"silentAfter": 0})"),
                  "bridges[0].faults.silentAfter: expected a number from 1 to 4294967295"},
        KnobError{"SilentAfterText", faults(R"({"silentAfter": "3"})"), "bridges[0].faults.silentAfter"},
        KnobError{"SilentSecondsNegative", faults(R"({"silentSeconds": -1})"),
                  "bridges[0].faults.silentSeconds: expected a number from 0 to 3600"},
        KnobError{"DiscoveryOnlyNotBoolean", faults(R"({"discoveryOnly": "yes"})"),
                  "bridges[0].faults.discoveryOnly: expected true or false"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace wbu::sim
