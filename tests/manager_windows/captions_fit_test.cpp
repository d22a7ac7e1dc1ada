// Every window of the manager in every language the build ships (English and each language
// library), in the machine's font and in a larger one: every caption fits its control whole, every
// text box and drop-down list is a line of its font high, every tool's name fits its cell, and no
// control reaches out of the frame or window it lies in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "config_dialog/config_dialog.h"
#include "config_dialog_fixture.h"
#include "core/rssi_monitor.h"
#include "core/texts.h"
#include "core/virtual_timers.h"
#include "language/language_dll.h"
#include "tools/change_password_dialog.h"
#include "tools/encryption_key_dialog.h"
#include "tools/firmware_upgrade_dialog.h"
#include "tools/log_viewer_window.h"
#include "tools/rssi_monitor_window.h"
#include "window_script.h"
#include "windows/main_window.h"
#include "windows/password_prompt_dialog.h"
#include "windows/progress_dialog.h"
#include "windows/window_interaction.h"

namespace wbu::manager {
namespace {

namespace fs = std::filesystem;

// The code becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores, as GoogleTest demands of parameter names.
struct Language {
  std::string code;
  fs::path folder;  // of its Language.DLL; none for the built-in English
};

// English, and every language library of the build ("de=/path/Language.DLL,...").
std::vector<Language> shippedLanguages() {
  // English does not come from the list of libraries, so it is tested even when that list is
  // empty.
  std::vector<Language> languages{{"en", {}}};
  std::stringstream libraries(WBU_LANGUAGE_LIBRARIES);
  for (std::string entry; std::getline(libraries, entry, ',');) {
    // "de=/path/Language.DLL" gives the code "de" and the folder "/path", as parent_path drops the
    // file's name. An entry without '=' is passed over.
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos)
      languages.push_back({entry.substr(0, equals), fs::path(entry.substr(equals + 1)).parent_path()});
  }
  return languages;
}

// Widgets without an object name are reported by their class, so that every misfit line names
// something.
std::string nameOf(const QWidget& widget) {
  const QString name = widget.objectName();
  return (name.isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : name).toStdString();
}

std::string sizeText(QSize size) {
  return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// A caption as the toolkit shows it; '&' marks the accelerator where the control has one.
QSize shownSize(const QFontMetrics& metrics, const QString& text, bool accelerator) {
  // With the flag "&OK" is measured as "OK"; without it the '&' counts as a drawn character. Line
  // breaks in the text start new lines and add to the height.
  return metrics.size(accelerator ? Qt::TextShowMnemonic : 0, text);
}

// The room a button leaves its caption, inside its frame and next to its indicator.
QRect captionRoom(const QAbstractButton& button) {
  // The option is filled in by hand because the widget's own initStyleOption is protected. It must
  // match what the button paints with, or the style answers for a different button.
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  QStyle::SubElement room = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(&button) != nullptr) room = QStyle::SE_CheckBoxContents;
  if (qobject_cast<const QRadioButton*>(&button) != nullptr) room = QStyle::SE_RadioButtonContents;
  // Qt's common style takes the default button's indicator off the room of an auto-default button.
  // Without this feature set, the room would come out larger than the caption really gets.
  if (const auto* push = qobject_cast<const QPushButton*>(&button); push != nullptr && push->autoDefault())
    option.features |= QStyleOptionButton::AutoDefaultButton;
  return button.style()->subElementRect(room, &option, &button);
}

// Asks the style where it places the title. The text and alignment have to be in the option, since
// the place is worked out from them; the check box is left out of the sub-controls, so no room is
// set aside for one.
QRect titleRoom(const QGroupBox& frame) {
  QStyleOptionGroupBox option;
  option.initFrom(&frame);
  option.text = frame.title();
  option.lineWidth = 1;
  option.textAlignment = frame.alignment();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  return frame.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &frame);
}

// What does not fit in the shown parts of `window`, one line each.
std::vector<std::string> misfits(const QWidget& window) {
  std::vector<std::string> found;
  const auto note = [&found](const QWidget& widget, const std::string& what) {
    found.push_back(nameOf(widget) + " (" + widget.metaObject()->className() + "): " + what);
  };
  // Reports when either dimension is too small. A caller that cares about one dimension only
  // passes 0 for the other, which always fits.
  const auto fits = [&note](const QWidget& widget, const char* what, QSize needed, QRect room) {
    if (needed.width() > room.width() || needed.height() > room.height())
      note(widget, std::string(what) + " needs " + sizeText(needed) + ", has " + sizeText(room.size()));
  };
  // The search goes through all descendants, so each widget need only be compared with its direct
  // parent: if every step lies inside the next, nothing reaches out of the window.
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    // Child dialogs are found too but are windows of their own, and are skipped. Hidden widgets,
    // such as those on a tab page that is not in front, are skipped as well, so a window must be
    // shown, and each of its pages brought forward, before it is checked.
    if (widget->window() != &window || !widget->isVisible()) continue;
    // geometry() is in the parent's coordinates, which is why it can be compared with the parent's
    // rect() directly.
    if (!widget->parentWidget()->rect().contains(widget->geometry()))
      note(*widget, "lies outside " + nameOf(*widget->parentWidget()));
    // Each widget's own font is used, since a control may have one that differs from its window's.
    const QFontMetrics metrics = widget->fontMetrics();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
        button && !button->text().isEmpty()) {
      fits(*button, "caption", shownSize(metrics, button->text(), true), captionRoom(*button));
    } else if (const auto* label = qobject_cast<const QLabel*>(widget);
               label && label->pixmap().isNull() && !label->text().isEmpty()) {
      // A label's margin is separate from its contents margins, and contentsRect() takes off only
      // the latter.
      const QRect room = label->contentsRect().marginsRemoved(
          QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
      // Wrapped text adapts to the width, so only its height can fail. heightForWidth expects the
      // label's full width and includes the margins in its answer, hence the comparison with the
      // whole rect instead of `room`.
      if (label->wordWrap()) {
        fits(*label, "wrapped text", {room.width(), label->heightForWidth(label->width())}, label->rect());
      } else {
        // A label treats '&' as an accelerator mark only when it has a buddy; otherwise the
        // character is drawn and takes up width.
        fits(*label, "text", shownSize(metrics, label->text(), label->buddy() != nullptr), room);
      }
    } else if (const auto* frame = qobject_cast<const QGroupBox*>(widget);
               frame && !frame->title().isEmpty()) {
      // The style sizes the title's place to its text, centred or at the left of the frame's top.
      if (!frame->rect().contains(titleRoom(*frame))) note(*frame, "its title reaches out of it");
    } else if (const auto* bar = qobject_cast<const QTabBar*>(widget)) {
      for (int i = 0; i < bar->count(); ++i) {
        if (!bar->rect().contains(bar->tabRect(i)))
          note(*bar, "tab " + bar->tabText(i).toStdString() + " lies outside the strip");
        // Only the width is compared, so the height is given as 0.
        fits(*bar, "tab caption", {shownSize(metrics, bar->tabText(i), true).width(), 0}, bar->tabRect(i));
      }
    } else if (qobject_cast<const QLineEdit*>(widget) != nullptr ||
               qobject_cast<const QComboBox*>(widget) != nullptr) {
      // The size hint follows the font, so a control of fixed height that suits the machine's font
      // can fail with the larger one. The text inside is not measured, as the user can scroll or
      // change it.
      if (widget->sizeHint().height() > widget->height())
        note(*widget, "a line needs " + std::to_string(widget->sizeHint().height()) + " high, has " +
                          std::to_string(widget->height()));
    } else if (const auto* icons = qobject_cast<const QListWidget*>(widget);
               icons && icons->viewMode() == QListView::IconMode) {
      // A name wraps at its spaces under its icon; a word longer than its cell is cut short.
      const QSize cell = icons->gridSize();
      // Two checks per name: each word against the cell's width, then the wrapped whole against
      // its height.
      for (int i = 0; i < icons->count(); ++i) {
        const QString name = icons->item(i)->text();
        for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts))
          fits(*icons, ("the word " + word.toStdString()).c_str(), {metrics.horizontalAdvance(word), 0},
               QRect(QPoint(), cell));
        // The rectangle's width sets where lines break. Its height of 0 does not clip: the result
        // grows to as many lines as the name needs.
        const QRect wrapped = metrics.boundingRect(QRect(0, 0, cell.width(), 0), Qt::TextWordWrap, name);
        // Icon and text share the cell's height: a 32-pixel icon above 30 pixels of wrapped text
        // needs 62. The temporary string behind c_str() lives until the call returns, and `fits`
        // does not keep the pointer.
        fits(*icons, ("the name " + name.toStdString()).c_str(),
             {0, icons->iconSize().height() + wrapped.height()}, QRect(QPoint(), cell));
      }
    }
  }
  return found;
}

// Each line starts on a new, indented row, so the list can follow directly after a heading.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

enum class FontSize { Machines, Larger };

// Opening takes the fixture by reference while the fixture's parameter contains an Opening; this
// declaration breaks the circle.
class CaptionsFitTest;

// `open` is a plain function pointer, so the lambdas in kOpenings cannot capture anything and get
// all they need through the fixture.
struct Opening {
  const char* name;
  // Opens the window on the test's bridge and checks it with `check`, in each state it shows.
  void (*open)(CaptionsFitTest& test);
};

using Case = std::tuple<Language, FontSize, Opening>;

// GoogleTest finds these overloads through the namespace of their argument, so they must stay in
// the same one as the types. They make a failing parameter readable.
void PrintTo(const Language& language, std::ostream* out) { *out << language.code; }
void PrintTo(FontSize size, std::ostream* out) {
  *out << (size == FontSize::Larger ? "a larger font" : "the machine's font");
}
void PrintTo(const Opening& opening, std::ostream* out) { *out << opening.name; }

// Sets up the language and font before the test body creates a window, then lends the openings
// what they need. The openings are not members, so the functions they call are public and pass on
// parts of the base fixture.
class CaptionsFitTest : public test::ConfigDialogTest, public ::testing::WithParamInterface<Case> {
 protected:
  CaptionsFitTest()
      : library_(std::get<Language>(GetParam()).folder), texts_(library_), font_(QApplication::font()) {
    // Replaces the context's text lookup with one for the tested language. It captures `this`, so
    // it may be used only while this fixture's texts_ exists.
    run.context.GetText = [this](int32_t id) { return texts_.GetText(id); };
    if (std::get<FontSize>(GetParam()) == FontSize::Larger) {
      QFont larger = font_;
      // The size is taken in points: 9 becomes 13.5. The saved font_ stays untouched for the
      // destructor.
      larger.setPointSizeF(font_.pointSizeF() * 1.5);
      QApplication::setFont(larger);
    }
  }
  // The application font is shared by the whole process. Left enlarged, it would be the starting
  // point of the next test and grow again, from 9 to 13.5 to 20.25 points.
  ~CaptionsFitTest() override { QApplication::setFont(font_); }

 public:
  // Uses EXPECT, not ASSERT, so one misfit does not keep the window's other states from being
  // checked.
  void check(const QWidget& window, const std::string& state = {}) {
    ++checked;
    const std::vector<std::string> found = misfits(window);
    EXPECT_TRUE(found.empty()) << nameOf(window) << " " << state << ":" << joined(found);
  }
  ManagerContext& context() { return run.context; }
  void openDialog(int16_t tab) { open(tab); }
  ConfigDialog& configDialog() { return *dialog; }
  // Both clocks on by one chart tick: the bridge's and the monitor's timers.
  void tick(VirtualTimers& timers) {
    // The segment's clock counts microseconds and the timers milliseconds, hence the factor of
    // 1000: an interval of 500 ms would move the first on by 500,000 and the second by 500. Both
    // must advance by the same time to stay in step.
    run.worker.run([this](IWbuTalk&) {
      transport::VirtualClock& clock = run.library->segment.clock();
      clock.advanceTo(clock.now() + transport::Micros{RssiMonitor::kChartIntervalMs * 1000});
    });
    timers.advance(RssiMonitor::kChartIntervalMs);
  }

  // Number of checks made, so that a test which never reached one cannot pass.
  int checked = 0;

 private:
  // Members are initialised in this order, and texts_ is built from library_, so library_ has to
  // stay first.
  platform::LanguageDll library_;
  TextSource texts_;
  QFont font_;
};

// For windows with a single state to check.
template <typename Window>
void showAndCheck(CaptionsFitTest& test, Window& window) {
  window.show();
  test.check(window);
}

// One entry per window, with the name used in the test's name. Windows live on the stack of their
// lambda and are gone when it returns. Those that take the configuration dialog as parent call
// openDialog first, because configDialog() dereferences a dialog that must already exist.
const Opening kOpenings[] = {
    {"MainWindow",
     [](CaptionsFitTest& test) {
       MainWindow window(test.context());
       window.show();
       window.activateWindow();
       // The wait runs the event loop for up to ten seconds. Both conditions are needed: a refresh
       // button that is enabled does not prove that a bridge was found. A failed ASSERT leaves
       // only this lambda, which must therefore return void.
       ASSERT_TRUE(QTest::qWaitFor(
           [&] { return window.cmdRefresh()->isEnabled() && test.context().state.DeviceCount > 0; }, 10000));
       test.check(window, "with the bridges listed");
     }},
    {"ScanProgress",
     [](CaptionsFitTest& test) {
       WindowInteraction user(nullptr, test.context().GetText);
       ProgressDialog progress(nullptr, test.context().GetText,
                               {test.context().state, test.context().Talk, user, test.context().fatal});
       showAndCheck(test, progress);
     }},
    {"PasswordPrompt",
     [](CaptionsFitTest& test) {
       PasswordPromptDialog prompt(nullptr, test.context().GetText);
       showAndCheck(test, prompt);
     }},
    {"ConfigurationDialog",
     [](CaptionsFitTest& test) {
       test.openDialog(ConfigDialog::Network);
       // Counts through the pages from Network to Info, so a page numbered outside that range
       // would not be visited.
       for (int16_t page = ConfigDialog::Network; page <= ConfigDialog::Info; ++page) {
         test.configDialog().ShowTab(page);
         test.check(test.configDialog(), "on page " + std::to_string(page));
       }
     }},
    {"EncryptionKeys",
     [](CaptionsFitTest& test) {
       test.openDialog(ConfigDialog::Network);
       for (const char* size : {"40", "128"}) {
         // Set before the dialog is constructed, with a new dialog for each size, so that neither
         // pass sees controls laid out for the other.
         test.context().state.EncryptionKeySize = size;
         EncryptionKeyDialog keys(&test.configDialog(), test.context());
         keys.show();
         test.check(keys, std::string("for ") + size + "-bit keys");
       }
     }},
    {"ChangePassword",
     [](CaptionsFitTest& test) {
       test.openDialog(ConfigDialog::Tools);
       ChangePasswordDialog change(&test.configDialog(), test.context());
       showAndCheck(test, change);
     }},
    {"FirmwareUpgrade",
     [](CaptionsFitTest& test) {
       test.openDialog(ConfigDialog::Tools);
       FirmwareUpgradeDialog upgrade(&test.configDialog(), test.context());
       showAndCheck(test, upgrade);
     }},
    {"LogViewer",
     [](CaptionsFitTest& test) {
       test.openDialog(ConfigDialog::Tools);
       LogViewerWindow viewer(&test.configDialog(), test.context());
       viewer.show();
       test.check(viewer, "at its first size");
       viewer.resize(viewer.minimumSize());
       // Lets the events of the resize be handled, so that the controls are measured where the new
       // size puts them.
       QTest::qWait(0);
       test.check(viewer, "at its smallest");
     }},
    {"RssiMonitor",
     [](CaptionsFitTest& test) {
       test.openDialog(ConfigDialog::Tools);
       // Declared before the monitor that refers to them, so the timers are destroyed after it.
       // Time moves only when the test calls tick.
       VirtualTimers timers;
       RssiMonitorWindow monitor(&test.configDialog(), test.context(), timers);
       monitor.open();
       // The chart titles come with the first good reading.
       for (int i = 0; i < 20 && !monitor.lblGraphName1()->isVisible(); ++i) {
         // Pending events are handled before time moves on, so the results of the previous tick
         // can reach the window. The loop ends as soon as the title shows, and after 20 ticks at
         // the latest.
         QTest::qWait(0);
         test.tick(timers);
       }
       ASSERT_TRUE(monitor.lblGraphName1()->isVisible());
       test.check(monitor, "with its charts titled");
       monitor.reject();
     }},
    {"MessageBoxes",
     [](CaptionsFitTest& test) {
       test.openDialog(ConfigDialog::Tools);
       const TextLookup& GetText = test.context().GetText;
       // Two of the longest texts, under a window's title.
       const std::string text = GetText(12768) + "\r\n" + GetText(12755);
       const std::string title = GetText(12700);
       WindowInteraction user(&test.configDialog(), GetText);
       wbu::testing::WindowScript script;
       // Builds the step for one kind of box. The cast throws if the modal window is not a message
       // box. Any button will do to close it, as the answers are not used.
       const auto checkAndClose = [&test](const char* kind) {
         return [&test, kind](QWidget& modal) {
           test.check(modal, kind);
           dynamic_cast<QMessageBox&>(modal).buttons().front()->click();
         };
       };
       // Each step is queued before the call that opens its box: a modal box holds its caller
       // until it is closed, so the check and the click have to happen during that call.
       script.then(checkAndClose("message"));
       user.showMessage(text, title, MessageIcon::Information);
       script.then(checkAndClose("yes or no"));
       user.askYesNo(text, title, MessageIcon::Question);
       script.then(checkAndClose("retry or cancel"));
       user.askRetryCancel(text, title, MessageIcon::Exclamation);
       script.then(checkAndClose("ok or cancel"));
       user.askOkCancel(text, title, MessageIcon::Exclamation);
       // Fails if a queued step never met its box.
       EXPECT_TRUE(script.done());
     }},
};

TEST_P(CaptionsFitTest, EveryCaptionFitsItsControlInsideItsWindow) {
  std::get<Opening>(GetParam()).open(*this);
  // Catches an opening that returned early or forgot to call `check`, which would otherwise pass
  // without having measured anything.
  EXPECT_GT(checked, 0) << "the window was never checked";
}

// Every language is combined with both fonts and all ten openings, so English alone makes 20
// tests. The names read "en_LogViewer" and "en_LargerFont_LogViewer"; the font has to be part of
// them, or the two would clash.
INSTANTIATE_TEST_SUITE_P(EveryWindow, CaptionsFitTest,
                         ::testing::Combine(::testing::ValuesIn(shippedLanguages()),
                                            ::testing::Values(FontSize::Machines, FontSize::Larger),
                                            ::testing::ValuesIn(kOpenings)),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::get<Language>(param.param).code +
                                  (std::get<FontSize>(param.param) == FontSize::Larger ? "_LargerFont_"
                                                                                       : "_") +
                                  std::get<Opening>(param.param).name;
                         });

}  // namespace
}  // namespace wbu::manager
