#include "protocol/serial_id.h"

#include <gtest/gtest.h>

#include <string>

namespace wbu::protocol {
namespace {

struct SerialCase {
  std::string serial;
  std::uint32_t id;
};

class SerialId : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SerialId, DerivesTheDeviceId) {
  EXPECT_EQ(deriveIdFromSerial(GetParam().serial), GetParam().id) << GetParam().serial;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialId,
    ::testing::Values(SerialCase{"HNM0123456", 0x0401E240},  // t = 1
                      SerialCase{"HNR0123456", 0x0801E240},  // t = 2
                      SerialCase{"HNX0123456", 0x0001E240},  // t = 0
                      SerialCase{"HQM0123456", 0x0401E240},  // "HQ" as "HN"
                      SerialCase{"HNMx-00001", 0x040FFFFF},  // a negative number, kept to 20 bits
                      SerialCase{"HNM01234567", 0},          // 11 characters
                      SerialCase{"HN", 0},
                      SerialCase{"0112345678AB", 0x0C360021},  // a = 0, b = 12, d = 3456, c = 33
                      SerialCase{"0112345678ab", 0x0C360021},  // lower case pairs with 'a'
                      SerialCase{"01123456784B",
                                 0x0C360000 | ((41 - 41) & 63)},  // '4' pairs character 11 with 2
                      SerialCase{"0212345678AZ", (1u << 30) | 0x0C360000 | ((25 | 0x20) & 63)},
                      SerialCase{"0102345678AB", 0},  // "0102" is below 103 and not all digits
                      SerialCase{"0012345", 12345},   // digits only
                      SerialCase{"", 0}, SerialCase{"12AB", 0}, SerialCase{"4294967295", 0xFFFFFFFF}));

TEST(SerialIdRules, ACharacterFromTheUpperHalfCountsBelowSmallA) {
  // Character 11 is 0xE9: below 'a', so character 12 is measured from 'A'.
  const std::string serial = std::string("0112345678") + static_cast<char>(0xE9) + "C";
  EXPECT_EQ(deriveIdFromSerial(serial), 0x0C360000u | ((2 | 0x20) & 63));
}

TEST(SerialIdRules, AtoiReadsSignsSpacesAndLeadingDigits) {
  EXPECT_EQ(atoiOf(" 42x"), 42);
  EXPECT_EQ(atoiOf("-7"), -7);
  EXPECT_EQ(atoiOf("+9"), 9);
  EXPECT_EQ(atoiOf("x1"), 0);
  EXPECT_EQ(atoiOf(""), 0);
}

TEST(SerialIdRules, TextEndsAtTheFirstZeroByte) {
  EXPECT_EQ(deriveIdFromSerial(std::string("0012345\0AB", 10)), 12345u);
}

}  // namespace
}  // namespace wbu::protocol
