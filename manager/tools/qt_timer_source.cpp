#include "tools/qt_timer_source.h"

#include <utility>

namespace wbu::manager {

QtTimer::QtTimer(std::function<void()> onTimeout) {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [handler = std::move(onTimeout)] { handler(); });
}

std::unique_ptr<Timer> QtTimerSource::makeTimer(std::function<void()> onTimeout) {
  return std::make_unique<QtTimer>(std::move(onTimeout));
}

}  // namespace wbu::manager
