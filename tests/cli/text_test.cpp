/*
 * Compares text conversion, the replacement of control characters and table layout with exact
 * expected bytes, covering valid, malformed and multi-byte input.
 */
#include "cli/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cli/output.h"

namespace wbu::cli {
namespace {

TEST(Text, Utf16AndUtf8RoundTrip) {
  struct Case {
    std::u16string utf16;
    std::string utf8;
  };
  // The last pair holds a zero byte, so both strings are built with an explicit length of 3; a
  // plain literal would stop at "a".
  for (const Case& c : {Case{u"", ""}, Case{u"roof-east", "roof-east"}, Case{u"caf\u00E9", "caf\xC3\xA9"},
                        Case{u"\u20AC", "\xE2\x82\xAC"}, Case{u"\U0001F4E1", "\xF0\x9F\x93\xA1"},
                        Case{std::u16string(u"a\0b", 3), std::string("a\0b", 3)}}) {
    EXPECT_EQ(utf8FromUtf16(c.utf16), c.utf8);
    EXPECT_EQ(utf16FromUtf8(c.utf8), c.utf16);
  }
}

TEST(Text, UnpairedSurrogatesBecomeTheReplacementCharacter) {
  // The literal is split because b is a hex digit and would otherwise join the escape.
  EXPECT_EQ(utf8FromUtf16(u"a\xD800"
                          u"b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(utf8FromUtf16(u"\xDC00"), "\xEF\xBF\xBD");
}

TEST(Text, MalformedUtf8IsRejected) {
  for (const char* bad :
       {"\xFF", "\x80", "\xC3", "\xC0\xAF" /* overlong '/' */, "\xED\xA0\x80" /* surrogate */,
        "\xF4\x90\x80\x80" /* beyond U+10FFFF */, "ok\xE2\x82"}) {
    EXPECT_EQ(utf16FromUtf8(bad), std::nullopt) << bad;
  }
}

TEST(Text, PrintableReplacesControlCharactersOnly) {
  // U+009B takes two bytes, C2 9B, but yields one question mark.
  EXPECT_EQ(printable("a\tb\x1B[0m\x7F\xC2\x9B"
                      "caf\xC3\xA9"),
            "a?b?[0m??caf\xC3\xA9");
}

TEST(TableOutput, AlignsColumnsByCharactersNotBytes) {
  Table table;
  table.addRow({"NAME", "ESSID"});
  table.addRow({"caf\xC3\xA9", "x"});
  table.addRow({"ab", ""});
  std::ostringstream out;
  table.write(out);
  // The empty last cell leaves no trailing blanks after "ab".
  EXPECT_EQ(out.str(),
            "NAME  ESSID\n"
            "caf\xC3\xA9  x\n"
            "ab\n");
}

}  // namespace
}  // namespace wbu::cli
