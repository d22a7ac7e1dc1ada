/*
 * Pins down how an address typed into four text boxes is filtered, split, normalised and checked.
 * Keys are judged against the text they would produce, whole strings are spread over the boxes or
 * refused, and the checks either accept the boxes or name one to go back to. The rules depend on
 * the AddressField: an IP address, a subnet mask and a gateway treat empty and zero boxes
 * differently. The table rows share no state, so each can be changed alone.
 */
#include "core/address_rules.h"

#include <gtest/gtest.h>

#include "named_case.h"
#include "test_support.h"

namespace wbu::manager {
namespace {

using com::test::CaseName;
using test::PrintTo;

struct KeyCase {
  const char* name;
  int32_t key;
  const char* text;
  // Where the key goes in; the length characters from here on are selected and get replaced.
  int32_t start;
  int32_t length;
  int32_t kept;  // 0: dropped
};

class FilterOctetKeyTest : public testing::TestWithParam<KeyCase> {};

// A kept key comes back unchanged, a dropped one as 0. The digit is judged in place: '9' at
// position 1 of "25" would make 295 and is dropped, while '9' over the first two characters of
// "255" leaves 95 and is kept. The range rule has an exception: '1' after "100" is kept, so this
// filter does not hold a box to three digits.
TEST_P(FilterOctetKeyTest, KeepsOnlyKeysThatLeaveANumberUpTo255) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(FilterOctetKey(c.key, c.text, c.start, c.length), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FilterOctetKeyTest,
    testing::Values(KeyCase{"digitIntoEmptyBox", '2', "", 0, 0, '2'},
                    KeyCase{"secondDigit", '5', "2", 1, 0, '5'},
                    KeyCase{"thirdDigitMaking256", '6', "25", 2, 0, 0},
                    KeyCase{"thirdDigitMaking255", '5', "25", 2, 0, '5'},
                    KeyCase{"betweenDigitsMaking295", '9', "25", 1, 0, 0},
                    KeyCase{"beforeDigitsMaking125", '1', "25", 0, 0, '1'},
                    KeyCase{"replacingFirstOf199Making399", '3', "199", 0, 1, 0},
                    KeyCase{"replacingMiddleOf199Making159", '5', "199", 1, 1, '5'},
                    KeyCase{"backspace", kBackspaceKey, "199", 3, 0, kBackspaceKey},
                    KeyCase{"letter", 'a', "1", 1, 0, 0}, KeyCase{"minus", '-', "", 0, 0, 0},
                    KeyCase{"digitWithTwoSelected", '9', "255", 0, 2, '9'},
                    KeyCase{"fourthDigitIntoFullBox", '1', "100", 3, 0, '1'}),
    CaseName{});

TEST(AddressBoxes, SplitFillsBoxesAndLeavesThoseItCannotFill) {
  AddressBoxes boxes;
  splitIntoBoxes("192.168.1.20", boxes);
  EXPECT_EQ(boxes, (AddressBoxes{"192", "168", "1", "20"}));

  // The letters mark boxes that were not written: 300 and 256 exceed 255, so the first and last
  // keep theirs.
  AddressBoxes kept{"a", "b", "c", "d"};
  splitIntoBoxes("300.2.3.256", kept);
  EXPECT_EQ(kept, (AddressBoxes{"a", "2", "3", "d"}));

  AddressBoxes short_{"a", "b", "c", "d"};
  splitIntoBoxes("10.1", short_);  // one dot: box 0 from it; the rest, "1", goes to box 3
  EXPECT_EQ(short_, (AddressBoxes{"10", "b", "c", "1"}));

  // The dots are written even between empty boxes, so an untouched address is not an empty text.
  EXPECT_EQ(addressText({"", "", "", ""}), "...");
}

// Leading zeros go in either case, but only the mask turns an empty box into 0. A gateway box must
// stay empty, because four empty boxes mean no gateway.
TEST(AddressBoxes, LeavingABoxWritesItsNumber) {
  EXPECT_EQ(normalisedBox("007", AddressField::IpAddress), "7");
  EXPECT_EQ(normalisedBox("", AddressField::SubnetMask), "0");
  EXPECT_EQ(normalisedBox("", AddressField::Gateway), "");
  EXPECT_EQ(normalisedBox("010", AddressField::Gateway), "10");
}

struct MaskCase {
  const char* name;
  AddressBoxes boxes;
  bool valid;
};

class SubnetMaskTest : public testing::TestWithParam<MaskCase> {};

// Both entry points must agree on each mask; checkSubnetMask returns a refusal, so no value means
// valid.
TEST_P(SubnetMaskTest, OnlyLeadingOneBits) {
  const MaskCase& c = GetParam();
  EXPECT_EQ(IsValidSubnetMask(addressText(c.boxes), c.boxes), c.valid);
  EXPECT_EQ(!checkSubnetMask(c.boxes).has_value(), c.valid);
}

// 248 is 11111000 in binary and passes, 250 is 11111010 and has a hole. All zeros has no hole but
// is refused too.
INSTANTIATE_TEST_SUITE_P(
    Masks, SubnetMaskTest,
    testing::Values(MaskCase{"slash21", {"255", "255", "248", "0"}, true},
                    MaskCase{"slash30", {"255", "255", "255", "252"}, true},
                    MaskCase{"slash1", {"128", "0", "0", "0"}, true},
                    MaskCase{"allOnes", {"255", "255", "255", "255"}, true},
                    MaskCase{"holeInTheMiddle", {"255", "0", "255", "0"}, false},
                    MaskCase{"notABitBoundary", {"255", "255", "250", "0"}, false},
                    MaskCase{"firstZero", {"0", "255", "255", "255"}, false},
                    MaskCase{"allZero", {"0", "0", "0", "0"}, false},
                    MaskCase{"emptyBox", {"255", "", "0", "0"}, false},
                    MaskCase{"partialThenNonZero", {"255", "254", "1", "0"}, false}),
    CaseName{});

TEST(AddressChecks, IpAddressAndGatewayRules) {
  EXPECT_TRUE(IsValidIPAddress("10.0.0.1"));
  for (const char* refused : {"10..0.1", ".10.0.1", "10.0.0.", "0.0.0.0"}) {
    EXPECT_FALSE(IsValidIPAddress(refused)) << refused;
  }
  EXPECT_TRUE(IsValidGateway("0.0.0.0"));
  EXPECT_FALSE(IsValidGateway("10..0.1"));
}

struct CheckCase {
  const char* name;
  AddressField field;
  AddressBoxes boxes;
  std::optional<int32_t> refusedBox;  // nothing: accepted
};

class ApplyAddressCheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(ApplyAddressCheckTest, RefusesWithTheFieldsMessageAndFocusBox) {
  const CheckCase& c = GetParam();
  const std::optional<InputRefusal> refusal =
      c.field == AddressField::IpAddress ? checkIpAddress(c.boxes) : checkGateway(c.boxes);
  // Must stop the test on a mismatch, since refusedBox is dereferenced below whenever there is a
  // refusal.
  ASSERT_EQ(refusal.has_value(), c.refusedBox.has_value());
  if (!refusal) return;
  EXPECT_EQ(refusal->box, *c.refusedBox);
  if (c.field == AddressField::IpAddress) {
    EXPECT_EQ(refusal->titleId, 12511);
    EXPECT_EQ(refusal->textId, 12512);
    EXPECT_EQ(refusal->focus, InputControl::IpAddressBox);
  } else {
    EXPECT_EQ(refusal->titleId, 12515);
    EXPECT_EQ(refusal->textId, 12516);
    EXPECT_EQ(refusal->focus, InputControl::GatewayBox);
  }
}

// An empty box is reported as box 0, not as itself: 10, empty, 0, 1 gives 0. A zero last box gives
// 3.
INSTANTIATE_TEST_SUITE_P(
    Checks, ApplyAddressCheckTest,
    testing::Values(CheckCase{"ipAccepted", AddressField::IpAddress, {"10", "0", "0", "1"}, std::nullopt},
                    CheckCase{"ipLastBoxZero", AddressField::IpAddress, {"10", "0", "0", "0"}, 3},
                    CheckCase{"ipFirstBoxZero", AddressField::IpAddress, {"0", "1", "2", "3"}, 0},
                    CheckCase{"ipEmptyBox", AddressField::IpAddress, {"10", "", "0", "1"}, 0},
                    CheckCase{"ipAllZero", AddressField::IpAddress, {"0", "0", "0", "0"}, 0},
                    CheckCase{"gatewayAllEmptyIsNone", AddressField::Gateway, {"", "", "", ""}, std::nullopt},
                    CheckCase{"gatewaySomeEmpty", AddressField::Gateway, {"10", "", "", ""}, 0},
                    CheckCase{"gatewayLastZero", AddressField::Gateway, {"10", "0", "0", "0"}, 3},
                    CheckCase{"gatewayFirstZero", AddressField::Gateway, {"0", "0", "0", "1"}, 0},
                    CheckCase{"gatewayAccepted", AddressField::Gateway, {"10", "0", "0", "254"}, std::nullopt}),
    CaseName{});

TEST(AddressValues, WholeTextsAsTheBoxesCouldHoldThem) {
  EXPECT_EQ(boxesFromValue("192.168.001.20", AddressField::IpAddress), (AddressBoxes{"192", "168", "1", "20"}));
  // An empty part is allowed here, but the number of parts must be four.
  EXPECT_EQ(boxesFromValue("10..0.1", AddressField::IpAddress), (AddressBoxes{"10", "", "0", "1"}));
  // Unlike splitIntoBoxes, one bad part refuses the whole text instead of leaving that box alone.
  for (const char* impossible : {"300.1.1.1", "1.2.3", "1.2.3.4.5", "1.2.3.x", "1.2.3.1000", "-1.2.3.4", ""}) {
    EXPECT_FALSE(boxesFromValue(impossible, AddressField::IpAddress).has_value()) << impossible;
  }
}

}  // namespace
}  // namespace wbu::manager
