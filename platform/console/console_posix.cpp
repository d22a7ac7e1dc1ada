// The POSIX calls of the console seam. A Windows build compiles console_windows.cpp instead.
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "console/console.h"

namespace wbu::platform {

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  // The arguments are the bytes the user typed, in the locale's encoding, UTF-8 in practice.
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

LineEnd readTerminalLine(int fd, std::string& line) {
  for (char c = 0;;) {
    const ssize_t count = ::read(fd, &c, 1);
    if (count == 1 && c != '\n') {
      line += c;
      continue;
    }
    if (count == 1) return LineEnd::Complete;
    return count < 0 && errno == EINTR ? LineEnd::Interrupted : LineEnd::Ended;
  }
}

QuietTerminal::QuietTerminal(int fd) : fd_(fd) {
  auto saved = std::make_unique<termios>();
  if (::isatty(fd_) == 0 || ::tcgetattr(fd_, saved.get()) != 0) return;
  termios quiet = *saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ECHONL;  // Enter still moves to the next line
  ::tcsetattr(fd_, TCSANOW, &quiet);
  // Without SA_RESTART a Ctrl-C ends the read, and the terminal is restored before the interrupt
  // takes its course (endAsInterrupted).
  struct sigaction interrupt {};
  interrupt.sa_handler = [](int) {};
  sigemptyset(&interrupt.sa_mask);
  ::sigaction(SIGINT, &interrupt, &previousInterrupt_);
  saved_ = std::move(saved);
  active_ = true;
}

QuietTerminal::~QuietTerminal() { restore(); }

LineEnd QuietTerminal::readLine(std::string& line) { return readTerminalLine(fd_, line); }

void QuietTerminal::restore() {
  if (!active_) return;
  active_ = false;
  ::tcsetattr(fd_, TCSANOW, saved_.get());
  ::sigaction(SIGINT, &previousInterrupt_, nullptr);
}

void endAsInterrupted() { ::raise(SIGINT); }

InterruptCatch::InterruptCatch() {
  // SIGINT stays blocked and is taken only in take(), so it never cuts a call short.
  sigemptyset(&interrupt_);
  sigaddset(&interrupt_, SIGINT);
  ::sigprocmask(SIG_BLOCK, &interrupt_, &previousMask_);
}

InterruptCatch::~InterruptCatch() {
  take(std::chrono::nanoseconds::zero());
  ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

bool InterruptCatch::take(std::chrono::nanoseconds wait) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
  const timespec limit{static_cast<time_t>(seconds.count()), static_cast<long>((wait - seconds).count())};
  return ::sigtimedwait(&interrupt_, nullptr, &limit) == SIGINT;
}

}  // namespace wbu::platform
