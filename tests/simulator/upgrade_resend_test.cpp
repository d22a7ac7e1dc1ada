// Resent upload blocks: the same block again within one exchange is a resend, counted once; a
// block with the same bytes in an exchange of its own is a new block.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "protocol/byte_reader.h"
#include "protocol/firmware_image.h"

namespace wbu::sim {
namespace {

using namespace test;
using protocol::kBlockSize;
using ::testing::HasSubstr;

constexpr protocol::ComponentRecord kFirmware218{
    .kind = 258, .component = 0x8805, .variant = 0x9800, .major = 2, .minor = 18};

// Two header words, 256 data words from the seed, and the checksum word: the sum modulo 2^32 of
// the 258 words before it.
Bytes validBlock(std::uint32_t seed) {
  Bytes block(kBlockSize);
  protocol::putBe32(block, 0, 1);
  protocol::putBe32(block, 4, 1024);
  for (std::size_t word = 0; word < 256; ++word) {
    protocol::putBe32(block, 8 + 4 * word,
                      seed * 0x9E3779B9u + static_cast<std::uint32_t>(word) * 0x01000193u);
  }
  std::uint32_t sum = 0;
  for (std::size_t offset = 0; offset < kBlockSize - 4; offset += 4)
    sum += *protocol::ByteReader(block).be32(offset);
  protocol::putBe32(block, kBlockSize - 4, sum);
  return block;
}

std::uint32_t checksumWord(const Bytes& block) { return *protocol::ByteReader(block).be32(kBlockSize - 4); }

struct ResendCase {
  const char* name;
  // c: a control request to the bridge, o: one to another bridge, A or B: that block.
  const char* steps;
  const char* counted;  // the blocks the bridge takes, in order
  friend void PrintTo(const ResendCase& c, std::ostream* os) { *os << c.steps; }
};

class Resend : public OneBridge, public ::testing::WithParamInterface<ResendCase> {
 protected:
  Resend() { engine.add(other); }

  void control(std::uint32_t to) {
    ASSERT_EQ(engine.handle(controlRequest(to, RequestCode::REQ_GET_COMPONENT), now).size(), 1u);
  }
  std::uint8_t request(std::uint8_t code, const Bytes& rest) {
    const Bytes data = askWithPassword(code, rest);
    EXPECT_EQ(data.size(), 1u);
    return data.empty() ? 0xFF : data[0];
  }

  const BridgeConfig other = generateBridges(2, 99).back();
  const Bytes blockA = validBlock(1);
  const Bytes blockB = validBlock(2);
};

TEST_P(Resend, CountsBlocksByTheirExchange) {
  ASSERT_TRUE(protocol::blockChecksumHolds(std::span(blockA).first<kBlockSize>()));
  ASSERT_NE(blockA, blockB);
  control(id());
  const auto record = kFirmware218.toNetwork();
  ASSERT_EQ(request(81, {record.begin(), record.end()}), 0);
  for (const char step : std::string(GetParam().steps)) {
    if (step == 'c') control(id());
    if (step == 'o') control(other.id);
    if (step == 'A' || step == 'B') {
      EXPECT_EQ(request(82, step == 'A' ? blockA : blockB), 0) << "every block is answered";
    }
  }
  std::uint32_t total = 0;
  const std::string counted = GetParam().counted;
  for (const char block : counted) total += checksumWord(block == 'A' ? blockA : blockB);
  control(id());
  Bytes body(4);
  protocol::putBe32(body, 0, total);
  EXPECT_EQ(request(83, body), 0);
  EXPECT_THAT(bridge().state().eventLog.back(),
              HasSubstr("installed from " + std::to_string(counted.size()) + " blocks"));
}

INSTANTIATE_TEST_SUITE_P(Steps, Resend,
                         ::testing::Values(ResendCase{"EqualBlocksInTwoExchanges", "cAcA", "AA"},
                                           ResendCase{"EqualBlocksInThreeExchanges", "cAcAcA", "AAA"},
                                           ResendCase{"ResendWithinTheExchange", "cAA", "A"},
                                           ResendCase{"ResendOfTheSecondOfTwoEqualBlocks", "cAcAA", "AA"},
                                           ResendCase{"ResendsWithNoControlRequestBetween", "AAA", "A"},
                                           ResendCase{"OtherBlockWithinTheExchange", "cAB", "AB"},
                                           ResendCase{"EqualBlocksApart", "cAcBcA", "ABA"},
                                           ResendCase{"ControlRequestToAnotherBridge", "cAoA", "A"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace wbu::sim
