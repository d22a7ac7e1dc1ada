#pragma once

// Text between the component (UTF-16 BSTRs) and the terminal, files and JSON (UTF-8).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "com/types.h"

namespace wbu::cli {

// An unpaired surrogate becomes U+FFFD.
std::string utf8FromUtf16(com::OleStringView text);

// Nothing when the bytes are not well-formed UTF-8 (overlong forms and encoded surrogates included).
std::optional<com::OleString> utf16FromUtf8(std::string_view text);

// A file name from UTF-8 text (wbu's arguments, a manifest). A path made from a std::string takes
// the system's narrow encoding, which on Windows is not UTF-8; path::string() gives UTF-8 back.
std::filesystem::path pathFromUtf8(std::string_view text);

// For a terminal: control characters (C0, DEL, C1) become '?', so that a bridge's station name
// cannot move the cursor or change colours. Expects UTF-8.
std::string printable(std::string_view text);

// printable() for a text of lines, such as a bridge's log: line ends ("\n", "\r\n" or "\r") become
// "\n" and tabs stay.
std::string printableLines(std::string_view text);

// Compares ignoring the case of ASCII letters.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// Columns a UTF-8 text takes: one per character. Bridges send single-byte text, whose characters
// are all one column wide.
std::size_t displayWidth(std::string_view text);

}  // namespace wbu::cli
