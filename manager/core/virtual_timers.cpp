#include "core/virtual_timers.h"

#include <algorithm>
#include <utility>

namespace wbu::manager {

class VirtualTimers::VirtualTimer final : public Timer {
 public:
  VirtualTimer(VirtualTimers& source, std::function<void()> onTimeout)
      : source_(source), onTimeout_(std::move(onTimeout)) {
    source_.timers_.push_back(this);
  }
  ~VirtualTimer() override { std::erase(source_.timers_, this); }
  VirtualTimer(const VirtualTimer&) = delete;
  VirtualTimer& operator=(const VirtualTimer&) = delete;

  void setInterval(int32_t milliseconds) override {
    interval_ = milliseconds;
    // As a toolkit timer does: a running timer counts its new interval from now.
    if (active_) due_ = source_.now_ + step();
  }
  int32_t interval() const override { return interval_; }
  void start() override {
    active_ = true;
    due_ = source_.now_ + step();
  }
  void stop() override { active_ = false; }
  bool isActive() const override { return active_; }

  int64_t due() const { return due_; }
  void fire() {
    due_ += step();
    // A copy: the handler may end its own timer.
    const std::function<void()> handler = onTimeout_;
    handler();
  }

 private:
  // A timer of no interval fires at every turn of the toolkit's loop; here, every millisecond.
  int64_t step() const { return std::max<int32_t>(interval_, 1); }

  VirtualTimers& source_;
  std::function<void()> onTimeout_;
  int32_t interval_ = 0;
  bool active_ = false;
  int64_t due_ = 0;
};

std::unique_ptr<Timer> VirtualTimers::makeTimer(std::function<void()> onTimeout) {
  return std::make_unique<VirtualTimer>(*this, std::move(onTimeout));
}

void VirtualTimers::advance(int64_t milliseconds) {
  const int64_t until = now_ + milliseconds;
  for (;;) {
    VirtualTimer* next = nullptr;
    for (VirtualTimer* timer : timers_) {
      if (timer->isActive() && timer->due() <= until && (next == nullptr || timer->due() < next->due())) {
        next = timer;
      }
    }
    if (next == nullptr) break;
    now_ = next->due();
    next->fire();
  }
  now_ = until;
}

}  // namespace wbu::manager
