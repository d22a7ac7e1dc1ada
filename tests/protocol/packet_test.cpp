#include "protocol/packet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "protocol/checksums.h"

namespace wbu::protocol {
namespace {

using ::testing::ElementsAreArray;

// The header is 26 bytes plus the extension. Byte 21 of a packet holds the size class, which is
// not the length itself: class 22 stands for 20 extension bytes, so 26 + 20 = 46, and class 2 adds
// none.
TEST(Packet, HeaderLengthFollowsTheExtensionSizeClass) {
  EXPECT_EQ(headerLength(0), 26u);
  EXPECT_EQ(headerLength(2), 26u);
  EXPECT_EQ(headerLength(4), 30u);
  EXPECT_EQ(headerLength(22), 46u);
  EXPECT_EQ(extensionLength(0), 0u);
  EXPECT_EQ(extensionLength(4), 4u);
  EXPECT_EQ(extensionLength(22), 20u);
}

TEST(Packet, ControlRequestIsByteExact) {
  // The header sum covers bytes 4 to 29 as big-endian 16-bit words and leaves out the first four
  // bytes. Here the non-zero words are 0x1234 + 0x5678 + 0x40A8 + 0x010A + 0x0007 + 0x0204 +
  // 0x1001 + 0x0005 = 0xBC6F, the last two bytes expected.
  const auto packet = buildControlRequest(0x12345678, 0x40A8010A, 7, RequestCode::REQ_GET_VALUES);
  const std::vector<std::uint8_t> expected{0x51, 0x4C, 0x56, 0x58, 0x12, 0x34, 0x56, 0x78, 0x40, 0xA8, 0x01,
                                           0x0A, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x02, 0x04,
                                           0x10, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0xBC, 0x6F};
  EXPECT_THAT(packet, ElementsAreArray(expected));
}

TEST(Checksums, DataSumPadsTheLastWordWithZeros) {
  const std::vector<std::uint8_t> three{0x01, 0x02, 0x03};
  EXPECT_EQ(dataSum(three), 0x01020300u);
  // 0xFFFFFFFF + 2 is 1 modulo 2^32: the carry out of the top is dropped, not added back in.
  const std::vector<std::uint8_t> wraps{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02};
  EXPECT_EQ(dataSum(wraps), 1u);
  EXPECT_EQ(dataSum({}), 0u);
}

// The sum is computed in lanes, 64 bytes a step and emptied into wider sums every 8 KiB; it must
// equal the plain word-by-word sum for every length, start and content, including all-0xFF data
// that fills the lanes fastest, and tails of every length after the whole steps.
TEST(Checksums, DataSumEqualsTheWordByWordSum) {
  const auto wordByWord = [](std::span<const std::uint8_t> data) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 4) {
      std::uint32_t word = 0;
      for (std::size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < data.size() ? data[i + k] : 0);
      sum += word;
    }
    return sum;
  };
  std::vector<std::uint8_t> ones(100000, 0xFF);
  std::vector<std::uint8_t> mixed(100000);
  std::uint32_t state = 12345;
  for (auto& byte : mixed) byte = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
  for (const auto* data : {&ones, &mixed}) {
    for (const std::size_t length :
         {0,   1,    3,    4,    7,    8,    9,    15,   16,   17,   63,    64,    65,    127,
          129, 2047, 2048, 2049, 2053, 4099, 8191, 8192, 8193, 8255, 16447, 65536, 69990, 99990}) {
      for (std::size_t start = 0; start < 8; ++start) {
        const auto bytes = std::span<const std::uint8_t>(*data).subspan(start, length);
        EXPECT_EQ(dataSum(bytes), wordByWord(bytes)) << "length " << length << " from " << start;
      }
    }
  }
}

TEST(Checksums, HeaderSumWrapsWithoutComplement) {
  const std::vector<std::uint8_t> words{0xFF, 0xFF, 0x00, 0x02};
  EXPECT_EQ(headerSum(words), 1u);
}

TEST(Packet, DataRequestLaysOutLengthSumsAndBody) {
  const std::vector<std::uint8_t> body{'p', 'w', 0, 108};
  const auto packet = buildDataRequest(0xA1B2C3D4, 0x01020304, 9, RequestCode::REQ_GET_COMPONENT, body);
  ASSERT_EQ(packet.size(), 32u + body.size());
  const ByteReader in(packet);
  EXPECT_EQ(in.u8(20), 80);
  EXPECT_EQ(in.u8(21), 0);
  // With size class 0 the header ends at 26, so its sum sits there and covers the 22 bytes from
  // offset 4. The body sum follows at 28 and the body at 32; for these four bytes the sum is
  // 0x7077006C.
  EXPECT_EQ(in.be16(24), body.size());
  EXPECT_EQ(in.be16(26), headerSum(std::span(packet).subspan(4, 22)));
  EXPECT_EQ(in.be32(28), dataSum(body));
  EXPECT_TRUE(std::equal(body.begin(), body.end(), packet.begin() + 32));
}

TEST(Packet, DiscoveryRequestIs192BytesToEveryDevice) {
  const auto packet = buildDiscoveryRequest(0x40A8010A, 3);
  const ByteReader in(packet);
  EXPECT_EQ(in.be32(4), kAllDevices);
  EXPECT_EQ(in.u8(20), 0x30);
  EXPECT_EQ(in.u8(21), 22);
  EXPECT_EQ(in.be32(24), 1u);
  EXPECT_EQ(in.be16(44), 0);
  // Size class 22 moves the sum to offset 46, so it covers 42 bytes, 4 to 45.
  EXPECT_EQ(in.be16(46), headerSum(std::span(packet).subspan(4, 42)));
  EXPECT_TRUE(std::all_of(packet.begin() + 48, packet.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(Packet, ControlReplyMatchingAndAcceptance) {
  const auto accepted = buildControlReply(0x40A8010A, 0x11, 1, true);
  const auto refused = buildControlReply(0x40A8010A, 0x11, 1, false);
  const auto view = PacketView::read(accepted);
  ASSERT_TRUE(view);
  EXPECT_TRUE(isControlReplyFrom(*view, 0x11));
  EXPECT_FALSE(isControlReplyFrom(*view, 0x12));
  EXPECT_TRUE(isControlReplyAccepted(*view));
  EXPECT_FALSE(isControlReplyAccepted(*PacketView::read(refused)));

  std::vector<std::uint8_t> longer(accepted.begin(), accepted.end());
  longer.push_back(0);
  EXPECT_FALSE(isControlReplyFrom(*PacketView::read(longer), 0x11));  // exactly 28 bytes only
}

TEST(Packet, DataReplyDataIsCutToWhatArrived) {
  const std::vector<std::uint8_t> data{1, 2, 3, 4, 5, 6};
  auto reply = buildDataReply(0x1, 0x22, 4, data);
  const auto view = PacketView::read(reply);
  ASSERT_TRUE(view);
  EXPECT_TRUE(isDataReplyFrom(*view, 0x22));
  EXPECT_THAT(dataReplyData(reply), ElementsAreArray(data));

  // Data starts at offset 32, so 35 bytes hold three of the six and 29 hold none. The smaller of
  // the claimed and the arrived length wins, which keeps the reader inside the datagram.
  reply.resize(35);  // dataLength still claims six bytes
  EXPECT_THAT(dataReplyData(reply), ElementsAreArray({1, 2, 3}));
  reply.resize(29);
  EXPECT_TRUE(dataReplyData(reply).empty());
  EXPECT_TRUE(isDataReplyFrom(*PacketView::read(reply), 0x22));  // 28 bytes or more match
  reply.resize(27);
  EXPECT_FALSE(isDataReplyFrom(*PacketView::read(reply), 0x22));
}

TEST(Packet, ShortDatagramsHaveNoHeader) {
  const std::vector<std::uint8_t> tiny(23, 0xFF);
  EXPECT_FALSE(PacketView::read(tiny));
  EXPECT_FALSE(PacketView::read({}));
}

TEST(Codes, CatalogueGivesTimeoutsCapacitiesAndRules) {
  struct Row {
    RequestCode code;
    long timeout;
    std::size_t capacity;
    StatusRule rule;
  };
  // The exchange spends these time-outs from a 15-second budget: 1000000 allows 15 data attempts,
  // 500000 allows 30 and 7000000 allows 2.
  const Row rows[] = {
      {RequestCode::REQ_RESET, 1000000, 100, StatusRule::FirstDataByte},
      {RequestCode::REQ_GET_VALUES, 1000000, 1408, StatusRule::OneByteReply},
      {RequestCode::REQ_RSSI, 1000000, 100, StatusRule::OwnRule},
      {RequestCode::REQ_GET_COMPONENT, 1000000, 200, StatusRule::OneByteReply},
      {RequestCode::REQ_SEEK_COMPONENT, 7000000, 100, StatusRule::OneByteReply},
      {RequestCode::REQ_UPLOAD_BLOCK, 500000, 100, StatusRule::OneByteReply},
  };
  for (const Row& row : rows) {
    const RequestSpec& spec = requestSpec(row.code);
    EXPECT_EQ(spec.timeout.count(), row.timeout) << requestName(row.code);
    EXPECT_EQ(spec.capacity, row.capacity) << requestName(row.code);
    EXPECT_EQ(spec.rule, row.rule) << requestName(row.code);
  }
  EXPECT_EQ(requestName(RequestCode::REQ_CHANNEL_MAP), "REQ_CHANNEL_MAP");
  EXPECT_FALSE(requestCodeOf(99));
}

TEST(Codes, StatusRules) {
  // The second argument is the reply length and the third its first byte. Under OneByteReply a
  // lone 1 is a refusal, while a 1 at the head of two bytes is ordinary data. FirstDataByte takes
  // the first byte as the status at length 5 too, and an empty reply as success.
  EXPECT_EQ(statusOf(StatusRule::FirstDataByte, 0, 0), Status::Success);
  EXPECT_EQ(statusOf(StatusRule::FirstDataByte, 5, 7), static_cast<Status>(7));
  EXPECT_EQ(statusOf(StatusRule::OneByteReply, 1, 0), Status::Success);
  EXPECT_EQ(statusOf(StatusRule::OneByteReply, 1, 1), Status::PasswordRefused);
  EXPECT_EQ(statusOf(StatusRule::OneByteReply, 2, 1), Status::Success);
  EXPECT_EQ(statusName(Status::NoAnswer), "no answer");
  EXPECT_EQ(statusName(static_cast<Status>(9)), "refused by the device (status 9)");
}

}  // namespace
}  // namespace wbu::protocol
