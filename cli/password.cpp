#include "cli/password.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>

#include "cli/error.h"
#include "cli/text.h"
#include "console/console.h"

namespace wbu::cli {
namespace {

// Through a volatile pointer, so the compiler cannot drop the stores to memory about to be freed.
template <typename Char>
void wipe(std::span<Char> text) {
  volatile Char* out = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = Char{};
}

}  // namespace

Secret readPasswordFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (in) std::getline(in, line);
  if (!in && !in.eof()) {
    throw CliError(ExitCode::Usage,
                   "cannot read the password file " + file.string() + ": " + std::strerror(errno));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return Secret(std::move(line));
}

Secret::~Secret() {
  text_.resize(text_.capacity());
  wipe(std::span(text_));
}

PasswordBstr::PasswordBstr(const Secret& secret) {
  std::optional<com::OleString> text = utf16FromUtf8(secret.reveal());
  if (!text) throw CliError(ExitCode::Usage, "the password is not UTF-8 text");
  value_ = com::Bstr(*text);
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
  Secret secret(std::move(line));

  quiet.restore();
  if (end == platform::LineEnd::Interrupted) {
    display_ << '\n' << std::flush;
    platform::endAsInterrupted();
  }
  if (end != platform::LineEnd::Complete) return std::nullopt;
  return secret;
}

std::optional<Secret> unattendedPassword(const std::optional<std::filesystem::path>& passwordFile) {
  if (passwordFile) return readPasswordFile(*passwordFile);
  if (const char* fromEnvironment = std::getenv(kPasswordVariable)) return Secret(fromEnvironment);
  return std::nullopt;
}

Secret askPassword(SecretPrompt& prompt, std::string_view question) {
  if (std::optional<Secret> typed = prompt.ask(question)) return std::move(*typed);
  throw CliError(
      ExitCode::Usage,
      "no password: give --password-file FILE or set WBU_PASSWORD, or run on a terminal to be asked");
}

Secret obtainPassword(const std::optional<std::filesystem::path>& passwordFile, SecretPrompt& prompt,
                      std::string_view question) {
  if (std::optional<Secret> unattended = unattendedPassword(passwordFile)) return std::move(*unattended);
  return askPassword(prompt, question);
}

}  // namespace wbu::cli
