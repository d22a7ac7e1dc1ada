/*
 * Pins how encryption keys move between the stored form, "0x" and hex digits, and the shown form,
 * hex pairs joined by dots. The first tests convert in both directions and sort usable keys from
 * unusable ones. The typing tests then edit the shown text one character at a time, each call
 * taking text and caret and returning both, so that a result can feed the next call. The last
 * tests cover choosing a key size, reaching the stored keys in the manager state and turning a
 * transmit key number into an index.
 */
#include "core/key_text.h"

#include <gtest/gtest.h>

#include <array>

#include "named_case.h"
#include "test_support.h"

namespace wbu::manager {
namespace {

using com::test::CaseName;
using test::PrintTo;

TEST(KeyText, ConversionsBetweenStoredAndShownForms) {
  EXPECT_EQ(KeyToDisplay("0x0102A3B4C5", KeySize::Bits40), "01.02.A3.B4.C5");
  EXPECT_EQ(DisplayToKey("01.02.A3.B4.C5", KeySize::Bits40), "0x0102A3B4C5");
  // Thirteen pairs, so the shown form has 26 digits and 12 dots; the round trip below must give
  // back exactly this text.
  const std::string key128 = "0x49D68437B1FFB0DB3FDF2D4A93";
  EXPECT_EQ(KeyToDisplay(key128, KeySize::Bits128), "49.D6.84.37.B1.FF.B0.DB.3F.DF.2D.4A.93");
  EXPECT_EQ(DisplayToKey(KeyToDisplay(key128, KeySize::Bits128), KeySize::Bits128), key128);
  // Anything behind the last pair is ignored.
  EXPECT_EQ(KeyToDisplay("0x0102030405FFFF", KeySize::Bits40), "01.02.03.04.05");
  // The leading 0x02 must keep its zero: each byte gives two digits.
  constexpr std::array<uint8_t, 5> bytes{0x02, 0xCB, 0x77, 0x89, 0x81};
  EXPECT_EQ(BytesToHexKey(bytes), "0x02CB778981");
}

TEST(KeyText, HexDigitsAreUpperCaseOnly) {
  for (const char c : std::string_view("0123456789ABCDEF")) EXPECT_TRUE(ValidateHex(c)) << c;
  // Apart from the lower-case letters and the blank, these are the ASCII neighbours of the
  // accepted ranges: '/' and ':' enclose the digits, '@' and 'G' enclose A to F. An off-by-one
  // bound would show here.
  for (const char c : std::string_view("abcdefG/:@ ")) EXPECT_FALSE(ValidateHex(c)) << c;
}

struct ValidityCase {
  const char* name;
  const char* display;
  KeySize size;
  bool valid;
};

class KeyValidityTest : public testing::TestWithParam<ValidityCase> {};

TEST_P(KeyValidityTest, Checks) {
  EXPECT_EQ(IsValidKey(GetParam().display, GetParam().size), GetParam().valid);
}

// Each refused case breaks one rule of an otherwise well-formed key. The blank left by a backspace
// keeps the length at 14 characters, so a length check alone would let it through. Five pairs are
// a good key for 40 bits but too short for 128, which needs thirteen.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyValidityTest,
    testing::Values(ValidityCase{"forty", "01.02.A3.B4.C5", KeySize::Bits40, true},
                    ValidityCase{"allZero40", "00.00.00.00.00", KeySize::Bits40, false},
                    ValidityCase{"blankLeftByBackspace", "01.0 .A3.B4.C5", KeySize::Bits40, false},
                    ValidityCase{"lowerCase", "01.02.a3.B4.C5", KeySize::Bits40, false},
                    ValidityCase{"dotMissing", "01.02-A3.B4.C5", KeySize::Bits40, false},
                    ValidityCase{"fortyInA128Box", "01.02.A3.B4.C5", KeySize::Bits128, false},
                    ValidityCase{"oneTwentyEight", "49.D6.84.37.B1.FF.B0.DB.3F.DF.2D.4A.93", KeySize::Bits128, true},
                    ValidityCase{"allZero128", "00.00.00.00.00.00.00.00.00.00.00.00.00", KeySize::Bits128, false}),
    CaseName{});

// The caret counts the characters in front of it, so for a 40-bit key it runs from 0 to 14.
struct TypingCase {
  const char* name;
  const char* before;
  std::size_t caret;
  char typed;
  const char* after;
  std::size_t caretAfter;
};

class KeyTypingTest : public testing::TestWithParam<TypingCase> {};

TEST_P(KeyTypingTest, OverwritesInPlace) {
  const TypingCase& c = GetParam();
  const KeyBoxEdit edited = typeKeyCharacter({c.before, c.caret}, c.typed, KeySize::Bits40);
  EXPECT_EQ(edited.text, c.after);
  EXPECT_EQ(edited.caret, c.caretAfter);
}

// A digit replaces the character at the caret, and the caret then steps over a following dot. From
// caret 1 the 'b' lands at index 1 and the caret goes to 3, past the dot at 2. From caret 2, in
// front of that dot, the '9' goes to index 3 and the caret to 4. The text never grows, so at caret
// 14 nothing is left to overwrite.
INSTANTIATE_TEST_SUITE_P(
    Typing, KeyTypingTest,
    testing::Values(TypingCase{"firstDigitOfPair", "11.22.33.44.55", 0, 'a', "A1.22.33.44.55", 1},
                    TypingCase{"secondDigitSkipsTheDot", "A1.22.33.44.55", 1, 'b', "AB.22.33.44.55", 3},
                    TypingCase{"beforeADotWritesTheNextPair", "11.22.33.44.55", 2, '9', "11.92.33.44.55", 4},
                    TypingCase{"lastDigitEndsAtTheEnd", "11.22.33.44.55", 13, 'F', "11.22.33.44.5F", 14},
                    TypingCase{"atTheEndNothing", "11.22.33.44.55", 14, '7', "11.22.33.44.55", 14},
                    TypingCase{"notHexNothing", "11.22.33.44.55", 0, 'g', "11.22.33.44.55", 0},
                    TypingCase{"intoABlank", "11.2 .33.44.55", 4, '0', "11.20.33.44.55", 6}),
    CaseName{});

TEST(KeyTyping, TwoLowerCaseLettersAtTheStartLeaveTheCaretPastTheDot) {
  KeyBoxEdit box{"00.00.00.00.00", 0};
  box = typeKeyCharacter(box, 'c', KeySize::Bits40);
  box = typeKeyCharacter(box, 'd', KeySize::Bits40);
  EXPECT_EQ(box.text, "CD.00.00.00.00");
  EXPECT_EQ(box.caret, 3u);
}

TEST(KeyTyping, BackspaceBlanksTheDigitBeforeTheCaretAndKeepsTheDots) {
  EXPECT_EQ(eraseKeyCharacter({"11.22.33.44.55", 5}).text, "11.2 .33.44.55");
  // Caret 3 stands just behind a dot. The dot is passed over, the digit at index 1 is blanked and
  // the caret ends there.
  const KeyBoxEdit pastDot = eraseKeyCharacter({"11.22.33.44.55", 3});
  EXPECT_EQ(pastDot.text, "1 .22.33.44.55");
  EXPECT_EQ(pastDot.caret, 1u);
  EXPECT_EQ(eraseKeyCharacter({"11.22.33.44.55", 0}).text, "11.22.33.44.55");
  // Blanking the last digit keeps the length but makes the key unusable until a digit is typed
  // again.
  EXPECT_FALSE(IsValidKey(eraseKeyCharacter({"11.22.33.44.55", 14}).text, KeySize::Bits40));
}

TEST(KeyStore, SizesAndTransmitKeyNumbers) {
  EXPECT_EQ(keySizeOf("128"), KeySize::Bits128);
  EXPECT_EQ(keySizeOf("40"), KeySize::Bits40);
  EXPECT_EQ(keySizeOf(""), KeySize::Bits40);
  ManagerState state;
  // Both accessors hand out access to the state itself, so these writes must show up in the fields
  // of the matching size and leave the other size alone.
  storedKeys(state, KeySize::Bits128)[2] = "x";
  storedTransmitKey(state, KeySize::Bits40) = "3";
  EXPECT_EQ(state.WepKeys128[2], "x");
  EXPECT_EQ(state.WepKeys40[2], "");
  EXPECT_EQ(state.CurrentKey40, "3");

  // The text counts from 1 and the index from 0; empty, zero and negative text fall back to the
  // first key.
  EXPECT_EQ(selectedKeyOf("1"), 0u);
  EXPECT_EQ(selectedKeyOf("4"), 3u);
  EXPECT_EQ(selectedKeyOf(""), 0u);
  EXPECT_EQ(selectedKeyOf("0"), 0u);
  EXPECT_EQ(selectedKeyOf("-3"), 0u);
  EXPECT_EQ(selectedKeyOf("9"), 3u);  // out of range from a bridge: the last key, not past it
}

TEST(KeyStore, DefaultKeysAreUsableKeys) {
  const DefaultKeys keys = builtInDefaultKeys();
  EXPECT_TRUE(isStoredKey(keys.bits40, KeySize::Bits40));
  EXPECT_TRUE(isStoredKey(keys.bits128, KeySize::Bits128));
  // Refused in turn: all zeros, eight digits instead of ten, and a text of the right length, 12,
  // that lacks the "0x".
  EXPECT_FALSE(isStoredKey("0x0000000000", KeySize::Bits40));
  EXPECT_FALSE(isStoredKey("0x12345678", KeySize::Bits40));
  EXPECT_FALSE(isStoredKey("001234567890", KeySize::Bits40));
}

}  // namespace
}  // namespace wbu::manager
