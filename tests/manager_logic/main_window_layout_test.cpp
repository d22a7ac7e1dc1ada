/*
 * Checks how the main window answers a resize and how twips convert to pixels. resizeMainWindow
 * gives one of three results: nothing for a minimised window, a snap to a larger size, or a full
 * layout once the size is large enough. A snap corrects one dimension and relies on the resize it
 * raises to correct the other, so the cases feed one snap's result back in as the next window. The
 * minimum comes from mainWindowMinimumSize and depends on the button sizes, as does the layout.
 */
#include "core/main_window_layout.h"

#include <gtest/gtest.h>

#include <variant>

#include "core/twips.h"

namespace wbu::manager {
namespace {

const MainWindowButtonSizes kButtons{
    .cmdHelp = {1215, 375},
    .cmdClose = {1095, 375},
    .cmdRefresh = {1335, 360},
    .cmdConfig = {1455, 360},
    .cmdInfo = {1215, 360},
};

// Both dimensions of 6000 x 3000 are too small, yet the result keeps the height of 3000. The third
// case starts from that snapped width and raises the height to 4775. A window one twip short, such
// as 6344 or 4774, still snaps.
TEST(MainWindowResizeTest, SnapsTheWidthFirstThenTheHeight) {
  const struct {
    TwipSize window;
    TwipSize snapped;
  } cases[] = {
      {{6000, 3000}, {6345, 3000}},  // both too small: the width first
      {{6344, 9000}, {6345, 9000}},
      {{6345, 3000}, {6345, 4775}},  // the Resize the width snap raised
      {{9480, 4774}, {9480, 4775}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window.width << " x " << c.window.height);
    const MainWindowResize resize = resizeMainWindow(c.window, false, kButtons);
    ASSERT_TRUE(std::holds_alternative<MainWindowSnap>(resize));
    EXPECT_EQ(std::get<MainWindowSnap>(resize).size, c.snapped);
  }
}

// The size is far below the minimum, so without the minimised flag this call would snap.
TEST(MainWindowResizeTest, MinimisedWindowIsLeftAlone) {
  EXPECT_TRUE(std::holds_alternative<std::monostate>(resizeMainWindow({1000, 500}, true, kButtons)));
}

// The window's row is placed from the right: Help starts at 9480 - 435 - 1215 = 7830 and Close at
// 7830 - 90 - 1095 = 6645. Refresh, Config, Info and the tree are measured from the frame's
// corner, not the window's: Refresh starts at 9060 - 150 - 1335 = 7575. The tree ends at 300 +
// 3495 = 3795, which is 90 above these buttons of 360; a button of 375 would leave 75.
TEST(MainWindowResizeTest, PlacesTheFrameButtonsAndTree) {
  const struct {
    TwipSize window;
    MainWindowLayout layout;
  } cases[] = {
      // The design size.
      {{9480, 5595},
       {.fmeWirelessNetwork = {150, 150, 9060, 4395},
        .cmdHelp = {7830, 4695, 1215, 375},
        .cmdClose = {6645, 4695, 1095, 375},
        .cmdRefresh = {7575, 3885, 1335, 360},
        .cmdConfig = {6030, 3885, 1455, 360},
        .cmdInfo = {4725, 3885, 1215, 360},
        .tvwBRIDGEList = {150, 300, 8760, 3495}}},
      // The smallest size.
      {{6345, 4775},
       {.fmeWirelessNetwork = {150, 150, 5925, 3575},
        .cmdHelp = {4695, 3875, 1215, 375},
        .cmdClose = {3510, 3875, 1095, 375},
        .cmdRefresh = {4440, 3065, 1335, 360},
        .cmdConfig = {2895, 3065, 1455, 360},
        .cmdInfo = {1590, 3065, 1215, 360},
        .tvwBRIDGEList = {150, 300, 5625, 2675}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window.width << " x " << c.window.height);
    const MainWindowResize resize = resizeMainWindow(c.window, false, kButtons);
    ASSERT_TRUE(std::holds_alternative<MainWindowLayout>(resize));
    EXPECT_EQ(std::get<MainWindowLayout>(resize), c.layout);
  }
}

// The design's size is a floor: an Info button of 2000 needs 5330 in width and leaves 6345
// standing. At 4000 the frame's row needs 7330, and a Help button of 6000 makes the window's row
// need 7890. Extra height over 375 adds up across the two rows, 45 + 30.
TEST(MainWindowResizeTest, TheMinimumGrowsWhereTheButtonsNeedIt) {
  const TwipSize design{1215, 375};
  const auto buttons = [&design](TwipSize info, TwipSize help) {
    return MainWindowButtonSizes{
        .cmdHelp = help, .cmdClose = design, .cmdRefresh = design, .cmdConfig = design, .cmdInfo = info};
  };
  const struct {
    const char* name;
    MainWindowButtonSizes buttons;
    TwipSize minimum;
  } cases[] = {
      {"the design's buttons", buttons(design, design), {6345, 4775}},
      {"a wider button that still fits", buttons({2000, 375}, design), {6345, 4775}},
      // The frame's row: margins of 150, three buttons, two gaps of 90; the frame 420 narrower.
      {"a frame button too wide for the row",
       buttons({4000, 375}, design),
       {150 + 4000 + 90 + 1215 + 90 + 1215 + 150 + 420, 4775}},
      // The window's row: 150 before Close, a gap of 90, Help and 435 after it.
      {"a window button too wide for the row",
       buttons(design, {6000, 375}),
       {150 + 1215 + 90 + 6000 + 435, 4775}},
      {"taller buttons in both rows", buttons({1215, 420}, {1215, 405}), {6345, 4775 + 45 + 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mainWindowMinimumSize(c.buttons), c.minimum);
    // This size is below each case's minimum in both dimensions, so the snap takes the new width
    // and keeps 4000.
    const MainWindowResize below = resizeMainWindow({6000, 4000}, false, c.buttons);
    ASSERT_TRUE(std::holds_alternative<MainWindowSnap>(below));
    EXPECT_EQ(std::get<MainWindowSnap>(below).size, (TwipSize{c.minimum.width, 4000}));
    // The minimum itself is accepted, so a snapped window settles instead of snapping again.
    EXPECT_TRUE(std::holds_alternative<MainWindowLayout>(resizeMainWindow(c.minimum, false, c.buttons)));
  }
}

// Help and Close are 60 higher than the design's 375, which the frame loses. The tree loses that
// and the 45 of the frame's own row: 3495 - 60 - 45 = 3390.
TEST(MainWindowResizeTest, TallerButtonsTakeTheirHeightFromTheFrameAndTheTree) {
  const MainWindowButtonSizes tall{.cmdHelp = {1215, 435},
                                   .cmdClose = {1215, 435},
                                   .cmdRefresh = {1500, 420},
                                   .cmdConfig = {1215, 420},
                                   .cmdInfo = {1215, 420}};
  const MainWindowResize resize = resizeMainWindow({9480, 5595}, false, tall);
  ASSERT_TRUE(std::holds_alternative<MainWindowLayout>(resize));
  const MainWindowLayout& layout = std::get<MainWindowLayout>(resize);
  const TwipRect& frame = layout.fmeWirelessNetwork;
  EXPECT_EQ(frame, (TwipRect{150, 150, 9060, 4395 - 60}));
  // The gaps of the design: 150 between the frame and the window's row, 75 between the tree and
  // the frame's row; both rows keep their bottoms.
  EXPECT_EQ(layout.cmdHelp.top - (frame.top + frame.height), 150);
  EXPECT_EQ(layout.cmdHelp.top + layout.cmdHelp.height, 5595 - 525);
  EXPECT_EQ(layout.cmdRefresh.top - (layout.tvwBRIDGEList.top + layout.tvwBRIDGEList.height), 75);
  EXPECT_EQ(layout.cmdRefresh.top + layout.cmdRefresh.height, frame.height - 150);
  EXPECT_EQ(layout.cmdRefresh.left + layout.cmdRefresh.width, frame.width - 150);
  EXPECT_EQ(layout.cmdConfig.left + 1215 + 90, layout.cmdRefresh.left);
}

// An inch is 1440 twips, so one pixel is 15 twips at 96 dpi and 12 at 120. At 96 dpi, 7 twips are
// 0.47 pixel and give 0, while 8 are 0.53 and give 1.
TEST(TwipsTest, ConvertsThroughTheLogicalDpiRoundingToTheNearest) {
  EXPECT_EQ(twipsToPixels(15, 96), 1);
  EXPECT_EQ(twipsToPixels(9480, 96), 632);
  EXPECT_EQ(twipsToPixels(7, 96), 0);
  EXPECT_EQ(twipsToPixels(8, 96), 1);
  EXPECT_EQ(twipsToPixels(1440, 144), 144);
  EXPECT_EQ(pixelsToTwips(632, 96), 9480);
  EXPECT_EQ(pixelsToTwips(1, 120), 12);
}

}  // namespace
}  // namespace wbu::manager
