#pragma once

#include <QTimer>

#include "core/timer_source.h"

namespace wbu::manager {

// One of the toolkit's timers, precise as every timer of the windows with an interval of its
// own: a coarse one may fire up to 5 % early.
class QtTimer final : public Timer {
 public:
  explicit QtTimer(std::function<void()> onTimeout);
  void setInterval(int32_t milliseconds) override { timer_.setInterval(milliseconds); }
  int32_t interval() const override { return timer_.interval(); }
  void start() override { timer_.start(); }
  void stop() override { timer_.stop(); }
  bool isActive() const override { return timer_.isActive(); }

  const QTimer& timer() const { return timer_; }

 private:
  QTimer timer_;
};

// The toolkit's timers, on the thread that makes them.
class QtTimerSource final : public TimerSource {
 public:
  std::unique_ptr<Timer> makeTimer(std::function<void()> onTimeout) override;
};

}  // namespace wbu::manager
