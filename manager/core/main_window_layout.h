#pragma once

// The Resize rule of frmWBUMan, in twips: the window never gets smaller than 6345 x 4775 (or what
// its buttons need), the frame and the tree grow with it, the buttons keep their sizes and stay at
// the bottom right.

#include <cstdint>
#include <variant>

namespace wbu::manager {

struct TwipSize {
  int32_t width = 0;
  int32_t height = 0;

  friend bool operator==(const TwipSize&, const TwipSize&) = default;
};

struct TwipRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;

  friend bool operator==(const TwipRect&, const TwipRect&) = default;
};

inline constexpr TwipSize kMainWindowMinimumSize{6345, 4775};

// The buttons' own sizes, which the layout keeps: the design's 1215 x 375, or larger where a
// caption needs it.
struct MainWindowButtonSizes {
  TwipSize cmdHelp;
  TwipSize cmdClose;
  TwipSize cmdRefresh;
  TwipSize cmdConfig;
  TwipSize cmdInfo;
};

// Where everything goes. fmeWirelessNetwork, cmdHelp and cmdClose are placed in the window;
// tvwBRIDGEList, cmdRefresh, cmdConfig and cmdInfo in the frame.
struct MainWindowLayout {
  TwipRect fmeWirelessNetwork;
  TwipRect cmdHelp;
  TwipRect cmdClose;
  TwipRect cmdRefresh;
  TwipRect cmdConfig;
  TwipRect cmdInfo;
  TwipRect tvwBRIDGEList;

  friend bool operator==(const MainWindowLayout&, const MainWindowLayout&) = default;
};

// The window is too small: give it this size, which raises Resize again. The width is corrected
// first, the height on the next Resize.
struct MainWindowSnap {
  TwipSize size;

  friend bool operator==(const MainWindowSnap&, const MainWindowSnap&) = default;
};

// The least outer size: 6345 x 4775, or more where a row of buttons would not fit across, and
// taller by as much as the buttons are taller than the design's, so that the tree keeps its height.
TwipSize mainWindowMinimumSize(const MainWindowButtonSizes& buttons);

// Nothing (std::monostate) while the window is minimised.
using MainWindowResize = std::variant<std::monostate, MainWindowSnap, MainWindowLayout>;

// window: the window's outer size, as Resize sees it. Buttons taller than the design's take their
// height from the frame (the window's row) or the tree (the frame's row).
MainWindowResize resizeMainWindow(TwipSize window, bool minimised, const MainWindowButtonSizes& buttons);

}  // namespace wbu::manager
