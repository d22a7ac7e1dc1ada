#include "cli/batch_line.h"

#include "cli/error.h"

namespace wbu::cli {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The characters a backslash escapes inside double quotes; before any other it stays itself.
bool escapableInDoubleQuotes(char c) { return c == '"' || c == '\\' || c == '$' || c == '`'; }

}  // namespace

std::vector<std::string> splitBatchLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;  // apart from `word`, so that '' still makes a word
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (isBlank(c)) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    if (c == '#' && !inWord) break;
    inWord = true;
    if (c == '\\') {
      if (++i == line.size()) throw CliError(ExitCode::Usage, "the line ends in a \\, which escapes nothing");
      word.push_back(line[i]);
    } else if (c == '\'') {
      const std::size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) throw CliError(ExitCode::Usage, "a ' quote is not closed");
      word.append(line.substr(i + 1, close - i - 1));
      i = close;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i == line.size()) throw CliError(ExitCode::Usage, "a \" quote is not closed");
        if (line[i] == '"') break;
        if (line[i] == '\\' && i + 1 < line.size() && escapableInDoubleQuotes(line[i + 1])) ++i;
        word.push_back(line[i]);
      }
    } else {
      word.push_back(c);
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

}  // namespace wbu::cli
