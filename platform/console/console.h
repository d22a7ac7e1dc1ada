#pragma once

// What a command-line program needs of the terminal it runs in, with the operating-system calls
// kept here: whether a stream is a terminal, a line typed at it, a line typed with echo off, and
// Ctrl-C taken as a request instead of the end of the process. A terminal is a tty on POSIX and a
// console on Windows. Streams are named by C runtime descriptors on both.

#ifndef _WIN32
#include <signal.h>
#endif

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
struct termios;
#endif

namespace wbu::platform {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;

// Whether the descriptor is an interactive terminal (not a file, a pipe or a null device).
bool isTerminal(int fd);

// The arguments after the program name as UTF-8, whatever the system handed to main.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// While it lives, UTF-8 written to a console shows as the characters it encodes (Windows consoles
// otherwise take bytes in their own code page); does nothing elsewhere.
class Utf8Console {
 public:
  Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;
  ~Utf8Console();

 private:
  [[maybe_unused]] unsigned previousPage_ = 0;  // the page to give back, on Windows only
};

enum class LineEnd : std::uint8_t {
  Complete,     // the line ended with Enter
  Ended,        // the input ended (or failed) before a line end
  Interrupted,  // Ctrl-C while reading (see QuietTerminal)
};

// Appends the characters of one line typed at the terminal fd to `line`, as UTF-8 and without the
// line end.
LineEnd readTerminalLine(int fd, std::string& line);

// Echo switched off at a terminal while it lives (Enter still moves to the next line), so that a
// secret typed there never shows. A Ctrl-C while it is active ends the read with Interrupted
// instead of ending the process, so that the terminal is put back first.
class QuietTerminal {
 public:
  explicit QuietTerminal(int fd);
  QuietTerminal(const QuietTerminal&) = delete;
  QuietTerminal& operator=(const QuietTerminal&) = delete;
  ~QuietTerminal();

  // False when fd is not a terminal whose echo could be switched off; nothing changed then.
  bool active() const noexcept { return active_; }

  // As readTerminalLine. Characters go into `line` one at a time, so a line that fits what the
  // caller reserved leaves no copies of its first characters behind.
  LineEnd readLine(std::string& line);

  // Echo and Ctrl-C as they were before; the destructor does it too.
  void restore();

 private:
  int fd_;
  bool active_ = false;
#ifdef _WIN32
  unsigned long savedMode_ = 0;
#else
  std::unique_ptr< ::termios> saved_;
  struct sigaction previousInterrupt_ {};
#endif
};

// Ends the process as the Ctrl-C taken by QuietTerminal would have; returns only where the program
// chose to ignore Ctrl-C.
void endAsInterrupted();

// While it lives, Ctrl-C is held for take() instead of ending the process, and it never cuts a
// call short. One that comes after the last look is dropped when it goes.
class InterruptCatch {
 public:
  InterruptCatch();
  InterruptCatch(const InterruptCatch&) = delete;
  InterruptCatch& operator=(const InterruptCatch&) = delete;
  ~InterruptCatch();

  // Whether a Ctrl-C came, waiting for one at most `wait`.
  bool take(std::chrono::nanoseconds wait);

 private:
#ifndef _WIN32
  sigset_t interrupt_{};
  sigset_t previousMask_{};
#endif
};

}  // namespace wbu::platform
