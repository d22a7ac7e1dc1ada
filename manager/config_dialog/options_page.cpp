/*
 * Builds the options page in code from twip coordinates and moves settings between a device record
 * and the controls. The constructor creates three frames with their controls, places them, then
 * connects the signals. fill turns a record into ticks, threshold text and channel entries;
 * collect copies the controls' state out without checking it. Edits lead to changed() unless the
 * shared loading flag is true, so a caller that wants a silent fill raises the flag first. The
 * threshold box has extra handling: rtsClicked enables and colours it, and eventFilter screens its
 * keys and normalises its text when it loses the focus.
 */
#include "config_dialog/options_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "config_dialog/dotted_quad_field.h"
#include "windows/twips_geometry.h"
#include "windows/window_texts.h"

namespace wbu::manager {
namespace {

constexpr int32_t kRatesCaption = 12421;        // "Transmit rate settings"
constexpr int32_t kReservationCaption = 12422;  // "Medium reservation"
constexpr int32_t kChannelCaption = 12423;      // "Channel"
// Base of four consecutive text numbers: box i takes kFirstRateText + i, so box 2 shows text
// 12442.
constexpr int32_t kFirstRateText = 12440;       // "11 Mbps", then 5.5, 2, 1
constexpr int32_t kEnableReservation = 12444;   // "Enable medium reservation"
constexpr int32_t kThresholdLabel = 12445;      // "RTS Threshold: "
constexpr int32_t kBytesLabel = 12446;          // "bytes. (Max. 1528)"
constexpr int32_t kChannelLabel = 12483;        // "Channel:"

// Twips inside the rates frame, 285 apart, one top for each entry of chkTxRate_.
constexpr std::array<int32_t, 4> kRateTops{360, 645, 930, 1215};
constexpr int32_t kGap = 60;  // between a label and the control after it

// place is in twips and is converted with the page as reference. The page becomes the Qt parent
// and so owns the returned box.
QGroupBox* frame(QWidget* page, const char* name, const QString& title, TwipRect place) {
  auto* box = new QGroupBox(title, page);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(pixelRect(*page, place));
  return box;
}

}  // namespace

OptionsPage::OptionsPage(QWidget* parent, const TextLookup& GetText, const bool& loading)
    : QWidget(parent), loading_(loading) {
  setObjectName(QStringLiteral("picTabBack2"));
  QGroupBox* rates = frame(this, "fmeTxRateSettings", uiText(GetText, kRatesCaption), {120, 120, 5055, 1695});
  QGroupBox* reservation =
      frame(this, "fmeMediumReservation", uiText(GetText, kReservationCaption), {120, 1920, 5055, 1455});
  QGroupBox* channel = frame(this, "fmeChannel", uiText(GetText, kChannelCaption), {120, 3480, 5055, 1215});

  for (std::size_t i = 0; i < chkTxRate_.size(); ++i) {
    auto* box = new QCheckBox(uiText(GetText, kFirstRateText + static_cast<int32_t>(i)), rates);
    box->setObjectName(QStringLiteral("chkTxRate%1").arg(i));
    // Only the corner of the rectangle counts; adjustSize then takes the size from the caption.
    box->move(pixelRect(*this, {1920, kRateTops[i], 0, 0}).topLeft());
    box->adjustSize();
    // The flag is read when the signal fires, so raising it at any later time still silences the
    // box.
    connect(box, &QCheckBox::toggled, this, [this] {
      if (!loading_) emit changed();
    });
    chkTxRate_[i] = box;
  }

  chkRTS_ = new QCheckBox(uiText(GetText, kEnableReservation), reservation);
  chkRTS_->setObjectName(QStringLiteral("chkRTS"));
  chkRTS_->move(pixelRect(*this, {1080, 480, 0, 0}).topLeft());
  chkRTS_->adjustSize();
  lblRTS_ = new QLabel(uiText(GetText, kThresholdLabel), reservation);
  lblRTS_->setObjectName(QStringLiteral("lblRTS"));
  lblRTS_->move(pixelRect(*this, {1080, 885, 0, 0}).topLeft());
  lblRTS_->adjustSize();
  txtRTS_ = new QLineEdit(reservation);
  txtRTS_->setObjectName(QStringLiteral("txtRTS"));
  txtRTS_->setMaxLength(static_cast<int>(kRtsThresholdLength));
  // The left edge of 0 is provisional, as it is for the bytes label and the channel list;
  // placeAfterLabels sets it from the label's width.
  txtRTS_->setGeometry(pixelRect(*this, {0, 840, 555, 285}));
  txtRTS_->installEventFilter(this);
  // Paste and the like may bring anything; only digits can stand in the box.
  txtRTS_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), txtRTS_));
  lblRTS_->setBuddy(txtRTS_);
  lblRTSBytes_ = new QLabel(uiText(GetText, kBytesLabel), reservation);
  lblRTSBytes_->setObjectName(QStringLiteral("lblRTSBytes"));
  lblRTSBytes_->move(pixelRect(*this, {0, 885, 0, 0}).topLeft());
  lblRTSBytes_->adjustSize();
  // The labels' text baselines level with the box's text.
  for (QLabel* label : {lblRTS_, lblRTSBytes_}) {
    label->setGeometry(label->x(), txtRTS_->y(), label->width(), txtRTS_->height());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }

  lblChannel_ = new QLabel(uiText(GetText, kChannelLabel), channel);
  lblChannel_->setObjectName(QStringLiteral("lblChannel"));
  lblChannel_->move(pixelRect(*this, {1440, 540, 0, 0}).topLeft());
  lblChannel_->adjustSize();
  cmbChannel_ = new QComboBox(channel);
  cmbChannel_->setObjectName(QStringLiteral("cmbChannel"));
  cmbChannel_->setGeometry(pixelRect(*this, {0, 480, 1095, 315}));
  lblChannel_->setGeometry(lblChannel_->x(), cmbChannel_->y(), lblChannel_->width(), cmbChannel_->height());
  lblChannel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblChannel_->setBuddy(cmbChannel_);
  // Needs the final label widths, so it has to follow the adjustSize calls.
  placeAfterLabels();

  connect(chkRTS_, &QCheckBox::toggled, this, &OptionsPage::rtsClicked);
  connect(txtRTS_, &QLineEdit::textChanged, this, [this] {
    if (!loading_) emit changed();
  });
  connect(cmbChannel_, &QComboBox::currentIndexChanged, this, [this] {
    if (!loading_) emit changed();
  });
}

void OptionsPage::fill(const DeviceSettings& record) {
  const TxRateBoxes ticks = ticksFromTransmitRate(record.TransmitRate);
  for (std::size_t i = 0; i < chkTxRate_.size(); ++i) chkTxRate_[i]->setChecked(ticks[i]);
  const ReservationControls reservation = reservationFromRecord(record.MediumReservation);
  chkRTS_->setChecked(reservation.on);
  txtRTS_->setText(QString::fromStdString(reservation.threshold));
  // toggled fires only when the tick changes. On a new page an unticked record changes nothing,
  // and without this call the threshold box would stay enabled and white.
  rtsClicked();
  cmbChannel_->clear();
  const ChannelList channels = channelListFromMap(record.ChannelMap, record.Channel);
  for (const std::string& entry : channels.entries) cmbChannel_->addItem(QString::fromStdString(entry));
  // Qt makes the first entry added to an empty combo box current, so "no selection" has to be set
  // explicitly with -1.
  cmbChannel_->setCurrentIndex(channels.selected ? static_cast<int>(*channels.selected) : -1);
  placeAfterLabels();
}

void OptionsPage::collect(ConfigControls& controls) const {
  for (std::size_t i = 0; i < chkTxRate_.size(); ++i) controls.rates[i] = chkTxRate_[i]->isChecked();
  controls.reservation = {chkRTS_->isChecked(), txtRTS_->text().toStdString()};
  // With nothing selected the channel stays empty, and planApply then plans no SetChannel.
  controls.channel.reset();
  if (cmbChannel_->currentIndex() >= 0) controls.channel = cmbChannel_->currentText().toStdString();
}

// Works from left to right, because the bytes label is placed from the threshold box's new
// position. With lblRTS_ at x 72, 80 pixels wide, and a gap of 4, the box moves to 156; if it is
// 37 wide, the bytes label goes to 197.
void OptionsPage::placeAfterLabels() {
  const int gap = pixelSize(*this, {kGap, 0}).width();
  txtRTS_->move(lblRTS_->x() + lblRTS_->width() + gap, txtRTS_->y());
  lblRTSBytes_->move(txtRTS_->x() + txtRTS_->width() + gap, lblRTSBytes_->y());
  cmbChannel_->move(lblChannel_->x() + lblChannel_->width() + gap, cmbChannel_->y());
}

void OptionsPage::rtsClicked() {
  const bool on = chkRTS_->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{lblRTS_, lblRTSBytes_, txtRTS_}) control->setEnabled(on);
  QPalette palette = txtRTS_->palette();
  // Without a colour group, setColor covers the disabled state too, so the grey shows while the
  // box is disabled.
  palette.setColor(QPalette::Base, on ? QColor(255, 255, 255) : QColor(192, 192, 192));
  txtRTS_->setPalette(palette);
  // While loading, only the look is brought up to date: no edit is reported and the focus stays
  // where it is.
  if (loading_) return;
  emit changed();
  // Unticking has just disabled the box, and on a page that is not showing it is invisible; in
  // both cases the focus is left alone.
  if (txtRTS_->isEnabled() && txtRTS_->isVisible()) txtRTS_->setFocus(Qt::OtherFocusReason);
}

bool OptionsPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtRTS_) {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // typesCharacter has to come first: the second test reads the first character of the key's
      // text, which must not be empty. Backspace is passed as kBackspaceKey whatever its text is.
      if (typesCharacter(*key) &&
          !rtsKeyAccepted(key->key() == Qt::Key_Backspace ? kBackspaceKey : key->text().front().unicode())) {
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // Switching windows or opening a popup does not count as leaving the box, so half-typed text
      // survives it.
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        // textChanged fires only if the text really differs, so leaving a box that is already
        // normalised does not report an edit.
        txtRTS_->setText(QString::fromStdString(normalisedThreshold(txtRTS_->text().toStdString())));
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace wbu::manager
