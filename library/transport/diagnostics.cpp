/*
 * Turns a failed step and its error number into one line, such as "bind: " plus the system's text,
 * handed over in a single call; the standard streams flush after each write.
 */
#include <cstdio>
#include <string>

#include "transport/error_text.h"
#include "transport/transport.h"

namespace wbu::transport {

void reportError(Diagnostics& diagnostics, std::string_view step, int error) {
  std::string text(step);
  text += ": ";
  text += errorText(error);
  text += '\n';
  diagnostics.toStandardError(text);
}

void StandardStreams::toStandardError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void StandardStreams::toStandardOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace wbu::transport
