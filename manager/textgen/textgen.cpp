// wbu-textgen: turns a UI text file into the entries of a C++ table, at build time.
//
//   wbu-textgen [--encoding utf-8|windows-1252] [--reference FILE] INPUT OUTPUT
//
// INPUT holds one entry a line, `ID "text"`, in UTF-8; blank lines and lines starting with `#`
// are skipped. Inside the quotes \\, \", \n, \r and \t are the only escapes. OUTPUT receives
// `{id, "text"},` lines in ascending order of id, for an array initializer, with the text
// encoded as asked (a language library answers in Windows-1252). With --reference, INPUT must
// translate exactly the ids of FILE, keeping each text's accelerator (&) and trailing spaces.
// Any fault is reported as FILE:LINE: error: ... and leaves OUTPUT alone, failing the build.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "text/cp1252.h"

namespace {

// Reads a text file line by line into entries, checks them, sorts them by id and writes them out
// as initializer rows. Both the input and the optional reference pass through readTextFile and
// parseEntry, so the same syntax rules hold for each. Texts stay in UTF-8 until encode and literal
// turn them into output, after the comparison and the sort. A fault found on the way is printed by
// fail, whose exception unwinds to main and becomes exit code 1.
struct Entry {
  int32_t id = 0;
  std::string text;  // UTF-8
  // Kept so that faults found after reading, in checkTranslation or encode, can still point at the
  // line.
  int line = 0;
};

struct TextFile {
  std::string name;
  std::vector<Entry> entries;  // in file order
};

// Carries no message, because fail has printed it before throwing.
class Failed {};

// Does not return, so callers go on as if the condition they tested holds, and the default case in
// parseEntry needs no break.
[[noreturn]] void fail(const std::string& where, const std::string& message) {
  std::cerr << where << ": error: " << message << '\n';
  throw Failed();
}

std::string at(const std::string& file, int line) { return file + ':' + std::to_string(line); }

std::string hex(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// Decodes UTF-8, refusing overlong forms, surrogates and anything past U+10FFFF.
std::optional<std::u32string> decodeUtf8(std::string_view bytes) {
  std::u32string result;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      length = 1;
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      c = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      c = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      c = lead & 0x07u;
    } else {
      return std::nullopt;
    }
    // Must come before the loop below, which reads length - 1 further bytes without checking the
    // end.
    if (i + static_cast<std::size_t>(length) > bytes.size()) return std::nullopt;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      // Each continuation byte adds six bits: for E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC.
      c = (c << 6) | (next & 0x3Fu);
    }
    // Indexed by sequence length, with slot 0 unused. C0 80 decodes to 0 in two bytes, below 0x80,
    // and is refused as overlong.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    result += c;
    i += static_cast<std::size_t>(length);
  }
  return result;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

Entry parseEntry(std::string_view line, const std::string& where) {
  Entry entry;
  std::size_t pos = 0;
  while (pos < line.size() && isBlank(line[pos])) ++pos;
  const char* idStart = line.data() + pos;
  // from_chars skips no blanks itself, hence the loop above. It accepts a minus sign but no plus,
  // and stops at the first character that is not a digit: for 12x it yields 12, and the test for a
  // blank then refuses the x.
  const auto [end, error] = std::from_chars(line.data() + pos, line.data() + line.size(), entry.id);
  if (error == std::errc::result_out_of_range) fail(where, "the id does not fit in 32 bits");
  if (error != std::errc() || end == idStart) fail(where, "expected an id (a decimal number) at the start");
  pos = static_cast<std::size_t>(end - line.data());
  if (pos >= line.size() || !isBlank(line[pos])) fail(where, "expected a space after the id");
  while (pos < line.size() && isBlank(line[pos])) ++pos;
  if (pos >= line.size() || line[pos] != '"') fail(where, "expected a text in double quotes after the id");
  ++pos;
  bool closed = false;
  while (pos < line.size()) {
    const char c = line[pos++];
    // An escaped quote does not get here, since the escape branch consumes the backslash and the
    // character after it together.
    if (c == '"') {
      closed = true;
      break;
    }
    // The cast matters where char is signed: the bytes of non-ASCII characters would be negative
    // and be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      fail(where, "control character in the text; write it as an escape");
    }
    if (c != '\\') {
      entry.text += c;
      continue;
    }
    // A backslash ending the line leaves closed false, so it is reported as a missing closing
    // quote.
    if (pos >= line.size()) break;
    switch (const char escaped = line[pos++]) {
      case '\\':
      case '"':
        entry.text += escaped;
        break;
      case 'n':
        entry.text += '\n';
        break;
      case 'r':
        entry.text += '\r';
        break;
      case 't':
        entry.text += '\t';
        break;
      default:
        fail(where, std::string("unknown escape \\") + escaped);
    }
  }
  if (!closed) fail(where, "the text has no closing double quote");
  while (pos < line.size() && isBlank(line[pos])) ++pos;
  if (pos != line.size()) fail(where, "unexpected characters after the text");
  // encode relies on this check when it takes the decoded value without testing it.
  if (!decodeUtf8(entry.text)) fail(where, "the text is not valid UTF-8");
  return entry;
}

TextFile readTextFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) fail(name, "cannot open the file");
  TextFile file{name, {}};
  std::map<int32_t, int> lineOfId;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Lets files with CRLF line ends through: isBlank does not count a carriage return, so it
    // would be an unexpected character after the text, and an empty line would not be skipped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    Entry entry = parseEntry(line, at(name, number));
    entry.line = number;
    const auto [known, added] = lineOfId.emplace(entry.id, number);
    if (!added) {
      fail(at(name, number),
           "id " + std::to_string(entry.id) + " is already given on line " + std::to_string(known->second));
    }
    file.entries.push_back(std::move(entry));
  }
  // getline ends the loop at the end of the file and on a read error alike; bad() tells the second
  // apart, so a partly read file is not taken as complete.
  if (in.bad()) fail(name, "cannot read the file");
  return file;
}

// Accelerator markers: an ampersand followed by anything but a second one ("&&" is a literal &).
int acceleratorCount(std::string_view text) {
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (i + 1 < text.size() && text[i + 1] == '&') {
      // Steps over the second ampersand so that it does not start a marker: "&&&X" is one literal
      // ampersand and one marker.
      ++i;
    } else {
      ++count;
    }
  }
  return count;
}

// For "Name:  " the last other character is at 4 and the size is 7, giving 2. A text of spaces
// alone counts in full.
std::size_t trailingSpaces(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? text.size() : text.size() - last - 1;
}

// Starts with all reference entries and strikes off each one matched, so what remains has no
// translation. The map points into reference.entries, which must stay unchanged meanwhile.
void checkTranslation(const TextFile& translation, const TextFile& reference) {
  std::map<int32_t, const Entry*> original;
  for (const Entry& entry : reference.entries) original.emplace(entry.id, &entry);
  for (const Entry& entry : translation.entries) {
    const std::string where = at(translation.name, entry.line);
    const auto found = original.find(entry.id);
    if (found == original.end())
      fail(where, "id " + std::to_string(entry.id) + " is not in " + reference.name);
    const Entry& english = *found->second;
    if (acceleratorCount(entry.text) != acceleratorCount(english.text)) {
      fail(where, "the accelerator (&) must be kept as in " + at(reference.name, english.line));
    }
    if (trailingSpaces(entry.text) != trailingSpaces(english.text)) {
      fail(where, "the trailing spaces must be kept as in " + at(reference.name, english.line));
    }
    // Cannot make a repeated id look unknown, as readTextFile has already refused duplicates.
    original.erase(found);
  }
  if (!original.empty()) {
    // The map is ordered by id, so the lowest missing id is the one named.
    const Entry& missing = *original.begin()->second;
    fail(translation.name, "id " + std::to_string(missing.id) + " of " + at(reference.name, missing.line) +
                               " has no translation");
  }
}

std::string encode(const Entry& entry, bool windows1252, const std::string& file) {
  if (!windows1252) return entry.text;
  std::string result;
  const std::u32string characters = decodeUtf8(entry.text).value();  // checked when read
  for (const char32_t c : characters) {
    const auto byte = wbu::text::cp1252FromUnicode(c);
    // No substitute character is written: one character without a byte stops the run.
    if (!byte) fail(at(file, entry.line), "character " + hex(c) + " has no Windows-1252 byte");
    result += static_cast<char>(*byte);
  }
  return result;
}

// A C++ string literal of the bytes: printable ASCII as itself, everything else in octal (which,
// unlike \x, never swallows a following digit).
std::string literal(std::string_view bytes) {
  std::string result = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      result += '\\';
      result += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      result += c;
    } else {
      result += '\\';
      // Three digits are written even for small values: a newline followed by 1 becomes \0121,
      // read as \012 and 1, whereas \121 would be the letter Q. Byte 0xE9 becomes \351.
      result += static_cast<char>('0' + (byte >> 6));
      result += static_cast<char>('0' + ((byte >> 3) & 7));
      result += static_cast<char>('0' + (byte & 7));
    }
  }
  return result + '"';
}

std::string fileName(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int usage() {
  std::cerr << "usage: wbu-textgen [--encoding utf-8|windows-1252] [--reference FILE] INPUT OUTPUT\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool windows1252 = false;
  std::string reference;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option given last, without its value, fails this test and ends in the usage message
    // through the "--" branch below.
    if (arg == "--encoding" && i + 1 < argc) {
      const std::string_view encoding = argv[++i];
      if (encoding != "utf-8" && encoding != "windows-1252") return usage();
      windows1252 = encoding == "windows-1252";
    } else if (arg == "--reference" && i + 1 < argc) {
      reference = argv[++i];
    } else if (arg.starts_with("--")) {
      return usage();
    } else {
      paths.emplace_back(arg);
    }
  }
  if (paths.size() != 2) return usage();
  const std::string& input = paths[0];
  const std::string& output = paths[1];

  try {
    TextFile texts = readTextFile(input);
    if (!reference.empty()) checkTranslation(texts, readTextFile(reference));
    // Ids are unique here, so the order is fully determined. Sorting after the check lets
    // checkTranslation report faults in file order.
    std::sort(texts.entries.begin(), texts.entries.end(),
              [](const Entry& a, const Entry& b) { return a.id < b.id; });

    // Collected in memory because encode can still fail on a later entry; the output is opened,
    // and truncated, after the last one has passed.
    std::ostringstream out;
    out << "// Generated by wbu-textgen from " << fileName(input) << "; edit that file, not this one.\n";
    for (const Entry& entry : texts.entries) {
      out << '{' << entry.id << ", " << literal(encode(entry, windows1252, input)) << "},\n";
    }
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << out.str();
    // Closing flushes the buffer, so a write that fails only then still shows in the test below,
    // which also catches a failed open.
    file.close();
    if (!file) fail(output, "cannot write the file");
  } catch (const Failed&) {
    return 1;
  }
  return 0;
}
