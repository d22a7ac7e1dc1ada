/*
 * Checks how a JSON description turns into a seed and a list of bridge configurations, and which
 * error text a faulty description produces. Valid documents go through parseDescription and the
 * resulting fields are compared with expected values; several results are also added to an Engine,
 * because a parsed bridge must be one it accepts. Faulty documents come from a table and must
 * raise DescriptionError naming the place and the problem. The last tests read the example files
 * from disk and confirm that they stay usable and still show the features they are meant to show.
 */
#include "engine/description.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/engine.h"
#include "engine/generate.h"
#include "protocol/serial_id.h"

namespace wbu::sim {
namespace {

using std::chrono::microseconds;
using ::testing::HasSubstr;

// Field-by-field comparison of the faults listed here. Request faults, path faults, silentAfter,
// silentFor and discoveryOnly do not take part, so a true result says nothing about them. A new
// field counts only once it is added to the expression.
bool sameFaults(const Faults& a, const Faults& b) {
  // The replacement product is optional, and its network form stands in for the record in the
  // comparison. Two absent products are equal, while an absent and a present one differ.
  const auto product = [](const Faults& f) {
    return f.answerAsProduct ? std::optional(f.answerAsProduct->toNetwork()) : std::nullopt;
  };
  // The shares are compared exactly, without a tolerance. The values used here, 0.25 and 0.5, have
  // exact binary representations, so parsing them gives the same numbers as the literals.
  return a.silent == b.silent && a.refuseControl == b.refuseControl && a.dropShare == b.dropShare &&
         a.replyDelay == b.replyDelay && a.duplicateReplies == b.duplicateReplies &&
         product(a) == product(b) && a.mismatchedSerial == b.mismatchedSerial &&
         a.refuseAnnouncement == b.refuseAnnouncement && a.dropBlock == b.dropBlock &&
         a.dropBlockShare == b.dropBlockShare && a.refuseBlock == b.refuseBlock &&
         a.refuseFinalChecksum == b.refuseFinalChecksum;
}

// Every value differs from what a generated bridge would be expected to carry by default, so a
// field that the parser ignored would show up as a mismatch.
TEST(Description, ReadsEveryFieldOfABridge) {
  const auto description = parseDescription(R"({
    "seed": 17,
    "bridges": [{
      "id": "0x0C360021", "serial": "0112345678AB", "mac": "02:57:42:0a:0B:0c", "ip": "10.0.0.20",
      "station": "north tower", "essid": "campus", "form": 108, "firmware": "2.07", "password": "s3cret",
      "faults": {"silent": true, "refuseControl": true, "dropShare": 0.25, "replyDelayMs": 250,
                 "duplicateReplies": true, "answerAsProduct": {"vendor": "0x9002"},
                 "refuseAnnouncement": true, "dropBlock": 3, "dropBlockShare": 0.5, "refuseBlock": 7,
                 "refuseFinalChecksum": true}
    }]})");
  EXPECT_EQ(description.seed, 17u);
  ASSERT_EQ(description.bridges.size(), 1u);
  const BridgeConfig& bridge = description.bridges[0];
  // Id and serial are both given and have to agree, since this serial derives 0x0C360021. Changing
  // one of them alone would make the document invalid unless mismatchedSerial is set.
  EXPECT_EQ(bridge.id, 0x0C360021u);
  EXPECT_EQ(bridge.serial, "0112345678AB");
  // The MAC text mixes upper-case and lower-case digits on purpose: "0a:0B:0c" must read as 0x0A,
  // 0x0B, 0x0C.
  EXPECT_EQ(bridge.mac, (MacAddress{0x02, 0x57, 0x42, 0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(bridge.ip, (IpAddress{10, 0, 0, 20}));
  EXPECT_EQ(bridge.station, "north tower");
  EXPECT_EQ(bridge.essid, "campus");
  // The document states the answer form as the number 108, which the parser maps to an enumerator.
  // The numbers it takes are 90, 108 and 140.
  EXPECT_EQ(bridge.form, protocol::AnswerForm::WithProduct);
  // The firmware has no separate storage. "2.07" is written into the identity words, major 2 at
  // index 6 and minor 7 at index 7, which is why "firmware" and "identity" exclude each other.
  EXPECT_EQ(bridge.identity[6], 2);
  EXPECT_EQ(bridge.identity[7], 7);
  EXPECT_EQ(bridge.password, "s3cret");
  // The delay is given in milliseconds and stored in microseconds, 250 becoming 250000. For the
  // product only "vendor" was given; it lands in variant, and the parser supplies kind, component
  // and major. mismatchedSerial is left out here, so the comparison also requires that it stays at
  // its default.
  Faults expected{
      .silent = true,
      .refuseControl = true,
      .dropShare = 0.25,
      .replyDelay = microseconds{250000},
      .duplicateReplies = true,
      .answerAsProduct =
          protocol::ComponentRecord{.kind = 257, .component = 0x8002, .variant = 0x9002, .major = 0xA000},
      .refuseAnnouncement = true,
      .dropBlock = 3,
      .dropBlockShare = 0.5,
      .refuseBlock = 7,
      .refuseFinalChecksum = true};
  EXPECT_TRUE(sameFaults(bridge.faults, expected));
}

// The first three bridges give the channels in the three accepted ways, as a count, as a list and
// as a bit map. The empty fourth one shows the defaults.
TEST(Description, ReadsTheDeviceBehaviourOfABridge) {
  const auto description = parseDescription(R"({"bridges": [
    {"channels": 11, "rssi": false, "restartSeconds": 2.5,
     "settings": {"lan0/hardware/channel": "6", "lan0/encryption/encryption key 1": "0x0123456789"}},
    {"channels": [14, 1, 6], "channelZero": true},
    {"channelMap": "0x3FFF"},
    {}]})");
  ASSERT_EQ(description.bridges.size(), 4u);
  const auto& first = description.bridges[0];
  // A count of 11 means channels 1 to 11. Channel n is bit n - 1, so the low eleven bits are set,
  // which is 0x07FF.
  EXPECT_EQ(first.channels.bits, 0x07FF);
  EXPECT_FALSE(first.rssi);
  EXPECT_EQ(first.restartTime, microseconds{2500000});
  // Setting values stay text exactly as written. Neither "6" nor the hexadecimal key is converted
  // to a number.
  EXPECT_EQ(first.settings,
            (Settings{{"lan0/hardware/channel", "6"}, {"lan0/encryption/encryption key 1", "0x0123456789"}}));
  EXPECT_FALSE(first.channelZero);
  // The order of the list does not matter. Channel 14 is 0x2000, channel 6 is 0x0020 and channel 1
  // is 0x0001, together 0x2021.
  EXPECT_EQ(description.bridges[1].channels.bits, 0x2021);
  EXPECT_TRUE(description.bridges[1].channelZero);
  // A channel map is taken as the bits themselves. 0x3FFF sets all fourteen channels and is the
  // largest map accepted.
  EXPECT_EQ(description.bridges[2].channels.bits, 0x3FFF);
  // What is left out: statistics, no restart time, the channels of the generated bridge.
  EXPECT_TRUE(description.bridges[3].rssi);
  EXPECT_EQ(description.bridges[3].restartTime, microseconds{0});
  // The default is looked up by position: the bridge at index 3 gets the channels of the generated
  // bridge at index 3. Moving the empty bridge in the document would require another index here.
  EXPECT_EQ(description.bridges[3].channels.bits, generateBridges(4, 1)[3].channels.bits);
}

// The second and third bridge give one field each, which shows that generated values fill the gaps
// around a given one.
TEST(Description, OmittedFieldsAreGeneratedDistinctAndValid) {
  const auto description = parseDescription(R"({"bridges": [{}, {"ip": "10.0.0.3"}, {"station": "x"}]})");
  ASSERT_EQ(description.bridges.size(), 3u);
  // Sets drop duplicates, so a size of three after three insertions proves that the values are
  // distinct.
  std::set<std::uint32_t> ids;
  std::set<MacAddress> macs;
  for (const auto& bridge : description.bridges) {
    // A generated serial and id must belong together, because a pair that does not match is
    // refused when a document states it without the mismatch fault.
    EXPECT_EQ(protocol::deriveIdFromSerial(bridge.serial), bridge.id);
    EXPECT_EQ(bridge.password, kFactoryPassword);
    EXPECT_TRUE(sameFaults(bridge.faults, Faults{}));
    ids.insert(bridge.id);
    macs.insert(bridge.mac);
  }
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(macs.size(), 3u);
  // The generator must not overwrite a field that the document did give.
  EXPECT_EQ(description.bridges[1].ip, (IpAddress{10, 0, 0, 3}));
}

// Giving one of the two is enough. From an id the parser makes a serial that derives it, and from
// a serial it computes the id.
TEST(Description, IdOrSerialAloneDecidesTheOther) {
  const auto description =
      parseDescription(R"({"bridges": [{"id": 12345}, {"serial": "HNM0123456"}, {"id": "4294967295"}]})");
  ASSERT_EQ(description.bridges.size(), 3u);
  // The serial is checked by deriving the id back from it, so the test does not depend on how the
  // generated serial is spelled.
  EXPECT_EQ(protocol::deriveIdFromSerial(description.bridges[0].serial), 12345u);
  // The digits 0123456 read as decimal 123456, which is 0x1E240 and forms the lower part of the
  // expected id. The 0x04 in the top byte comes on top of that number.
  EXPECT_EQ(description.bridges[1].id, 0x0401E240u);
  // The largest 32-bit id is accepted, here as decimal text. One more, 4294967296, is refused in
  // the error table below.
  EXPECT_EQ(description.bridges[2].id, 0xFFFFFFFFu);
  EXPECT_EQ(protocol::deriveIdFromSerial(description.bridges[2].serial), 0xFFFFFFFFu);
}

// The same document is parsed twice with seed 3 and once with seed 4, so repeatability and
// dependence on the seed are both covered.
TEST(Description, GeneratedBridgesFollowTheListedOnesAndFollowTheSeed) {
  const auto one = parseDescription(R"({"seed": 3, "generate": 4, "bridges": [{"station": "listed"}]})");
  const auto again = parseDescription(R"({"seed": 3, "generate": 4, "bridges": [{"station": "listed"}]})");
  const auto other = parseDescription(R"({"seed": 4, "generate": 4, "bridges": [{"station": "listed"}]})");
  // "generate" counts bridges in addition to the listed ones: one listed and four generated make
  // five, with the listed one first.
  ASSERT_EQ(one.bridges.size(), 5u);
  EXPECT_EQ(one.bridges[0].station, "listed");
  // Index 4 is the last generated bridge. Equal ids here mean the same seed reproduces the
  // sequence, and the next line shows that another seed changes it.
  EXPECT_EQ(one.bridges[4].id, again.bridges[4].id);
  EXPECT_NE(one.bridges[4].id, other.bridges[4].id);
  // Listed and generated bridges are added to the same engine, so a collision that it rejects
  // would surface here as an exception.
  Engine engine(one.seed);
  for (const auto& bridge : one.bridges) EXPECT_NO_THROW(engine.add(bridge));
}

// The identity list must have exactly 18 words. Those at index 6 and 7 are 3 and 12, and they come
// back as firmware "3.12".
TEST(Description, IdentityWordsGiveTheFirmwareVersion) {
  const auto description = parseDescription(
      R"({"bridges": [{"identity": [1, 2, 3, 4, 5, 6, 3, 12, 9, 10, 11, 12, 13, 14, 15, 16, 17, "0xFFFF"]}]})");
  const auto& bridge = description.bridges.at(0);
  EXPECT_EQ(bridge.identity[0], 1);
  // Numbers and hexadecimal text may be mixed in one list. 0xFFFF is the largest word; 65536 is
  // refused.
  EXPECT_EQ(bridge.identity[17], 0xFFFF);
  EXPECT_EQ(formatFirmware(bridge.firmware()), "3.12");
}

// Without the fault, id 5 with serial "6" is an error, as SerialDoesNotDeriveId below shows.
// Setting mismatchedSerial turns off that agreement check and keeps both values as given.
TEST(Description, DeclaredMismatchedSerialIsServed) {
  const auto description =
      parseDescription(R"({"bridges": [{"id": 5, "serial": "6", "faults": {"mismatchedSerial": true}},
                                       {"serial": "0112345678AB", "faults": {"mismatchedSerial": true}}]})");
  EXPECT_EQ(description.bridges[0].id, 5u);
  EXPECT_EQ(description.bridges[0].serial, "6");
  // A serial alone under the fault keeps a generated id that it does not derive.
  EXPECT_NE(description.bridges[1].id, 0x0C360021u);
}

// One faulty document and a part of the error expected for it. Here json is the complete document,
// because the errors also concern the top level and bridges other than the first.
struct ErrorCase {
  const char* name;
  const char* json;
  const char* message;  // a part of the error text
  // Makes GoogleTest print the document of a failing case instead of pointer values.
  friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.json; }
};

class DescriptionErrors : public ::testing::TestWithParam<ErrorCase> {};

// The text of the exception matters as much as its type, so it is caught and searched. Reaching
// FAIL means the document was accepted, and the message then quotes it.
TEST_P(DescriptionErrors, NameWhereAndWhat) {
  try {
    parseDescription(GetParam().json);
    FAIL() << "accepted " << GetParam().json;
  } catch (const DescriptionError& error) {
    EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
  }
}

// Cases run from the outside inwards: document, bridge list, bridge fields, faults, channels,
// settings, then seed and count. Values are compared after parsing, so 12345 and "0x3039" are the
// same id and collide. The map 0x4000 has just bit 14 set, which would be channel 15, one past the
// last. A setting can also be refused by another field, as channel 13 is when the bridge has 11
// channels. The first member is the test name and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Documents, DescriptionErrors,
    ::testing::Values(
        ErrorCase{"NotJson", "{", "not valid JSON"},
        ErrorCase{"NotAnObject", "[]", "description: expected a JSON object"},
        ErrorCase{"UnknownTopField", R"({"bridge": []})", "description: unknown field \"bridge\""},
        ErrorCase{"BridgesNotAList", R"({"bridges": {}})", "bridges: expected a list"},
        ErrorCase{"BridgeNotAnObject", R"({"bridges": [1]})", "bridges[0]: expected an object"},
        ErrorCase{"UnknownBridgeField", R"({"bridges": [{}, {"colour": "red"}]})",
                  "bridges[1]: unknown field \"colour\""},
        ErrorCase{"ShortMac", R"({"bridges": [{"mac": "02:57:42:00:00"}]})",
                  "bridges[0].mac: expected a MAC"},
        ErrorCase{"MacNotText", R"({"bridges": [{"mac": 7}]})", "bridges[0].mac: expected a MAC"},
        ErrorCase{"IpOctetTooBig", R"({"bridges": [{"ip": "10.0.0.256"}]})",
                  "bridges[0].ip: expected an IPv4"},
        ErrorCase{"FormUnknown", R"({"bridges": [{"form": 100}]})",
                  "bridges[0].form: expected 90, 108 or 140"},
        ErrorCase{"FirmwareOneDigitMinor", R"({"bridges": [{"firmware": "1.5"}]})", "bridges[0].firmware"},
        ErrorCase{"FirmwareAndIdentity",
                  R"({"bridges": [{"firmware": "1.05", "identity": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}]})",
                  "bridges[0]: give \"firmware\" or \"identity\""},
        ErrorCase{"IdentityTooShort", R"({"bridges": [{"identity": [1, 2]}]})",
                  "bridges[0].identity: expected a list of 18"},
        ErrorCase{"IdentityWordTooBig",
                  R"({"bridges": [{"identity": [0,0,0,65536,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}]})",
                  "bridges[0].identity[3]"},
        ErrorCase{"IdNotHex", R"({"bridges": [{"id": "0xZZ"}]})", "bridges[0].id: expected a number"},
        ErrorCase{"IdNegative", R"({"bridges": [{"id": -1}]})", "bridges[0].id"},
        ErrorCase{"IdTooBig", R"({"bridges": [{"id": 4294967296}]})", "bridges[0].id"},
        ErrorCase{"IdFractional", R"({"bridges": [{"id": 1.5}]})", "bridges[0].id"},
        ErrorCase{"DuplicateId", R"({"bridges": [{"id": 12345}, {"id": "0x3039"}]})",
                  "bridges[1]: id 0x00003039 is also the id of bridges[0]"},
        ErrorCase{"SerialDoesNotDeriveId", R"({"bridges": [{"id": 5, "serial": "6"}]})",
                  "bridges[0]: serial number \"6\" derives the id 0x00000006"},
        ErrorCase{"SerialTooLong", R"({"bridges": [{"serial": "0112345678ABC"}]})",
                  "bridges[0].serial: longer than 12"},
        ErrorCase{"StationTooLong", R"({"bridges": [{"station": "123456789012345678901234567890123"}]})",
                  "bridges[0].station: longer than 32"},
        ErrorCase{"PasswordNotText", R"({"bridges": [{"password": null}]})",
                  "bridges[0].password: expected text"},
        ErrorCase{"FaultsNotAnObject", R"({"bridges": [{"faults": true}]})",
                  "bridges[0].faults: expected an object"},
        ErrorCase{"UnknownFault", R"({"bridges": [{"faults": {"slient": true}}]})",
                  "bridges[0].faults: unknown field \"slient\""},
        ErrorCase{"FaultFlagNotBoolean", R"({"bridges": [{"faults": {"silent": 1}}]})",
                  "bridges[0].faults.silent: expected true or false"},
        ErrorCase{"DropShareAboveOne", R"({"bridges": [{"faults": {"dropShare": 1.5}}]})",
                  "bridges[0].faults.dropShare"},
        ErrorCase{"NegativeDelay", R"({"bridges": [{"faults": {"replyDelayMs": -1}}]})",
                  "bridges[0].faults.replyDelayMs"},
        ErrorCase{"BlockZero", R"({"bridges": [{"faults": {"dropBlock": 0}}]})",
                  "bridges[0].faults.dropBlock: expected a block number from 1 to 4294967295"},
        ErrorCase{"BlockBeyondThirtyTwoBits", R"({"bridges": [{"faults": {"refuseBlock": 4294967296}}]})",
                  "bridges[0].faults.refuseBlock: expected a block number from 1 to 4294967295"},
        ErrorCase{"BlockShareAboveOne", R"({"bridges": [{"faults": {"dropBlockShare": 1.5}}]})",
                  "bridges[0].faults.dropBlockShare: expected a number from 0 to 1"},
        ErrorCase{"ProductFieldTooBig",
                  R"({"bridges": [{"faults": {"answerAsProduct": {"vendor": 70000}}}]})",
                  "bridges[0].faults.answerAsProduct.vendor"},
        ErrorCase{"UnknownProductField", R"({"bridges": [{"faults": {"answerAsProduct": {"maker": 1}}}]})",
                  "bridges[0].faults.answerAsProduct: unknown field \"maker\""},
        ErrorCase{"NoChannels", R"({"bridges": [{"channels": 0}]})",
                  "bridges[0].channels: expected a number"},
        ErrorCase{"FifteenChannels", R"({"bridges": [{"channels": 15}]})", "bridges[0].channels"},
        ErrorCase{"EmptyChannelList", R"({"bridges": [{"channels": []}]})", "bridges[0].channels"},
        ErrorCase{"ChannelOutOfRange", R"({"bridges": [{"channels": [1, 15]}]})",
                  "bridges[0].channels[1]: expected a channel from 1 to 14"},
        ErrorCase{"ChannelTwice", R"({"bridges": [{"channels": [6, 6]}]})",
                  "bridges[0].channels[1]: channel 6 is listed twice"},
        ErrorCase{"ChannelMapEmpty", R"({"bridges": [{"channelMap": 0}]})",
                  "bridges[0].channelMap: names no channel"},
        ErrorCase{"ChannelMapBeyondFourteen", R"({"bridges": [{"channelMap": "0x4000"}]})",
                  "bridges[0].channelMap: expected a number from 0 to 16383"},
        ErrorCase{"ChannelsAndChannelMap", R"({"bridges": [{"channels": 11, "channelMap": 2047}]})",
                  "bridges[0]: give \"channels\" or \"channelMap\""},
        ErrorCase{"RssiNotBoolean", R"({"bridges": [{"rssi": "yes"}]})",
                  "bridges[0].rssi: expected true or false"},
        ErrorCase{"NegativeRestart", R"({"bridges": [{"restartSeconds": -1}]})", "bridges[0].restartSeconds"},
        ErrorCase{"SettingsNotAnObject", R"({"bridges": [{"settings": ["lan0/hardware/channel"]}]})",
                  "bridges[0].settings: expected an object"},
        ErrorCase{"SettingNotText", R"({"bridges": [{"settings": {"lan0/hardware/channel": 6}}]})",
                  "bridges[0].settings[\"lan0/hardware/channel\"]: expected text"},
        ErrorCase{"SettingUnknown", R"({"bridges": [{"settings": {"lan0/hardware/colour": "red"}}]})",
                  "bridges[0]: setting \"lan0/hardware/colour\" = \"red\": no such value"},
        ErrorCase{
            "SettingRefused",
            R"({"bridges": [{"channels": 11, "settings": {"lan0/hardware/channel": "13"}}]})",
            "bridges[0]: setting \"lan0/hardware/channel\" = \"13\": not a channel of this bridge (1 to 11)"},
        ErrorCase{"SettingOfAnIdentityField",
                  R"({"bridges": [{"settings": {"lan0/ip/ip address": "10.0.0.5"}}]})",
                  "bridges[0]: setting \"lan0/ip/ip address\": give it as the bridge's \"ip\""},
        ErrorCase{"ChannelZeroAndAChannel",
                  R"({"bridges": [{"channelZero": true, "settings": {"lan0/hardware/channel": "6"}}]})",
                  "bridges[0]: channelZero and a channel setting exclude each other"},
        ErrorCase{"SeedNotANumber", R"({"seed": "abc"})", "seed: expected a number"},
        ErrorCase{"GenerateNegative", R"({"generate": -1})", "generate: expected a whole number"},
        ErrorCase{"GenerateTooMany", R"({"generate": 70000})", "generate: expected a whole number"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The path has to come first in the message, because a reader of the error otherwise cannot tell
// which file was meant.
TEST(DescriptionFile, MissingFileNamesThePath) {
  try {
    readDescriptionFile("/nonexistent/segment.json");
    FAIL();
  } catch (const DescriptionError& error) {
    EXPECT_THAT(error.what(), HasSubstr("/nonexistent/segment.json: cannot be read"));
  }
}

// Besides being valid, the example must keep certain content: two known addresses, a bridge with
// the short answer form and one with a fault. Editing the example can therefore break this test.
TEST(DescriptionFile, RepositoryExampleIsValidAndServable) {
  const auto description = readDescriptionFile(EXAMPLE_SEGMENT);
  ASSERT_GE(description.bridges.size(), 2u);
  std::set<std::string> ips;
  bool hasShortForm = false;
  bool hasFaults = false;
  Engine engine(description.seed);
  for (const auto& bridge : description.bridges) {
    ips.insert(formatIp(bridge.ip));
    // The flags accumulate over all bridges, so one match anywhere is enough and its position in
    // the file does not matter.
    hasShortForm |= bridge.form == protocol::AnswerForm::Short;
    // sameFaults decides this, so a bridge whose only faults are request, path or silence-after
    // faults would not set the flag.
    hasFaults |= !sameFaults(bridge.faults, Faults{});
    EXPECT_NO_THROW(engine.add(bridge));
  }
  EXPECT_TRUE(ips.contains("10.0.0.3"));
  EXPECT_TRUE(ips.contains("10.0.0.20"));
  EXPECT_TRUE(hasShortForm);
  EXPECT_TRUE(hasFaults);
}

// The upgrade faults may be spread over several bridges. What matters is that each kind occurs at
// least once in the file.
TEST(DescriptionFile, UpgradeExampleIsServableAndHasEachUpgradeFault) {
  const auto description = readDescriptionFile(EXAMPLE_UPGRADE);
  Engine engine(description.seed);
  // Collects the faults of all bridges into one record. It starts with no fault set, so whatever
  // is set after the loop came from the file.
  Faults seen;
  for (const auto& bridge : description.bridges) {
    EXPECT_NO_THROW(engine.add(bridge));
    seen.refuseAnnouncement |= bridge.faults.refuseAnnouncement;
    // Keeps the first block number found. A later bridge without this fault must not clear what an
    // earlier one supplied.
    seen.dropBlock = seen.dropBlock ? seen.dropBlock : bridge.faults.dropBlock;
    // The maximum stays above zero as soon as one bridge drops a share of its blocks.
    seen.dropBlockShare = std::max(seen.dropBlockShare, bridge.faults.dropBlockShare);
    seen.refuseBlock = seen.refuseBlock ? seen.refuseBlock : bridge.faults.refuseBlock;
    seen.refuseFinalChecksum |= bridge.faults.refuseFinalChecksum;
  }
  EXPECT_TRUE(seen.refuseAnnouncement);
  EXPECT_TRUE(seen.dropBlock);
  EXPECT_GT(seen.dropBlockShare, 0);
  EXPECT_TRUE(seen.refuseBlock);
  EXPECT_TRUE(seen.refuseFinalChecksum);
  // The merged record cannot show whether some bridge had no fault at all, so the list is searched
  // again for one described as "none".
  EXPECT_TRUE(std::any_of(description.bridges.begin(), description.bridges.end(),
                          [](const BridgeConfig& bridge) { return describeFaults(bridge.faults) == "none"; }))
      << "one bridge takes upgrades without trouble";
}

// The documented segment for trying the manager turns every knob it is there to show.
TEST(DescriptionFile, TrialsExampleIsServableAndTurnsEveryManagerKnob) {
  const auto description = readDescriptionFile(EXAMPLE_TRIALS);
  Engine engine(description.seed);
  // Reading a missing key creates it as false, so each |= below starts from false without any
  // setup.
  std::map<std::string, bool> turned;
  for (const auto& bridge : description.bridges) {
    EXPECT_NO_THROW(engine.add(bridge));
    turned["signal"] |= bridge.signal.has_value();
    // All three texts must be set on the same bridge. Spreading them over several bridges would
    // not count, and the same holds for the two silence fields and the two component records
    // below.
    turned["texts"] |= bridge.texts.eventLog && bridge.texts.roamLog && bridge.texts.forwardTable;
    turned["rawSettings"] |= !bridge.rawSettings.empty();
    turned["paths"] |= !bridge.faults.paths.empty();
    turned["silentAfter for a time"] |= bridge.faults.silentAfter && bridge.faults.silentFor;
    turned["discoveryOnly"] |= bridge.faults.discoveryOnly;
    // Each record must differ from its default. Stating the default values in the file would not
    // count as turning the knob.
    turned["hardware and bootCode"] |= !protocol::sameComponent(bridge.hardware, kDefaultHardware) &&
                                       !protocol::sameComponent(bridge.bootCode, kDefaultBootCode);
    for (const RequestFault& fault : bridge.faults.requests) {
      // One request fault sets either this flag or the next, since a missing status is what makes
      // a request silent. The example therefore needs at least two request faults.
      turned["requests with a status"] |= fault.status.has_value();
      turned["requests left silent"] |= !fault.status;
      turned["requests by selector"] |= fault.selector.has_value();
      turned["requests a number of times"] |= fault.times.has_value();
    }
  }
  // These names must match the keys used in the loop letter for letter. A name that the loop never
  // sets reads as false and fails.
  for (const char* knob : {"signal", "texts", "rawSettings", "paths", "silentAfter for a time",
                           "discoveryOnly", "hardware and bootCode", "requests with a status",
                           "requests left silent", "requests by selector", "requests a number of times"}) {
    // An expectation rather than an assertion, so that one run reports all knobs the example
    // leaves unturned.
    EXPECT_TRUE(turned[knob]) << knob;
  }
}

}  // namespace
}  // namespace wbu::sim
