/*
 * Asks a yes-or-no question on a terminal and paces a live display that Ctrl-C can stop. Waiting
 * and polling both go through takeInterrupt, which sets stopped_ for good, so after a stop each
 * later wait returns at once.
 */
#include "cli/console.h"

#include <algorithm>
#include <string>

#include "cli/text.h"

namespace wbu::cli {

std::optional<bool> TerminalConfirmation::confirm(std::string_view question) {
  if (!platform::isTerminal(inputFd_)) return std::nullopt;
  display_ << question << std::flush;
  std::string answer;
  platform::readTerminalLine(inputFd_, answer);
  return equalIgnoringCase(answer, "y") || equalIgnoringCase(answer, "yes");
}

InterruptPacer::InterruptPacer() : tick_(std::chrono::steady_clock::now()) {}

InterruptPacer::~InterruptPacer() = default;

// With a period of 1000 ms and the last tick at 0, a call at 300 waits until 1000; a call at 1500
// returns at once, and the next tick is due at 2500.
void InterruptPacer::awaitTick(std::chrono::milliseconds period) {
  // A display that fell behind (a slow answer) starts counting again instead of catching up.
  tick_ = std::max(tick_ + period, std::chrono::steady_clock::now());
  while (!stopped_) {
    const auto left = tick_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::nanoseconds::zero()) return;
    takeInterrupt(left);
  }
}

bool InterruptPacer::stopRequested() {
  if (!stopped_) takeInterrupt(std::chrono::nanoseconds::zero());
  return stopped_;
}

void InterruptPacer::takeInterrupt(std::chrono::nanoseconds wait) {
  if (interrupt_.take(wait)) stopped_ = true;
}

}  // namespace wbu::cli
