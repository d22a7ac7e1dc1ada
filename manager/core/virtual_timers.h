#pragma once

// Timers on virtual time: nothing fires until advance() moves the clock, and then every timer due
// fires in the order of its due times, as often as it would have in that much real time. For the
// tests, and for pictures of a window after a while of running, made in a moment.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/timer_source.h"

namespace wbu::manager {

class VirtualTimers final : public TimerSource {
 public:
  VirtualTimers() = default;
  VirtualTimers(const VirtualTimers&) = delete;
  VirtualTimers& operator=(const VirtualTimers&) = delete;
  // Outlives every timer it made.
  ~VirtualTimers() override = default;

  std::unique_ptr<Timer> makeTimer(std::function<void()> onTimeout) override;

  // Milliseconds since the source was made.
  int64_t now() const { return now_; }
  // Moves the clock on by `milliseconds`, firing what falls due on the way. A handler may start
  // and stop timers, itself included.
  void advance(int64_t milliseconds);

 private:
  class VirtualTimer;
  friend class VirtualTimer;

  int64_t now_ = 0;
  std::vector<VirtualTimer*> timers_;  // in the order they were made: the order of equal due times
};

}  // namespace wbu::manager
