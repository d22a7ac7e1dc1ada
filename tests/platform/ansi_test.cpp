/*
 * Checks the conversion between UTF-16 and single-byte ANSI text in both directions. One table
 * feeds two parameterized tests, so a row states the UTF-16 text, its bytes and whether the way
 * back restores the original. Two plain tests add the full byte range and null or empty input.
 */
#include "com/ansi.h"

#include <gtest/gtest.h>

#include <string>

#include "com/bstr.h"
#include "test_support.h"

namespace wbu::com {
namespace {

struct AnsiCase {
  const char* name;
  std::u16string utf16;
  std::string ansi;
  bool roundTrips;  // false where characters are lost to '?'
};

class AnsiConversionTest : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(AnsiConversionTest, ToAnsi) {
  const AnsiCase& c = GetParam();
  EXPECT_EQ(toAnsi(c.utf16.data(), static_cast<uint32_t>(c.utf16.size())), c.ansi);
  Bstr text(c.utf16);
  // This overload gets no length, so it must take it from the string itself: "a\0b" has to give 3
  // bytes, not 1.
  EXPECT_EQ(toAnsi(text.get()), c.ansi);
}

TEST_P(AnsiConversionTest, FromAnsi) {
  const AnsiCase& c = GetParam();
  Bstr text = Bstr::adopt(bstrFromAnsi(c.ansi));
  ASSERT_NE(text.get(), nullptr);
  // A lossy row can't restore its source: "R" plus omega becomes "R?", which reads back as a real
  // question mark. The bytes must still match below.
  if (c.roundTrips) {
    EXPECT_EQ(text.view(), c.utf16);
  }
  EXPECT_EQ(toAnsi(text.get()), c.ansi);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiConversionTest,
    ::testing::Values(
        AnsiCase{"Ascii", u"Hello, bridge 42!", "Hello, bridge 42!", true},
        AnsiCase{"Latin1", u"caf\u00E9 \u00FF", "caf\xE9 \xFF", true},
        AnsiCase{"Euro", u"\u20AC5", std::string{'\x80', '5'}, true},
        AnsiCase{"CodePageHighRange", u"\u2122\u0160\u0178\u201C", "\x99\x8A\x9F\x93", true},
        AnsiCase{"UndefinedBytes", u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D", true},
        AnsiCase{"EmbeddedZero", std::u16string(u"a\0b", 3), std::string("a\0b", 3), true},
        AnsiCase{"OutsideCodePage", u"R\u03A9", "R?", false},
        AnsiCase{"C1ControlWithoutByte", u"\u0080", "?", false},
        AnsiCase{"SurrogatePairIsOneCharacter", u"x\U0001F600y", "x?y", false},
        AnsiCase{"UnpairedHighSurrogate", std::u16string{char16_t{0xD800}, u'a'}, "?a", false},
        AnsiCase{"UnpairedLowSurrogateAtEnd", std::u16string{u'a', char16_t{0xDC00}}, "a?", false},
        AnsiCase{"HighSurrogateBeforePair",
                 std::u16string{char16_t{0xD800}, char16_t{0xD83D}, char16_t{0xDE00}}, "??", false},
        AnsiCase{"Empty", u"", "", true}),
    test::CaseName());

TEST(Ansi, EveryByteSurvivesARoundTrip) {
  std::string all;
  // The counter is an int because an 8-bit one would wrap before reaching 256.
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  Bstr text = Bstr::adopt(bstrFromAnsi(all));
  ASSERT_EQ(text.length(), 256u);
  EXPECT_EQ(toAnsi(text.get()), all);
}

TEST(Ansi, NullAndEmpty) {
  EXPECT_EQ(toAnsi(nullptr), "");
  EXPECT_EQ(toAnsi(nullptr, 3), "");
  Bstr empty = Bstr::adopt(bstrFromAnsi(""));
  ASSERT_NE(empty.get(), nullptr);
  EXPECT_EQ(empty.length(), 0u);
}

}  // namespace
}  // namespace wbu::com
