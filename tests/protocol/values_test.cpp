/*
 * Checks how path items become request bodies and how an answer is split back into them. Encoding
 * writes the password and then zero-terminated texts, leaving out section and group where they
 * repeat. Decoding hands texts to the items by position, so an answer has to meet its items in the
 * order they were asked for.
 */
#include "protocol/values.h"

#include <gtest/gtest.h>

#include <string>

namespace wbu::protocol {
namespace {

// Takes a string_view, so the sv literals keep their embedded zeros; a plain char pointer would
// end at the first one.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }
using namespace std::string_view_literals;

// The qualifier comes last so that it can be left out, though PathItem holds it between group and
// name.
PathItem item(std::string section, std::string group, std::string name, std::string value = {},
              std::optional<std::string> qualifier = std::nullopt) {
  return {std::move(section), std::move(group), std::move(qualifier), std::move(name), std::move(value)};
}

TEST(ValuesEncoding, OneItemRead) {
  const PathItem essid = item("lan0", "hardware", "ESSID");
  EXPECT_EQ(encodeGetValues("P", {&essid, 1}), bytes("P\0lan0\0hardware\0ESSID\0"sv));
}

TEST(ValuesEncoding, OneItemWriteHasAnEmptyQualifier) {
  const PathItem essid = item("lan0", "hardware", "ESSID", "campus");
  EXPECT_EQ(encodeSetValues("P", {&essid, 1}), bytes("P\0lan0\0hardware\0\0ESSID\0campus\0"sv));
}

TEST(ValuesEncoding, SeveralItemsMarkSectionAndGroupChanges) {
  const std::vector<PathItem> items{item("lan0", "hardware", "ESSID", "a"), item("lan0", "hardware", "channel", "6"),
                                    item("lan0", "ip", "netmask", "255.0.0.0", "q"),
                                    item("system", "configure", "password", "")};
  // In a read, an item of the same section and group adds just its name; one zero byte announces a
  // new group, two a new section. The qualifier "q" is not sent.
  EXPECT_EQ(encodeGetValues("pw", items),
            bytes("pw\0lan0\0hardware\0ESSID\0channel\0"
                  "\0ip\0netmask\0"
                  "\0\0system\0configure\0password\0"sv));
  // A write puts one zero before a name in the same group, three before a new group and four
  // before a new section. The literals are split before digits because \06 and \025 would be read
  // as octal escapes.
  EXPECT_EQ(encodeSetValues("pw", items),
            bytes("pw\0lan0\0hardware\0\0ESSID\0a\0\0channel\0" "6\0"
                  "\0\0\0ip\0q\0netmask\0" "255.0.0.0\0"
                  "\0\0\0\0system\0configure\0\0password\0\0"sv));
}

TEST(ValuesDecoding, TextsFillTheItemsInOrder) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> answer;
    Status status;
    std::vector<std::string> values;
  };
  const std::string long600(600, 'v');
  std::vector<std::uint8_t> longAnswer = bytes(long600);
  longAnswer.push_back(0);
  const Case cases[] = {
      {"two texts", bytes("a\0bc\0"sv), Status::Success, {"a", "bc"}},
      {"one zero byte", {0}, Status::Success, {"", ""}},
      {"refusal", {1}, Status::PasswordRefused, {"old", "old"}},
      {"device status", {9}, static_cast<Status>(9), {"old", "old"}},
      {"last text unterminated", bytes("a\0bc"sv), Status::Success, {"a", "bc"}},
      {"fewer texts than items", bytes("a\0"sv), Status::Success, {"a", ""}},
      {"more texts than items", bytes("a\0b\0c\0"sv), Status::Success, {"a", "b"}},
      {"empty answer", {}, Status::Success, {"", ""}},
      {"cut to 511", longAnswer, Status::Success, {std::string(511, 'v'), ""}},
  };
  for (const Case& c : cases) {
    // Starting from "old" tells a cleared value from an untouched one: success fills or empties
    // both values, a refusal leaves them alone.
    std::vector<PathItem> items{item("s", "g", "a", "old"), item("s", "g", "b", "old")};
    EXPECT_EQ(decodeGetValuesAnswer(c.answer, items), c.status) << c.what;
    EXPECT_EQ(items[0].value, c.values[0]) << c.what;
    EXPECT_EQ(items[1].value, c.values[1]) << c.what;
  }
}

TEST(TextAnswer, EndsAtTheFirstZeroOrTheData) {
  EXPECT_EQ(textUpToZero(bytes("log\0junk"sv)), "log");
  // The 511-byte cut of item values does not apply here.
  const std::vector<std::uint8_t> full(1408, 'x');
  EXPECT_EQ(textUpToZero(full), std::string(1408, 'x'));
  EXPECT_EQ(textUpToZero(std::vector<std::uint8_t>{0}), "");
}

}  // namespace
}  // namespace wbu::protocol
