/*
 * Feeds UTF-8 texts to checkSendableText and findUnsendableText and compares what comes back. A
 * table pairs each text with the refusal it must bring: 13101 for a character outside
 * Windows-1252, 13102 for a control character, 13103 for bytes that are not UTF-8. Two further
 * tests cover the refusal's English wording and the byte offset of the refused character, where
 * both functions must give the same refusal.
 */
#include "core/sendable_text.h"

#include <gtest/gtest.h>

#include "core/texts.h"
#include "named_case.h"
#include "test_support.h"

namespace wbu::manager {
namespace {

using com::test::CaseName;

struct SendableCase {
  const char* name;
  std::string_view given;
  int32_t textId;        // 0: the text can be sent
  const char* argument;  // what the refusal names
};

class SendableTextTest : public testing::TestWithParam<SendableCase> {};

TEST_P(SendableTextTest, RefusesTheFirstCharacterABridgeCannotHold) {
  const SendableCase& c = GetParam();
  const std::optional<InputRefusal> refusal = checkSendableText(c.given);
  // The streamed argument is evaluated only when the expectation fails, which is when there is a
  // refusal to read it from.
  if (c.textId == 0) {
    EXPECT_FALSE(refusal.has_value()) << refusal->argument;
    return;
  }
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->titleId, 13100);
  EXPECT_EQ(refusal->textId, c.textId);
  EXPECT_EQ(refusal->argument, c.argument);
}

// The first offending character decides: in "firstOfSeveral" é passes, U+65E5 is named and the
// Cyrillic letter after it goes unmentioned. Malformed bytes are named by the byte where the bad
// sequence starts, so "cutShort" gives 0xE6 and not 0x97. The literal after \x9F is split because
// the following "e" would be read as another hex digit. "nul" needs its length of 3, as a view
// made from a plain literal would end before the NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, SendableTextTest,
    testing::Values(
        SendableCase{"empty", "", 0, ""}, SendableCase{"ascii", "public 123 ~!", 0, ""},
        SendableCase{"latinOne", "Stra\xC3\x9F" "e \xC3\xBF\xC2\xA0", 0, ""},
        SendableCase{"typographicHalf", "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC \xC5\xB8", 0, ""},  // “q” € Ÿ
        SendableCase{"cyrillic", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", 13101, "\"\xD0\xBF\" (U+043F)"},
        SendableCase{"firstOfSeveral", "ab\xC3\xA9\xE6\x97\xA5\xD0\xBF", 13101, "\"\xE6\x97\xA5\" (U+65E5)"},
        SendableCase{"outsideThePlane", "x\xF0\x9F\x98\x80", 13101, "\"\xF0\x9F\x98\x80\" (U+1F600)"},
        SendableCase{"lineBreak", "a\nb", 13102, "U+000A"}, SendableCase{"tab", "a\tb", 13102, "U+0009"},
        SendableCase{"escape", "\x1B[0m", 13102, "U+001B"}, SendableCase{"bell", "\a", 13102, "U+0007"},
        SendableCase{"delete", "a\x7F", 13102, "U+007F"},
        SendableCase{"nul", std::string_view("a\0b", 3), 13102, "U+0000"},
        SendableCase{"undefinedByteOfTheCodePage", "\xC2\x81", 13102, "U+0081"},
        SendableCase{"latinOneByteNotUtf8", "caf\xE9", 13103, "0xE9"},
        SendableCase{"overlongSlash", "\xC0\xAF", 13103, "0xC0"},
        SendableCase{"surrogate", "\xED\xA0\x80", 13103, "0xED"},
        SendableCase{"cutShort", "ab\xE6\x97", 13103, "0xE6"}),
    CaseName{});

TEST(SendableText, TheRefusalNamesTheCharacterInTheUsersWords) {
  const std::optional<InputRefusal> refusal = checkSendableText("\xE6\x97\xA5");
  ASSERT_TRUE(refusal.has_value());
  const auto builtIn = [](int32_t id) { return std::string(BuiltInText(id)); };
  EXPECT_EQ(refusalText(*refusal, builtIn),
            "A bridge cannot hold the character \"\xE6\x97\xA5\" (U+65E5). Use only the characters of Windows-1252 "
            "(Western European).");
}

// Where the refused character starts, for a caller that must name its place rather than show it.
TEST(SendableText, FindsWhereTheRefusedCharacterStarts) {
  struct Case {
    std::string_view given;
    std::optional<std::size_t> offset;
  };
  // Offsets count bytes, not characters: "ab" takes two and é two more, so the character after
  // them starts at 4.
  for (const Case& c : {Case{"public", std::nullopt}, Case{"\xD0\xBF", 0}, Case{"ab\xC3\xA9\xE6\x97\xA5", 4},
                        Case{"pass\tword", 4}, Case{"\xC3\xA9t\xE9", 3}}) {
    SCOPED_TRACE(c.given);
    const std::optional<UnsendableText> found = findUnsendableText(c.given);
    ASSERT_EQ(found.has_value(), c.offset.has_value());
    // Both are empty here, so there is no offset to compare.
    if (!found) continue;
    EXPECT_EQ(found->offset, *c.offset);
    EXPECT_EQ(checkSendableText(c.given), found->refusal);
  }
}

}  // namespace
}  // namespace wbu::manager
