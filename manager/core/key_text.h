#pragma once

// WEP keys as the encryption key dialog shows and edits them. A stored key is "0x" and two
// upper-case hexadecimal digits a byte; the dialog shows the byte pairs joined by "." and edits
// them in place, one digit over another.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/device_settings.h"

namespace wbu::manager {

enum class KeySize : uint8_t { Bits40, Bits128 };

struct KeyForm {
  int32_t keyBytes;              // also the key length KeyGen is given
  std::size_t storedLength;      // "0x" and the digits
  std::size_t displayLength;     // pairs and dots; also the caret position at the end
  std::string_view hiddenLook;   // what a box shows while it has no focus
  std::string_view allZero;      // refused
};

const KeyForm& keyForm(KeySize size);

// EncryptionKeySize "128" is 128-bit; every other value counts as 40-bit.
KeySize keySizeOf(std::string_view encryptionKeySize);

// The key set and transmit key of one size in the run's key store.
WepKeySlots& storedKeys(ManagerState& state, KeySize size);
std::string& storedTransmitKey(ManagerState& state, KeySize size);
const WepKeySlots& storedKeys(const ManagerState& state, KeySize size);
const std::string& storedTransmitKey(const ManagerState& state, KeySize size);

// "0" to "9" and "A" to "F"; lower-case letters are refused.
bool ValidateHex(char c);

std::string KeyToDisplay(std::string_view stored, KeySize size);
std::string DisplayToKey(std::string_view display, KeySize size);
std::string BytesToHexKey(std::span<const uint8_t> bytes);

// No blank, a dot between every two pairs, hexadecimal pairs, and not the all-zero key.
bool IsValidKey(std::string_view display, KeySize size);

// A key box's text and caret after a key press.
struct KeyBoxEdit {
  std::string text;
  std::size_t caret = 0;
};

// A character typed into a key box. "a"-"f" count as "A"-"F"; a hexadecimal digit overwrites the
// position at the caret (a caret before a dot writes into the next pair) and the caret moves past
// it and past a following dot; at the end of the field, or for any other character, nothing
// changes. text: the box's display text, of the form's length.
KeyBoxEdit typeKeyCharacter(const KeyBoxEdit& box, char typed, KeySize size);

// Backspace blanks the digit before the caret (the dots stay) and moves the caret onto it.
KeyBoxEdit eraseKeyCharacter(const KeyBoxEdit& box);

// The transmit key of a size as the zero-based key number the dialog selects: its number minus
// one, held to 0-3 (an empty, non-numeric or out-of-range key text gives the nearest end).
std::size_t selectedKeyOf(std::string_view transmitKey);

// The keys the dialog fills an empty slot with, stored form. Settings of the program.
struct DefaultKeys {
  std::string bits40;
  std::string bits128;
};
// The values the program ships with.
DefaultKeys builtInDefaultKeys();
// Whether a text is a usable stored key of the size (its display form passes IsValidKey).
bool isStoredKey(std::string_view stored, KeySize size);

}  // namespace wbu::manager
