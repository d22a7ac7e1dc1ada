/*
 * Checks the rules that turn a bridge's option records into what the dialog's controls show, and
 * the controls back into record text. Transmit rates become four ticks, the medium reservation
 * becomes a switch with a threshold, and a channel bit map becomes a list with a selection.
 * Reading is lenient: unknown rates are dropped and a missing channel falls back to a lower one
 * where there is one.
 */
#include "core/option_rules.h"

#include <gtest/gtest.h>

#include "named_case.h"
#include "test_support.h"

namespace wbu::manager {
namespace {

using com::test::CaseName;
using test::PrintTo;

struct RateCase {
  const char* name;
  const char* transmitRate;
  TxRateBoxes ticks;  // 11, 5.5, 2, 1
  const char* written;
};

class TransmitRateTest : public testing::TestWithParam<RateCase> {};

// The text is built from the expected ticks, not from the parsed ones, so a parsing error cannot
// hide a formatting error.
TEST_P(TransmitRateTest, TicksAndTextBack) {
  const RateCase& c = GetParam();
  EXPECT_EQ(ticksFromTransmitRate(c.transmitRate), c.ticks);
  EXPECT_EQ(transmitRateText(c.ticks), c.written);
}

// Ticks run from the highest rate down, while the text is written in ascending order: "11 1" ticks
// the first and last box and comes back as "1 11". The 5.5 box is written as 5, and "5.4" is
// rounded to that same code.
INSTANTIATE_TEST_SUITE_P(
    Rates, TransmitRateTest,
    testing::Values(RateCase{"all", "1 2 5 11", {true, true, true, true}, "1 2 5 11"},
                    RateCase{"elevenOnly", "11", {true, false, false, false}, "11"},
                    RateCase{"empty", "", {false, false, false, false}, ""},
                    RateCase{"twoAndEleven", "2 11", {true, false, true, false}, "2 11"},
                    RateCase{"unknownCodesTickNothing", "3 54", {false, false, false, false}, ""},
                    RateCase{"anyOrderGivesAscending", "11 1", {true, false, false, true}, "1 11"},
                    RateCase{"decimalRoundsToItsCode", "5.4 2", {false, true, true, false}, "2 5"}),
    CaseName{});

TEST(MediumReservation, FromRecordAndBack) {
  EXPECT_EQ(reservationFromRecord("none").on, false);
  EXPECT_EQ(reservationFromRecord(" none ").threshold, "");
  const ReservationControls on = reservationFromRecord("1528");
  EXPECT_TRUE(on.on);
  EXPECT_EQ(on.threshold, "1528");
  // Reading cuts the text to four characters and does not apply the upper limit; that is left to
  // normalisedThreshold.
  EXPECT_EQ(reservationFromRecord("123456").threshold, "1234");

  // The switch decides: a threshold left in the box is ignored while it is off.
  EXPECT_EQ(mediumReservationValue({false, "500"}), "none");
  EXPECT_EQ(mediumReservationValue({true, "0100"}), "100");
  EXPECT_EQ(mediumReservationValue({true, ""}), "0");
}

TEST(MediumReservation, ThresholdBoxTakesDigitsAndHoldsItsRange) {
  EXPECT_TRUE(rtsKeyAccepted('7'));
  // Code 8 is backspace, which must pass or the box could not be corrected.
  EXPECT_TRUE(rtsKeyAccepted(8));
  EXPECT_FALSE(rtsKeyAccepted('a'));
  EXPECT_FALSE(rtsKeyAccepted('-'));
  EXPECT_EQ(normalisedThreshold("2000"), "1528");
  // 1528 is the highest threshold, and anything above is lowered to it rather than refused.
  EXPECT_EQ(normalisedThreshold("1529"), "1528");
  EXPECT_EQ(normalisedThreshold("1528"), "1528");
  EXPECT_EQ(normalisedThreshold("0"), "0");
  EXPECT_EQ(normalisedThreshold(""), "0");
  EXPECT_EQ(normalisedThreshold("0100"), "100");
}

// Bit n of the map stands for channel n + 1. The selection is an index into the entries, not a
// channel number, and is empty when nothing is selected.
struct ChannelCase {
  const char* name;
  int32_t map;
  const char* channel;
  std::vector<std::string> entries;
  std::optional<std::size_t> selected;
};

class ChannelListTest : public testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelListTest, ListsTheMapAndSelectsTheChannel) {
  const ChannelCase& c = GetParam();
  const ChannelList list = channelListFromMap(c.map, c.channel);
  EXPECT_EQ(list.entries, c.entries);
  EXPECT_EQ(list.selected, c.selected);
}

const std::vector<std::string> kOneToEleven{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
const std::vector<std::string> kOneToFourteen{"1", "2", "3", "4",  "5",  "6",  "7",
                                              "8", "9", "10", "11", "12", "13", "14"};

// 0b100101 has bits 0, 2 and 5 set, giving channels 1, 3 and 6. Channel 5 is not among them, so
// the highest one below it, 3, is selected at index 1. Channel 15 gets no such fallback, although
// 14 is listed. A negative map lists nothing, even though -1 has every bit set.
INSTANTIATE_TEST_SUITE_P(
    Channels, ChannelListTest,
    testing::Values(ChannelCase{"elevenChannelsSixSelected", 0x7FF, "6", kOneToEleven, 5},
                    ChannelCase{"fourteenChannels", 0x3FFF, "14", kOneToFourteen, 13},
                    ChannelCase{"bitsAbove13AddNothing", 0x7FFFFFFF, "1", kOneToFourteen, 0},
                    ChannelCase{"notInMapSelectsHighestBelow", 0b100101, "5", {"1", "3", "6"}, 1},
                    ChannelCase{"notInMapNoneBelow", 0b100, "2", {"3"}, std::nullopt},
                    ChannelCase{"above14SelectsNothing", 0x3FFF, "15", kOneToFourteen, std::nullopt},
                    ChannelCase{"emptyMap", 0, "6", {}, std::nullopt},
                    ChannelCase{"negativeMap", -1, "6", {}, std::nullopt}),
    CaseName{});

}  // namespace
}  // namespace wbu::manager
