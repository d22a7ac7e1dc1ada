/*
 * Answers a resize of the main window with nothing, a corrected size or a full placement, in that
 * order of checks. The placement is a chain: the frame comes from the window, cmdHelp and
 * cmdRefresh anchor the two button rows at the right, and the other buttons are set leftwards from
 * them. The minimum size uses the same margins and gaps, so a change to one needs the other.
 */
#include "core/main_window_layout.h"

#include <algorithm>
#include <initializer_list>

namespace wbu::manager {
namespace {

constexpr int32_t kDesignButtonHeight = 375;
constexpr int32_t kButtonGap = 90;

// How much taller the tallest button of a row is than the design's.
int32_t tallerThanDesign(std::initializer_list<TwipSize> row) {
  // Starting at 0 keeps low buttons from giving a negative excess: heights 475 and 435 give 100,
  // 300 alone gives 0.
  int32_t taller = 0;
  for (const TwipSize& button : row) taller = std::max(taller, button.height - kDesignButtonHeight);
  return taller;
}

}  // namespace

TwipSize mainWindowMinimumSize(const MainWindowButtonSizes& buttons) {
  // The frame's row between margins of 150 in a frame 420 narrower than the window; the window's
  // row from 150 to 435 before its right edge.
  const int32_t frameRow = 150 + buttons.cmdInfo.width + kButtonGap + buttons.cmdConfig.width + kButtonGap +
                           buttons.cmdRefresh.width + 150 + 420;
  const int32_t windowRow = 150 + buttons.cmdClose.width + kButtonGap + buttons.cmdHelp.width + 435;
  // Buttons 1215 wide need only 4545 and 3105, so 6345 stands.
  return {std::max({kMainWindowMinimumSize.width, frameRow, windowRow}),
          kMainWindowMinimumSize.height + tallerThanDesign({buttons.cmdHelp, buttons.cmdClose}) +
              tallerThanDesign({buttons.cmdRefresh, buttons.cmdConfig, buttons.cmdInfo})};
}

MainWindowResize resizeMainWindow(TwipSize window, bool minimised, const MainWindowButtonSizes& buttons) {
  if (minimised) return std::monostate{};
  const TwipSize minimum = mainWindowMinimumSize(buttons);
  // A 6000 x 4000 window with design buttons first gets 6345 x 4000, then 6345 x 4775.
  if (window.width < minimum.width) {
    return MainWindowSnap{{minimum.width, window.height}};
  }
  if (window.height < minimum.height) {
    return MainWindowSnap{{window.width, minimum.height}};
  }

  MainWindowLayout layout;
  TwipRect& frame = layout.fmeWirelessNetwork;
  frame = {150, 150, window.width - 420,
           window.height - 1200 - tallerThanDesign({buttons.cmdHelp, buttons.cmdClose})};

  const TwipSize help = buttons.cmdHelp;
  layout.cmdHelp = {window.width - help.width - 435, window.height - help.height - 525, help.width,
                    help.height};
  const TwipSize close = buttons.cmdClose;
  layout.cmdClose = {layout.cmdHelp.left - close.width - kButtonGap, layout.cmdHelp.top, close.width,
                     close.height};

  const TwipSize refresh = buttons.cmdRefresh;
  // Measured in the frame, so the frame's size must be set before this.
  layout.cmdRefresh = {frame.width - refresh.width - 150, frame.height - refresh.height - 150, refresh.width,
                       refresh.height};
  const TwipSize config = buttons.cmdConfig;
  layout.cmdConfig = {layout.cmdRefresh.left - config.width - kButtonGap, layout.cmdRefresh.top, config.width,
                      config.height};
  const TwipSize info = buttons.cmdInfo;
  layout.cmdInfo = {layout.cmdConfig.left - info.width - kButtonGap, layout.cmdRefresh.top, info.width,
                    info.height};

  // With design buttons the tree ends 75 above the frame's button row.
  layout.tvwBRIDGEList = {150, 300, frame.width - 300,
                          frame.height - 900 - tallerThanDesign({refresh, config, info})};
  return layout;
}

}  // namespace wbu::manager
