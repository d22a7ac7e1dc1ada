#pragma once

#include "core/timer_source.h"

namespace wbu::manager {

// The toolkit's timers, on the thread that makes them.
class QtTimerSource final : public TimerSource {
 public:
  std::unique_ptr<Timer> makeTimer(std::function<void()> onTimeout) override;
};

}  // namespace wbu::manager
