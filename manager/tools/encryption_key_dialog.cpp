#include "tools/encryption_key_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <algorithm>
#include <tuple>

#include "core/help.h"
#include "core/key_dialog_layout.h"
#include "windows/fit_to_text.h"
#include "windows/fixed_pitch_font.h"
#include "windows/pictures.h"
#include "windows/twips_geometry.h"
#include "windows/window_texts.h"

namespace wbu::manager {
namespace {

constexpr int32_t kTitle40 = 12111;
constexpr int32_t kTitle128 = 12112;
constexpr int32_t kOK = 12410;
constexpr int32_t kCancel = 12411;
constexpr int32_t kHelp = 12413;
constexpr int32_t kStringStyle = 12427;
constexpr int32_t kKeysStyle = 12428;
constexpr std::array<int32_t, 4> kInstructions{12486, 12484, 12485, 12495};
constexpr int32_t kKeyToUse1 = 12487;
constexpr int32_t kMaskStrings = 12496;

const QColor kSilver(0xC0, 0xC0, 0xC0);    // a box's background while disabled; a hidden key's text
const QColor kDarkGrey(0x40, 0x40, 0x40);  // a key's digits while its box is edited
const QColor kGrayText(0x80, 0x80, 0x80);  // the text of a disabled box, as the system draws it
const QColor kWhite(0xFF, 0xFF, 0xFF);

constexpr std::size_t kStringStyleIndex = 0;
constexpr std::size_t kKeysStyleIndex = 1;

std::size_t styleIndex(KeyStyle style) {
  return style == KeyStyle::EncryptionString ? kStringStyleIndex : kKeysStyleIndex;
}

QString indexedName(const char* name, std::size_t index) {
  return QString::fromLatin1(name) + QString::number(index);
}

// The design's Courier New 9.75 pt: a fixed-pitch font at that size.
QFont boxFont() { return fixedPitchFont(9.75); }

// A box's colours: white behind the text while enabled, silver while disabled.
void setBoxColours(QWidget& box, const QColor& text) {
  QPalette palette = box.palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Base, kWhite);
    palette.setColor(group, QPalette::Text, text);
  }
  palette.setColor(QPalette::Disabled, QPalette::Base, kSilver);
  palette.setColor(QPalette::Disabled, QPalette::Text, kGrayText);
  box.setPalette(palette);
}

bool leavesTheWindow(Qt::FocusReason reason) {
  return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
         reason == Qt::MenuBarFocusReason;
}

}  // namespace

// MaskEdBox1: a key in pairs of hexadecimal digits joined by dots, edited in place. Hexadecimal
// digits overwrite, Backspace blanks, the caret keys move; nothing else changes the text, neither
// pasting nor dropping nor an input method.
class EncryptionKeyDialog::KeyBox final : public QLineEdit {
 public:
  KeyBox(EncryptionKeyDialog& dialog, std::size_t key, KeySize size, QWidget* parent)
      : QLineEdit(parent), dialog_(&dialog), key_(key), size_(size) {
    setMaxLength(static_cast<int>(keyForm(size).displayLength));
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Whatever edit slips past the key handling (a middle-button paste, say) is undone.
    connect(this, &QLineEdit::textEdited, this, [this] { setText(shown_); });
  }

  // The only way the text changes.
  void setShown(const QString& text, int caret) {
    shown_ = text;
    setText(text);
    setCursorPosition(caret);
  }

  void setTextColour(const QColor& colour) { setBoxColours(*this, colour); }

  // A whole key shows in the box, whatever the font.
  QSize minimumSizeHint() const override {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QString look = QString::fromLatin1(keyForm(size_).hiddenLook.data(),
                                             static_cast<qsizetype>(keyForm(size_).hiddenLook.size()));
    // The text's own margins, 2 on each side, and a pixel for the caret.
    const QSize text(fontMetrics().horizontalAdvance(look) + 2 * 2 + 1, fontMetrics().height());
    return {style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this).width(),
            QLineEdit::minimumSizeHint().height()};
  }

  // The dialog is being destroyed: the focus changes of its going no longer reach it.
  void detach() { dialog_ = nullptr; }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
        event->ignore();  // the dialog's: OK and Cancel
        return;
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Home:
      case Qt::Key_End:
        QLineEdit::keyPressEvent(event);
        deselect();  // a selection would suggest a replace that typing does not do
        return;
      case Qt::Key_Backspace:
        edit(eraseKeyCharacter(current()));
        return;
      default:
        break;
    }
    if (event->matches(QKeySequence::Copy)) {
      QLineEdit::keyPressEvent(event);
      return;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0].unicode() < 0x80 &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
      edit(typeKeyCharacter(current(), static_cast<char>(typed[0].unicode()), size_));
    }
    event->accept();  // every other key is dropped
  }

  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    if (dialog_ != nullptr) dialog_->keyBoxFocusIn(key_);
  }

  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    if (dialog_ != nullptr) dialog_->keyBoxFocusOut(key_, event->reason());
  }

  // Tab and Shift+Tab leave the box only when its text passes.
  bool focusNextPrevChild(bool next) override {
    if (dialog_ != nullptr && !dialog_->mayLeaveKeyBox(key_)) return true;
    return QLineEdit::focusNextPrevChild(next);
  }

 private:
  KeyBoxEdit current() const {
    return {text().toStdString(), static_cast<std::size_t>(std::max(cursorPosition(), 0))};
  }
  void edit(const KeyBoxEdit& edited) {
    setShown(QString::fromStdString(edited.text), static_cast<int>(edited.caret));
  }

  EncryptionKeyDialog* dialog_;
  std::size_t key_;
  KeySize size_;
  QString shown_;
};

EncryptionKeyDialog::EncryptionKeyDialog(QWidget* owner, ManagerContext& context)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      context_(context),
      user_(this, context.GetText),
      dialog_(LoadEncryptionKeys(context.state, context.defaultKeys)),
      style_(dialog_.style),
      fmeEncryptionString_(new QGroupBox(this)),
      fmeWEPKeys_(new QGroupBox(this)),
      optEncryptionStyle_{new QRadioButton(this), new QRadioButton(this)},
      Picture1_{new QLabel(fmeEncryptionString_), new QLabel(fmeWEPKeys_)},
      lblInstruction_{new QLabel(fmeWEPKeys_), new QLabel(fmeEncryptionString_),
                      new QLabel(fmeEncryptionString_), new QLabel(fmeEncryptionString_)},
      txtEncryptionString_{new QLineEdit(fmeEncryptionString_), new QLineEdit(fmeEncryptionString_)},
      chkMaskEncryptionString_(new QCheckBox(fmeEncryptionString_)),
      optKeyToUse_{new QRadioButton(fmeWEPKeys_), new QRadioButton(fmeWEPKeys_),
                   new QRadioButton(fmeWEPKeys_), new QRadioButton(fmeWEPKeys_)},
      MaskEdBox1_{
          new KeyBox(*this, 0, dialog_.size, fmeWEPKeys_), new KeyBox(*this, 1, dialog_.size, fmeWEPKeys_),
          new KeyBox(*this, 2, dialog_.size, fmeWEPKeys_), new KeyBox(*this, 3, dialog_.size, fmeWEPKeys_)},
      cmdOK_(new QPushButton(this)),
      cmdCancel_(new QPushButton(this)),
      cmdHelp_(new QPushButton(this)) {
  const TextLookup& GetText = context_.GetText;
  setObjectName(QStringLiteral("frmEditEncryptKey"));
  setWindowTitle(uiText(GetText, dialog_.size == KeySize::Bits128 ? kTitle128 : kTitle40));

  fmeEncryptionString_->setObjectName(QStringLiteral("fmeEncryptionString"));
  fmeWEPKeys_->setObjectName(QStringLiteral("fmeWEPKeys"));
  // The frames' captions say what their style buttons say; the buttons stand in their place.
  for (QGroupBox* frame : {fmeEncryptionString_, fmeWEPKeys_}) frame->installEventFilter(this);
  // The toolkit would make every radio button under the dialog exclusive with the style buttons,
  // the key buttons in the frame included, and then uncheck a key button rather than the other
  // style: the two styles are a group of their own.
  auto* styles = new QButtonGroup(this);
  for (std::size_t i = 0; i < optEncryptionStyle_.size(); ++i) {
    styles->addButton(optEncryptionStyle_[i]);
    optEncryptionStyle_[i]->setObjectName(indexedName("optEncryptionStyle", i));
    optEncryptionStyle_[i]->setText(uiText(GetText, i == kStringStyleIndex ? kStringStyle : kKeysStyle));
    optEncryptionStyle_[i]->setAutoFillBackground(true);  // hides the frame's edge behind the caption
  }
  for (std::size_t i = 0; i < Picture1_.size(); ++i) {
    Picture1_[i]->setObjectName(indexedName("Picture1", i));
    Picture1_[i]->setPixmap(
        picture(i == 0 ? QStringLiteral("key_string.xpm") : QStringLiteral("key_hex.xpm")));
  }
  for (std::size_t i = 0; i < lblInstruction_.size(); ++i) {
    lblInstruction_[i]->setObjectName(indexedName("lblInstruction", i));
    lblInstruction_[i]->setText(uiText(GetText, kInstructions[i]));
  }
  lblInstruction_[0]->setWordWrap(true);
  lblInstruction_[3]->setWordWrap(true);
  for (std::size_t i = 0; i < txtEncryptionString_.size(); ++i) {
    QLineEdit* box = txtEncryptionString_[i];
    box->setObjectName(indexedName("txtEncryptionString", i));
    box->setMaxLength(static_cast<int>(kMaxEncryptionStringLength));
    box->setFont(boxFont());
    // Masked characters show as '*'; the toolkit's own mask is a dot.
    box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    setBoxColours(*box, Qt::black);
    box->clear();  // the string is never kept: both boxes open empty
    lblInstruction_[i + 1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblInstruction_[i + 1]->setBuddy(box);
  }
  chkMaskEncryptionString_->setObjectName(QStringLiteral("chkMaskEncryptionString"));
  chkMaskEncryptionString_->setText(uiText(GetText, kMaskStrings));
  connect(chkMaskEncryptionString_, &QCheckBox::toggled, this, [this](bool masked) {
    for (QLineEdit* box : txtEncryptionString_)
      box->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
  });
  chkMaskEncryptionString_->setChecked(true);
  for (QLineEdit* box : txtEncryptionString_) box->setEchoMode(QLineEdit::Password);

  for (std::size_t i = 0; i < optKeyToUse_.size(); ++i) {
    QRadioButton* option = optKeyToUse_[i];
    option->setObjectName(indexedName("optKeyToUse", i + 1));
    option->setText(uiText(GetText, kKeyToUse1 + static_cast<int32_t>(i)));
    // Out of the Tab order: a key's radio button hands the focus to its box at once, so Shift+Tab
    // from a box would land on its radio button and come straight back. A click or the
    // accelerator reaches it.
    option->setFocusPolicy(Qt::ClickFocus);
    option->installEventFilter(this);
    connect(option, &QRadioButton::clicked, this, [this, i] { selectKeyToUse(i); });
    KeyBox* box = MaskEdBox1_[i];
    box->setObjectName(indexedName("MaskEdBox1", i + 1));
    box->setFont(boxFont());
    showHiddenLook(i);
  }

  for (const auto& [button, name, text] :
       {std::tuple{cmdOK_, "cmdOK", kOK}, std::tuple{cmdCancel_, "cmdCancel", kCancel},
        std::tuple{cmdHelp_, "cmdHelp", kHelp}}) {
    button->setObjectName(QString::fromLatin1(name));
    button->setText(uiText(GetText, text));
  }
  cmdOK_->setDefault(true);
  // Cancel never needs a valid key: clicking it must not take the focus from a key box, whose
  // leaving would be checked first.
  cmdCancel_->setFocusPolicy(Qt::TabFocus);
  connect(cmdOK_, &QPushButton::clicked, this, &EncryptionKeyDialog::OK);
  connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(cmdHelp_, &QPushButton::clicked, this, &EncryptionKeyDialog::Help);

  place(dialog_.size);
  setTabOrder(optEncryptionStyle_[0], txtEncryptionString_[0]);
  setTabOrder(txtEncryptionString_[0], txtEncryptionString_[1]);
  setTabOrder(txtEncryptionString_[1], chkMaskEncryptionString_);
  setTabOrder(chkMaskEncryptionString_, optEncryptionStyle_[1]);
  setTabOrder(optEncryptionStyle_[1], MaskEdBox1_[0]);
  for (std::size_t i = 1; i < MaskEdBox1_.size(); ++i) setTabOrder(MaskEdBox1_[i - 1], MaskEdBox1_[i]);
  setTabOrder(MaskEdBox1_[3], cmdOK_);
  setTabOrder(cmdOK_, cmdCancel_);
  setTabOrder(cmdCancel_, cmdHelp_);

  optEncryptionStyle_[styleIndex(style_)]->setChecked(true);
  SwitchStyle(style_);
  for (std::size_t i = 0; i < optEncryptionStyle_.size(); ++i) {
    const KeyStyle style = i == kStringStyleIndex ? KeyStyle::EncryptionString : KeyStyle::EncryptionKeys;
    connect(optEncryptionStyle_[i], &QRadioButton::toggled, this, [this, style](bool on) {
      if (on) chooseStyle(style);
    });
  }
}

EncryptionKeyDialog::~EncryptionKeyDialog() {
  // The base classes hide the window and delete the boxes after this object is gone.
  closing_ = true;
  for (KeyBox* box : MaskEdBox1_) box->detach();
}

QLineEdit* EncryptionKeyDialog::MaskEdBox1(int key) const {
  return MaskEdBox1_.at(static_cast<std::size_t>(key - 1));
}

void EncryptionKeyDialog::place(KeySize size) {
  const KeyDialogLayout layout = keyDialogLayout(size);
  resize(pixelSize(*this, layout.client));
  fmeEncryptionString_->setGeometry(pixelRect(*this, layout.fmeEncryptionString));
  fmeWEPKeys_->setGeometry(pixelRect(*this, layout.fmeWEPKeys));
  for (std::size_t i = 0; i < 2; ++i) {
    optEncryptionStyle_[i]->setGeometry(pixelRect(*this, layout.optEncryptionStyle[i]));
    Picture1_[i]->setGeometry(pixelRect(*this, layout.Picture1[i]));
    txtEncryptionString_[i]->setGeometry(pixelRect(*this, layout.txtEncryptionString[i]));
  }
  for (std::size_t i = 0; i < 4; ++i) {
    lblInstruction_[i]->setGeometry(pixelRect(*this, layout.lblInstruction[i]));
    optKeyToUse_[i]->setGeometry(pixelRect(*this, layout.optKeyToUse[i]));
    MaskEdBox1_[i]->setGeometry(pixelRect(*this, layout.MaskEdBox1[i]));
  }
  chkMaskEncryptionString_->setGeometry(pixelRect(*this, layout.chkMaskEncryptionString));
  cmdOK_->setGeometry(pixelRect(*this, layout.cmdOK));
  cmdCancel_->setGeometry(pixelRect(*this, layout.cmdCancel));
  cmdHelp_->setGeometry(pixelRect(*this, layout.cmdHelp));
  setFixedSize(fitToText(*this));
}

void EncryptionKeyDialog::chooseStyle(KeyStyle style) {
  if (style == style_) return;
  // Leaving the keys style leaves the key box being edited; refused, everything stays.
  if (pendingBox_ >= 0 || (editingBox_ >= 0 && !mayLeaveKeyBox(static_cast<std::size_t>(editingBox_)))) {
    optEncryptionStyle_[styleIndex(style_)]->setChecked(true);
    return;
  }
  SwitchStyle(style);
}

void EncryptionKeyDialog::SwitchStyle(KeyStyle style) {
  style_ = style;
  const bool strings = style == KeyStyle::EncryptionString;
  const auto enableStrings = [this](bool enabled) {
    for (QLineEdit* box : txtEncryptionString_) box->setEnabled(enabled);
    for (std::size_t i = 1; i < lblInstruction_.size(); ++i) lblInstruction_[i]->setEnabled(enabled);
    chkMaskEncryptionString_->setEnabled(enabled);
  };
  const auto enableKeys = [this](bool enabled) {
    lblInstruction_[0]->setEnabled(enabled);
    for (QRadioButton* option : optKeyToUse_) option->setEnabled(enabled);
    for (KeyBox* box : MaskEdBox1_) box->setEnabled(enabled);
  };
  // The focus moves before the style it leaves is disabled: a disabled box cannot keep it.
  if (strings) {
    enableStrings(true);
    txtEncryptionString_[0]->setFocus(Qt::OtherFocusReason);
    enableKeys(false);
  } else {
    enableKeys(true);
    optKeyToUse_[dialog_.SelectedKey]->setChecked(true);
    MaskEdBox1_[dialog_.SelectedKey]->setFocus(Qt::OtherFocusReason);
    enableStrings(false);
  }
}

void EncryptionKeyDialog::selectKeyToUse(std::size_t key) {
  if (pendingBox_ >= 0 || closing_) return;
  optKeyToUse_[key]->setChecked(true);
  dialog_.SelectedKey = key;
  MaskEdBox1_[key]->setFocus(Qt::OtherFocusReason);
}

bool EncryptionKeyDialog::mayLeaveKeyBox(std::size_t key) {
  if (editingBox_ != static_cast<int>(key)) return true;
  KeyBox* box = MaskEdBox1_[key];
  switch (LeaveKeyBox(box->text().toStdString(), dialog_.size, user_, context_.GetText)) {
    case KeyBoxLeave::Accepted:
      dialog_.KeyDisplay[key] = box->text().toStdString();
      return true;
    case KeyBoxLeave::Revert:
      box->setShown(QString::fromStdString(dialog_.KeyDisplay[key]), 0);
      break;
    case KeyBoxLeave::ReEnter:
      break;
  }
  box->setFocus(Qt::OtherFocusReason);
  return false;
}

void EncryptionKeyDialog::keyBoxFocusIn(std::size_t key) {
  // Back from a message box or another window: the edit goes on. While a refused box waits for
  // its question, no other box opens.
  if (editingBox_ == static_cast<int>(key) || pendingBox_ >= 0) return;
  if (editingBox_ >= 0) showHiddenLook(static_cast<std::size_t>(editingBox_));
  editingBox_ = static_cast<int>(key);
  KeyBox* box = MaskEdBox1_[key];
  box->setTextColour(kDarkGrey);
  box->setShown(QString::fromStdString(dialog_.KeyDisplay[key]), 0);
}

void EncryptionKeyDialog::keyBoxFocusOut(std::size_t key, Qt::FocusReason reason) {
  if (leavesTheWindow(reason) || closing_ || pendingBox_ == static_cast<int>(key)) return;
  if (editingBox_ == static_cast<int>(key)) {
    const QString text = MaskEdBox1_[key]->text();
    if (!IsValidKey(text.toStdString(), dialog_.size)) {
      // A click has already moved the focus; nothing could refuse it. The question comes once the
      // click is handled, and the focus comes back.
      pendingBox_ = static_cast<int>(key);
      QMetaObject::invokeMethod(
          this, [this, key] { reclaimFocus(key); }, Qt::QueuedConnection);
      return;
    }
    dialog_.KeyDisplay[key] = text.toStdString();
    editingBox_ = -1;
  }
  showHiddenLook(key);
}

void EncryptionKeyDialog::reclaimFocus(std::size_t key) {
  if (pendingBox_ != static_cast<int>(key) || closing_) return;
  KeyBox* box = MaskEdBox1_[key];
  box->setFocus(Qt::OtherFocusReason);
  const KeyBoxLeave answer = LeaveKeyBox(box->text().toStdString(), dialog_.size, user_, context_.GetText);
  if (answer == KeyBoxLeave::Revert) box->setShown(QString::fromStdString(dialog_.KeyDisplay[key]), 0);
  if (answer == KeyBoxLeave::Accepted) dialog_.KeyDisplay[key] = box->text().toStdString();
  // What the click would have chosen is undone: the style and the key to use stay.
  optEncryptionStyle_[styleIndex(style_)]->setChecked(true);
  optKeyToUse_[dialog_.SelectedKey]->setChecked(true);
  pendingBox_ = -1;
  box->setFocus(Qt::OtherFocusReason);
}

void EncryptionKeyDialog::showHiddenLook(std::size_t key) {
  KeyBox* box = MaskEdBox1_[key];
  box->setTextColour(kSilver);
  box->setShown(QString::fromLatin1(keyForm(dialog_.size).hiddenLook.data(),
                                    static_cast<qsizetype>(keyForm(dialog_.size).hiddenLook.size())),
                0);
}

void EncryptionKeyDialog::OK() {
  if (pendingBox_ >= 0) return;
  if (style_ == KeyStyle::EncryptionKeys) {
    if (editingBox_ >= 0 && !mayLeaveKeyBox(static_cast<std::size_t>(editingBox_))) return;
    std::size_t transmitKey = dialog_.SelectedKey;
    for (std::size_t i = 0; i < optKeyToUse_.size(); ++i) {
      if (optKeyToUse_[i]->isChecked()) transmitKey = i;
    }
    ApplyEncryptionKeys(context_.state, dialog_.size, dialog_.KeyDisplay, transmitKey);
    accept();
    return;
  }
  switch (ApplyEncryptionString(context_.state, dialog_.size, txtEncryptionString_[0]->text().toStdString(),
                                txtEncryptionString_[1]->text().toStdString(), context_.keyLibrary, user_,
                                context_.GetText)) {
    case EncryptionStringOutcome::Applied:
      accept();
      return;
    case EncryptionStringOutcome::LengthRefused:
    case EncryptionStringOutcome::Mismatch:
    case EncryptionStringOutcome::CharacterRefused:
      txtEncryptionString_[0]->setFocus(Qt::OtherFocusReason);
      return;
    case EncryptionStringOutcome::LibraryUnavailable:
    case EncryptionStringOutcome::KeyUnusable:
      return;
  }
}

void EncryptionKeyDialog::Help() {
  if (pendingBox_ >= 0) return;
  ShowHelp(context_.programFolder, context_.fileExists, context_.opener, user_);
}

void EncryptionKeyDialog::done(int result) {
  closing_ = true;
  QDialog::done(result);
}

void EncryptionKeyDialog::showEvent(QShowEvent* event) {
  closing_ = false;
  QDialog::showEvent(event);
}

bool EncryptionKeyDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // A click in a frame, on its empty space, a label or a disabled control, chooses its style.
    if (watched == fmeEncryptionString_) optEncryptionStyle_[kStringStyleIndex]->setChecked(true);
    if (watched == fmeWEPKeys_) optEncryptionStyle_[kKeysStyleIndex]->setChecked(true);
  }
  if (event->type() == QEvent::FocusIn) {
    for (std::size_t i = 0; i < optKeyToUse_.size(); ++i) {
      if (watched == optKeyToUse_[i]) selectKeyToUse(i);
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace wbu::manager
