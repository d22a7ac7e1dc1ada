/*
 * Checks the pure geometry of the main window and the conversion between twips and pixels.
 * resizeMainWindow answers with one of three alternatives: nothing for a minimised window, a
 * corrected size when a side is too small, or the full set of control rectangles. The tests first
 * ask which alternative came back and then compare its contents.
 */
#include "core/main_window_layout.h"

#include <gtest/gtest.h>

#include <variant>

#include "core/twips.h"

namespace wbu::manager {
namespace {

// The widths differ except for Help and Info, so a position computed from the wrong button's width
// mostly shows up in the expected rectangles.
const MainWindowButtonSizes kButtons{
    .cmdHelp = {1215, 375},
    .cmdClose = {1095, 375},
    .cmdRefresh = {1335, 360},
    .cmdConfig = {1455, 360},
    .cmdInfo = {1215, 360},
};

// One call corrects one side. 6000 x 3000 gives 6345 x 3000, and passing that size in again gives
// 6345 x 4775; a height below the minimum is left standing while the width is still wrong.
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
    // Stops on the wrong alternative, since std::get would throw std::bad_variant_access.
    ASSERT_TRUE(std::holds_alternative<MainWindowSnap>(resize));
    EXPECT_EQ(std::get<MainWindowSnap>(resize).size, c.snapped);
  }
}

// The size is far below the minimum on purpose: the minimised flag has to win over the snap.
TEST(MainWindowResizeTest, MinimisedWindowIsLeftAlone) {
  EXPECT_TRUE(std::holds_alternative<std::monostate>(resizeMainWindow({1000, 500}, true, kButtons)));
}

TEST(MainWindowResizeTest, PlacesTheFrameButtonsAndTree) {
  // Both rows are chained from the right with gaps of 90. At the design size Close is at 7830 - 90
  // - 1095 = 6645 and Config at 7575 - 90 - 1455 = 6030. The frame takes the window less 420 in
  // width and 1200 in height, in both cases.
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

// An inch has 1440 twips. At 96 dpi a pixel is 15 twips, so 7 twips (0.47 pixel) round to 0 and 8
// (0.53) to 1; at 120 dpi a pixel is 12 twips.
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
