#pragma once

// Answers the modal windows a test's action opens, one after another, as a person would: each
// step waits for the next modal window and acts on it.
#include <QApplication>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>

namespace wbu::testing {

class WindowScript {
 public:
  using Step = std::function<void(QWidget& modal)>;

  WindowScript() {
    QObject::connect(&poll_, &QTimer::timeout, [this] { next(); });
    poll_.start(10);
  }

  // Acts on the next modal window that no step acted on yet.
  void then(Step step) { steps_.push_back(std::move(step)); }
  bool done() const { return steps_.empty(); }
  // The class names of the modal windows acted on, in order.
  const std::vector<std::string>& seen() const { return seen_; }

 private:
  void next() {
    QWidget* modal = QApplication::activeModalWidget();
    // A person acts on a window once it has come up: until it is active, the focus changes that
    // clicks and typing cause are not delivered to it.
    if (steps_.empty() || modal == nullptr || !modal->isVisible() || !modal->isActiveWindow() ||
        modal->property(kActedOn).toBool())
      return;
    modal->setProperty(kActedOn, true);
    seen_.push_back(modal->metaObject()->className());
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step(*modal);
  }

  static constexpr const char* kActedOn = "actedOnByTheScript";

  QTimer poll_;
  std::deque<Step> steps_;
  std::vector<std::string> seen_;
};

}  // namespace wbu::testing
