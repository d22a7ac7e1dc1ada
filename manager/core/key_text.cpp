/*
 * Converts WEP keys between the stored form and the dotted display form, and edits the display
 * form one keystroke at a time. Lengths come from keyForm, so conversion, validation and typing
 * agree on them for either key size. KeyToDisplay and DisplayToKey copy pairs by position without
 * judging the characters; IsValidKey is the test of whether a display text is a key, and
 * isStoredKey reuses it by converting first. No state is kept here: storedKeys and
 * storedTransmitKey hand out references into the caller's ManagerState.
 */
#include "core/key_text.h"

#include <algorithm>

#include "core/numeric_text.h"

namespace wbu::manager {
namespace {

// The lengths follow from the byte count: 5 bytes are 2 + 5 * 2 = 12 characters stored and 10
// digits plus 4 dots = 14 displayed; 13 bytes give 28 and 38.
constexpr KeyForm k40BitForm{5, 12, 14, "**.**.**.**.**", "00.00.00.00.00"};
constexpr KeyForm k128BitForm{13, 28, 38, "**.**.**.**.**.**.**.**.**.**.**.**.**",
                              "00.00.00.00.00.00.00.00.00.00.00.00.00"};

// Every third position of the display text, from the third on, is a dot.
bool isDotPosition(std::size_t position) { return position % 3 == 2; }

char upperCase(char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

const KeyForm& keyForm(KeySize size) { return size == KeySize::Bits128 ? k128BitForm : k40BitForm; }

KeySize keySizeOf(std::string_view encryptionKeySize) {
  return encryptionKeySize == "128" ? KeySize::Bits128 : KeySize::Bits40;
}

WepKeySlots& storedKeys(ManagerState& state, KeySize size) {
  return size == KeySize::Bits128 ? state.WepKeys128 : state.WepKeys40;
}
std::string& storedTransmitKey(ManagerState& state, KeySize size) {
  return size == KeySize::Bits128 ? state.CurrentKey128 : state.CurrentKey40;
}
const WepKeySlots& storedKeys(const ManagerState& state, KeySize size) {
  return size == KeySize::Bits128 ? state.WepKeys128 : state.WepKeys40;
}
const std::string& storedTransmitKey(const ManagerState& state, KeySize size) {
  return size == KeySize::Bits128 ? state.CurrentKey128 : state.CurrentKey40;
}

bool ValidateHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Skips the first two characters unread and takes two for each byte. A short key still gets all
// its dots: "0x12" as a 40-bit key becomes "12....", which IsValidKey refuses by its length.
std::string KeyToDisplay(std::string_view stored, KeySize size) {
  std::string display;
  for (int32_t pair = 0; pair < keyForm(size).keyBytes; ++pair) {
    const std::size_t at = 2 + 2 * static_cast<std::size_t>(pair);
    if (pair > 0) display += '.';
    // The bound keeps substr from throwing when the stored text ends early.
    if (at < stored.size()) display += stored.substr(at, 2);
  }
  return display;
}

// Steps three characters a pair, so whatever stands in the dot positions is dropped unread, while
// blanks inside a pair are copied into the result.
std::string DisplayToKey(std::string_view display, KeySize size) {
  std::string stored = "0x";
  for (int32_t pair = 0; pair < keyForm(size).keyBytes; ++pair) {
    const std::size_t at = 3 * static_cast<std::size_t>(pair);
    if (at < display.size()) stored += display.substr(at, 2);
  }
  return stored;
}

std::string BytesToHexKey(std::span<const uint8_t> bytes) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string stored = "0x";
  for (const uint8_t byte : bytes) {
    stored += kDigits[byte / 16];
    stored += kDigits[byte % 16];
  }
  return stored;
}

bool IsValidKey(std::string_view display, KeySize size) {
  const KeyForm& form = keyForm(size);
  if (display.size() != form.displayLength || display.find(' ') != std::string_view::npos) return false;
  for (std::size_t at = 0; at < display.size(); ++at) {
    if (isDotPosition(at) ? display[at] != '.' : !ValidateHex(display[at])) return false;
  }
  // The all-zero text has passed every test of form by now, so it needs this comparison of its
  // own.
  return display != form.allZero;
}

KeyBoxEdit typeKeyCharacter(const KeyBoxEdit& box, char typed, KeySize size) {
  const char digit = upperCase(typed);
  const std::size_t end = keyForm(size).displayLength;
  std::size_t at = box.caret;
  // Requiring the full length here is what keeps the write below inside the text.
  if (!ValidateHex(digit) || at >= end || box.text.size() != end) return box;
  // The last position is never a dot (13 and 37 both leave 1 when divided by 3), so this step
  // cannot run off the end.
  if (isDotPosition(at)) ++at;
  KeyBoxEdit edited{box.text, at};
  edited.text[at] = digit;
  // After the first digit of a pair the caret moves one on, after the second it also jumps the
  // dot: a digit written at 1 leaves it at 3. The last 40-bit digit, at 13, would give 15, which
  // is then held to 14.
  edited.caret = at % 3 == 0 ? at + 1 : at + 2;
  edited.caret = std::min(edited.caret, end);
  return edited;
}

KeyBoxEdit eraseKeyCharacter(const KeyBoxEdit& box) {
  std::size_t at = std::min(box.caret, box.text.size());
  if (at == 0) return box;
  --at;
  // With the caret at 3 the position before it is the dot at 2, so the digit at 1 is blanked
  // instead.
  if (isDotPosition(at)) {
    if (at == 0) return box;
    --at;
  }
  KeyBoxEdit edited{box.text, at};
  edited.text[at] = ' ';
  return edited;
}

std::size_t selectedKeyOf(std::string_view transmitKey) {
  return static_cast<std::size_t>(std::clamp(wholeValue(transmitKey) - 1, 0, 3));
}

DefaultKeys builtInDefaultKeys() { return {"0x1234567890", "0x1234567890ABCDEF1234567890"}; }

bool isStoredKey(std::string_view stored, KeySize size) {
  // Length and prefix are tested separately because KeyToDisplay ignores surplus characters and
  // never looks at the first two.
  return stored.size() == keyForm(size).storedLength && (stored.starts_with("0x")) &&
         IsValidKey(KeyToDisplay(stored, size), size);
}

}  // namespace wbu::manager
