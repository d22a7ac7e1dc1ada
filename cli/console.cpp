#include "cli/console.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "cli/text.h"

namespace wbu::cli {

std::optional<bool> TerminalConfirmation::confirm(std::string_view question) {
  if (::isatty(inputFd_) == 0) return std::nullopt;
  display_ << question << std::flush;
  std::string answer;
  for (char c = 0; ::read(inputFd_, &c, 1) == 1 && c != '\n';) answer += c;
  return equalIgnoringCase(answer, "y") || equalIgnoringCase(answer, "yes");
}

InterruptPacer::InterruptPacer() : tick_(std::chrono::steady_clock::now()) {
  sigemptyset(&interrupt_);
  sigaddset(&interrupt_, SIGINT);
  ::sigprocmask(SIG_BLOCK, &interrupt_, &previousMask_);
}

InterruptPacer::~InterruptPacer() {
  takeInterrupt(std::chrono::nanoseconds::zero());
  ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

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
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
  const timespec limit{static_cast<time_t>(seconds.count()), static_cast<long>((wait - seconds).count())};
  if (::sigtimedwait(&interrupt_, nullptr, &limit) == SIGINT) stopped_ = true;
}

}  // namespace wbu::cli
