#include "core/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_support.h"

namespace wbu::manager {
namespace {

using platform::LanguageCall;
using platform::LanguageLoad;

// ---- The built-in table ----

TEST(BuiltInTexts, HoldsTheWholeTableInIdOrder) {
  const auto table = BuiltInTexts();
  const auto own = std::ranges::find_if(table, [](const TextEntry& entry) { return entry.id >= kFirstOwnTextId; });
  ASSERT_EQ(own - table.begin(), 217);
  EXPECT_EQ(table.front().id, 12100);
  EXPECT_EQ(std::prev(own)->id, 12902);
  EXPECT_NE(own, table.end());
  EXPECT_TRUE(std::ranges::adjacent_find(table, std::ranges::greater_equal{}, &TextEntry::id) == table.end());
  EXPECT_TRUE(std::ranges::none_of(table, [](const TextEntry& entry) { return entry.text.empty(); }));
}

struct TextCase {
  int32_t id;
  std::string_view text;
};

// Builds the case name from the id, 12100 giving "Id12100". Test names must be unique within a
// suite, so an id can be listed once.
struct IdName {
  std::string operator()(const ::testing::TestParamInfo<TextCase>& testCase) const {
    return "Id" + std::to_string(testCase.param.id);
  }
};

class BuiltInTextTest : public ::testing::TestWithParam<TextCase> {};

// The comparison covers trailing spaces too: "Please wait ... " without its last space would fail.
TEST_P(BuiltInTextTest, IsExact) { EXPECT_EQ(BuiltInText(GetParam().id), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    SpotChecks, BuiltInTextTest,
    ::testing::Values(
        TextCase{12100, "Tarnwell"}, TextCase{12105, "C&onfigure ..."}, TextCase{12154, "Please wait ... "},
        TextCase{12412, "&Apply"}, TextCase{12441, "5.5 Mbps"}, TextCase{12445, "RTS Threshold: "},
        TextCase{12464, "40-bit Shared Key"}, TextCase{12465, "128 bit Shared Key"},
        TextCase{12487, "Key #&1:"}, TextCase{12522, "Unabled to apply the current changes."},
        TextCase{12531, "Warning: "}, TextCase{12546, "A required library file is not properly registered: "},
        TextCase{12724, "% done."}, TextCase{12725, "Installing new firmware ... "},
        TextCase{12765, "Check sum error."}, TextCase{12771, "User canceled."}, TextCase{12806, "Cl&ose"},
        TextCase{12843, "Unabled to read RSSI statistics from the device."},
        TextCase{12901, "B2B Configuration Files"}, TextCase{12902, "Firmware Files"}),
    IdName());

TEST(BuiltInText, IsEmptyForAnIdOutsideTheTable) {
  // 12099 and 12903 lie just outside the first and last id, 12109 and 12155 fall into gaps between
  // them, and the int32_t limits cover the extremes. Gaps and ids out of range get the same empty
  // text.
  for (const int32_t id : {12109, 12099, 12155, 12903, 0, -12100, std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max()}) {
    EXPECT_EQ(BuiltInText(id), "") << id;
  }
}

// ---- GetText against a scripted language library ----

// What the scripted library does for one id.
struct Answer {
  LanguageLoad load = LanguageLoad::Called;
  int16_t result = 1;
  std::string written;       // copied to the start of the buffer as is (NULs included)
  std::optional<char> fill;  // first fills the whole buffer with this
};

// Writes the bytes and returns non-zero (or `result`).
Answer writes(std::string bytes, int16_t result = 1) {
  // fill stays unset, so the script leaves the buffer alone beyond the bytes given here.
  return {LanguageLoad::Called, result, std::move(bytes), {}};
}
// Result and text do not matter here, because ScriptedLibrary returns early for any load state
// other than Called.
Answer fails(LanguageLoad load) { return {load, 0, {}, {}}; }

class ScriptedLibrary final : public platform::LanguageLibrary {
 public:
  std::map<int32_t, Answer> answers;
  // Used for ids without an entry in answers: the function is reached but has no text.
  Answer otherwise{LanguageLoad::Called, 0, {}, {}};
  std::vector<int32_t> calls;
  std::vector<std::size_t> bufferSizes;

  LanguageCall GetResourceString(int32_t id, std::span<char> buffer) override {
    // Recorded before the answer is chosen, so failed loads count as calls too. The tests for a
    // switched-off library rely on that count.
    calls.push_back(id);
    bufferSizes.push_back(buffer.size());
    const auto found = answers.find(id);
    const Answer& answer = found != answers.end() ? found->second : otherwise;
    if (answer.load != LanguageLoad::Called) return {answer.load};
    // The fill comes before the copy, so written overlays its start. With fill 'x' and nothing
    // written, the buffer holds no NUL at all.
    if (answer.fill) std::ranges::fill(buffer, *answer.fill);
    // copy does not check the room in the buffer, so written must not be longer than it. The
    // longest case has 999 characters plus a NUL, exactly 1000.
    std::ranges::copy(answer.written, buffer.begin());
    return {LanguageLoad::Called, answer.result};
  }
};

TEST(GetText, TakesTheLibrarysTextFirst) {
  ScriptedLibrary library;
  // The length counts the NUL: nine characters and the terminator make 10. Without it the string
  // would end before the NUL and the library would write no terminator.
  library.answers[12102] = writes(std::string("Neu laden\0", 10));
  library.answers[12109] = writes(std::string("Not in the table\0", 17));
  TextSource texts(library);

  EXPECT_EQ(texts.GetText(12102), "Neu laden");
  // The built-in table has no 12109, so a library can supply texts that the table lacks.
  EXPECT_EQ(texts.GetText(12109), "Not in the table");
  EXPECT_EQ(library.bufferSizes, (std::vector<std::size_t>{1000, 1000}));
  EXPECT_FALSE(texts.LanguageDllFailed());
}

TEST(GetText, ZeroResultGivesTheBuiltInText) {
  ScriptedLibrary library;
  // Whatever a library leaves in the buffer, zero means it has no text.
  library.answers[12103] = writes(std::string("Schliessen\0", 11), 0);
  library.answers[12104] = writes(std::string("Hilfe\0", 6));
  TextSource texts(library);

  EXPECT_EQ(texts.GetText(12103), "&Close");
  EXPECT_EQ(texts.GetText(12104), "Hilfe");
  EXPECT_EQ(texts.GetText(12109), "");  // known to neither
  // One call for each lookup, in order: falling back to the table does not ask the library a
  // second time.
  EXPECT_EQ(library.calls, (std::vector<int32_t>{12103, 12104, 12109}));
}

struct BufferCase {
  const char* name;
  std::string written;
  std::optional<char> fill;
  std::string expected;
};

class GetTextBufferTest : public ::testing::TestWithParam<BufferCase> {};

TEST_P(GetTextBufferTest, ReadsUpToTheFirstNul) {
  ScriptedLibrary library;
  library.answers[12100] = Answer{LanguageLoad::Called, 1, GetParam().written, GetParam().fill};
  TextSource texts(library);
  EXPECT_EQ(texts.GetText(12100), GetParam().expected);
  // Even a buffer without a NUL costs just this one text and does not switch the library off.
  EXPECT_FALSE(texts.LanguageDllFailed());
}

// A single NUL written is an empty text and is kept, while nothing written gives "Tarnwell".
// GetText can tell the two apart only if the buffer holds no NUL when the library receives it, so
// it must not be handed over zeroed.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetTextBufferTest,
    ::testing::Values(BufferCase{"StopsAtTheFirstNul", std::string("Abc\0Def\0", 8), {}, "Abc"},
                      BufferCase{"Windows1252BecomesUtf8",
                                 std::string("Gr\xFC\xDF \x80 \x93x\x94\0", 11),
                                 {},
                                 "Gr\u00FC\u00DF \u20AC \u201Cx\u201D"},
                      BufferCase{"EmptyTextOfTheLibrary", std::string(1, '\0'), {}, ""},
                      BufferCase{
                          "NulInTheLastCharacter", std::string(999, 'x') + '\0', {}, std::string(999, 'x')},
                      // No NUL within the 1000 characters: the built-in text, nothing read beyond.
                      BufferCase{"NoNulAnywhere", "", 'x', "Tarnwell"},
                      BufferCase{"NonZeroButNothingWritten", "", {}, "Tarnwell"}),
    com::test::CaseName());

struct FailureCase {
  const char* name;
  LanguageLoad load;
  bool disablesLibrary;
};

class GetTextFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(GetTextFailureTest, FallsBackAndOnlyNotLoadableDisablesTheLibrary) {
  ScriptedLibrary library;
  library.otherwise = fails(GetParam().load);
  TextSource texts(library);

  EXPECT_EQ(texts.GetText(12102), "&Refresh");
  EXPECT_EQ(texts.LanguageDllFailed(), GetParam().disablesLibrary);

  // The library mends (a user copies a good one in): asked again unless it was switched off.
  library.otherwise = writes(std::string("Aktualisieren\0", 14));
  // Asks for the same id as before, so an English text remembered from the first lookup would show
  // up here.
  const std::string next = texts.GetText(12102);
  if (GetParam().disablesLibrary) {
    EXPECT_EQ(next, "&Refresh");
    // A count of 1 shows that the library is not even asked, rather than asked and its answer
    // ignored.
    EXPECT_EQ(library.calls.size(), 1u);
    EXPECT_TRUE(texts.LanguageDllFailed());
  } else {
    EXPECT_EQ(next, "Aktualisieren");
    EXPECT_EQ(library.calls.size(), 2u);
    EXPECT_FALSE(texts.LanguageDllFailed());
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, GetTextFailureTest,
                         ::testing::Values(FailureCase{"NotFound", LanguageLoad::NotFound, false},
                                           FailureCase{"FunctionMissing", LanguageLoad::FunctionMissing,
                                                       false},
                                           FailureCase{"NotLoadable", LanguageLoad::NotLoadable, true}),
                         com::test::CaseName());

TEST(GetText, StaysOnTheBuiltInTableForTheRestOfTheRun) {
  ScriptedLibrary library;
  library.otherwise = fails(LanguageLoad::NotLoadable);
  TextSource texts(library);
  EXPECT_EQ(texts.GetText(12100), "Tarnwell");

  library.otherwise = writes(std::string("Anders\0", 7));
  // 12109 is included because it must now be empty: the script would answer "Anders" for any id if
  // it were still asked.
  for (const int32_t id : {12100, 12103, 12154, 12109}) EXPECT_EQ(texts.GetText(id), BuiltInText(id)) << id;
  EXPECT_EQ(library.calls.size(), 1u);
  EXPECT_TRUE(texts.LanguageDllFailed());
}

}  // namespace
}  // namespace wbu::manager
