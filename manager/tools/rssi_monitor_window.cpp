#include "tools/rssi_monitor_window.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <functional>

#include "windows/fit_to_text.h"
#include "windows/twips_geometry.h"
#include "windows/window_texts.h"

namespace wbu::manager {
namespace {

constexpr int32_t kTitle = 12830;         // "RSSI Monitor"
constexpr int32_t kLongTerm = 12831;      // "Long Term Statistics"
constexpr int32_t kMovingWindow = 12832;  // "Moving Window Statistics"

QFont titleFont() {
  QFont font(QStringLiteral("Times New Roman"));
  font.setPointSize(18);
  font.setBold(true);
  return font;
}

// The pictures' own font, which their legends and labels are written in: the design's 8 points,
// smaller where this system's font would not fit the longest legend word into its box.
QFont chartFont(const QFont& windowFont) {
  QFont font = windowFont;
  font.setStyleStrategy(QFont::NoAntialias);
  constexpr qreal kSmallest = 6;
  for (qreal size = 8; size >= kSmallest; size -= 0.5) {
    font.setPointSizeF(size);
    if (QFontMetrics(font).horizontalAdvance(QStringLiteral("Packet Count")) <=
        kRssiLegendRight - kRssiLegendLeft)
      break;
  }
  return font;
}

}  // namespace

// A chart as the window shows it: the painter's picture, as it stands.
class RssiMonitorWindow::ChartPicture final : public QWidget {
 public:
  ChartPicture(QWidget* parent, std::function<const QImage&()> image)
      : QWidget(parent), image_(std::move(image)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, image_());
  }

 private:
  std::function<const QImage&()> image_;
};

RssiMonitorWindow::RssiMonitorWindow(QWidget* owner, ManagerContext& context, TimerSource& timers)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint),
      context_(context),
      user_(this, context.GetText),
      lblGraphName1_(new QLabel(this)),
      lblGraphName2_(new QLabel(this)),
      Picture1_(
          new ChartPicture(this, [this]() -> const QImage& { return painter_->picture(RssiChart::Upper); })),
      Picture2_(
          new ChartPicture(this, [this]() -> const QImage& { return painter_->picture(RssiChart::Lower); })) {
  const TextLookup& GetText = context_.GetText;
  setObjectName(QStringLiteral("frmRSSI"));
  setWindowTitle(uiText(GetText, kTitle));
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  black.setColor(QPalette::WindowText, Qt::white);
  setPalette(black);
  setAutoFillBackground(true);

  const std::array<std::pair<QLabel*, int32_t>, 2> titles{
      {{lblGraphName1_, kLongTerm}, {lblGraphName2_, kMovingWindow}}};
  for (const auto& [label, text] : titles) {
    label->setFont(titleFont());
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setText(uiText(GetText, text));
    label->hide();  // until the first good reading
  }
  lblGraphName1_->setObjectName(QStringLiteral("lblGraphName1"));
  lblGraphName2_->setObjectName(QStringLiteral("lblGraphName2"));
  Picture1_->setObjectName(QStringLiteral("Picture1"));
  Picture2_->setObjectName(QStringLiteral("Picture2"));

  const QSize title(std::max(textNeeds(*lblGraphName1_, 0).width(), textNeeds(*lblGraphName2_, 0).width()),
                    QFontMetrics(titleFont()).height());
  const RssiMonitorLayout layout = rssiMonitorLayout(twipSize(*this, title));
  setFixedSize(pixelSize(*this, layout.client));
  lblGraphName1_->setGeometry(pixelRect(*this, layout.lblGraphName1));
  Picture1_->setGeometry(pixelRect(*this, layout.Picture1));
  lblGraphName2_->setGeometry(pixelRect(*this, layout.lblGraphName2));
  Picture2_->setGeometry(pixelRect(*this, layout.Picture2));
  // Both charts take the upper one's size.
  const RssiChartGeometry geometry = rssiChartGeometry(Picture1_->width(), Picture1_->height());
  Picture2_->resize(Picture1_->size());
  painter_ = std::make_unique<RssiChartPainter>(geometry, chartFont(font()));
  monitor_ = std::make_unique<RssiMonitor>(DeviceAccess{context_.state, context_.Talk, user_, context_.fatal},
                                           GetText, context_.state.SelectedDevice, geometry, timers, *this);
}

RssiMonitorWindow::~RssiMonitorWindow() {
  // A window that goes without being closed still ends its readings and session.
  if (!closed_) {
    closed_ = true;
    monitor_->Unload();
  }
}

void RssiMonitorWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // Once the window is up: the session and the readings start from the event loop, not from
  // inside the showing.
  QMetaObject::invokeMethod(this, &RssiMonitorWindow::activate, Qt::QueuedConnection);
}

void RssiMonitorWindow::activate() {
  if (closed_) return;
  painter_->clear();
  Picture1_->update();
  Picture2_->update();
  // The black charts are drawn before the bridge is asked anything.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  monitor_->Activate();
}

void RssiMonitorWindow::done(int result) {
  if (!closed_) {
    closed_ = true;
    monitor_->QueryUnload();
    monitor_->Unload();
  }
  QDialog::done(result);
}

void RssiMonitorWindow::showChartTitles() {
  lblGraphName1_->show();
  lblGraphName2_->show();
}

void RssiMonitorWindow::drawTick(const RssiTick& tick, const RssiStatistics& statistics) {
  painter_->tick(tick, statistics);
  Picture1_->update();
  Picture2_->update();
}

void RssiMonitorWindow::closeWindow() { reject(); }

}  // namespace wbu::manager
