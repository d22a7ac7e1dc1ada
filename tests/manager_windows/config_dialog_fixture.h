#pragma once

// The configuration dialog opened as the main window opens it, on one bridge of the simulator:
// what the bridge stored and restarted for, from the engine's request log, and helpers that
// click and type as a person would.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config_dialog/config_dialog.h"
#include "config_dialog/network_page.h"
#include "config_dialog/options_page.h"
#include "core/open_selected_device.h"
#include "core/scan.h"
#include "engine/description.h"
#include "virtual_manager.h"
#include "window_script.h"
#include "windows/window_interaction.h"

namespace wbu::manager::test {

inline constexpr const char* kMac = "02:57:42:00:00:07";

// One bridge with WEP on, 40-bit keys, channels 1 to 11 on 6, a gateway and every rate.
inline constexpr const char* kBridge = R"({"seed": 5, "bridges": [
  {"ip": "10.0.0.7", "mac": "02:57:42:00:00:07", "station": "Boiler House", "essid": "plant", "password": "pw",
   "channels": 11, "signal": 57,
   "settings": {"lan0/hardware/channel": "6", "lan0/ip/gateway": "10.0.0.1", "lan0/hardware/enable encryption": "yes",
                "lan0/encryption/encryption key 1": "0x0102030405", "lan0/encryption/encryption key 2": "0x0A0B0C0D0E",
                "lan0/encryption/encryption key 3": "0x1112131415", "lan0/encryption/encryption key 4": "0x2122232425"}}
]})";

class QuietProgress final : public ScanProgress {
 public:
  void setMaximum(int32_t) override {}
  void setValue(int32_t) override {}
};

class ConfigDialogTest : public ::testing::Test {
 protected:
  explicit ConfigDialogTest(const char* description = kBridge) {
    for (const auto& bridge : sim::parseDescription(description).bridges) run.engine.add(bridge);
    run.engine.setRequestLog([this](std::string_view line) { log.emplace_back(line); });
  }

  // Scans, reads the bridge as the main window does and opens the dialog on `tab`.
  void open(int16_t tab) {
    QuietProgress progress;
    WBUScan(run.context.state, run.context.Talk, progress, run.fatal);
    run.context.state.Devices[0].Password = "pw";
    WindowInteraction user(nullptr, run.context.GetText);
    ASSERT_EQ(
        OpenSelectedDevice({run.context.state, run.context.Talk, user, run.fatal}, run.context.GetText, kMac),
        ReadResult::Read);
    log.clear();
    dialog = std::make_unique<ConfigDialog>(nullptr, run.context, tab, [this] { ++refreshes; });
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  }

  // What the bridge stored, in order, and its restarts, from the engine's request log.
  std::vector<std::string> writes() const {
    std::vector<std::string> seen;
    for (const std::string& line : log) {
      if (const std::size_t stored = line.find("stored "); stored != std::string::npos) {
        seen.push_back(line.substr(stored + 7));
      } else if (line.find("REQ_RESET ") != std::string::npos && line.ends_with("restarting")) {
        seen.emplace_back("restart");
      }
    }
    return seen;
  }
  std::size_t logged(std::string_view text) const {
    return static_cast<std::size_t>(std::ranges::count_if(
        log, [text](const std::string& line) { return line.find(text) != std::string::npos; }));
  }
  const std::string& stored(const std::string& path) const {
    return *run.engine.bridges().begin()->second.setting(path);
  }

  NetworkPage& network() { return *dialog->networkPage(); }
  OptionsPage& options() { return *dialog->optionsPage(); }
  void showPage(int16_t tab) {
    QTabBar* bar = dialog->tabMainTab()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab - 1).center());
  }
  // Answers a message box with OK, noting its title and text.
  static wbu::testing::WindowScript::Step pressOk(QString& said) {
    return [&said](QWidget& modal) {
      auto& box = dynamic_cast<QMessageBox&>(modal);
      said = box.windowTitle() + ": " + box.text();
      box.button(QMessageBox::Ok)->click();
    };
  }
  // Replaces a box's text by typing, as a person who selects all and types would.
  static void retype(QLineEdit* box, const QString& text) {
    box->setFocus(Qt::TabFocusReason);
    QTest::qWait(0);
    box->selectAll();
    if (text.isEmpty()) QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
  }

  VirtualManager run;
  std::vector<std::string> log;
  std::unique_ptr<ConfigDialog> dialog;
  int refreshes = 0;
};

}  // namespace wbu::manager::test
