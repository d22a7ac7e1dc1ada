#pragma once

// The configuration dialog on its Tools page, with a tool started as a person starts it (a
// double click on its icon), and a helper that acknowledges every message box that comes up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "config_dialog/tools_page.h"
#include "config_dialog_fixture.h"
#include "protocol/codes.h"

namespace wbu::manager::test {

class ToolWindowTest : public ConfigDialogTest {
 protected:
  using ConfigDialogTest::ConfigDialogTest;

  // A double click on the tool's icon, as the window system delivers it. Returns when the tool's
  // window has closed.
  void startTool(const QString& text) {
    QListWidget* list = dialog->toolsPage()->lvwTools();
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    const QPoint at = list->visualItemRect(found.front()).center();
    QWidget* viewport = list->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
  }

  // How many data requests of this code the bridge heard (not their control handshakes).
  std::size_t requests(std::string_view code) const { return logged("  " + std::string(code) + "  "); }
  // The data requests the bridge heard whose names start with `prefix`, in order.
  std::vector<std::string> requestsStartingWith(std::string_view prefix) const {
    std::vector<std::string> seen;
    for (const std::string& line : log) {
      const std::size_t at = line.find("  " + std::string(prefix));
      if (at == std::string::npos) continue;
      const std::size_t start = at + 2;
      seen.push_back(line.substr(start, line.find("  ", start) - start));
    }
    return seen;
  }

  void addRequestFault(protocol::RequestCode code, std::uint8_t status) {
    for (const auto& [id, bridge] : run.engine.bridges())
      run.engine.bridge(id)->faults().requests.push_back(
          {.code = static_cast<std::uint8_t>(code), .status = status});
  }
  void clearRequestFaults() {
    for (const auto& [id, bridge] : run.engine.bridges()) run.engine.bridge(id)->faults().requests.clear();
  }
  void switchBridge(bool on) {
    for (const auto& [id, bridge] : run.engine.bridges()) run.engine.bridge(id)->faults().silent = !on;
  }
  const sim::BridgeState& bridgeState() const { return run.engine.bridges().begin()->second.state(); }
};

// Presses OK in every message box that comes up, noting "title: text" of each (and its icon in
// `icons`), for as long as it lives: a box that came again and again would show as more than one.
// An action that opens a box must not run inside a timer handler of the test's own, where the
// toolkit lets no timer answer it.
class EveryBoxAcknowledged {
 public:
  EveryBoxAcknowledged() {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible() || !box->isActiveWindow() ||
          box->button(QMessageBox::Ok) == nullptr)
        return;
      seen << box->windowTitle() + ": " + box->text();
      icons << (box->icon() == QMessageBox::Information ? QStringLiteral("information")
                : box->icon() == QMessageBox::Warning   ? QStringLiteral("exclamation")
                                                        : QStringLiteral("other"));
      if (onBox) onBox(*box);
      box->button(QMessageBox::Ok)->click();
    });
    poll_.start(10);
  }

  QStringList seen;
  QStringList icons;
  std::function<void(QMessageBox&)> onBox;  // runs before OK is pressed

 private:
  QTimer poll_;
};

}  // namespace wbu::manager::test
