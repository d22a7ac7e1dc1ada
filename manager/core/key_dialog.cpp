#include "core/key_dialog.h"

#include <algorithm>

#include "cli/text.h"
#include "core/sendable_text.h"
#include "core/utf8_text.h"
#include "text/cp1252.h"

namespace wbu::manager {
namespace {

constexpr int32_t kStringsRuleText = 12495;
constexpr int32_t kMismatchTitle = 12504;
constexpr int32_t kInvalidKeyTitle = 12506;
constexpr int32_t kMismatchText = 12507;
constexpr int32_t kInvalidStringsTitle = 12508;
constexpr int32_t kInvalidKeyText = 12509;
constexpr int32_t kInvalidKeyChoiceText = 12510;
// The program's own texts for what the classic table has no words for.
constexpr int32_t kEncryptionStringTitle = 13000;      // "Encryption String"
constexpr int32_t kKeyLibraryUnavailableText = 13001;  // "The pass-phrase key library Qelvox.dll is ..."
constexpr int32_t kGeneratedKeyUnusableText = 13002;   // "The key library gave an unusable key ..."

bool hasAllowedLength(std::string_view text) {
  const std::size_t length = characterCount(text);
  return length >= kMinEncryptionStringLength && length <= kMaxEncryptionStringLength;
}

}  // namespace

KeyDialogState LoadEncryptionKeys(ManagerState& state, const DefaultKeys& defaults) {
  KeyDialogState dialog;
  dialog.size = keySizeOf(state.EncryptionKeySize);
  WepKeySlots& keys = storedKeys(state, dialog.size);
  const std::string& defaultKey = dialog.size == KeySize::Bits128 ? defaults.bits128 : defaults.bits40;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // A key no box could be left with (all zeros, as a bridge's factory keys are) would hold the
    // user in its box: it is filled like an empty slot.
    if (!isStoredKey(keys[i], dialog.size)) keys[i] = defaultKey;
    // Made after the replacement, so the box shows the key that is now in the store.
    dialog.KeyDisplay[i] = KeyToDisplay(keys[i], dialog.size);
  }
  dialog.SelectedKey = selectedKeyOf(storedTransmitKey(state, dialog.size));
  dialog.style = state.KeysFromString == "yes" ? KeyStyle::EncryptionString : KeyStyle::EncryptionKeys;
  return dialog;
}

KeyBoxLeave LeaveKeyBox(std::string_view display, KeySize size, UserInteraction& user,
                        const TextLookup& GetText) {
  // Only the decision is returned; putting back the old text or keeping the focus is left to the
  // caller.
  if (IsValidKey(display, size)) return KeyBoxLeave::Accepted;
  const OkCancelAnswer answer =
      user.askOkCancel(GetText(kInvalidKeyText) + "\r\n" + GetText(kInvalidKeyChoiceText),
                       GetText(kInvalidKeyTitle), MessageIcon::Exclamation);
  return answer == OkCancelAnswer::Ok ? KeyBoxLeave::ReEnter : KeyBoxLeave::Revert;
}

void ApplyEncryptionKeys(ManagerState& state, KeySize size, const KeyDisplays& KeyDisplay,
                         std::size_t transmitKey) {
  WepKeySlots& keys = storedKeys(state, size);
  // No key is tested here, unlike in ApplyEncryptionString, so the displays should have passed
  // LeaveKeyBox first.
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = DisplayToKey(KeyDisplay[i], size);
  // The index is held to 3 before 1 is added: 0 is stored as "1", 3 as "4", and 9 also as "4".
  storedTransmitKey(state, size) = std::to_string(std::min<std::size_t>(transmitKey, 3) + 1);
  state.KeysFromString = "no";
}

EncryptionStringOutcome ApplyEncryptionString(ManagerState& state, KeySize size, std::string_view phrase,
                                              std::string_view confirmation, platform::KeyLibrary& library,
                                              UserInteraction& user, const TextLookup& GetText) {
  if (!hasAllowedLength(phrase) || !hasAllowedLength(confirmation)) {
    user.showMessage(GetText(kStringsRuleText), GetText(kInvalidStringsTitle), MessageIcon::Exclamation);
    return EncryptionStringOutcome::LengthRefused;
  }
  if (phrase != confirmation) {
    user.showMessage(GetText(kMismatchText), GetText(kMismatchTitle), MessageIcon::Exclamation);
    return EncryptionStringOutcome::Mismatch;
  }
  if (const auto refusal = checkSendableText(phrase)) {
    showRefusal(user, *refusal, GetText);
    return EncryptionStringOutcome::CharacterRefused;
  }
  const KeyForm& form = keyForm(size);
  // Every character checked above has its byte in the code page.
  const platform::KeyGenCall call = library.KeyGen(ansiEncryptionString(phrase).value(), form.keyBytes);
  if (call.load != platform::KeyGenLoad::Called) {
    user.showMessage(GetText(kKeyLibraryUnavailableText), GetText(kEncryptionStringTitle),
                     MessageIcon::Exclamation);
    return EncryptionStringOutcome::LibraryUnavailable;
  }
  WepKeySlots derived;
  for (std::size_t i = 0; i < derived.size(); ++i) {
    derived[i] = BytesToHexKey(call.keys[i]);
    // A key the keys style would refuse (all zeros, say) must not reach a bridge this way either.
    if (!isStoredKey(derived[i], size)) {
      user.showMessage(GetText(kGeneratedKeyUnusableText), GetText(kEncryptionStringTitle),
                       MessageIcon::Exclamation);
      return EncryptionStringOutcome::KeyUnusable;
    }
  }
  storedKeys(state, size) = derived;
  storedTransmitKey(state, size) = "1";
  state.KeysFromString = "yes";
  return EncryptionStringOutcome::Applied;
}

std::optional<std::string> ansiEncryptionString(std::string_view text) {
  const std::optional<com::OleString> units = cli::utf16FromUtf8(text);
  if (!units) return std::nullopt;
  std::string bytes;
  bytes.reserve(units->size());
  // Each UTF-16 unit yields one byte or ends the conversion: "é" is two bytes in UTF-8, one unit
  // here, and leaves as the single byte E9.
  for (const OLECHAR unit : *units) {
    // Every character of the code page lies in the Basic Multilingual Plane, so a surrogate has
    // no byte either.
    const std::optional<unsigned char> byte = text::cp1252FromUnicode(unit);
    if (!byte || *byte == 0) return std::nullopt;
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

}  // namespace wbu::manager
