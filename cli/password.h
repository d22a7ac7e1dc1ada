#pragma once

// Passwords: where a command gets one, and how it is held. A password is never printed, logged or
// taken from a plain command-line option (that would show in the process list).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "com/bstr.h"

namespace wbu::cli {

// A password in memory, overwritten when it goes. Deliberately not printable.
class Secret {
 public:
  explicit Secret(std::string text) : text_(std::move(text)) {}
  Secret(Secret&& other) noexcept : text_(std::move(other.text_)) {}
  Secret& operator=(Secret&&) = delete;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret();

  std::string_view reveal() const noexcept { return text_; }

 private:
  std::string text_;
};

// Throws CliError(Usage), naming the password as `what` ("the password"), when it cannot go to a
// bridge as it is: text that is not UTF-8, a character outside Windows-1252 or a control
// character (told by its place, so that no part of the password shows), or more characters than
// every request has room for (protocol::kMaxPasswordLength). The component would send a "?" for
// each character its code page lacks, and so a password nobody typed.
void checkPassword(const Secret& secret, std::string_view what);

// The password as the component takes it: UTF-16, overwritten when it goes.
class PasswordBstr {
 public:
  // Throws as checkPassword does.
  explicit PasswordBstr(const Secret& secret, std::string_view what = "the password");
  PasswordBstr(const PasswordBstr&) = delete;
  PasswordBstr& operator=(const PasswordBstr&) = delete;
  ~PasswordBstr();

  BSTR get() const noexcept { return value_.get(); }
  // The bytes it takes in a request: one a character.
  std::size_t length() const noexcept { return value_.length(); }

 private:
  com::Bstr value_;
};

// Asks the person at the terminal for a secret.
class SecretPrompt {
 public:
  virtual ~SecretPrompt() = default;
  // Nothing when there is no terminal to ask on, or the input ends before a line.
  virtual std::optional<Secret> ask(std::string_view question) = 0;
};

// Reads a line from a terminal with echo switched off. A Ctrl-C while asking restores the
// terminal first and then ends the process as the interrupt would.
class TerminalPrompt final : public SecretPrompt {
 public:
  // Asks on inputFd when it is a terminal; the question goes to `display`.
  TerminalPrompt(int inputFd, std::ostream& display) : inputFd_(inputFd), display_(display) {}
  std::optional<Secret> ask(std::string_view question) override;

 private:
  int inputFd_;
  std::ostream& display_;
};

// The first line of a file, without its line end ("\n" or "\r\n"). Reading stops where the line
// has grown longer than any password can be, so a wrong file costs no memory. Throws
// CliError(Usage) when the file cannot be read or its first line is that long.
Secret readPasswordFile(const std::filesystem::path& file);

// Whether the file is a regular file that its group or others may read. The mode of a pipe or a
// device says nothing of who reads what passes through it; a system without such modes gives false.
bool readableByOthers(const std::filesystem::path& file);

inline constexpr const char* kPasswordVariable = "WBU_PASSWORD";

// The prompt's answer. Throws CliError(Usage) when there is no terminal to ask on.
Secret askPassword(SecretPrompt& prompt, std::string_view question);

}  // namespace wbu::cli
