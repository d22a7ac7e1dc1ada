/*
 * Checks that reads leaving the byte span come back empty, and that offsets near SIZE_MAX do not
 * wrap round into the valid range.
 */
#include "protocol/byte_reader.h"

#include <gtest/gtest.h>

#include <array>

namespace wbu::protocol {
namespace {

TEST(ByteReader, ReadsBigAndLittleEndianInsideTheBytes) {
  const std::array<std::uint8_t, 5> bytes{0x12, 0x34, 0x56, 0x78, 0x9A};
  const ByteReader in(bytes);
  EXPECT_EQ(in.u8(4), 0x9A);
  EXPECT_EQ(in.be16(0), 0x1234);
  EXPECT_EQ(in.le16(0), 0x3412);
  // Bytes 1 to 4 are the last four, so this read ends exactly at the end and must still succeed.
  EXPECT_EQ(in.be32(1), 0x3456789Au);
}

TEST(ByteReader, RefusesEveryReadThatWouldPassTheEnd) {
  const std::array<std::uint8_t, 5> bytes{1, 2, 3, 4, 5};
  const ByteReader in(bytes);
  EXPECT_FALSE(in.u8(5));
  EXPECT_FALSE(in.be16(4));
  EXPECT_FALSE(in.be32(2));
  EXPECT_FALSE(in.be32(SIZE_MAX - 1));  // an offset whose sum with the width overflows
  // SIZE_MAX + 2 wraps to 1, which a plain sum check would accept.
  EXPECT_FALSE(in.has(SIZE_MAX, 2));
  // upTo shortens instead of refusing: 100 bytes asked for at offset 3 of 5 give the remaining 2.
  EXPECT_EQ(in.upTo(3, 100).size(), 2u);
  EXPECT_TRUE(in.upTo(9, 1).empty());
}

TEST(ByteReader, TextStopsAtZeroAtTheWidthAndAtTheEnd) {
  const std::array<std::uint8_t, 6> bytes{'a', 'b', 0, 'c', 'd', 'e'};
  const ByteReader in(bytes);
  EXPECT_EQ(in.text(0, 6), "ab");
  EXPECT_EQ(in.text(3, 2), "cd");
  EXPECT_EQ(in.text(3, 32), "cde");
  EXPECT_EQ(in.text(7, 4), "");
}

}  // namespace
}  // namespace wbu::protocol
