/*
 * Lets code that knows only the Timer interface run on Qt's event loop, by forwarding each call to
 * a QTimer owned by the returned object.
 */
#include "tools/qt_timer_source.h"

#include <QTimer>
#include <utility>

namespace wbu::manager {
namespace {

class QtTimer final : public Timer {
 public:
  explicit QtTimer(std::function<void()> onTimeout) {
    // Without a context object the handler runs in the emitting thread; the connection ends with
    // timer_.
    QObject::connect(&timer_, &QTimer::timeout, [handler = std::move(onTimeout)] { handler(); });
  }
  void setInterval(int32_t milliseconds) override { timer_.setInterval(milliseconds); }
  int32_t interval() const override { return timer_.interval(); }
  void start() override { timer_.start(); }
  void stop() override { timer_.stop(); }
  bool isActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

}  // namespace

std::unique_ptr<Timer> QtTimerSource::makeTimer(std::function<void()> onTimeout) {
  return std::make_unique<QtTimer>(std::move(onTimeout));
}

}  // namespace wbu::manager
