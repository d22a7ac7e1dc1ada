/*
 * Runs the RSSI monitor from first activation to close. Activate opens the session, clears and
 * enables the statistics and starts Timer2, whose first good reading starts Timer1. Timer2 fills
 * statistics_ and positions_; Timer1 hands them to the ticker and the view, so the charts keep
 * moving between readings. An unsupported or silent bridge leads through closeOnError to
 * closeWindow, which comes back as QueryUnload and Unload.
 */
#include "core/rssi_monitor.h"

#include <algorithm>
#include <utility>

namespace wbu::manager {
namespace {

constexpr int32_t kUnsupportedTitle = 12840;    // "Unsupported firmware"
constexpr int32_t kUnsupportedText = 12841;     // "The firmware of the unit does not support RSSI"
constexpr int32_t kNotRespondingTitle = 12842;  // "Device not responding"
constexpr int32_t kNotRespondingText = 12843;   // "Unabled to read RSSI statistics from the device."

// retval of the RSSI calls.
constexpr INT kAnswered = 0;
constexpr INT kUnsupported = 1;
constexpr INT kNoAnswer = 2;

constexpr TwipSize kWindow{9090, 9090};
// The window's border and caption: what its outer size holds beyond the client area.
constexpr TwipSize kWindowChrome{120, 405};
constexpr int32_t kGap = 300;

}  // namespace

RssiMonitorLayout rssiMonitorLayout(TwipSize title) {
  const int32_t titleHeight = title.height;
  RssiMonitorLayout layout;
  const int32_t width = std::max(kWindow.width - kWindowChrome.width, title.width);
  layout.window = {width + kWindowChrome.width, kWindow.height};
  // For titles 300 high: (9090 - 300 - 600 - 300) / 2 = 3945 per chart, the lower one from 4845 to
  // 8790, so the window becomes 8790 + 405 = 9195 high.
  const int32_t pictureHeight = (kWindow.height - kGap - 2 * titleHeight - kGap) / 2;
  // The titles centre over the charts, which fill the client area's width.
  layout.lblGraphName1 = {0, 0, width, titleHeight};
  layout.Picture1 = {0, titleHeight, width, pictureHeight};
  layout.lblGraphName2 = {0, titleHeight + pictureHeight + kGap, width, titleHeight};
  layout.Picture2 = {0, layout.lblGraphName2.top + titleHeight, width, pictureHeight};
  // The charts' height counts the window's outer height; the client area, which is the caption's
  // height shorter, grows to hold the lower chart whole.
  layout.client = {width, layout.Picture2.top + pictureHeight};
  layout.window.height = layout.client.height + kWindowChrome.height;
  return layout;
}

RssiMonitor::RssiMonitor(const DeviceAccess& access, TextLookup GetText, int16_t device,
                         const RssiChartGeometry& geometry, TimerSource& timers, RssiMonitorView& view)
    : access_(access),
      GetText_(std::move(GetText)),
      device_(device),
      geometry_(geometry),
      view_(view),
      Timer1_(timers.makeTimer([this] { Timer1_Timer(); })),
      Timer2_(timers.makeTimer([this] { Timer2_Timer(); })),
      ticker_(geometry) {
  Timer2_->setInterval(kReadIntervalMs);
}

RssiMonitor::~RssiMonitor() = default;

template <typename Call>
HRESULT RssiMonitor::talk(Call&& call) {
  inCall_ = true;
  const HRESULT result = std::forward<Call>(call)(access_.Talk);
  inCall_ = false;
  return result;
}

void RssiMonitor::closeOnError(int32_t textId, int32_t titleId) {
  access_.user.showMessage(GetText_(textId), GetText_(titleId), MessageIcon::Exclamation);
  // Set before closeWindow, because the closing runs Unload, which reads it to leave out
  // GetRSSI_Disable.
  closingOnError_ = true;
  view_.closeWindow();
}

void RssiMonitor::Activate() {
  if (activated_ || unloaded_) return;
  // Set before the first call: window events go on while a call waits, and a second activation
  // must not open another session.
  activated_ = true;
  sessionOpen_ = true;  // closed at the end whatever the opening did
  if (talk([](IWbuTalk& Talk) { return Talk.OpenSession(); }) != S_OK) access_.fatal.FatalNetworkError();
  INT cleared = 0;
  if (talk([&](IWbuTalk& Talk) { return Talk.GetRSSI_Clear(device_, &cleared); }) != S_OK) {
    access_.fatal.FatalNetworkError();
  }
  switch (cleared) {
    case kAnswered:
      Timer2_->start();
      break;
    case kUnsupported:
      closeOnError(kUnsupportedText, kUnsupportedTitle);
      return;
    case kNoAnswer:
      closeOnError(kNotRespondingText, kNotRespondingTitle);
      return;
    default:
      break;  // goes on, without readings
  }
  if (!statisticsEnabled_) {
    // -1 is none of the known answers, so a result left unwritten does not count as enabled.
    INT enabled = -1;
    if (talk([&](IWbuTalk& Talk) { return Talk.GetRSSI_Enable(device_, &enabled); }) != S_OK) {
      access_.fatal.FatalNetworkError();
    }
    if (enabled == kAnswered) statisticsEnabled_ = true;
  }
  // Not started here: there are no positions to draw until a reading succeeds.
  Timer1_->setInterval(kChartIntervalMs);
}

void RssiMonitor::Timer2_Timer() {
  if (inCall_ || unloaded_) return;
  // A local copy, so that a failed reading leaves the last good figures in statistics_.
  RssiStatistics read;
  INT result = -1;
  const HRESULT called = talk([&](IWbuTalk& Talk) {
    return Talk.GetRSSI_GetStats(device_, &read.lastPacket, &read.longTermCount, &read.longTermMinimum,
                                 &read.longTermAverage, &read.longTermMaximum, &read.windowCount,
                                 &read.windowMinimum, &read.windowAverage, &read.windowMaximum, &result);
  });
  if (called == S_OK && result == kAnswered) {
    statistics_ = read;
    positions_ = rssiChartPositions(statistics_, geometry_);
    if (!Timer1_->isActive()) {
      Timer1_->start();
      view_.showChartTitles();
    }
    return;
  }
  // An unknown answer is passed over and the next reading tries again. A failed call goes on to
  // the not-responding message; it does not end the program as in Activate.
  if (called == S_OK && result != kUnsupported && result != kNoAnswer) return;
  // Stopped before the message, so that no further reading can raise a second one.
  Timer2_->stop();
  if (called == S_OK && result == kUnsupported) {
    closeOnError(kUnsupportedText, kUnsupportedTitle);
  } else {
    closeOnError(kNotRespondingText, kNotRespondingTitle);
  }
}

void RssiMonitor::Timer1_Timer() {
  if (unloaded_) return;
  // About five ticks fall to one reading; those without new figures draw level lines at the same
  // rows.
  view_.drawTick(ticker_.next(positions_), statistics_);
}

void RssiMonitor::QueryUnload() {
  Timer1_->stop();
  Timer2_->stop();
}

void RssiMonitor::Unload() {
  if (unloaded_) return;
  QueryUnload();
  // Set before the calls below, so that a second Unload arriving while they wait returns at once.
  unloaded_ = true;
  // Disabling needs the session, so it comes before CloseSession; its failure does not hold up the
  // close.
  if (statisticsEnabled_ && !closingOnError_) {
    INT disabled = -1;
    talk([&](IWbuTalk& Talk) { return Talk.GetRSSI_Disable(device_, &disabled); });
    if (disabled == kAnswered) statisticsEnabled_ = false;
  }
  if (sessionOpen_) {
    talk([](IWbuTalk& Talk) { return Talk.CloseSession(); });
    sessionOpen_ = false;
  }
}

}  // namespace wbu::manager
