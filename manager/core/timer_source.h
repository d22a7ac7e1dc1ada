#pragma once

// Timers as the manager's procedures use them: made by a source the window passes in, so that the
// windows run on the toolkit's timers and tests on virtual time.

#include <cstdint>
#include <functional>
#include <memory>

namespace wbu::manager {

// A repeating timer: once started it calls its handler every interval until stopped.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void setInterval(int32_t milliseconds) = 0;
  virtual int32_t interval() const = 0;
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
};

class TimerSource {
 public:
  virtual ~TimerSource() = default;
  // A stopped timer with no interval. The handler runs on the thread that made the timer.
  virtual std::unique_ptr<Timer> makeTimer(std::function<void()> onTimeout) = 0;
};

}  // namespace wbu::manager
