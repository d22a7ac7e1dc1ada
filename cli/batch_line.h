#pragma once

// The words of one line of a batch, split as a shell splits a command line, but with nothing
// expanded or run: no variables, no patterns, no ~, no substitutions.

#include <string>
#include <string_view>
#include <vector>

namespace wbu::cli {

// Blanks (spaces and tabs) separate words. '...' takes everything up to the next ' as it is;
// "..." too, except that \ before " \ $ or ` takes that character; outside quotes \ takes the
// next character as it is. A # that starts a word starts a comment to the end of the line. Quotes
// next to other text join it into one word; '' is an empty word. A blank line or a comment gives
// no words. Throws CliError(Usage) for a quote left open or a \ at the end of the line.
std::vector<std::string> splitBatchLine(std::string_view line);

}  // namespace wbu::cli
