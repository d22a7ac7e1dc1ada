#pragma once

// Passwords: where a command gets one, and how it is held. A password is never printed, logged or
// taken from a plain command-line option (that would show in the process list).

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

// The password as the component takes it: UTF-16, overwritten when it goes.
class PasswordBstr {
 public:
  // Throws CliError(Usage) when the password is not UTF-8 text.
  explicit PasswordBstr(const Secret& secret);
  PasswordBstr(const PasswordBstr&) = delete;
  PasswordBstr& operator=(const PasswordBstr&) = delete;
  ~PasswordBstr();

  BSTR get() const noexcept { return value_.get(); }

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

// The first line of a file, without its line end ("\n" or "\r\n"). Throws CliError(Usage) when the
// file cannot be read.
Secret readPasswordFile(const std::filesystem::path& file);

inline constexpr const char* kPasswordVariable = "WBU_PASSWORD";

// The sources that need nobody at the terminal: the first line of passwordFile (without its line
// end), then the environment variable WBU_PASSWORD (even when empty); nothing when neither is
// given. Throws CliError(Usage) when the file cannot be read.
std::optional<Secret> unattendedPassword(const std::optional<std::filesystem::path>& passwordFile);

// The prompt's answer. Throws CliError(Usage) when there is no terminal to ask on.
Secret askPassword(SecretPrompt& prompt, std::string_view question);

// The first source that has a password: unattendedPassword(), then the prompt. Throws
// CliError(Usage) when the file cannot be read or no source gives a password.
Secret obtainPassword(const std::optional<std::filesystem::path>& passwordFile, SecretPrompt& prompt,
                      std::string_view question);

}  // namespace wbu::cli
