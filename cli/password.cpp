#include "cli/password.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>

#include "cli/error.h"
#include "cli/text.h"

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
  termios saved{};
  if (::isatty(inputFd_) == 0 || ::tcgetattr(inputFd_, &saved) != 0) return std::nullopt;
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ECHONL;  // Enter still moves to the next line
  // Echo goes off before the question shows, so nothing typed in answer is ever echoed.
  ::tcsetattr(inputFd_, TCSANOW, &quiet);
  // Without SA_RESTART a Ctrl-C ends the read below, and the terminal is restored before the
  // interrupt takes its course.
  struct sigaction interrupt {};
  struct sigaction previous {};
  interrupt.sa_handler = [](int) {};
  sigemptyset(&interrupt.sa_mask);
  ::sigaction(SIGINT, &interrupt, &previous);

  display_ << question << std::flush;
  std::string line;
  line.reserve(256);  // growing would leave copies of the first characters behind
  bool complete = false;
  bool interrupted = false;
  for (char c = 0;;) {
    const ssize_t count = ::read(inputFd_, &c, 1);
    if (count == 1 && c != '\n') {
      line += c;
      continue;
    }
    complete = count == 1;
    interrupted = count < 0 && errno == EINTR;
    break;
  }
  Secret secret(std::move(line));

  ::tcsetattr(inputFd_, TCSANOW, &saved);
  ::sigaction(SIGINT, &previous, nullptr);
  if (interrupted) {
    display_ << '\n' << std::flush;
    ::raise(SIGINT);
  }
  if (!complete) return std::nullopt;
  return secret;
}

Secret obtainPassword(const std::optional<std::filesystem::path>& passwordFile, SecretPrompt& prompt,
                      std::string_view question) {
  if (passwordFile) return readPasswordFile(*passwordFile);
  if (const char* fromEnvironment = std::getenv(kPasswordVariable)) return Secret(fromEnvironment);
  if (std::optional<Secret> typed = prompt.ask(question)) return std::move(*typed);
  throw CliError(
      ExitCode::Usage,
      "no password: give --password-file FILE or set WBU_PASSWORD, or run on a terminal to be asked");
}

}  // namespace wbu::cli
