/*
 * Walks a UTF-8 text one decoded character at a time and stops at the first that is ill-formed, a
 * control character or absent from Windows-1252. findUnsendableText does the scan and pairs the
 * refusal with its byte offset; checkSendableText wraps it, dropping the offset and setting the
 * focus. The refusals share one title and differ in text id and argument. An empty text passes,
 * since the loop never runs.
 */
#include "core/sendable_text.h"

#include <cstdint>
#include <cstdio>

#include "text/cp1252.h"

namespace wbu::manager {
namespace {

constexpr int32_t kTextNotSentTitle = 13100;
constexpr int32_t kCharacterOutsideCodePage = 13101;
constexpr int32_t kControlCharacter = 13102;
constexpr int32_t kMalformedText = 13103;

struct Decoded {
  char32_t character = 0;
  std::size_t length = 0;  // 0: the bytes at this place are not UTF-8
};

// One character of strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
Decoded decodeAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  // Read before any length check, so `at` must be below text.size(); the loop condition in
  // findUnsendableText sees to that.
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t character = 0;
  char32_t lowest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, character = lead & 0x1F, lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, character = lead & 0x0F, lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, character = lead & 0x07, lowest = 0x10000;
  } else {
    return {};
  }
  // Must come before the loop, which would otherwise read past the end of a text cut off inside a
  // character.
  if (at + length > text.size()) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    character = (character << 6) | (byte(i) & 0x3F);
  }
  // `lowest` is the smallest value that needs this length. C0 80 decodes to 0, below 0x80, and is
  // refused as overlong; E2 82 AC gives 0x2, 0x02 and 0x2C, together 0x20AC, which is above 0x800
  // and passes.
  if (character < lowest || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return {};
  return {character, length};
}

std::string codePoint(char32_t character) {
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(character));
  return number;
}

bool isControl(char32_t character) {
  return character < 0x20 || character == 0x7F || (character >= 0x80 && character < 0xA0);
}

InputRefusal refused(int32_t textId, std::string argument) {
  InputRefusal refusal = inputRefusal(kTextNotSentTitle, textId);
  refusal.argument = std::move(argument);
  return refusal;
}

}  // namespace

std::optional<InputRefusal> checkSendableText(std::string_view text, InputControl box) {
  std::optional<UnsendableText> found = findUnsendableText(text);
  if (!found) return std::nullopt;
  found->refusal.focus = box;
  return std::move(found->refusal);
}

std::optional<UnsendableText> findUnsendableText(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Decoded decoded = decodeAt(text, at);
    if (decoded.length == 0) {
      char shown[8];
      std::snprintf(shown, sizeof shown, "0x%02X",
                    static_cast<unsigned>(static_cast<std::uint8_t>(text[at])));
      return UnsendableText{refused(kMalformedText, shown), at};
    }
    // The five bytes Windows-1252 leaves undefined map to C1 controls: refused as controls.
    if (isControl(decoded.character)) {
      return UnsendableText{refused(kControlCharacter, codePoint(decoded.character)), at};
    }
    if (!text::cp1252FromUnicode(decoded.character)) {
      return UnsendableText{
          refused(kCharacterOutsideCodePage, "\"" + std::string(text.substr(at, decoded.length)) + "\" (" +
                                                 codePoint(decoded.character) + ")"),
          at};
    }
    at += decoded.length;
  }
  return std::nullopt;
}

}  // namespace wbu::manager
