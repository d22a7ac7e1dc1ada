#include "cli/password.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <span>

#include "cli/error.h"
#include "cli/refusal_text.h"
#include "cli/text.h"
#include "console/console.h"
#include "core/sendable_text.h"
#include "core/utf8_text.h"
#include "protocol/request_room.h"

namespace wbu::cli {
namespace {

// Through a volatile pointer, so the compiler cannot drop the stores to memory about to be freed.
template <typename Char>
void wipe(std::span<Char> text) {
  volatile Char* out = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = Char{};
}

// The longest first line a password file can have: a password of the most characters, each taking
// at most three bytes in UTF-8 (Windows-1252 lies in the Basic Multilingual Plane), and CR.
constexpr std::size_t kLongestPasswordLine = 3 * protocol::kMaxPasswordLength + 1;

}  // namespace

void checkPassword(const Secret& secret, std::string_view what) {
  const std::string_view text = secret.reveal();
  if (!utf16FromUtf8(text)) throw CliError(ExitCode::Usage, std::string(what) + " is not UTF-8 text");
  if (std::optional<manager::UnsendableText> found = manager::findUnsendableText(text)) {
    found->refusal.argument =
        "number " + std::to_string(manager::characterCount(text.substr(0, found->offset)) + 1);
    throw CliError(ExitCode::Usage, std::string(what) + ": " + refusalLine(found->refusal));
  }
  if (const std::size_t length = manager::characterCount(text); length > protocol::kMaxPasswordLength) {
    throw CliError(ExitCode::Usage, std::string(what) + " has " + std::to_string(length) +
                                        " characters, but a bridge can be sent at most " +
                                        std::to_string(protocol::kMaxPasswordLength));
  }
}

Secret readPasswordFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  line.reserve(kLongestPasswordLine + 1);  // growing would leave copies of the first characters behind
  for (char c = 0; line.size() <= kLongestPasswordLine && in.get(c) && c != '\n';) line += c;
  if (!in && !in.eof()) {
    throw CliError(ExitCode::Usage,
                   "cannot read the password file " + file.string() + ": " + std::strerror(errno));
  }
  if (line.size() > kLongestPasswordLine) {
    Secret discarded(std::move(line));
    throw CliError(ExitCode::Usage, "the first line of the password file " + file.string() +
                                        " is longer than a password can be: a bridge can be sent at most " +
                                        std::to_string(protocol::kMaxPasswordLength) + " characters");
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return Secret(std::move(line));
}

bool readableByOthers(const std::filesystem::path& file) {
#ifdef _WIN32
  (void)file;
  return false;
#else
  struct stat status {};
  return ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
#endif
}

Secret::~Secret() {
  // Growing to capacity never reallocates, and brings bytes past the current size, such as a
  // popped '\r', within reach of wipe().
  text_.resize(text_.capacity());
  wipe(std::span(text_));
}

PasswordBstr::PasswordBstr(const Secret& secret, std::string_view what) {
  checkPassword(secret, what);
  std::optional<com::OleString> text = utf16FromUtf8(secret.reveal());
  value_ = com::Bstr(text.value());
  wipe(std::span(*text));
}

PasswordBstr::~PasswordBstr() { wipe(std::span(value_.get(), value_.length())); }

std::optional<Secret> TerminalPrompt::ask(std::string_view question) {
  // Echo goes off before the question shows, so nothing typed in answer is ever echoed.
  platform::QuietTerminal quiet(inputFd_);
  if (!quiet.active()) return std::nullopt;

  display_ << question << std::flush;
  std::string line;
  line.reserve(256);  // growing would leave copies of the first characters behind
  const platform::LineEnd end = quiet.readLine(line);
  // Held as a Secret before the outcome is checked, so a partly typed answer is overwritten on the
  // early return too.
  Secret secret(std::move(line));

  // Must come before endAsInterrupted(), which ends the process.
  quiet.restore();
  if (end == platform::LineEnd::Interrupted) {
    display_ << '\n' << std::flush;
    platform::endAsInterrupted();
  }
  if (end != platform::LineEnd::Complete) return std::nullopt;
  return secret;
}

Secret askPassword(SecretPrompt& prompt, std::string_view question) {
  if (std::optional<Secret> typed = prompt.ask(question)) return std::move(*typed);
  throw CliError(
      ExitCode::Usage,
      "no password: give --password-file FILE or set WBU_PASSWORD, or run on a terminal to be asked");
}

}  // namespace wbu::cli
