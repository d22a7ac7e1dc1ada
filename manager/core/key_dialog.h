#pragma once

// frmEditEncryptKey without widgets: what opening the dialog does to the key store, the check of a
// key box that is being left, and the two ways OK stores keys, typed in hexadecimal or derived
// from a pass phrase by the key library. The dialog works on the keys of one size,
// state.EncryptionKeySize, and touches nothing of the other.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/device_settings.h"
#include "core/key_text.h"
#include "core/text_lookup.h"
#include "core/user_interaction.h"
#include "keygen/key_library.h"

namespace wbu::manager {

// optEncryptionStyle(0) and (1).
enum class KeyStyle : uint8_t { EncryptionString, EncryptionKeys };

// A pass phrase is 6 to 30 characters.
inline constexpr std::size_t kMinEncryptionStringLength = 6;
inline constexpr std::size_t kMaxEncryptionStringLength = 30;

// The four texts the key boxes stand for while the dialog is open: display form, real digits.
using KeyDisplays = std::array<std::string, 4>;

// The dialog's own state, made by opening it.
struct KeyDialogState {
  KeySize size = KeySize::Bits40;
  KeyStyle style = KeyStyle::EncryptionKeys;  // the style it opens in
  KeyDisplays KeyDisplay;
  std::size_t SelectedKey = 0;  // 0-3, the transmit key's number minus one
};

// Opening: an empty key slot of the dialog's size, or one holding no usable key (all zeros, or not
// of the size's form), takes the default key of that size (it stays in
// the store even when the dialog is cancelled); the displays, the transmit key held to the four
// keys, and the style of the last OK (KeysFromString "yes": the encryption string).
KeyDialogState LoadEncryptionKeys(ManagerState& state, const DefaultKeys& defaults);

enum class KeyBoxLeave : uint8_t {
  Accepted,  // the text is a valid key: it becomes the box's KeyDisplay and the focus may leave
  ReEnter,   // refused, the user chose OK: the text stays, and the focus
  Revert,    // refused, the user chose Cancel: the box goes back to its KeyDisplay; the focus stays
};

// A key box that is being left: valid text passes; otherwise the user is asked whether to re-enter
// the key or revert the change.
KeyBoxLeave LeaveKeyBox(std::string_view display, KeySize size, UserInteraction& user,
                        const TextLookup& GetText);

// OK in the keys style: the four keys from their displays, `transmitKey` (0-3) the transmit key,
// KeysFromString "no".
void ApplyEncryptionKeys(ManagerState& state, KeySize size, const KeyDisplays& KeyDisplay,
                         std::size_t transmitKey);

enum class EncryptionStringOutcome : uint8_t {
  Applied,             // the four keys are derived and stored; the dialog closes
  LengthRefused,       // a box holds fewer than 6 (or more than 30) characters
  Mismatch,            // the two strings differ (case counts)
  CharacterRefused,    // a character Windows-1252 does not have, or a control character
  LibraryUnavailable,  // Qelvox.dll missing, not loadable, or without KeyGen
  KeyUnusable,         // the library gave a key the dialog would refuse (all zeros)
};

// OK in the string style. Every outcome but Applied has told the user why and left the key store
// as it was. The strings are UTF-8; the library gets the phrase in Windows-1252, so a phrase must
// be sendable text as a station name must: converted, it would lose what it was typed with.
EncryptionStringOutcome ApplyEncryptionString(ManagerState& state, KeySize size, std::string_view phrase,
                                              std::string_view confirmation, platform::KeyLibrary& library,
                                              UserInteraction& user, const TextLookup& GetText);

// The Windows-1252 bytes of a UTF-8 text; nothing when a character has no byte there, when the
// text is not UTF-8, or for a NUL (the library would read the phrase only up to it).
std::optional<std::string> ansiEncryptionString(std::string_view text);

}  // namespace wbu::manager
