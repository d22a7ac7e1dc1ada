/*
 * Answers a resize with nothing, a corrected size or a full set of positions, and leaves applying
 * the answer to the caller. The frame is computed first because the tree and the buttons inside it
 * are measured from its size, while cmdHelp and cmdClose are measured from the window.
 */
#include "core/main_window_layout.h"

namespace wbu::manager {

MainWindowResize resizeMainWindow(TwipSize window, bool minimised, const MainWindowButtonSizes& buttons) {
  // Tested before the size, so that a minimised window is never answered with a snap.
  if (minimised) return std::monostate{};
  if (window.width < kMainWindowMinimumSize.width) {
    return MainWindowSnap{{kMainWindowMinimumSize.width, window.height}};
  }
  if (window.height < kMainWindowMinimumSize.height) {
    return MainWindowSnap{{window.width, kMainWindowMinimumSize.height}};
  }

  MainWindowLayout layout;
  // At the minimum window of 6345 x 4775 the frame comes out as 5925 x 3575.
  TwipRect& frame = layout.fmeWirelessNetwork;
  frame = {150, 150, window.width - 420, window.height - 1200};

  const TwipSize help = buttons.cmdHelp;
  layout.cmdHelp = {window.width - help.width - 435, window.height - help.height - 525, help.width,
                    help.height};
  const TwipSize close = buttons.cmdClose;
  layout.cmdClose = {layout.cmdHelp.left - close.width - 90, layout.cmdHelp.top, close.width, close.height};

  const TwipSize refresh = buttons.cmdRefresh;
  layout.cmdRefresh = {frame.width - refresh.width - 150, frame.height - refresh.height - 150, refresh.width,
                       refresh.height};
  const TwipSize config = buttons.cmdConfig;
  layout.cmdConfig = {layout.cmdRefresh.left - config.width - 90, layout.cmdRefresh.top, config.width,
                      config.height};
  const TwipSize info = buttons.cmdInfo;
  layout.cmdInfo = {layout.cmdConfig.left - info.width - 90, layout.cmdRefresh.top, info.width, info.height};

  // The tree ends 600 twips above the frame's bottom edge, which leaves room for buttons up to 450
  // high with their margin of 150.
  layout.tvwBRIDGEList = {150, 300, frame.width - 300, frame.height - 900};
  return layout;
}

}  // namespace wbu::manager
