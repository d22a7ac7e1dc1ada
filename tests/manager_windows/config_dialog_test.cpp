// frmConfig driven as a person would, on a bridge of the simulator: the pages filled from the
// bridge, typing rules of the boxes, Apply writing exactly what changed and then restarting the
// unit, the checks that keep the dialog open, and the signal monitor of the Info page.
#include "config_dialog/config_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "config_dialog/info_page_view.h"
#include "config_dialog/network_page.h"
#include "config_dialog/options_page.h"
#include "config_dialog_fixture.h"
#include "core/key_text.h"
#include "core/open_selected_device.h"
#include "core/scan.h"
#include "engine/description.h"
#include "tools/encryption_key_dialog.h"
#include "tools/qt_timer_source.h"
#include "virtual_manager.h"
#include "window_script.h"
#include "windows/progress_dialog.h"
#include "windows/window_interaction.h"

namespace wbu::manager {
namespace {

using test::ConfigDialogTest;
using testing::WindowScript;

// Drives the configuration dialog with simulated clicks and keys and checks the outcome in its
// widgets, in the manager's device record and in the simulator's request log. Each test starts
// with open, which reads the bridge, clears the log and shows the dialog, so logged and writes
// count what the dialog itself causes. Page edits stay in the widgets until Apply or OK; writes
// then lists the stored values in order, with restarts among them. Message boxes and the key
// dialog are modal, so a WindowScript must hold their answers before the click that raises them.
TEST_F(ConfigDialogTest, OpensOnTheNetworkPageFilledFromTheBridgeWithApplyDisabled) {
  open(ConfigDialog::Network);
  EXPECT_EQ(dialog->windowTitle(), "Wireless Bridge Configuration");
  EXPECT_EQ(network().txtWirelessLANServiceArea()->text(), "plant");
  EXPECT_EQ(network().txtStationName()->text(), "Boiler House");
  EXPECT_EQ(network().cmbSecuritySettings()->currentText(), "40-bit Shared Key");
  EXPECT_TRUE(network().cmdEditKeys()->isEnabled());
  EXPECT_EQ(addressText(network().ipAddress()->boxes()), "10.0.0.7");
  EXPECT_EQ(addressText(network().subnetMask()->boxes()), "255.255.255.0");
  EXPECT_EQ(addressText(network().gateway()->boxes()), "10.0.0.1");
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(options().chkTxRate(i)->isChecked()) << i;
  EXPECT_FALSE(options().chkRTS()->isChecked());
  EXPECT_FALSE(options().txtRTS()->isEnabled());
  // The description allows 11 channels, and the list has one entry for each.
  EXPECT_EQ(options().cmbChannel()->count(), 11);
  EXPECT_EQ(options().cmbChannel()->currentText(), "6");
  EXPECT_FALSE(dialog->cmdApply()->isEnabled());
  EXPECT_FALSE(dialog->tmrSignalTimer()->isActive());
  // The log was cleared after the bridge was read, so zero here means that opening on this page
  // asked for no signal samples.
  EXPECT_EQ(logged("REQ_RSSI"), 0u);
}

TEST_F(ConfigDialogTest, ApplyWritesExactlyTheChangedValuesInOrderThenRestarts) {
  open(ConfigDialog::Network);
  retype(network().txtStationName(), "Gate");
  EXPECT_TRUE(dialog->cmdApply()->isEnabled());
  retype(network().ipAddress()->box(3), "9");
  QTest::keyClick(network().ipAddress()->box(3), Qt::Key_Tab);
  // Emptying all four boxes is how a person removes the gateway; the expected write for it below
  // is the word none, not an empty address.
  for (std::size_t i = 0; i < 4; ++i) retype(network().gateway()->box(i), "");
  showPage(ConfigDialog::Options);
  QTest::mouseClick(options().chkTxRate(1), Qt::LeftButton);  // 5.5 Mbps off
  QTest::mouseClick(options().chkRTS(), Qt::LeftButton);
  // Checking the box must both enable the threshold box and focus it, because the digits are typed
  // next without a click.
  EXPECT_TRUE(options().txtRTS()->hasFocus());
  QTest::keyClicks(options().txtRTS(), "512");
  options().cmbChannel()->setFocus();
  // Both digits are needed to reach the entry, since 1, 10 and 11 all begin with 1.
  QTest::keyClicks(options().cmbChannel(), "11");

  QTest::mouseClick(dialog->cmdApply(), Qt::LeftButton);
  // The dialog's own order counts here, not the order of editing: the channel was changed last but
  // is written second, before the address. The rates read 1 2 11 because 5.5 was switched off. The
  // restart must come after the last value, and a value that was not edited, such as the subnet
  // mask, must not appear.
  EXPECT_EQ(writes(), (std::vector<std::string>{
                          "lan0/hardware/station name = \"Gate\"", "lan0/hardware/channel = \"11\"",
                          "lan0/ip/ip address = \"10.0.0.9\"", "lan0/ip/gateway = \"none\"",
                          "lan0/hardware/transmit rate = \"1 2 11\"", "lan0/hardware/medium reservation = \"512\"",
                          "restart"}));
  EXPECT_FALSE(dialog->cmdApply()->isEnabled());
  // The callback that open hands to the dialog adds one per call, so one Apply must notify the
  // main window's side exactly once.
  EXPECT_EQ(refreshes, 1);
  const DeviceSettings& record = run.context.state.Devices[0];
  EXPECT_EQ(record.StationName, "Gate") << "the record holds what the bridge reports after the restart";
  EXPECT_EQ(record.Gateway, "none");
  EXPECT_EQ(record.Channel, "11");
}

TEST_F(ConfigDialogTest, OkWithNothingChangedStillRestartsTheUnitAndCloses) {
  open(ConfigDialog::Network);
  QTest::mouseClick(dialog->cmdOK(), Qt::LeftButton);
  // The list has a single entry, so OK sends the restart without writing back values that were
  // merely shown.
  EXPECT_EQ(writes(), std::vector<std::string>{"restart"});
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(ConfigDialogTest, ARefusedCheckOnOkKeepsTheDialogOpenOnTheBoxWithTheEdits) {
  open(ConfigDialog::Options);
  // This edit is on another page than the refused value, so the test also shows that edits on both
  // pages survive the refusal.
  QTest::mouseClick(options().chkTxRate(0), Qt::LeftButton);
  showPage(ConfigDialog::Network);
  retype(network().txtStationName(), "Gate");
  retype(network().ipAddress()->box(3), "0");
  WindowScript script;
  QString said;
  // The box runs its own event loop inside the mouse click below, so the answer has to be queued
  // first or the click would not return.
  script.then(pressOk(said));
  QTest::mouseClick(dialog->cmdOK(), Qt::LeftButton);
  EXPECT_EQ(said, "Invalid IP Address: You have specified an invalid IP Address.");
  EXPECT_TRUE(dialog->isVisible());
  // The focus the dialog gives back when it is active again.
  EXPECT_EQ(dialog->focusWidget(), network().ipAddress()->box(3));
  EXPECT_EQ(network().txtStationName()->text(), "Gate");
  EXPECT_FALSE(options().chkTxRate(0)->isChecked());
  EXPECT_TRUE(writes().empty());
  // This is wider than the check on writes: a mere read would also put a REQ_ line in the log, so
  // the checks have to run before anything is sent.
  EXPECT_EQ(logged("REQ_"), 0u) << "nothing is sent for a refused value";
}

TEST_F(ConfigDialogTest, ARefusedCheckShowsTheRefusedBoxsPageOrStaysWithTheSamplingAsThePageShown) {
  enum class Refused { Rates, Address, StationName, ServiceArea };
  const struct {
    const char* name;
    int16_t from;
    Refused refused;
    int16_t shown;
    const char* message;
  } cases[] = {
      {"rates from Info", ConfigDialog::Info, Refused::Rates, ConfigDialog::Info,
       "Invalid Transmit Rate: You must select at least one transmit rate."},
      {"rates from Options", ConfigDialog::Options, Refused::Rates, ConfigDialog::Options,
       "Invalid Transmit Rate: You must select at least one transmit rate."},
      {"address from Info", ConfigDialog::Info, Refused::Address, ConfigDialog::Network,
       "Invalid IP Address: You have specified an invalid IP Address."},
      {"address from Options", ConfigDialog::Options, Refused::Address, ConfigDialog::Network,
       "Invalid IP Address: You have specified an invalid IP Address."},
      {"station name from Info", ConfigDialog::Info, Refused::StationName, ConfigDialog::Network,
       "Text Cannot Be Sent: A bridge cannot hold the character \"\u65E5\" (U+65E5). Use only the characters "
       "of "
       "Windows-1252 (Western European)."},
      {"service area from Tools", ConfigDialog::Tools, Refused::ServiceArea, ConfigDialog::Network,
       "Text Cannot Be Sent: A bridge setting cannot hold a control character such as a line break or a tab "
       "(U+0009 here)."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(ConfigDialog::Options);
    QWidget* refusedBox = nullptr;
    switch (c.refused) {
      case Refused::Rates:
        for (std::size_t i = 0; i < 4; ++i) QTest::mouseClick(options().chkTxRate(i), Qt::LeftButton);
        break;
      case Refused::Address:
        showPage(ConfigDialog::Network);
        retype(network().ipAddress()->box(3), "0");
        refusedBox = network().ipAddress()->box(3);
        break;
      case Refused::StationName:
        showPage(ConfigDialog::Network);
        network().txtStationName()->setText(
            QString::fromUtf8("Gate \u65E5"));  // typed through an input method
        refusedBox = network().txtStationName();
        break;
      case Refused::ServiceArea:
        showPage(ConfigDialog::Network);
        network().txtWirelessLANServiceArea()->setText(QStringLiteral("yard\tnorth"));  // pasted
        refusedBox = network().txtWirelessLANServiceArea();
        break;
    }
    showPage(c.from);
    const std::size_t disabledBefore = logged("REQ_RSSI  disabled");
    WindowScript script;
    QString said;
    script.then(pressOk(said));
    QTest::mouseClick(dialog->cmdApply(), Qt::LeftButton);
    ASSERT_TRUE(script.done());
    EXPECT_EQ(said.toStdString(), c.message);
    EXPECT_EQ(dialog->SelectedTab(), c.shown);
    EXPECT_EQ(dialog->tabMainTab()->currentIndex(), c.shown - 1);
    const bool sampling = c.shown == ConfigDialog::Info;
    EXPECT_EQ(run.context.state.SignalMonitorOn, sampling);
    EXPECT_EQ(dialog->tmrSignalTimer()->isActive(), sampling);
    EXPECT_EQ(logged("REQ_RSSI  disabled") - disabledBefore,
              c.from == ConfigDialog::Info && !sampling ? 1u : 0u);
    if (refusedBox != nullptr) {
      EXPECT_EQ(dialog->focusWidget(), refusedBox);
    }
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(dialog->cmdApply()->isEnabled());
    dialog->reject();
  }
}

TEST_F(ConfigDialogTest, ARefusedWriteStopsTheRestAndSkipsTheRestart) {
  open(ConfigDialog::Network);
  for (auto& [id, bridge] : run.engine.bridges()) {
    // The fault is tied to the channel's path. In the writing order the channel stands between the
    // station name and the address, so the name is stored, the channel fails and the address must
    // not be tried.
    run.engine.bridge(id)->faults().paths.push_back({"lan0/hardware/channel", std::nullopt, 4});
  }
  retype(network().txtStationName(), "Gate");
  retype(network().ipAddress()->box(3), "9");
  showPage(ConfigDialog::Options);
  options().cmbChannel()->setCurrentText("11");
  WindowScript script;
  QString said;
  script.then(pressOk(said));
  QTest::mouseClick(dialog->cmdApply(), Qt::LeftButton);
  EXPECT_EQ(said, "Device not responding: Unabled to apply the current changes.");
  // The list ends after the name: no later value and no restart follow the failed write.
  EXPECT_EQ(writes(), std::vector<std::string>{"lan0/hardware/station name = \"Gate\""});
  EXPECT_EQ(stored("lan0/ip/ip address"), "10.0.0.7");
  // Apply has to stay enabled, as there are still edits that the bridge has not taken.
  EXPECT_TRUE(dialog->cmdApply()->isEnabled());
}

TEST_F(ConfigDialogTest, AddressBoxesTakeOnlyNumbersUpTo255AndMoveOn) {
  open(ConfigDialog::Network);
  QLineEdit* first = network().gateway()->box(0);
  // The keys arrive one at a time: 2 and 25 are accepted, and the last key is dropped because of
  // the number it would make.
  retype(first, "256");
  EXPECT_EQ(first->text(), "25") << "6 would make 256";
  // The letter is dropped without effect; the dot is not entered either, but it moves the focus.
  QTest::keyClicks(first, "x.");
  EXPECT_EQ(first->text(), "25");
  EXPECT_TRUE(network().gateway()->box(1)->hasFocus()) << "a dot moves on";
  // The third digit fills the box and moves the focus on, and the leaving turns 007 into 7.
  QTest::keyClicks(network().gateway()->box(1), "007");
  EXPECT_TRUE(network().gateway()->box(2)->hasFocus()) << "a full box moves on";
  EXPECT_EQ(network().gateway()->box(1)->text(), "7") << "leaving a box writes its number";
  retype(network().gateway()->box(2), "");
  // The rule for an empty box applies when the box is left, so the Tab is needed before the text
  // is checked.
  QTest::keyClick(network().gateway()->box(2), Qt::Key_Tab);
  EXPECT_EQ(network().gateway()->box(2)->text(), "") << "an empty gateway box stays empty";
  // The same steps on the address give a different result, because a gateway may be absent but an
  // address may not have a gap.
  retype(network().ipAddress()->box(2), "");
  QTest::keyClick(network().ipAddress()->box(2), Qt::Key_Tab);
  EXPECT_EQ(network().ipAddress()->box(2)->text(), "0") << "an empty address box becomes 0";
}

TEST_F(ConfigDialogTest, ThresholdBoxTakesDigitsAndHoldsItsRange) {
  open(ConfigDialog::Options);
  QTest::mouseClick(options().chkRTS(), Qt::LeftButton);
  QTest::keyClicks(options().txtRTS(), "2a0b00");
  // The letters a and b are dropped. The 2000 that remains is above the range but is accepted
  // while typing.
  EXPECT_EQ(options().txtRTS()->text(), "2000");
  QTest::keyClick(options().txtRTS(), Qt::Key_Tab);
  // Leaving the box applies the upper limit, so 2000 becomes 1528.
  EXPECT_EQ(options().txtRTS()->text(), "1528");
  QTest::mouseClick(options().chkRTS(), Qt::LeftButton);
  EXPECT_FALSE(options().txtRTS()->isEnabled());
  // The threshold is off again as it was on opening, yet Apply stays enabled: undoing an edit by
  // hand does not disable it.
  EXPECT_TRUE(dialog->cmdApply()->isEnabled());
}

TEST_F(ConfigDialogTest, SecurityOffDisablesTheKeyButtonAndWritesOnlyTheStatus) {
  open(ConfigDialog::Network);
  network().cmbSecuritySettings()->setFocus();
  // Home picks the first entry of the list, which is the one without encryption.
  QTest::keyClick(network().cmbSecuritySettings(), Qt::Key_Home);
  EXPECT_EQ(network().cmbSecuritySettings()->currentIndex(), 0);
  EXPECT_FALSE(network().cmdEditKeys()->isEnabled());
  EXPECT_TRUE(dialog->cmdApply()->isEnabled());
  QTest::mouseClick(dialog->cmdApply(), Qt::LeftButton);
  // The four keys stay on the bridge; switching encryption off writes neither empty keys nor a
  // transmit key.
  EXPECT_EQ(writes(), (std::vector<std::string>{"lan0/hardware/enable encryption = \"no\"", "restart"}));
}

TEST_F(ConfigDialogTest, InfoPageShowsTheBridgeAndRunsTheSignalMonitorOnlyWhileShown) {
  open(ConfigDialog::Info);
  // The two spaces in the text belong to the log line; with one space the search would find
  // nothing.
  EXPECT_EQ(logged("REQ_RSSI  enabled"), 1u) << "opening on the Info page enables sampling once";
  EXPECT_TRUE(dialog->tmrSignalTimer()->isActive());
  QTreeWidget* list = dialog->infoPage()->lvwGeneral();
  ASSERT_EQ(list->topLevelItemCount(), 15);
  // Rows count from 0, and column 1 holds the value beside the row's name.
  EXPECT_EQ(list->topLevelItem(9)->text(1), "40-bit Shared Key");
  EXPECT_EQ(list->topLevelItem(12)->text(1), "1 Mbps / 2 Mbps / 5.5 Mbps / 11 Mbps");
  EXPECT_EQ(list->topLevelItem(13)->text(1), "Disabled");
  EXPECT_EQ(dialog->infoPage()->lblSignalStrengthVal()->text(), "0%") << "no sample yet right after enabling";
  EXPECT_EQ(dialog->infoPage()->signalPicture(), kNoSignalPicture);
  // The bridge samples on the simulator's clock, so a second is added by hand and the timer's
  // handler is called directly, which keeps the test from waiting in real time.
  run.library->segment.clock().advanceTo(run.library->segment.now() + std::chrono::seconds(1));
  dialog->tmrSignalTimer_Timer();
  // The value is the signal of 57 given in kBridge.
  EXPECT_EQ(dialog->infoPage()->lblSignalStrengthVal()->text(), "57%");
  EXPECT_EQ(dialog->infoPage()->signalPicture(), 3);

  // Leaving the page has to do two things: tell the bridge to stop sampling and stop the dialog's
  // own timer.
  showPage(ConfigDialog::Network);
  EXPECT_EQ(logged("REQ_RSSI  disabled"), 1u);
  EXPECT_FALSE(dialog->tmrSignalTimer()->isActive());
  showPage(ConfigDialog::Info);
  EXPECT_EQ(logged("REQ_RSSI  enabled"), 2u);

  // A press on the Info tab while it is shown reads the bridge again and restarts the monitor.
  const std::size_t readsBefore = logged("REQ_GET_VALUES");
  showPage(ConfigDialog::Info);
  // The test asks for more reads than before, not for a fixed number, so it does not depend on how
  // many requests one reading takes.
  EXPECT_GT(logged("REQ_GET_VALUES"), readsBefore);
  EXPECT_EQ(logged("REQ_RSSI  disabled"), 2u);
  EXPECT_EQ(logged("REQ_RSSI  enabled"), 3u);

  QTest::keyClick(dialog.get(), Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible());
  // Three enables are now matched by three disables, so closing with Esc ends the monitor as a
  // change of page does.
  EXPECT_EQ(logged("REQ_RSSI  disabled"), 3u) << "no sampling stays enabled on the bridge";
  EXPECT_FALSE(run.context.state.SignalMonitorOn);
}

TEST_F(ConfigDialogTest, OnlyTheLeftButtonSwitchesPagesOnTheTabStrip) {
  const struct {
    const char* name;
    Qt::MouseButton button;
    int16_t from;
    int16_t pressed;
    int16_t shown;
    bool readAgain;
  } cases[] = {{"left on another tab", Qt::LeftButton, ConfigDialog::Network, ConfigDialog::Options,
                ConfigDialog::Options, false},
               {"left on the Info tab shown", Qt::LeftButton, ConfigDialog::Info, ConfigDialog::Info,
                ConfigDialog::Info, true},
               {"right on another tab", Qt::RightButton, ConfigDialog::Network, ConfigDialog::Options,
                ConfigDialog::Network, false},
               {"right on the Info tab", Qt::RightButton, ConfigDialog::Network, ConfigDialog::Info,
                ConfigDialog::Network, false},
               {"right on the Info tab shown", Qt::RightButton, ConfigDialog::Info, ConfigDialog::Info,
                ConfigDialog::Info, false},
               {"middle on another tab", Qt::MiddleButton, ConfigDialog::Options, ConfigDialog::Tools,
                ConfigDialog::Options, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.from);
    const std::size_t reads = logged("REQ_GET_VALUES");
    const std::size_t enabled = logged("REQ_RSSI  enabled");
    QTabBar* bar = dialog->tabMainTab()->tabBar();
    QTest::mouseClick(bar, c.button, {}, bar->tabRect(c.pressed - 1).center());
    EXPECT_EQ(dialog->SelectedTab(), c.shown);
    EXPECT_EQ(dialog->tabMainTab()->currentIndex(), c.shown - 1);
    EXPECT_EQ(logged("REQ_GET_VALUES") > reads, c.readAgain);
    EXPECT_EQ(logged("REQ_RSSI  enabled") - enabled, c.readAgain ? 1u : 0u);
    EXPECT_EQ(run.context.state.SignalMonitorOn, c.shown == ConfigDialog::Info);
    dialog->reject();
  }
}

TEST_F(ConfigDialogTest, ApplyOnTheInfoPageRefreshesTheListAndRestartsTheMonitor) {
  open(ConfigDialog::Network);
  retype(network().txtStationName(), "Gate");
  showPage(ConfigDialog::Info);
  // The list shows what the bridge reported, so the name typed on the other page is not in it
  // before Apply.
  EXPECT_EQ(dialog->infoPage()->lvwGeneral()->topLevelItem(8)->text(1), "Boiler House");
  QTest::mouseClick(dialog->cmdApply(), Qt::LeftButton);
  EXPECT_EQ(writes(), (std::vector<std::string>{"lan0/hardware/station name = \"Gate\"", "restart"}));
  EXPECT_EQ(dialog->infoPage()->lvwGeneral()->topLevelItem(8)->text(1), "Gate");
  EXPECT_TRUE(run.context.state.SignalMonitorOn);
  EXPECT_TRUE(dialog->tmrSignalTimer()->isActive());
  EXPECT_EQ(logged("REQ_RSSI  disabled"), 1u) << "stopped for the writing";
  // The first enable came from showing the page and the second from the end of Apply.
  EXPECT_EQ(logged("REQ_RSSI  enabled"), 2u) << "started again after it";
}

TEST_F(ConfigDialogTest, EveryTimerOfTheWindowsWithAnIntervalIsPrecise) {
  // A coarse timer fires up to 5 % early: the signal would be sampled faster than once a second.
  open(ConfigDialog::Network);
  WindowInteraction user(nullptr, run.context.GetText);
  ProgressDialog progress(nullptr, run.context.GetText,
                          {run.context.state, run.context.Talk, user, run.fatal});
  QtTimerSource source;
  const std::unique_ptr<Timer> made = source.makeTimer([] {});
  made->setInterval(100);
  const struct {
    const char* name;
    const QTimer& timer;
    int interval;
  } timers[] = {{"tmrSignalTimer", *dialog->tmrSignalTimer(), 1000},
                {"tmrStartScan", progress.startTimer(), 200},
                {"the RSSI monitor's", dynamic_cast<const QtTimer&>(*made).timer(), 100}};
  for (const auto& t : timers) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.timer.interval(), t.interval);
    EXPECT_EQ(t.timer.timerType(), Qt::PreciseTimer);
  }
  progress.startTimer().stop();  // no scan: the dialog is only looked at
}

// The keys the pass-phrase library derives, in the stored form.
WepKeySlots derivedKeys(platform::KeyLibrary& library, std::string_view phrase, KeySize size) {
  // The library is asked directly for keys of the length that keyForm gives, so the test using
  // this checks that the keys reach the bridge, not how they are derived.
  const platform::KeyGenCall call = library.KeyGen(phrase, keyForm(size).keyBytes);
  WepKeySlots keys;
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = BytesToHexKey(call.keys[i]);
  return keys;
}

TEST_F(ConfigDialogTest, KeysDerivedFromAPassPhraseReachTheBridge) {
  open(ConfigDialog::Network);
  network().cmbSecuritySettings()->setFocus();
  // End picks the last entry, which is the 128-bit one.
  QTest::keyClick(network().cmbSecuritySettings(), Qt::Key_End);
  EXPECT_EQ(network().cmbSecuritySettings()->currentText(), "128 bit Shared Key");
  WindowScript script;
  script.then([](QWidget& modal) {
    auto& keys = dynamic_cast<EncryptionKeyDialog&>(modal);
    EXPECT_EQ(keys.windowTitle(), "128 Bit Encryption Key Settings");
    QTest::mouseClick(keys.optEncryptionStyle(0), Qt::LeftButton);
    QTest::keyClicks(keys.txtEncryptionString(0), "harbour lights");
    // The phrase is typed twice because the key dialog accepts it only when both boxes agree.
    QTest::keyClicks(keys.txtEncryptionString(1), "harbour lights");
    QTest::mouseClick(keys.cmdOK(), Qt::LeftButton);
  });
  QTest::mouseClick(network().cmdEditKeys(), Qt::LeftButton);
  // If the key dialog had not come up, no keys would have been entered and the checks below would
  // mean nothing.
  ASSERT_TRUE(script.done());
  QTest::mouseClick(dialog->cmdApply(), Qt::LeftButton);

  const WepKeySlots expected = derivedKeys(run.keyLibrary, "harbour lights", KeySize::Bits128);
  EXPECT_EQ(writes(), (std::vector<std::string>{"lan0/encryption/encryption key 1", "lan0/encryption/encryption key 2",
                                                "lan0/encryption/encryption key 3", "lan0/encryption/encryption key 4",
                                                "restart"}))
      << "the status stays yes and the transmit key 1; the keys are not shown in the log";
  // The array counts from 0 and the bridge's paths from 1, so expected[0] belongs to encryption
  // key 1.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(stored("lan0/encryption/encryption key " + std::to_string(i + 1)), expected[i]);
  }
  EXPECT_EQ(network().cmbSecuritySettings()->currentText(), "128 bit Shared Key");
}

TEST_F(ConfigDialogTest, KeysTypedInHexadecimalReachTheBridge) {
  open(ConfigDialog::Network);
  WindowScript script;
  script.then([](QWidget& modal) {
    auto& keys = dynamic_cast<EncryptionKeyDialog&>(modal);
    EXPECT_EQ(keys.windowTitle(), "40 Bit Encryption Key Settings");
    QTest::mouseClick(keys.optKeyToUse(3), Qt::LeftButton);
    // Typing replaces the digits from the cursor on, so the cursor must be at the start for all
    // ten to fit.
    QTest::keyClick(keys.MaskEdBox1(3), Qt::Key_Home);
    QTest::keyClicks(keys.MaskEdBox1(3), "a1b2c3d4e5");
    QTest::mouseClick(keys.cmdOK(), Qt::LeftButton);
  });
  QTest::mouseClick(network().cmdEditKeys(), Qt::LeftButton);
  ASSERT_TRUE(script.done());
  EXPECT_TRUE(dialog->cmdApply()->isEnabled()) << "the key dialog's end enables Apply";
  QTest::mouseClick(dialog->cmdOK(), Qt::LeftButton);
  // The transmit key is written before the key itself, and the three keys that were not typed over
  // are left out.
  EXPECT_EQ(writes(), (std::vector<std::string>{"lan0/encryption/transmit key = \"3\"",
                                                "lan0/encryption/encryption key 3", "restart"}));
  // The digits were typed in lower case without a prefix; the stored form has 0x and capitals.
  EXPECT_EQ(stored("lan0/encryption/encryption key 3"), "0xA1B2C3D4E5");
  EXPECT_EQ(stored("lan0/encryption/encryption key 1"), "0x0102030405");
}

// A bridge whose channel is outside every channel there is: no channel is selected, and Apply
// sends none rather than channel 0.
constexpr const char* kBridgeOnChannel15 = R"({"seed": 5, "bridges": [
  {"ip": "10.0.0.7", "mac": "02:57:42:00:00:07", "station": "Boiler House", "essid": "plant", "password": "pw",
   "channels": 11, "rawSettings": {"lan0/hardware/channel": "15", "lan0/encryption/transmit key": "7"}}
]})";

// Gives the same fixture another bridge. The description has to go through the base constructor,
// since that is where the bridges are added to the engine, before open scans for them.
class UnusualBridgeTest : public ConfigDialogTest {
 protected:
  UnusualBridgeTest() : ConfigDialogTest(kBridgeOnChannel15) {}
};

TEST_F(UnusualBridgeTest, NoChannelSelectedWritesNoChannel) {
  open(ConfigDialog::Network);
  // The list ends at 11, so channel 15 matches no entry and the selection stays empty.
  EXPECT_EQ(options().cmbChannel()->currentIndex(), -1);
  QTest::mouseClick(dialog->cmdOK(), Qt::LeftButton);
  // Neither odd value is replaced on the bridge: the channel of 15 and the transmit key of 7 both
  // stay as they were.
  EXPECT_EQ(writes(), std::vector<std::string>{"restart"});
}

}  // namespace
}  // namespace wbu::manager
