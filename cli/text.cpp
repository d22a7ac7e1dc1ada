/*
 * Converts between UTF-16 and UTF-8 and prepares text for display. decodeUtf8() is the one strict
 * decoder: utf16FromUtf8() gives up at its first failure, while printable() puts '?' and carries
 * on. printableLines() splits a text at line ends and tabs and passes the pieces through
 * printable().
 */
#include "cli/text.h"

#include <algorithm>
#include <cstdint>

namespace wbu::cli {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Expects a code point up to 0x10FFFF that is no surrogate; the callers see to that. U+20AC takes
// the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The character at `at`, advancing past it; nothing for a malformed sequence.
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length = 0;
  char32_t smallest = 0;  // below it, the sequence is an overlong form
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  // Keeps the lead byte's payload bits: the mask is 0x1F for length 2, 0x0F for 3 and 0x07 for 4.
  char32_t c = lead & (0x7Fu >> length);
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  // C0 80 decodes to 0, below the 0x80 that two bytes must reach, and is refused here.
  if (c < smallest || c > 0x10FFFF || isHighSurrogate(c) || isLowSurrogate(c)) return std::nullopt;
  at += length;
  return c;
}

}  // namespace

std::string utf8FromUtf16(com::OleStringView text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      appendUtf8(out, isHighSurrogate(unit) || isLowSurrogate(unit) ? kReplacement : unit);
    }
  }
  return out;
}

std::optional<com::OleString> utf16FromUtf8(std::string_view text) {
  com::OleString out;
  // Enough for any input, as UTF-8 never has fewer bytes than UTF-16 has units.
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto c = decodeUtf8(text, at);
    if (!c) return std::nullopt;
    if (*c < 0x10000) {
      out += static_cast<OLECHAR>(*c);
    } else {
      out += static_cast<OLECHAR>(0xD800 + ((*c - 0x10000) >> 10));
      out += static_cast<OLECHAR>(0xDC00 + ((*c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const auto c = decodeUtf8(text, at);
    if (!c) {
      out += '?';
      ++at;
    } else if (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F)) {
      out += '?';
    } else {
      out.append(text.substr(start, at - start));
    }
  }
  return out;
}

std::string printableLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n\t", start);
    if (end == std::string_view::npos) end = text.size();
    out += printable(text.substr(start, end - start));
    // Reached only when no separator follows; a text that ends in one leaves through the loop
    // condition.
    if (end == text.size()) break;
    out += text[end] == '\t' ? '\t' : '\n';
    // "\r\n" is skipped as a pair, so it yields one line end, not two.
    start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return out;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, [&lower](char x, char y) { return lower(x) == lower(y); });
}

std::size_t displayWidth(std::string_view text) {
  std::size_t width = 0;
  for (const char byte : text) {
    // Continuation bytes (10xxxxxx) add no column; E2 82 AC counts once.
    if ((static_cast<std::uint8_t>(byte) & 0xC0) != 0x80) ++width;
  }
  return width;
}

std::filesystem::path pathFromUtf8(std::string_view text) {
  // A path built from char8_t text is read as UTF-8 whatever the system's narrow encoding.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace wbu::cli
