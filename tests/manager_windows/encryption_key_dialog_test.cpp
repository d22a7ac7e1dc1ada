// frmEditEncryptKey typed into and clicked as a person would: the keys style with the default keys,
// typing over a key, refusing an invalid key however the box is left, the transmit key, the
// encryption string through the real Qelvox.dll, 128-bit keys, and a missing library.
#include "tools/encryption_key_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionFrame>
#include <QTest>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/texts.h"
#include "fake_talk.h"
#include "keygen/qelvox_dll.h"
#include "test_support.h"
#include "window_script.h"

namespace wbu::manager {
namespace {

using testing::WindowScript;

// The text colour of a key box that is not the chosen one, and also the background of a disabled
// string box.
const QColor kSilver(0xC0, 0xC0, 0xC0);
// The text colour of the chosen key's box, the one that shows its digits.
const QColor kDarkGrey(0x40, 0x40, 0x40);

// Fills the context's fatal-stop slot. The dialog has no reason to reach it, so a call is turned
// into an exception, which fails the running test.
class NoFatalStop final : public FatalStop {
 public:
  [[noreturn]] void FatalNetworkError() override {
    // A [[noreturn]] function may not return to its caller, so throwing is the way out that still
    // lets the test program go on.
    throw std::logic_error("the key dialog talks to no bridge");
  }
};

// Stands in for the program that shows documents: it notes each path and starts nothing, and its
// true tells the caller that opening worked.
class RecordingViewer final : public DocumentOpener {
 public:
  bool openDocument(const std::string& path) override {
    opened.push_back(path);
    return true;
  }
  std::vector<std::string> opened;
};

// The key library the dialog is given: the real Qelvox.dll unless a test chooses another.
class ChosenKeyLibrary final : public platform::KeyLibrary {
 public:
  // Passes the call on unchanged. The pointer must be set before the first call; the fixture's
  // constructor does that, and a test may switch it after the context has been built.
  platform::KeyGenCall KeyGen(std::string_view phrase, int32_t keyLength) override {
    return chosen->KeyGen(phrase, keyLength);
  }
  platform::KeyLibrary* chosen = nullptr;
};

// The 40-bit keys of a phrase as docs/platform.md gives the rule, worked out here independently
// of the library: the phrase folded into a seed, then 20 steps of the generator, a byte each.
WepKeySlots fortyBitKeysOf(std::string_view phrase) {
  uint32_t seed = 0;
  for (std::size_t i = 0; i < phrase.size(); ++i) {
    // Byte i is XORed into byte i % 4 of the seed, so from the fifth character on the bytes fold
    // over the earlier ones. For "badpw12", 'w' lands on 'b' (0x62 ^ 0x77 = 0x15), '1' on 'a' and
    // '2' on 'd', which gives 0x70565015. The cast through uint8_t stops a character above 0x7F
    // from being sign-extended over the higher bytes.
    seed ^= static_cast<uint32_t>(static_cast<uint8_t>(phrase[i])) << (8 * (i % 4));
  }
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  // The seed is not reset between keys: the four keys are consecutive stretches of one sequence,
  // so their order in the array matters.
  WepKeySlots keys;
  for (std::string& key : keys) {
    key = "0x";
    for (int byte = 0; byte < 5; ++byte) {
      // Unsigned arithmetic wraps modulo 2^32, and the generator relies on that. A signed type
      // would overflow, which C++ leaves undefined.
      seed = seed * 0x343FDu + 0x269EC3u;
      // The key byte is bits 16 to 23 of the new state. For "badpw12" the first step leaves 0x8CA8
      // in the upper half, so the first key starts with A8.
      const uint32_t value = (seed >> 16) & 0xFFu;
      // Two upper-case digits for each byte, leading zero included, so a key has 10 digits after
      // "0x". The tests compare these strings directly with the stored keys, so case and length
      // must agree.
      key += kDigits[value / 16];
      key += kDigits[value % 16];
    }
  }
  return keys;
}

// Answers a message box with one of its buttons after checking what it says.
WindowScript::Step answer(QMessageBox::StandardButton button, QString title, QString text) {
  // Captures by value, because the step runs later, when the box appears, and by then the
  // arguments of this call are gone.
  return [=](QWidget& modal) {
    // The cast to a reference throws std::bad_cast when the window is not a message box, so a
    // wrong window cannot pass as the expected one.
    auto& box = dynamic_cast<QMessageBox&>(modal);
    EXPECT_EQ(box.windowTitle(), title);
    EXPECT_EQ(box.text(), text);
    EXPECT_EQ(box.icon(), QMessageBox::Warning);
    // The click comes last because it ends the box. The expected button has to be on the box,
    // since button() gives null for one that is not.
    box.button(button)->click();
  };
}

const QString kInvalidKeyTitle = QStringLiteral("Invalid Encryption Key");
const QString kInvalidKeyText = QStringLiteral(
    "This encryption key is invalid.\nClick OK to re-enter or click CANCEL to revert the change.");

// A window no step expects: the test fails and the window goes away, so nothing waits forever.
WindowScript::Step noWindowExpected() {
  return [](QWidget& modal) {
    ADD_FAILURE() << "unexpected window " << modal.windowTitle().toStdString();
    if (auto* box = dynamic_cast<QMessageBox*>(&modal)) box->button(QMessageBox::Cancel)->click();
  };
}

class EncryptionKeyDialogTest : public ::testing::Test {
 protected:
  // The members exist before this body runs, so every test starts with the real library and may
  // point elsewhere before it presses OK.
  EncryptionKeyDialogTest() { library.chosen = &qelvox; }

  // Opens the dialog as the configuration dialog does, but shown rather than run modally: the
  // test drives it from outside.
  void open(const char* size) {
    // The size has to be in the state before the dialog is constructed from the context. The rest
    // of the state is left alone, so a second open() in one test sees what the first dialog
    // stored.
    context.state.EncryptionKeySize = size;
    dialog = std::make_unique<EncryptionKeyDialog>(nullptr, context);
    dialog->show();
    dialog->activateWindow();
    // Focus checks depend on this wait: QApplication::focusWidget() gives null while no window of
    // the program has the focus.
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  }
  // Once a message box is gone the window manager makes the dialog the active window again (the
  // offscreen platform leaves that to the test).
  void backInTheDialog() {
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  }
  // Keys are numbered 1 to 4 here as in the dialog, while the stored slots count from 0: box(1)
  // shows WepKeys40[0].
  QLineEdit* box(int key) const { return dialog->MaskEdBox1(key); }
  QGroupBox* frame(const char* name) const {
    return dialog->findChild<QGroupBox*>(QString::fromLatin1(name));
  }
  static QWidget* focused() { return QApplication::focusWidget(); }
  static QColor textColour(const QLineEdit* edit) {
    // Names the Active group explicitly, so the answer does not depend on whether the dialog
    // happens to be the active window at that moment.
    return edit->palette().color(QPalette::Active, QPalette::Text);
  }
  void clickOn(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
  // Types digits over a key from the start of its box.
  static void typeKey(QLineEdit* edit, const QString& digits) {
    // Typing overwrites in place, so starting at the first position replaces the whole key. A
    // 40-bit key takes 10 digits and a 128-bit key 26; the dots are skipped by the box.
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClicks(edit, digits);
  }
  void chooseStringStyle() {
    // A click on the disabled string box is a click in its frame.
    clickOn(dialog->txtEncryptionString(0));
    ASSERT_TRUE(dialog->optEncryptionStyle(0)->isChecked());
  }

  wbu::testing::FakeTalk talk;
  NoFatalStop fatal;
  RecordingViewer viewer;
  com::test::TempDir folder;
  platform::QelvoxDll qelvox{QELVOX_FOLDER};
  ChosenKeyLibrary library;
  // Built from the members above it, which therefore have to be declared first. GetText serves the
  // built-in texts, so the titles and messages expected in the tests are those.
  ManagerContext context{.state = {},
                         .GetText = [](int32_t id) { return std::string(BuiltInText(id)); },
                         .Talk = talk,
                         .runInOnePiece = [this](const auto& calls) { calls(talk); },
                         .fatal = fatal,
                         .opener = viewer,
                         .programFolder = folder.path().string(),
                         .fileExists = [](const std::string&) { return true; },
                         .keyLibrary = library};
  // Declared last so that it is destroyed first, while the context and the objects behind it are
  // still alive.
  std::unique_ptr<EncryptionKeyDialog> dialog;
};

TEST_F(EncryptionKeyDialogTest, FirstOpeningShowsTheDefaultKeysInTheKeysStyleAndCancelKeepsThem) {
  open("40");
  EXPECT_EQ(dialog->windowTitle(), "40 Bit Encryption Key Settings");
  EXPECT_TRUE(dialog->optEncryptionStyle(1)->isChecked());
  EXPECT_TRUE(dialog->optKeyToUse(1)->isChecked());
  EXPECT_EQ(focused(), box(1));
  EXPECT_EQ(box(1)->text(), "12.34.56.78.90");
  EXPECT_EQ(textColour(box(1)), kDarkGrey);
  // Only the chosen key is readable; the other three show asterisks in silver, yet stay enabled so
  // that they can be chosen.
  for (int key = 2; key <= 4; ++key) {
    EXPECT_EQ(box(key)->text(), "**.**.**.**.**") << key;
    EXPECT_EQ(textColour(box(key)), kSilver) << key;
  }
  for (int key = 1; key <= 4; ++key) {
    EXPECT_TRUE(box(key)->isEnabled());
    EXPECT_TRUE(dialog->optKeyToUse(key)->isEnabled());
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(dialog->txtEncryptionString(i)->isEnabled());
    EXPECT_EQ(dialog->txtEncryptionString(i)->palette().color(QPalette::Disabled, QPalette::Base), kSilver);
  }
  EXPECT_FALSE(dialog->chkMaskEncryptionString()->isEnabled());

  clickOn(dialog->cmdCancel());
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_EQ(context.state.WepKeys40,
            (WepKeySlots{"0x1234567890", "0x1234567890", "0x1234567890", "0x1234567890"}))
      << "the defaults stay in the key store after Cancel";
  // Only the size that was opened is filled with default keys.
  EXPECT_TRUE(context.state.WepKeys128[0].empty());
  EXPECT_EQ(context.state.CurrentKey40, "");
  EXPECT_EQ(context.state.KeysFromString, "");
}

TEST_F(EncryptionKeyDialogTest, ATransmitKeyOutsideOneToFourSelectsTheNearestKey) {
  const struct {
    const char* transmit;
    // The number is brought into range, not rejected: 7 becomes 4, 0 becomes 1, and 3 stays as it
    // is.
    int key;
  } cases[] = {{"7", 4}, {"0", 1}, {"3", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transmit);
    context.state.CurrentKey40 = c.transmit;
    open("40");
    EXPECT_TRUE(dialog->optKeyToUse(c.key)->isChecked());
    EXPECT_EQ(focused(), box(c.key));
    QTest::keyClick(box(c.key), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible()) << "Esc is Cancel, from a key box too";
    // The corrected number is only a selection on screen. Cancel does not write it back, so "7" is
    // still "7" in the state.
    EXPECT_EQ(context.state.CurrentKey40, c.transmit);
  }
}

TEST_F(EncryptionKeyDialogTest, HexDigitsOverwriteInPlaceAndNothingElseChangesTheKey) {
  open("40");
  QLineEdit* first = box(1);
  QTest::keyClick(first, Qt::Key_Home);
  QTest::keyClicks(first, "cd");
  EXPECT_EQ(first->text(), "CD.34.56.78.90");
  // Two digits fill positions 0 and 1, and the cursor then steps over the dot at 2 to stand at 3.
  EXPECT_EQ(first->cursorPosition(), 3);
  QTest::keyClicks(first, "g!x ");
  EXPECT_EQ(first->text(), "CD.34.56.78.90") << "other printable keys are dropped";
  EXPECT_EQ(first->cursorPosition(), 3);
  // From 3, Backspace steps back over the dot to position 1 and blanks the D there. The other
  // digits do not move up, so the mask keeps its shape.
  QTest::keyClick(first, Qt::Key_Backspace);
  EXPECT_EQ(first->text(), "C .34.56.78.90");
  EXPECT_EQ(first->cursorPosition(), 1);
  QTest::keyClick(first, Qt::Key_Delete);
  QApplication::clipboard()->setText(QStringLiteral("99.99.99.99.99"));
  QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(first->text(), "C .34.56.78.90") << "neither Delete nor a paste edit the key";
  QTest::keyClick(first, Qt::Key_End);
  // The cursor is behind the last digit, where there is nothing left to overwrite, so the digit is
  // dropped.
  QTest::keyClicks(first, "7");
  EXPECT_EQ(first->text(), "C .34.56.78.90") << "nothing is typed past the end";
}

TEST_F(EncryptionKeyDialogTest, AnInvalidKeyCannotBeTabbedOutOf) {
  open("40");
  WindowScript script;
  typeKey(box(1), "0000000000");
  ASSERT_EQ(box(1)->text(), "00.00.00.00.00");
  // The answer is queued before the Tab, because the message box opens and is answered inside
  // keyClick. Without a waiting step the test would stand still in the box.
  script.then(answer(QMessageBox::Cancel, kInvalidKeyTitle, kInvalidKeyText));
  QTest::keyClick(box(1), Qt::Key_Tab);
  EXPECT_TRUE(script.done());
  backInTheDialog();
  EXPECT_EQ(box(1)->text(), "12.34.56.78.90") << "Cancel reverts the change";
  EXPECT_EQ(focused(), box(1));

  // Cancel has put the old key back, so the invalid one must be typed again to raise the second
  // question.
  typeKey(box(1), "0000000000");
  script.then(answer(QMessageBox::Ok, kInvalidKeyTitle, kInvalidKeyText));
  QTest::keyClick(box(1), Qt::Key_Tab);
  EXPECT_TRUE(script.done());
  backInTheDialog();
  EXPECT_EQ(box(1)->text(), "00.00.00.00.00") << "OK keeps the text to re-enter";
  EXPECT_EQ(focused(), box(1));
  EXPECT_EQ(script.seen().size(), 2u) << "one question a Tab";

  // Typed in lower case. The choice follows the focus: box 1 goes back to asterisks and box 2
  // shows its key.
  typeKey(box(1), "0a0b0c0d0e");
  QTest::keyClick(box(1), Qt::Key_Tab);
  EXPECT_EQ(focused(), box(2)) << "a valid key lets the focus go";
  EXPECT_EQ(box(1)->text(), "**.**.**.**.**");
  EXPECT_EQ(textColour(box(1)), kSilver);
  EXPECT_EQ(box(2)->text(), "12.34.56.78.90");
  EXPECT_EQ(script.seen().size(), 2u);
}

TEST_F(EncryptionKeyDialogTest, AClickElsewhereOrOnOkComesBackToAnInvalidKey) {
  open("40");
  WindowScript script;
  typeKey(box(1), "0000000000");
  script.then(answer(QMessageBox::Cancel, kInvalidKeyTitle, kInvalidKeyText));
  // As a hand clicks: the press, whatever the program does meanwhile, then the release.
  QRadioButton* third = dialog->optKeyToUse(3);
  QTest::mousePress(third, Qt::LeftButton, {}, third->rect().center());
  // Unlike the Tab, a mouse press may bring the question only later, from the event loop, so the
  // test keeps events running until the step has been used.
  ASSERT_TRUE(QTest::qWaitFor([&] { return script.done(); }));
  QTest::mouseRelease(third, Qt::LeftButton, {}, third->rect().center());
  backInTheDialog();
  EXPECT_EQ(focused(), box(1));
  EXPECT_EQ(box(1)->text(), "12.34.56.78.90");
  EXPECT_TRUE(dialog->optKeyToUse(1)->isChecked()) << "the refused click chose no key";
  EXPECT_EQ(box(3)->text(), "**.**.**.**.**");

  typeKey(box(1), "0000000000");
  script.then(answer(QMessageBox::Ok, kInvalidKeyTitle, kInvalidKeyText));
  clickOn(dialog->cmdOK());  // press and release before the question can come
  ASSERT_TRUE(QTest::qWaitFor([&] { return script.done(); }));
  backInTheDialog();
  EXPECT_TRUE(dialog->isVisible()) << "OK does not close over an invalid key";
  EXPECT_EQ(focused(), box(1));
  // OK in the box kept the invalid text, so the next click outside raises the third question
  // without more typing.
  EXPECT_EQ(box(1)->text(), "00.00.00.00.00");

  // A click in the other frame would leave the box too.
  script.then(answer(QMessageBox::Cancel, kInvalidKeyTitle, kInvalidKeyText));
  QGroupBox* strings = frame("fmeEncryptionString");
  // A point 8 pixels in from the lower right corner, meant to hit the frame itself and not a
  // control inside it.
  QTest::mouseClick(strings, Qt::LeftButton, {}, QPoint(strings->width() - 8, strings->height() - 8));
  EXPECT_TRUE(script.done());
  backInTheDialog();
  EXPECT_TRUE(dialog->optEncryptionStyle(1)->isChecked()) << "the keys style stays";
  EXPECT_FALSE(dialog->txtEncryptionString(0)->isEnabled());
  EXPECT_EQ(focused(), box(1));
  EXPECT_EQ(box(1)->text(), "12.34.56.78.90");
  EXPECT_EQ(script.seen().size(), 3u) << "one question a refused leaving";
  EXPECT_EQ(context.state.KeysFromString, "");
}

TEST_F(EncryptionKeyDialogTest, CancelClosesOverAnInvalidKeyWithoutAQuestion) {
  open("40");
  WindowScript script;
  typeKey(box(1), "0000000000");
  // Queued only as a safety net: it must not run. That is why the test checks that seen() is empty
  // and does not ask for done().
  script.then(noWindowExpected());
  QPushButton* cancel = dialog->cmdCancel();
  QTest::mousePress(cancel, Qt::LeftButton, {}, cancel->rect().center());
  // Gives a delayed question the chance to appear between press and release, the moment when a
  // slow hand would meet it.
  QCoreApplication::processEvents();
  QTest::mouseRelease(cancel, Qt::LeftButton, {}, cancel->rect().center());
  QCoreApplication::processEvents();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_TRUE(script.seen().empty());
  EXPECT_EQ(context.state.WepKeys40[0], "0x1234567890");
}

TEST_F(EncryptionKeyDialogTest, OkStoresTheTypedKeysAndTheChosenTransmitKey) {
  open("40");
  // The choice comes before the typing, since choosing moves the focus and uncovers the key in the
  // third box.
  clickOn(dialog->optKeyToUse(3));
  EXPECT_TRUE(dialog->optKeyToUse(3)->isChecked());
  ASSERT_EQ(focused(), box(3)) << "choosing a key moves to its box";
  EXPECT_EQ(box(3)->text(), "12.34.56.78.90");
  EXPECT_EQ(box(1)->text(), "**.**.**.**.**");
  typeKey(box(3), "abcdef0123");
  clickOn(dialog->cmdOK());
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  // Stored without dots, in upper case and with "0x" in front: AB.CD.EF.01.23 becomes 0xABCDEF0123
  // in slot 2. The untouched boxes keep their real keys, not the asterisks they show.
  EXPECT_EQ(context.state.WepKeys40,
            (WepKeySlots{"0x1234567890", "0x1234567890", "0xABCDEF0123", "0x1234567890"}));
  EXPECT_EQ(context.state.CurrentKey40, "3");
  EXPECT_EQ(context.state.KeysFromString, "no");
  EXPECT_TRUE(context.state.CurrentKey128.empty());
}

TEST_F(EncryptionKeyDialogTest, RunModallyAsTheConfigurationDialogRunsIt) {
  context.state.EncryptionKeySize = "40";
  WindowScript script;
  // Both steps are queued before exec(), which does not return until its dialog closes. The first
  // step serves the first exec() and the next one the second.
  script.then([this](QWidget& modal) {
    auto& keys = dynamic_cast<EncryptionKeyDialog&>(modal);
    clickOn(keys.optKeyToUse(2));
    clickOn(keys.cmdOK());
  });
  script.then([](QWidget& modal) { modal.close(); });  // the close box
  EncryptionKeyDialog first(nullptr, context);
  EXPECT_EQ(first.exec(), QDialog::Accepted);
  EXPECT_EQ(context.state.CurrentKey40, "2");
  EXPECT_EQ(context.state.KeysFromString, "no");
  // Uses the same context, so it opens on the transmit key 2 just stored; closing it by the close
  // box counts as Rejected and leaves that 2 in place.
  EncryptionKeyDialog second(nullptr, context);
  EXPECT_EQ(second.exec(), QDialog::Rejected);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(context.state.CurrentKey40, "2");
}

TEST_F(EncryptionKeyDialogTest, AnEncryptionStringDerivesTheKeysThroughQelvoxAndIsNotKept) {
  open("40");
  chooseStringStyle();
  EXPECT_EQ(focused(), dialog->txtEncryptionString(0));
  for (int key = 1; key <= 4; ++key) {
    EXPECT_FALSE(box(key)->isEnabled());
    EXPECT_FALSE(dialog->optKeyToUse(key)->isEnabled());
  }
  QTest::keyClicks(dialog->txtEncryptionString(0), "badpw12");
  QTest::keyClick(dialog->txtEncryptionString(0), Qt::Key_Tab);
  ASSERT_EQ(focused(), dialog->txtEncryptionString(1));
  QTest::keyClicks(dialog->txtEncryptionString(1), "badpw12");
  EXPECT_EQ(dialog->txtEncryptionString(1)->displayText(), "*******");
  clickOn(dialog->chkMaskEncryptionString());
  EXPECT_EQ(dialog->txtEncryptionString(1)->displayText(), "badpw12") << "unmasked, the strings show";

  clickOn(dialog->cmdOK());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  // All four keys come from the one phrase, and they are compared with the separate calculation
  // above rather than with anything the library returned.
  EXPECT_EQ(context.state.WepKeys40, fortyBitKeysOf("badpw12"));
  EXPECT_EQ(context.state.CurrentKey40, "1");
  EXPECT_EQ(context.state.KeysFromString, "yes");

  // Reopens over the same state: the style is remembered, but the strings are not, and the masking
  // is on again although it was switched off before.
  open("40");
  EXPECT_TRUE(dialog->optEncryptionStyle(0)->isChecked()) << "the next opening starts in the string style";
  EXPECT_EQ(focused(), dialog->txtEncryptionString(0));
  EXPECT_TRUE(dialog->txtEncryptionString(0)->text().isEmpty());
  EXPECT_TRUE(dialog->txtEncryptionString(1)->text().isEmpty());
  EXPECT_TRUE(dialog->chkMaskEncryptionString()->isChecked());
  // A click on a disabled key box is a click in the keys frame.
  clickOn(box(2));
  EXPECT_TRUE(dialog->optEncryptionStyle(1)->isChecked());
  EXPECT_EQ(focused(), box(1));
  // The derived key is now an ordinary stored key, shown with dots and without "0x" like a typed
  // one.
  EXPECT_EQ(box(1)->text().toStdString(), KeyToDisplay(fortyBitKeysOf("badpw12")[0], KeySize::Bits40));
}

TEST_F(EncryptionKeyDialogTest, OnlyTheChosenStyleButtonIsSelectedAfterEachChoice) {
  // Each choice as a person makes it: the style button itself, or a click in its frame.
  enum class Way { Button, Frame };
  const struct {
    const char* size;
    Way way;
  } cases[] = {{"40", Way::Button}, {"40", Way::Frame}, {"128", Way::Button}, {"128", Way::Frame}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.size) + (c.way == Way::Button ? " by the button" : " in the frame"));
    // Set for both sizes, so that the check for key 2 below holds whichever size is opened.
    context.state.CurrentKey40 = context.state.CurrentKey128 = "2";
    open(c.size);
    // The dialog opens in the keys style, so starting with 0 makes each of the four steps a real
    // change, and each style is entered twice.
    for (const int chosen : {0, 1, 0, 1}) {
      SCOPED_TRACE(chosen);
      if (c.way == Way::Button) {
        QRadioButton* button = dialog->optEncryptionStyle(chosen);
        // A radio button reacts only over its indicator and text, so the click goes near the left
        // edge; the centre of a wide button could miss both.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
      } else {
        QGroupBox* chosenFrame = frame(chosen == 0 ? "fmeEncryptionString" : "fmeWEPKeys");
        QTest::mouseClick(chosenFrame, Qt::LeftButton, {},
                          QPoint(chosenFrame->width() - 8, chosenFrame->height() - 8));
      }
      EXPECT_TRUE(dialog->optEncryptionStyle(chosen)->isChecked());
      EXPECT_FALSE(dialog->optEncryptionStyle(1 - chosen)->isChecked());
      // The style buttons and the key buttons must exclude each other only within their own group.
      // If they shared one, choosing a style would clear the transmit key.
      for (int key = 1; key <= 4; ++key) {
        EXPECT_EQ(dialog->optKeyToUse(key)->isChecked(), key == 2)
            << "the transmit key stays chosen, key " << key;
      }
    }
    dialog->reject();
  }
}

TEST_F(EncryptionKeyDialogTest, ShortOrDifferingStringsAreRefusedAndTheDialogStays) {
  open("40");
  chooseStringStyle();
  WindowScript script;
  const auto typeBoth = [this](const char* first, const char* second) {
    for (int i = 0; i < 2; ++i) {
      // The boxes still hold the strings of the previous round, and new characters would be added
      // to them.
      dialog->txtEncryptionString(i)->clear();
      QTest::keyClicks(dialog->txtEncryptionString(i), i == 0 ? first : second);
    }
  };
  // Five characters, one below the minimum. The two strings are equal, so only their length can be
  // the reason for the refusal.
  typeBoth("abcde", "abcde");
  script.then(answer(QMessageBox::Ok, QStringLiteral("Invalid Encryption Strings"),
                     QStringLiteral("Encryption strings are 6 to 30 characters long and case sensitive.")));
  clickOn(dialog->cmdOK());
  EXPECT_TRUE(script.done());
  backInTheDialog();
  // Seven characters each, differing only in the case of the first letter: the length passes and
  // the comparison has to be case sensitive.
  typeBoth("Badpw12", "badpw12");
  script.then(answer(QMessageBox::Ok, QStringLiteral("Encryption Strings Mismatch"),
                     QStringLiteral("The two encryption strings do not match.")));
  clickOn(dialog->cmdOK());
  EXPECT_TRUE(script.done());
  backInTheDialog();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(focused(), dialog->txtEncryptionString(0));
  EXPECT_EQ(context.state.KeysFromString, "");
  EXPECT_EQ(context.state.WepKeys40[0], "0x1234567890");
}

TEST_F(EncryptionKeyDialogTest, AMissingKeyLibraryIsReportedAndTheKeysStay) {
  com::test::TempDir empty;
  platform::QelvoxDll missing{empty.path()};
  // Switched before OK is clicked, the moment at which the dialog needs the keys. The strings
  // themselves are valid, so only the library stands in the way.
  library.chosen = &missing;
  open("40");
  chooseStringStyle();
  QTest::keyClicks(dialog->txtEncryptionString(0), "badpw12");
  QTest::keyClicks(dialog->txtEncryptionString(1), "badpw12");
  WindowScript script;
  script.then(answer(QMessageBox::Ok, QStringLiteral("Encryption String"),
                     QStringLiteral("The pass-phrase key library Qelvox.dll is missing or cannot be loaded. "
                                    "Type the keys in hexadecimal instead.")));
  clickOn(dialog->cmdOK());
  EXPECT_TRUE(script.done());
  backInTheDialog();
  EXPECT_TRUE(dialog->isVisible());
  // The failed derivation changes no slot: the keys are replaced only when the library has
  // delivered.
  EXPECT_EQ(context.state.WepKeys40,
            (WepKeySlots{"0x1234567890", "0x1234567890", "0x1234567890", "0x1234567890"}));
  EXPECT_EQ(context.state.KeysFromString, "");
  EXPECT_EQ(context.state.CurrentKey40, "");
}

TEST_F(EncryptionKeyDialogTest, The128BitDialogIsWiderAndLeavesThe40BitKeysAlone) {
  open("40");
  // Measured now, because the next open() replaces this dialog.
  const QSize narrow = dialog->size();
  const int narrowBox = box(1)->width();
  dialog->reject();
  // Values unlike the defaults, so that any writing to the 40-bit keys by the 128-bit dialog would
  // show.
  context.state.WepKeys40 = {"0x0102030405", "", "0x0A0B0C0D0E", ""};
  const WepKeySlots keys40 = context.state.WepKeys40;
  open("128");
  EXPECT_EQ(dialog->windowTitle(), "128 Bit Encryption Key Settings");
  // Integer division gives 138 here, and 2880 / 15 below gives 192; the tolerance of one pixel
  // leaves room for rounding in the layout.
  EXPECT_NEAR(dialog->width() - narrow.width(), 2080 / 15, 1);
  EXPECT_EQ(dialog->height(), narrow.height());
  EXPECT_NEAR(box(1)->width() - narrowBox, 2880 / 15, 1);
  EXPECT_EQ(box(1)->text(), "12.34.56.78.90.AB.CD.EF.12.34.56.78.90");
  typeKey(box(1), "00112233445566778899aabbcc");
  QTest::keyClick(box(1), Qt::Key_Return);  // OK, the default button, with the focus in the box
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(context.state.WepKeys128[0], "0x00112233445566778899AABBCC");
  EXPECT_EQ(context.state.WepKeys128[1], "0x1234567890ABCDEF1234567890");
  EXPECT_EQ(context.state.CurrentKey128, "1");
  EXPECT_EQ(context.state.WepKeys40, keys40);
  EXPECT_TRUE(context.state.CurrentKey40.empty());
}

TEST_F(EncryptionKeyDialogTest, NoTextIsClippedAtEitherSize) {
  for (const char* size : {"40", "128"}) {
    SCOPED_TRACE(size);
    open(size);
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      // Labels that carry a picture have no text to clip and are passed over.
      if (label->pixmap().isNull()) {
        SCOPED_TRACE(label->objectName().toStdString());
        // Wrapped text can grow only downwards, so its height at the label's given width is what
        // counts; a single line needs its full width instead.
        if (label->wordWrap()) {
          EXPECT_LE(label->heightForWidth(label->width()), label->height());
        } else {
          EXPECT_LE(label->sizeHint().width(), label->width());
        }
      }
    }
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
      SCOPED_TRACE(button->objectName().toStdString());
      EXPECT_LE(button->sizeHint().width(), button->width());
      EXPECT_LE(button->sizeHint().height(), button->height());
    }
    // A whole key fits its box, and a string box shows at least half the longest string.
    const auto textRoom = [](QLineEdit* edit) {
      // Asks the style itself for the area inside the frame, since the frame's thickness differs
      // from style to style.
      QStyleOptionFrame option;
      option.initFrom(edit);
      option.rect = edit->rect();
      option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
      return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() - 4;
    };
    const KeyForm& form = keyForm(keySizeOf(size));
    for (int key = 1; key <= 4; ++key) {
      // The asterisk form is as long as a shown key. Its length is passed along, so the conversion
      // does not depend on a terminating zero.
      EXPECT_LE(box(key)->fontMetrics().horizontalAdvance(QString::fromLatin1(
                    form.hiddenLook.data(), static_cast<qsizetype>(form.hiddenLook.size()))) +
                    1,
                textRoom(box(key)));
    }
    for (int i = 0; i < 2; ++i) {
      QLineEdit* edit = dialog->txtEncryptionString(i);
      // Half of the 30 characters allowed, measured with W, a wide letter, so that ordinary text
      // has room to spare.
      EXPECT_LE(edit->fontMetrics().horizontalAdvance(QString(15, QLatin1Char('W'))), textRoom(edit));
      EXPECT_LE(edit->sizeHint().height(), edit->height());
    }
    dialog->reject();
  }
}

TEST_F(EncryptionKeyDialogTest, HelpOpensTheUserGuide) {
  open("40");
  clickOn(dialog->cmdHelp());
  // The guide need not be in the folder: the context's fileExists answers true for every path, and
  // the viewer only notes what it is asked to open.
  EXPECT_EQ(viewer.opened,
            std::vector<std::string>{(folder.path() / "Wireless_Bridge_User_Guide.pdf").string()});
  EXPECT_TRUE(dialog->isVisible());
}

}  // namespace
}  // namespace wbu::manager
