/*
 * Runs checkConfigValue on one setting's text at a time; it returns a variant holding either the
 * text to write to the bridge or an InputRefusal. A table drives both outcomes for each kind of
 * value, comparing accepted text exactly and refusals by the start of their built-in English
 * message. A separate test settles that the station name's length is counted in characters.
 */
#include "core/value_rules.h"

#include <gtest/gtest.h>

#include "core/texts.h"
#include "named_case.h"
#include "test_support.h"

namespace wbu::manager {
namespace {

using com::test::CaseName;
using test::PrintTo;

// Lookup handed to refusalText, so that the expected messages are the built-in English ones
// whatever language libraries exist.
std::string builtIn(int32_t id) { return std::string(BuiltInText(id)); }

// Rows that are accepted leave `saying` null, and the test returns before reading it. An empty
// `written` is not a refusal: "essidEmpty" expects the empty text to be accepted.
struct ValueCase {
  const char* name;
  ConfigValue value;
  const char* given;
  const char* written;  // nullptr: refused
  const char* saying;   // the start of the refusal's text
};

class ConfigValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(ConfigValueTest, AcceptsWhatTheDialogWouldWriteAndRefusesWithItsWords) {
  const ValueCase& c = GetParam();
  const auto checked = checkConfigValue(c.value, c.given);
  if (c.written != nullptr) {
    // The alternative is asserted before std::get reads it, since std::get throws on the wrong
    // one. The streamed std::get runs only on failure, when the variant holds the refusal.
    ASSERT_TRUE(std::holds_alternative<std::string>(checked)) << refusalText(std::get<InputRefusal>(checked), builtIn);
    EXPECT_EQ(std::get<std::string>(checked), c.written);
    return;
  }
  ASSERT_TRUE(std::holds_alternative<InputRefusal>(checked)) << std::get<std::string>(checked);
  // Only the start is compared, so a row may stop partway through a message, as "the rates are 1,
  // 2, 5" does.
  EXPECT_TRUE(refusalText(std::get<InputRefusal>(checked), builtIn).starts_with(c.saying))
      << refusalText(std::get<InputRefusal>(checked), builtIn);
}

constexpr const char* kInvalidIp = "You have specified an invalid IP Address.";

INSTANTIATE_TEST_SUITE_P(
    Values, ConfigValueTest,
    testing::Values(
        ValueCase{"ipAccepted", ConfigValue::IpAddress, "10.0.0.1", "10.0.0.1", nullptr},
        ValueCase{"ipLeadingZerosAsTheBoxesLeaveThem", ConfigValue::IpAddress, "10.0.0.010", "10.0.0.10", nullptr},
        ValueCase{"ipAbove255", ConfigValue::IpAddress, "300.1.1.1", nullptr, kInvalidIp},
        ValueCase{"ipLastZero", ConfigValue::IpAddress, "10.1.1.0", nullptr, kInvalidIp},
        ValueCase{"ipThreeParts", ConfigValue::IpAddress, "10.1.1", nullptr, kInvalidIp},
        ValueCase{"ipWord", ConfigValue::IpAddress, "bridge", nullptr, kInvalidIp},
        ValueCase{"maskAccepted", ConfigValue::Netmask, "255.255.248.0", "255.255.248.0", nullptr},
        ValueCase{"maskWithHole", ConfigValue::Netmask, "255.0.255.0", nullptr,
                  "You have specified an invalid Subnet Mask."},
        ValueCase{"gatewayNone", ConfigValue::Gateway, "none", "none", nullptr},
        ValueCase{"gatewayAllEmpty", ConfigValue::Gateway, "...", "none", nullptr},
        ValueCase{"gatewayHalfEmpty", ConfigValue::Gateway, "10...", nullptr, "You have specified an invalid Gateway."},
        ValueCase{"gatewayAbove255", ConfigValue::Gateway, "300.1.1.1", nullptr,
                  "You have specified an invalid Gateway."},
        ValueCase{"gatewayWord", ConfigValue::Gateway, "router", nullptr, "You have specified an invalid Gateway."},
        ValueCase{"gatewayAccepted", ConfigValue::Gateway, "10.0.0.254", "10.0.0.254", nullptr},
        ValueCase{"ratesAnyOrder", ConfigValue::TransmitRate, "11 2", "2 11", nullptr},
        ValueCase{"ratesEmpty", ConfigValue::TransmitRate, "", nullptr, "You must select at least one transmit rate."},
        ValueCase{"ratesUnknown", ConfigValue::TransmitRate, "1 3", nullptr, "the rates are 1, 2, 5"},
        ValueCase{"rtsNone", ConfigValue::MediumReservation, "none", "none", nullptr},
        ValueCase{"rtsHighest", ConfigValue::MediumReservation, "1528", "1528", nullptr},
        ValueCase{"rtsLeadingZero", ConfigValue::MediumReservation, "0100", "100", nullptr},
        ValueCase{"rtsAboveRange", ConfigValue::MediumReservation, "1529", nullptr, "the RTS threshold"},
        ValueCase{"rtsWord", ConfigValue::MediumReservation, "off", nullptr, "the RTS threshold"},
        ValueCase{"keyLowerCaseTakenUpper", ConfigValue::WepKey, "0x0a0b0c0d0e", "0x0A0B0C0D0E", nullptr},
        ValueCase{"key128", ConfigValue::WepKey, "0x49D68437B1FFB0DB3FDF2D4A93", "0x49D68437B1FFB0DB3FDF2D4A93",
                  nullptr},
        ValueCase{"keyAllZero", ConfigValue::WepKey, "0x0000000000", nullptr, "This encryption key is invalid."},
        ValueCase{"keyWrongLength", ConfigValue::WepKey, "0x01020304", nullptr, "This encryption key is invalid."},
        ValueCase{"keyWithoutPrefix", ConfigValue::WepKey, "0102030405", nullptr, "This encryption key is invalid."},
        ValueCase{"channel", ConfigValue::Channel, "6", "6", nullptr},
        ValueCase{"channelFifteen", ConfigValue::Channel, "15", nullptr, "a channel is a number from 1 to 14"},
        ValueCase{"channelZero", ConfigValue::Channel, "0", nullptr, "a channel is a number from 1 to 14"},
        ValueCase{"transmitKey", ConfigValue::TransmitKey, "4", "4", nullptr},
        ValueCase{"transmitKeyFive", ConfigValue::TransmitKey, "5", nullptr, "the transmit key is 1, 2, 3 or 4"},
        ValueCase{"encryption", ConfigValue::EncryptionStatus, "yes", "yes", nullptr},
        ValueCase{"encryptionOther", ConfigValue::EncryptionStatus, "on", nullptr, "encryption is yes or no"},
        ValueCase{"essid32", ConfigValue::Essid, "abcdefghijklmnopqrstuvwxyz012345", "abcdefghijklmnopqrstuvwxyz012345",
                  nullptr},
        ValueCase{"essid33", ConfigValue::Essid, "abcdefghijklmnopqrstuvwxyz0123456", nullptr,
                  "The WLAN Service Area you specified is invalid."},
        ValueCase{"essidEmpty", ConfigValue::Essid, "", "", nullptr},
        ValueCase{"stationWesternEuropean", ConfigValue::StationName, "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC",
                  nullptr},
        ValueCase{"stationJapanese", ConfigValue::StationName, "\xE6\x97\xA5\xE6\x9C\xAC", nullptr,
                  "A bridge cannot hold the character \"\xE6\x97\xA5\" (U+65E5)."},
        ValueCase{"stationLineBreak", ConfigValue::StationName, "a\nb", nullptr,
                  "A bridge setting cannot hold a control character such as a line break or a tab (U+000A here)."},
        ValueCase{"essidEscape", ConfigValue::Essid, "a\x1B[2J", nullptr, "A bridge setting cannot hold a control"}),
    CaseName{});

// Thirty-two é make 64 bytes and must pass, which a limit counted in bytes would refuse. The "x"
// added afterwards is sendable in itself, so the second text can be refused only for being 33
// characters long.
TEST(ConfigValues, StationNameLengthCountsCharactersNotBytes) {
  std::string thirtyTwo;
  for (int i = 0; i < 32; ++i) thirtyTwo += "\xC3\xA9";  // é, two bytes each
  EXPECT_TRUE(std::holds_alternative<std::string>(checkConfigValue(ConfigValue::StationName, thirtyTwo)));
  EXPECT_TRUE(std::holds_alternative<InputRefusal>(checkConfigValue(ConfigValue::StationName, thirtyTwo + "x")));
}

}  // namespace
}  // namespace wbu::manager
