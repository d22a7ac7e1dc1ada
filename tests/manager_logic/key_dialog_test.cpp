/*
 * Checks the logic and layout of the dialog in which WEP keys are typed or derived from a phrase.
 * LoadEncryptionKeys fills the manager state's empty slots and gives what the dialog shows;
 * LeaveKeyBox judges one typed key; ApplyEncryptionKeys stores typed keys; ApplyEncryptionString
 * checks a phrase, asks the key library and stores its keys. They share ManagerState, which holds
 * 40-bit and 128-bit keys apart, so the tests also watch that the size not in use stays untouched.
 * Scripted users and a fake library take the place of message boxes and the real library.
 */
#include "core/key_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/key_dialog_layout.h"
#include "core/texts.h"
#include "named_case.h"
#include "scripted_session.h"
#include "shouted_texts.h"
#include "test_support.h"

namespace wbu::manager {
namespace {

using platform::KeyGenCall;
using platform::KeyGenLoad;

// The text lookup handed to the functions under test, giving an owned string for an id. One test
// passes test::shoutedText in its place to see that messages go through the lookup.
std::string builtInText(int32_t id) { return std::string(BuiltInText(id)); }

// Defaults unlike the built-in ones, so a filled slot shows where it came from.
const DefaultKeys kDefaults{"0x0102030405", "0x0102030405060708090A0B0C0D"};

// Answers KeyGen as told: key n (1-4) is the bytes 0xn0, 0xn1, ... of the asked length.
class FakeKeyLibrary final : public platform::KeyLibrary {
 public:
  // The keys are built from their number and position, so a stored key shows which one it is and
  // whether bytes were lost or swapped. Key 2 with length 5 gives 20 21 22 23 24.
  KeyGenCall KeyGen(std::string_view ansiPhrase, int32_t keyLength) override {
    // Recorded before the load result is looked at, so a case with a missing library still shows
    // which phrase and length were asked for.
    calls.emplace_back(std::string(ansiPhrase), keyLength);
    KeyGenCall call;
    call.load = load;
    // An unsuccessful load hands back no key bytes, so the caller has to look at load before it
    // uses the keys.
    if (load != KeyGenLoad::Called) return call;
    for (std::size_t key = 0; key < call.keys.size(); ++key) {
      for (int32_t at = 0; at < keyLength; ++at) {
        // The position runs to 12 at most for the lengths used here, so it stays in the low digit
        // and cannot run into the next key's range: key 1 ends at 0x1C, key 2 begins at 0x20.
        call.keys[key].push_back(
            zeroKeys ? 0 : static_cast<uint8_t>(0x10 * (key + 1) + static_cast<std::size_t>(at)));
      }
    }
    return call;
  }

  KeyGenLoad load = KeyGenLoad::Called;
  // Has an effect only while load is Called; the keys then keep their full length but hold nothing
  // except zeros.
  bool zeroKeys = false;
  std::vector<std::pair<std::string, int32_t>> calls;
};

// Each size has one filled slot, at a different place, and its transmit key points to that slot:
// the second for 40 bits, the third for 128. Mixing up the sizes therefore shows in the keys and
// in the selection.
ManagerState keyStore(const char* size) {
  ManagerState state;
  state.EncryptionKeySize = size;
  state.WepKeys40 = {"", "0xAABBCCDDEE", "", ""};
  state.WepKeys128 = {"", "", "0xAABBCCDDEEFF00112233445566", ""};
  state.CurrentKey40 = "2";
  state.CurrentKey128 = "3";
  state.KeysFromString = "no";
  return state;
}

// Loading writes to the state as well as reading it: defaults go into the empty slots of the shown
// size. A size text other than "128", such as "" or "64", is taken as 40 bits.
TEST(LoadEncryptionKeysTest, EmptySlotsOfTheDialogsSizeTakeTheDefaultsAndTheOtherSizeStaysAsItWas) {
  const struct {
    const char* size;
    KeySize shown;
  } cases[] = {
      {"40", KeySize::Bits40}, {"128", KeySize::Bits128}, {"", KeySize::Bits40}, {"64", KeySize::Bits40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    ManagerState state = keyStore(c.size);
    // Taken before the call, because LoadEncryptionKeys changes the state it is given.
    const ManagerState before = state;
    const KeyDialogState dialog = LoadEncryptionKeys(state, kDefaults);
    EXPECT_EQ(dialog.size, c.shown);
    if (c.shown == KeySize::Bits40) {
      EXPECT_EQ(state.WepKeys40,
                (WepKeySlots{"0x0102030405", "0xAABBCCDDEE", "0x0102030405", "0x0102030405"}));
      EXPECT_EQ(state.WepKeys128, before.WepKeys128);
      // The display form drops "0x" and puts a dot between bytes, so "0xAABBCCDDEE" is shown as
      // "AA.BB.CC.DD.EE".
      EXPECT_EQ(dialog.KeyDisplay,
                (KeyDisplays{"01.02.03.04.05", "AA.BB.CC.DD.EE", "01.02.03.04.05", "01.02.03.04.05"}));
      // The stored transmit key counts from 1 and the selection from 0: "2" selects index 1.
      EXPECT_EQ(dialog.SelectedKey, 1u);
    } else {
      const std::string filled = "0x0102030405060708090A0B0C0D";
      EXPECT_EQ(state.WepKeys128, (WepKeySlots{filled, filled, "0xAABBCCDDEEFF00112233445566", filled}));
      EXPECT_EQ(state.WepKeys40, before.WepKeys40);
      EXPECT_EQ(dialog.KeyDisplay[2], "AA.BB.CC.DD.EE.FF.00.11.22.33.44.55.66");
      EXPECT_EQ(dialog.KeyDisplay[0], "01.02.03.04.05.06.07.08.09.0A.0B.0C.0D");
      // Here "3", the 128-bit transmit key, decides and not the "2" of the other size.
      EXPECT_EQ(dialog.SelectedKey, 2u);
    }
    // Filling slots leaves the transmit keys and the record of the last style as they were.
    EXPECT_EQ(state.CurrentKey40, "2");
    EXPECT_EQ(state.CurrentKey128, "3");
    EXPECT_EQ(state.KeysFromString, "no");
  }
}

// A stored key is kept only if it would pass as a typed one. "0x0000000000" is all zeros and
// "0x00000000" has four bytes where a 40-bit key needs five; both make way for the default, while
// the two valid keys stay.
TEST(LoadEncryptionKeysTest, AKeyNoBoxCouldBeLeftWithIsFilledLikeAnEmptySlot) {
  ManagerState state = keyStore("40");
  state.WepKeys40 = {"0x0000000000", "0xAABBCCDDEE", "0x00000000", "0x0A0B0C0D0E"};
  const KeyDialogState dialog = LoadEncryptionKeys(state, kDefaults);
  EXPECT_EQ(state.WepKeys40, (WepKeySlots{"0x0102030405", "0xAABBCCDDEE", "0x0102030405", "0x0A0B0C0D0E"}))
      << "all zeros and too short are no keys a box takes";
  EXPECT_EQ(dialog.KeyDisplay[1], "AA.BB.CC.DD.EE");
}

// A number beyond the range goes to the nearest end, so "5" and "99" select the last key and "0"
// and "-2" the first. Text that is no number selects the first as well, which keeps the selection
// a valid index into the four keys.
TEST(LoadEncryptionKeysTest, TheTransmitKeyIsHeldToTheFourKeys) {
  const struct {
    const char* transmit;
    std::size_t selected;
  } cases[] = {{"1", 0}, {"3", 2}, {"4", 3}, {"5", 3}, {"99", 3}, {"0", 0}, {"-2", 0}, {"", 0}, {"x", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transmit);
    ManagerState state = keyStore("128");
    state.CurrentKey128 = c.transmit;
    EXPECT_EQ(LoadEncryptionKeys(state, kDefaults).SelectedKey, c.selected);
    EXPECT_EQ(state.CurrentKey128, c.transmit) << "opening does not rewrite the transmit key";
  }
}

// Just the exact text "yes" opens the phrase style; "Yes" and an empty value open the hexadecimal
// one.
TEST(LoadEncryptionKeysTest, TheDialogOpensInTheStyleOfItsLastOk) {
  const struct {
    const char* keysFromString;
    KeyStyle style;
  } cases[] = {{"yes", KeyStyle::EncryptionString},
               {"no", KeyStyle::EncryptionKeys},
               {"", KeyStyle::EncryptionKeys},
               {"Yes", KeyStyle::EncryptionKeys}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keysFromString);
    ManagerState state = keyStore("40");
    state.KeysFromString = c.keysFromString;
    EXPECT_EQ(LoadEncryptionKeys(state, kDefaults).style, c.style);
  }
}

// One bit set is enough: a 128-bit key of zeros that ends in 01 is accepted. The script is left
// empty and the journal is checked, since a question would be an error even if the answer were
// right.
TEST(LeaveKeyBoxTest, AValidKeyLeavesWithoutAQuestion) {
  test::Script script;
  test::ScriptedUser user(script);
  EXPECT_EQ(LeaveKeyBox("0A.1B.2C.3D.4E", KeySize::Bits40, user, builtInText), KeyBoxLeave::Accepted);
  EXPECT_EQ(LeaveKeyBox("00.00.00.00.00.00.00.00.00.00.00.00.01", KeySize::Bits128, user, builtInText),
            KeyBoxLeave::Accepted);
  EXPECT_TRUE(script.journal().empty());
}

// Three faults are tried: all zeros, a blank where a digit belongs, and a key too short for the
// size. The answer then decides: OK keeps the user in the box, Cancel gives Revert. Putting the
// former key back is left to the caller, as LeaveKeyBox is handed only the typed text.
TEST(LeaveKeyBoxTest, AnInvalidKeyAsksWhetherToReEnterOrRevert) {
  const std::string question = test::okCancelQuestion(
      "This encryption key is invalid.\r\nClick OK to re-enter or click CANCEL to revert the change.",
      "Invalid Encryption Key", "exclamation");
  const struct {
    const char* display;
    KeySize size;
    bool cancel;
    KeyBoxLeave leave;
  } cases[] = {
      {"00.00.00.00.00", KeySize::Bits40, false, KeyBoxLeave::ReEnter},
      {"00.00.00.00.00", KeySize::Bits40, true, KeyBoxLeave::Revert},
      {"12.34. 6.78.90", KeySize::Bits40, true, KeyBoxLeave::Revert},
      // A 40-bit key is not a 128-bit one.
      {"12.34.56.78.90", KeySize::Bits128, false, KeyBoxLeave::ReEnter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display);
    // Made anew in each round, so that a question left over from one case cannot satisfy the next.
    test::Script script;
    test::ScriptedUser user(script);
    // A plain event stands for a click on OK; test::cancel puts the same question and answers it
    // with Cancel.
    script.expect({c.cancel ? test::cancel(question) : test::event(question)});
    EXPECT_EQ(LeaveKeyBox(c.display, c.size, user, builtInText), c.leave);
  }
}

// The selection passed in counts from 0, so 2 is stored as "3". The keys lose their dots and gain
// "0x", and letters stay in upper case. Keys and transmit key of 128 bits have to come out as they
// went in.
TEST(ApplyEncryptionKeysTest, StoresTheFourKeysAndTheChosenTransmitKeyOfItsSizeOnly) {
  ManagerState state = keyStore("40");
  const ManagerState before = state;
  ApplyEncryptionKeys(state, KeySize::Bits40,
                      {"01.23.45.67.89", "AB.CD.EF.01.23", "FF.FF.FF.FF.FF", "00.00.00.00.01"}, 2);
  EXPECT_EQ(state.WepKeys40, (WepKeySlots{"0x0123456789", "0xABCDEF0123", "0xFFFFFFFFFF", "0x0000000001"}));
  EXPECT_EQ(state.CurrentKey40, "3");
  EXPECT_EQ(state.KeysFromString, "no");
  EXPECT_EQ(state.WepKeys128, before.WepKeys128);
  EXPECT_EQ(state.CurrentKey128, before.CurrentKey128);
}

using test::PrintTo;

// A phrase with its confirmation, how the fake library behaves, and what should come of it. When
// the entry is refused before the library is reached, keyGenCalls is empty; when the library was
// asked and failed, it holds that one call.
struct StringCase {
  const char* name;
  const char* size;
  std::string phrase;
  std::string confirmation;
  KeyGenLoad load;
  bool zeroKeys;
  EncryptionStringOutcome outcome;
  std::string message;                                       // the one message shown, or none
  std::vector<std::pair<std::string, int32_t>> keyGenCalls;  // what the library was asked
};

const std::string kLengthRule =
    test::messageEvent("Encryption strings are 6 to 30 characters long and case sensitive.",
                       "Invalid Encryption Strings", "exclamation");
const std::string kMismatch = test::messageEvent("The two encryption strings do not match.",
                                                 "Encryption Strings Mismatch", "exclamation");
// Only the text, unlike the constants around it, which are whole message events; the case that
// uses it adds title and icon.
const std::string kGeneratedKeyUnusable =
    "The key library gave an unusable key for this encryption string. Choose another encryption string or "
    "type the keys in hexadecimal.";
const std::string kCharacterNotSent = test::messageEvent(
    "A bridge cannot hold the character \"\xCF\x89\" (U+03C9). Use only the characters of "
    "Windows-1252 (Western European).",
    "Text Cannot Be Sent", "exclamation");
const std::string kControlCharacterNotSent = test::messageEvent(
    "A bridge setting cannot hold a control character such as a line break or a tab (U+0009 here).",
    "Text Cannot Be Sent", "exclamation");
// One message serves a library that is not found, one that cannot be loaded and one that lacks the
// KeyGen function.
const std::string kLibraryMissing = test::messageEvent(
    "The pass-phrase key library Qelvox.dll is missing or cannot be loaded. Type the keys in "
    "hexadecimal instead.",
    "Encryption String", "exclamation");

class ApplyEncryptionStringTest : public testing::TestWithParam<StringCase> {};

// Compares outcome, library calls and messages, then the state. The keys of the other size must be
// unchanged whatever the outcome, and those of the dialog's size must change only when the phrase
// was applied.
TEST_P(ApplyEncryptionStringTest, DerivesTheKeysOrSaysWhyNot) {
  const StringCase& c = GetParam();
  ManagerState state = keyStore(c.size);
  const ManagerState before = state;
  const KeySize size = keySizeOf(c.size);
  test::Script script;
  test::ScriptedUser user(script);
  // With no message expected the script stays empty, so a message in a successful case goes
  // against it.
  if (!c.message.empty()) script.expect({test::event(c.message)});
  FakeKeyLibrary library;
  library.load = c.load;
  library.zeroKeys = c.zeroKeys;

  EXPECT_EQ(ApplyEncryptionString(state, size, c.phrase, c.confirmation, library, user, builtInText),
            c.outcome);
  EXPECT_EQ(library.calls, c.keyGenCalls);
  // The count also catches the opposite error, an expected message that was never shown.
  EXPECT_EQ(script.journal().size(), c.message.empty() ? 0u : 1u);
  const KeySize other = size == KeySize::Bits40 ? KeySize::Bits128 : KeySize::Bits40;
  EXPECT_EQ(storedKeys(state, other), storedKeys(before, other));
  EXPECT_EQ(storedTransmitKey(state, other), storedTransmitKey(before, other));
  // A refusal must leave nothing half done: keys, transmit key and KeysFromString are all as
  // before, so the former keys can still be used.
  if (c.outcome != EncryptionStringOutcome::Applied) {
    EXPECT_EQ(storedKeys(state, size), storedKeys(before, size));
    EXPECT_EQ(storedTransmitKey(state, size), storedTransmitKey(before, size));
    EXPECT_EQ(state.KeysFromString, "no");
    return;
  }
  // These follow from the fake library's rule: key 3 with 13 bytes runs from 0x30 to 0x3C. All
  // four keys are filled from a single KeyGen call.
  const WepKeySlots expected =
      size == KeySize::Bits40 ? WepKeySlots{"0x1011121314", "0x2021222324", "0x3031323334", "0x4041424344"}
                              : WepKeySlots{"0x101112131415161718191A1B1C", "0x202122232425262728292A2B2C",
                                            "0x303132333435363738393A3B3C", "0x404142434445464748494A4B4C"};
  EXPECT_EQ(storedKeys(state, size), expected);
  // The stored length counts the "0x" and two digits for each byte: 12 characters for 40 bits and
  // 28 for 128.
  for (const std::string& key : storedKeys(state, size)) EXPECT_EQ(key.size(), keyForm(size).storedLength);
  // The first key becomes the transmit key whatever was chosen before; keyStore() starts with "2"
  // and "3", so leaving the old choice in place would show.
  EXPECT_EQ(storedTransmitKey(state, size), "1");
  // This value makes LoadEncryptionKeys open the dialog in the phrase style the next time.
  EXPECT_EQ(state.KeysFromString, "yes");
}

// The length limits are tried on both sides: 5 and 31 characters are refused, 6 and 30 pass.
// "abcde" against "vwxyz" breaks two rules and gets the length message, so length comes before
// comparison. The library is asked for key lengths in bytes, 5 for 40 bits and 13 for 128, and
// receives the phrase as Windows-1252 bytes, not as UTF-8. An all-zero key is caught after the
// call, because LoadEncryptionKeys would later treat it as an empty slot.
INSTANTIATE_TEST_SUITE_P(Cases, ApplyEncryptionStringTest,
                         testing::Values(StringCase{"FiveCharactersAreRefusedBeforeTheComparison",
                                                    "40",
                                                    "abcde",
                                                    "vwxyz",
                                                    KeyGenLoad::Called,
                                                    false,
                                                    EncryptionStringOutcome::LengthRefused,
                                                    kLengthRule,
                                                    {}},
                                         StringCase{"AShortConfirmationIsRefusedToo",
                                                    "40",
                                                    "abcdef",
                                                    "abcde",
                                                    KeyGenLoad::Called,
                                                    false,
                                                    EncryptionStringOutcome::LengthRefused,
                                                    kLengthRule,
                                                    {}},
                                         // Characters, not bytes: five accented letters are ten bytes.
                                         StringCase{"FiveAccentedCharactersAreFive",
                                                    "40",
                                                    "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                                                    "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                                                    KeyGenLoad::Called,
                                                    false,
                                                    EncryptionStringOutcome::LengthRefused,
                                                    kLengthRule,
                                                    {}},
                                         StringCase{"ThirtyOneCharactersAreRefused",
                                                    "128",
                                                    std::string(31, 'a'),
                                                    std::string(31, 'a'),
                                                    KeyGenLoad::Called,
                                                    false,
                                                    EncryptionStringOutcome::LengthRefused,
                                                    kLengthRule,
                                                    {}},
                                         StringCase{"StringsDifferingInCaseOnlyDoNotMatch",
                                                    "40",
                                                    "Secret1",
                                                    "secret1",
                                                    KeyGenLoad::Called,
                                                    false,
                                                    EncryptionStringOutcome::Mismatch,
                                                    kMismatch,
                                                    {}},
                                         StringCase{"SixCharactersGiveFortyBitKeys",
                                                    "40",
                                                    "abcdef",
                                                    "abcdef",
                                                    KeyGenLoad::Called,
                                                    false,
                                                    EncryptionStringOutcome::Applied,
                                                    "",
                                                    {{"abcdef", 5}}},
                                         StringCase{"ThirtyCharactersGive128BitKeys",
                                                    "128",
                                                    std::string(30, 'Z'),
                                                    std::string(30, 'Z'),
                                                    KeyGenLoad::Called,
                                                    false,
                                                    EncryptionStringOutcome::Applied,
                                                    "",
                                                    {{std::string(30, 'Z'), 13}}},
                                         // The library reads Windows-1252: ä is 0xE4, the euro sign 0x80.
                                         StringCase{"ThePhraseReachesTheLibraryInWindows1252",
                                                    "40",
                                                    "p\xC3\xA4ss \xE2\x82\xAC",
                                                    "p\xC3\xA4ss \xE2\x82\xAC",
                                                    KeyGenLoad::Called,
                                                    false,
                                                    EncryptionStringOutcome::Applied,
                                                    "",
                                                    {{"p\xE4ss \x80", 5}}},
                                         StringCase{"ACharacterOutsideWindows1252IsRefused",
                                                    "40",
                                                    "pass \xCF\x89 word",
                                                    "pass \xCF\x89 word",
                                                    KeyGenLoad::Called,
                                                    false,
                                                    EncryptionStringOutcome::CharacterRefused,
                                                    kCharacterNotSent,
                                                    {}},
                                         StringCase{"AControlCharacterIsRefused",
                                                    "128",
                                                    "pass\tword",
                                                    "pass\tword",
                                                    KeyGenLoad::Called,
                                                    false,
                                                    EncryptionStringOutcome::CharacterRefused,
                                                    kControlCharacterNotSent,
                                                    {}},
                                         StringCase{"AMissingLibraryLeavesTheKeys",
                                                    "40",
                                                    "badpw12",
                                                    "badpw12",
                                                    KeyGenLoad::NotFound,
                                                    false,
                                                    EncryptionStringOutcome::LibraryUnavailable,
                                                    kLibraryMissing,
                                                    {{"badpw12", 5}}},
                                         StringCase{"ALibraryThatDoesNotLoadLeavesTheKeys",
                                                    "128",
                                                    "badpw12",
                                                    "badpw12",
                                                    KeyGenLoad::NotLoadable,
                                                    false,
                                                    EncryptionStringOutcome::LibraryUnavailable,
                                                    kLibraryMissing,
                                                    {{"badpw12", 13}}},
                                         StringCase{"ALibraryWithoutKeyGenLeavesTheKeys",
                                                    "40",
                                                    "badpw12",
                                                    "badpw12",
                                                    KeyGenLoad::FunctionMissing,
                                                    false,
                                                    EncryptionStringOutcome::LibraryUnavailable,
                                                    kLibraryMissing,
                                                    {{"badpw12", 5}}},
                                         StringCase{"AnAllZeroKeyFromTheLibraryIsNotStored",
                                                    "128",
                                                    "badpw12",
                                                    "badpw12",
                                                    KeyGenLoad::Called,
                                                    true,
                                                    EncryptionStringOutcome::KeyUnusable,
                                                    test::messageEvent(kGeneratedKeyUnusable,
                                                                       "Encryption String", "exclamation"),
                                                    {{"badpw12", 13}}}),
                         com::test::CaseName());

// Covers the two messages about the key library, which have to take both text and title from the
// lookup passed in. A text written into the code would stay in mixed case and miss the scripted
// event.
TEST(ApplyEncryptionStringTest, ItsOwnMessagesComeInTheLanguageInUse) {
  const struct {
    KeyGenLoad load;
    bool zeroKeys;
    const char* text;
  } cases[] = {{KeyGenLoad::NotFound, false,
                "THE PASS-PHRASE KEY LIBRARY QELVOX.DLL IS MISSING OR CANNOT BE LOADED. TYPE THE KEYS IN "
                "HEXADECIMAL INSTEAD."},
               {KeyGenLoad::Called, true,
                "THE KEY LIBRARY GAVE AN UNUSABLE KEY FOR THIS ENCRYPTION STRING. CHOOSE ANOTHER ENCRYPTION "
                "STRING OR TYPE THE KEYS IN HEXADECIMAL."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ManagerState state = keyStore("40");
    test::Script script;
    test::ScriptedUser user(script);
    script.expect({test::event(test::messageEvent(c.text, "ENCRYPTION STRING", "exclamation"))});
    FakeKeyLibrary library;
    library.load = c.load;
    library.zeroKeys = c.zeroKeys;
    // It is enough here that nothing was applied; which refusal it is gets checked by the cases
    // above.
    EXPECT_NE(
        ApplyEncryptionString(state, KeySize::Bits40, "badpw12", "badpw12", library, user, test::shoutedText),
        EncryptionStringOutcome::Applied);
    EXPECT_EQ(script.journal().size(), 1u);
  }
}

// The result is empty when the phrase cannot be carried over whole, so no replaced or shortened
// phrase reaches the library and yields other keys than the user expects. The accepted phrase
// shows both ranges: U+00E9 keeps its number as 0xE9, while U+0152 becomes 0x8C.
TEST(AnsiEncryptionStringTest, RefusesWhatTheLibraryCouldNotReadAsTyped) {
  EXPECT_EQ(ansiEncryptionString("Caf\xC3\xA9 \xC5\x92"), std::optional<std::string>("Caf\xE9 \x8C"));
  EXPECT_EQ(ansiEncryptionString("\xF0\x9F\x94\x91 key"), std::nullopt) << "outside the code page";
  // The length is given because a string built from the literal alone would end at the NUL and
  // hold just "ab".
  EXPECT_EQ(ansiEncryptionString(std::string("ab\0cdef", 7)), std::nullopt)
      << "the library would stop at the NUL";
  // 0xC3 opens a two-byte sequence, and the string ends before its second byte.
  EXPECT_EQ(ansiEncryptionString("ab\xC3"), std::nullopt) << "not UTF-8";
}

// The inner rectangle's position has to be relative to the outer one, whose own origin counts as
// 0, 0. Touching the right or bottom edge is still inside.
bool inside(const TwipRect& inner, const TwipSize& outer) {
  return inner.left >= 0 && inner.top >= 0 && inner.left + inner.width <= outer.width &&
         inner.top + inner.height <= outer.height;
}
// Strict comparisons let neighbours share an edge: one that spans 0 to 10 and one that starts at
// 10 do not overlap.
bool overlap(const TwipRect& a, const TwipRect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}
// Tries each pair once by starting the second index after the first, so a control is never
// compared with itself. Five controls give ten pairs. All rectangles passed in must share one
// origin.
void expectApart(const std::vector<std::pair<const char*, TwipRect>>& controls) {
  for (std::size_t a = 0; a < controls.size(); ++a) {
    for (std::size_t b = a + 1; b < controls.size(); ++b) {
      EXPECT_FALSE(overlap(controls[a].second, controls[b].second))
          << controls[a].first << " / " << controls[b].first;
    }
  }
}

// Controls are grouped by what contains them, since those in a frame are placed relative to that
// frame. Mixing the groups would compare positions measured from different origins and report
// overlaps that are not there. Both key sizes are laid out, as the layout is computed for the size
// asked for.
TEST(KeyDialogLayoutTest, EveryControlLiesInsideItsFrameAndNoneCoverAnother) {
  for (const KeySize size : {KeySize::Bits40, KeySize::Bits128}) {
    SCOPED_TRACE(size == KeySize::Bits40 ? "40-bit" : "128-bit");
    const KeyDialogLayout l = keyDialogLayout(size);
    // Only width and height are taken over: where the frame lies in the window does not matter to
    // the controls within it.
    const TwipSize upper{l.fmeEncryptionString.width, l.fmeEncryptionString.height};
    const TwipSize lower{l.fmeWEPKeys.width, l.fmeWEPKeys.height};
    const std::vector<std::pair<const char*, TwipRect>> inWindow{
        {"fmeEncryptionString", l.fmeEncryptionString},
        {"fmeWEPKeys", l.fmeWEPKeys},
        {"cmdOK", l.cmdOK},
        {"cmdCancel", l.cmdCancel},
        {"cmdHelp", l.cmdHelp}};
    const std::vector<std::pair<const char*, TwipRect>> inUpper{
        {"Picture1(0)", l.Picture1[0]},
        {"lblInstruction(3)", l.lblInstruction[3]},
        {"lblInstruction(1)", l.lblInstruction[1]},
        {"txtEncryptionString(0)", l.txtEncryptionString[0]},
        {"lblInstruction(2)", l.lblInstruction[2]},
        {"txtEncryptionString(1)", l.txtEncryptionString[1]},
        {"chkMaskEncryptionString", l.chkMaskEncryptionString}};
    // Not const like the other two lists, because the option button and key box of each of the
    // four keys are added in the loop, which makes ten rectangles.
    std::vector<std::pair<const char*, TwipRect>> inLower{{"Picture1(1)", l.Picture1[1]},
                                                          {"lblInstruction(0)", l.lblInstruction[0]}};
    for (std::size_t key = 0; key < 4; ++key) {
      inLower.emplace_back("optKeyToUse", l.optKeyToUse[key]);
      inLower.emplace_back("MaskEdBox1", l.MaskEdBox1[key]);
    }
    for (const auto& [name, rect] : inWindow) EXPECT_TRUE(inside(rect, l.client)) << name;
    for (const auto& [name, rect] : inUpper) EXPECT_TRUE(inside(rect, upper)) << name;
    for (const auto& [name, rect] : inLower) EXPECT_TRUE(inside(rect, lower)) << name;
    expectApart(inWindow);
    expectApart(inUpper);
    expectApart(inLower);
    // The style buttons sit on their frame's top edge and on nothing else.
    const std::array<TwipRect, 2> frames{l.fmeEncryptionString, l.fmeWEPKeys};
    // The style buttons are left out of the window's list above, because lying across their own
    // frame is intended and expectApart would report it. Here each is tied to the frame of the
    // same index.
    for (std::size_t style = 0; style < 2; ++style) {
      const TwipRect& option = l.optEncryptionStyle[style];
      EXPECT_TRUE(inside(option, l.client));
      // The button's middle has to lie on the frame's top edge; the halving drops the remainder of
      // an odd height.
      EXPECT_EQ(option.top + option.height / 2, frames[style].top);
      // With two frames, 1 - style is the index of the other one, which the button must not reach.
      EXPECT_FALSE(overlap(option, frames[1 - style]));
    }
    // The outer window must leave room around the client area in both directions; equal sizes
    // would mean that borders and title bar were not added.
    EXPECT_GT(l.window.width, l.client.width);
    EXPECT_GT(l.window.height, l.client.height);
  }
}

}  // namespace
}  // namespace wbu::manager
