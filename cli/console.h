#pragma once

// What commands need of the person at the terminal besides a password: a yes before an operation
// that cannot be undone, and Ctrl-C to end a live display without ending the process.

#include <chrono>
#include <optional>
#include <ostream>
#include <string_view>

#include "console/console.h"

namespace wbu::cli {

class Confirmation {
 public:
  virtual ~Confirmation() = default;
  // Whether the answer is yes; nothing when there is no terminal to ask on.
  virtual std::optional<bool> confirm(std::string_view question) = 0;
};

// Asks on inputFd when it is a terminal; "y" or "yes" in any case is yes, anything else no.
class TerminalConfirmation final : public Confirmation {
 public:
  TerminalConfirmation(int inputFd, std::ostream& display) : inputFd_(inputFd), display_(display) {}
  std::optional<bool> confirm(std::string_view question) override;

 private:
  int inputFd_;
  std::ostream& display_;
};

// Paces a live display, one line a period, until the person at the terminal asks to stop.
class Pacer {
 public:
  virtual ~Pacer() = default;
  // Waits until one period after the previous tick (the first one period after the pacer
  // started); returns early when a stop is asked for.
  virtual void awaitTick(std::chrono::milliseconds period) = 0;
  virtual bool stopRequested() = 0;
};

// While it lives, Ctrl-C asks it to stop instead of ending the process, so that the command can
// undo what it started on the bridge. It never cuts a request to the bridge short; one that comes
// after the last look is dropped when the pacer goes.
class InterruptPacer final : public Pacer {
 public:
  InterruptPacer();
  InterruptPacer(const InterruptPacer&) = delete;
  InterruptPacer& operator=(const InterruptPacer&) = delete;
  ~InterruptPacer() override;

  void awaitTick(std::chrono::milliseconds period) override;
  bool stopRequested() override;

 private:
  // Takes a pending Ctrl-C, waiting for one at most `wait`.
  void takeInterrupt(std::chrono::nanoseconds wait);

  platform::InterruptCatch interrupt_;
  std::chrono::steady_clock::time_point tick_;
  bool stopped_ = false;
};

}  // namespace wbu::cli
