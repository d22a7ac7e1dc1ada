/*
 * Checks growToFit, which lays out spans along one axis when some need more length than designed.
 * It takes spans as start, designed length and needed length, plus the container's extent, and
 * gives back starts, lengths and a new extent.
 */
#include "core/grow_to_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wbu::manager {
namespace {

// Edges keep at least 5 from the edge before them, unless the design put them closer.
constexpr int32_t kClosest = 5;

// The spans keep their order from input to result, and a needed length below the designed one, or
// 0, leaves the length as it is.
struct GrowCase {
  const char* name;
  std::vector<DesignedSpan> spans;
  int32_t extent;
  std::vector<PlacedSpan> placed;
  int32_t grownExtent;
};

class GrowToFitTest : public ::testing::TestWithParam<GrowCase> {};

TEST_P(GrowToFitTest, PlacesEverySpanAndTheContainer) {
  const GrowCase& c = GetParam();
  const GrownAxis grown = growToFit(c.spans, c.extent, kClosest);
  EXPECT_EQ(grown.spans, c.placed);
  EXPECT_EQ(grown.extent, c.grownExtent);
}

// In the second case the first span's end moves from 30 to 40; its gap of 10 to the next may
// shrink to 5, so the next starts at 45. Where a span stretches to hold another, the inner ends at
// 55 instead of 38, the designed gap of 2 is kept, giving 57, and the container's gap of 10
// shrinks to 5, giving 62.
INSTANTIATE_TEST_SUITE_P(
    Cases, GrowToFitTest,
    ::testing::Values(
        GrowCase{
            "NothingNeedsMoreThanItsDesign", {{10, 20, 15}, {40, 20, 0}}, 100, {{10, 20}, {40, 20}}, 100},
        GrowCase{"AGrownSpanPushesTheNextOnAsFarAsItMust",
                 {{10, 20, 30}, {40, 20, 0}},
                 100,
                 {{10, 30}, {45, 20}},
                 100},
        GrowCase{
            "AGapCloserThanTheClosestIsKept", {{10, 20, 30}, {33, 20, 0}}, 100, {{10, 30}, {43, 20}}, 100},
        GrowCase{"FreeRoomTakesTheGrowth", {{10, 20, 25}, {100, 10, 0}}, 120, {{10, 25}, {100, 10}}, 120},
        GrowCase{"GrowthsOneAfterTheOtherAddUp", {{0, 10, 15}, {12, 10, 15}}, 25, {{0, 15}, {17, 15}}, 35},
        GrowCase{"ASpanAcrossAGrownOneHoldsItWhileItFits",
                 {{0, 100, 0}, {10, 20, 30}},
                 110,
                 {{0, 100}, {10, 30}},
                 110},
        GrowCase{
            "ASpanAcrossAGrownOneStretchesToHoldIt", {{0, 40, 0}, {10, 28, 45}}, 50, {{0, 57}, {10, 45}}, 62},
        GrowCase{"SpansThatStartTogetherStillDo",
                 {{10, 20, 30}, {32, 10, 0}, {32, 50, 0}},
                 90,
                 {{10, 30}, {42, 10}, {42, 50}},
                 97},
        GrowCase{"SpansThatEndTogetherStillDo", {{0, 20, 30}, {5, 15, 0}}, 30, {{0, 30}, {5, 25}}, 35},
        GrowCase{
            "TheMostNeededOfSpansEndingTogetherWins", {{0, 10, 20}, {5, 5, 20}}, 10, {{0, 25}, {5, 20}}, 25},
        GrowCase{"TheContainerHoldsASpanThatReachedPastIt", {{40, 20, 0}}, 50, {{40, 20}}, 60},
        GrowCase{"ASpanOfNoLengthKeepsNone", {{10, 0, 5}, {20, 5, 0}}, 30, {{10, 0}, {20, 5}}, 30},
        GrowCase{
            "ASpanBeforeTheContainersStartGrowsToo", {{-5, 10, 20}, {10, 5, 0}}, 20, {{-5, 20}, {20, 5}}, 30},
        GrowCase{"AnEmptyContainerKeepsItsLength", {}, 70, {}, 70}),
    [](const ::testing::TestParamInfo<GrowCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace wbu::manager
