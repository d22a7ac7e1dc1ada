/*
 * Fetches a bridge's three log texts through IWbuTalk, clears its event log, and computes where
 * the log window's controls go. Reading and clearing each run in a session of their own, which is
 * closed before a failure message appears; a successful clear goes on to a full read, so both hand
 * back newly read texts. The geometry needs no device: logViewerMinimumSize gives the floor that
 * logViewerLayout takes as `minimum`.
 */
#include "core/log_viewer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/talk_text.h"

namespace wbu::manager {
namespace {

constexpr int32_t kClearFailedTitle = 12810;  // "Device not responding"
constexpr int32_t kClearFailedText = 12811;   // "Unabled to clear the event log."
constexpr int32_t kReadFailedTitle = 12812;   // "Device not responding"
constexpr int32_t kReadFailedText = 12813;    // "Unabled to read the event log from the device."

constexpr int32_t kButtonGap = 90;
constexpr int32_t kDesignButtonHeight = 375;
constexpr int32_t kButtonRowRight = 435;  // from the window's right edge
constexpr int32_t kBoxesLeft = 480;
constexpr int32_t kStripMargins = 555;  // the strip's width is the window's less this

using LogRead = HRESULT (WBU_STDMETHODCALLTYPE IWbuTalk::*)(BSTR* text, INT index);

// Only S_OK counts as opened; another success code such as S_FALSE also goes to FatalNetworkError.
void openSession(const DeviceAccess& access) {
  if (access.Talk.OpenSession() != S_OK) access.fatal.FatalNetworkError();
}

}  // namespace

std::string withCrLf(std::string_view text) {
  std::string converted;
  converted.reserve(text.size() + static_cast<std::size_t>(std::ranges::count(text, '\n')));
  for (const char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

std::optional<DeviceLogs> ReadDeviceLogs(const DeviceAccess& access, const TextLookup& GetText,
                                         int16_t device) {
  openSession(access);
  DeviceLogs logs;
  bool read = true;
  const std::array<std::pair<LogRead, std::string*>, 3> reads{
      {{&IWbuTalk::ReadEventLog, &logs.eventLog},
       {&IWbuTalk::ReadForwardTable, &logs.forwardTable},
       {&IWbuTalk::ReadRoamLog, &logs.roamLog}}};
  for (const auto& [call, box] : reads) {
    const LogRead method = call;
    const std::optional<std::string> text =
        textResult([&access, method, device](BSTR* out) { return (access.Talk.*method)(out, device); });
    if (!text) {
      read = false;
      // Leaving the loop instead of returning lets the one CloseSession below serve the failure
      // path too; texts already read are dropped with `logs`.
      break;
    }
    *box = withCrLf(*text);
  }
  access.Talk.CloseSession();  // the texts stand whatever closing answers
  if (!read) {
    access.user.showMessage(GetText(kReadFailedText), GetText(kReadFailedTitle), MessageIcon::Exclamation);
    return std::nullopt;
  }
  return logs;
}

std::optional<DeviceLogs> ClearDeviceEventLog(const DeviceAccess& access, const TextLookup& GetText,
                                              int16_t device) {
  openSession(access);
  const bool cleared = access.Talk.ClearEventLog(device) == S_OK;
  access.Talk.CloseSession();
  if (!cleared) {
    access.user.showMessage(GetText(kClearFailedText), GetText(kClearFailedTitle), MessageIcon::Exclamation);
    return std::nullopt;
  }
  // Opens a second session, so the one used for clearing has to be closed by now.
  return ReadDeviceLogs(access, GetText, device);
}

TwipSize logViewerMinimumSize(TwipSize buttons, int32_t tabs) {
  // Keeps cmdRefresh, the leftmost button, from starting left of the boxes. Buttons 1800 wide need
  // 480 + 5400 + 180 + 435 = 6495, more than the design's 6345.
  const int32_t row = kBoxesLeft + 3 * buttons.width + 2 * kButtonGap + kButtonRowRight;
  return {std::max({kLogViewerMinimumSize.width, row, tabs + kStripMargins}),
          kLogViewerMinimumSize.height + std::max(0, buttons.height - kDesignButtonHeight)};
}

LogViewerLayout logViewerLayout(TwipSize window, TwipSize buttons, TwipSize minimum) {
  const int32_t w = std::max(window.width, minimum.width);
  const int32_t h = std::max(window.height, minimum.height);
  const int32_t taller = std::max(0, buttons.height - kDesignButtonHeight);
  LogViewerLayout layout;
  layout.tabLogSelect = {240, 120, w - kStripMargins, h - 1275 - taller};
  // Ends 240 inside the strip at the right and at the bottom, so both sizes must change together.
  layout.txtLog = {kBoxesLeft, 600, w - 1035, h - 1995 - taller};
  // Taller buttons start higher by their excess, so the row's lower edge stays at h - 675.
  const int32_t top = h - 1050 - taller;
  layout.cmdClose = {w - kButtonRowRight - buttons.width, top, buttons.width, buttons.height};
  layout.cmdClear = {layout.cmdClose.left - kButtonGap - buttons.width, top, buttons.width, buttons.height};
  layout.cmdRefresh = {layout.cmdClear.left - kButtonGap - buttons.width, top, buttons.width, buttons.height};
  return layout;
}

}  // namespace wbu::manager
