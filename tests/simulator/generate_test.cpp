/*
 * Checks that generated bridges can live side by side in one engine, and that ids and serial
 * numbers agree in both directions. The generator's output is compared with the protocol library's
 * own derivation and then sent through Engine::handle, so a serial has to survive the discovery
 * answer as well. The later tests take the serial functions alone: serialForId must give a serial
 * that derives the id, and mismatchingSerial one that does not. Seeds are fixed, so a failure can
 * be repeated.
 */
#include "engine/generate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/engine.h"
#include "protocol/discovery.h"
#include "protocol/packet.h"
#include "protocol/serial_id.h"

namespace wbu::sim {
namespace {

// With 0 and 255 ruled out, the last octet has 254 values, so 257 distinct addresses have to carry
// into another octet. The sets do the counting: a repeated value leaves its set smaller than 257.
TEST(GenerateBridges, TwoHundredFiftySevenAreDistinctValidAndAllAnswer) {
  const auto bridges = generateBridges(257, 1);
  ASSERT_EQ(bridges.size(), 257u);
  std::set<std::uint32_t> ids;
  std::set<std::string> serials, stations;
  std::set<MacAddress> macs;
  std::set<IpAddress> ips;
  for (const auto& bridge : bridges) {
    EXPECT_EQ(protocol::deriveIdFromSerial(bridge.serial), bridge.id) << bridge.serial;
    EXPECT_EQ(bridge.serial.size(), 12u);
    EXPECT_FALSE(configProblem(bridge)) << *configProblem(bridge);
    EXPECT_NE(bridge.ip[3], 0);
    EXPECT_NE(bridge.ip[3], 255);
    ids.insert(bridge.id);
    serials.insert(bridge.serial);
    stations.insert(bridge.station);
    macs.insert(bridge.mac);
    ips.insert(bridge.ip);
  }
  EXPECT_EQ(ids.size(), 257u);
  EXPECT_EQ(serials.size(), 257u);
  EXPECT_EQ(stations.size(), 257u);
  EXPECT_EQ(macs.size(), 257u);
  EXPECT_EQ(ips.size(), 257u);

  Engine engine;
  for (const auto& bridge : bridges) engine.add(bridge);
  const auto request = protocol::buildDiscoveryRequest(1, 1);
  const auto answers = engine.handle(request, std::chrono::microseconds{0});
  // One request brings an answer from each bridge. The count of 257 together with the equal sets
  // below means that none is left out and none answers twice.
  ASSERT_EQ(answers.size(), 257u);
  std::set<std::uint32_t> listed;
  for (const auto& answer : answers) {
    const auto record = protocol::parseDiscoveryAnswer(answer.bytes);
    ASSERT_TRUE(record);
    EXPECT_EQ(protocol::deriveIdFromSerial(record->serialNumber), record->id);
    listed.insert(record->id);
  }
  EXPECT_EQ(listed, ids);
}

TEST(GenerateBridges, SeedDecidesTheIds) {
  const auto ids = [](std::uint32_t seed) {
    std::vector<std::uint32_t> result;
    for (const auto& bridge : generateBridges(20, seed)) result.push_back(bridge.id);
    return result;
  };
  EXPECT_EQ(ids(3), ids(3));
  EXPECT_NE(ids(3), ids(4));
}

// The number of channels runs 13, 11, 14 and then starts over, so six bridges show two full turns.
TEST(GenerateBridges, ChannelMapsOfThreeDomainsFollowInTurn) {
  std::vector<int> counts;
  for (const auto& bridge : generateBridges(6, 9)) counts.push_back(bridge.channels.count());
  EXPECT_THAT(counts, ::testing::ElementsAre(13, 11, 14, 13, 11, 14));
}

// Zero is a valid count and gives an empty list; only a negative count or one above the maximum
// throws.
TEST(GenerateBridges, CountOutsideTheRangeIsRefused) {
  EXPECT_TRUE(generateBridges(0, 1).empty());
  EXPECT_THROW(generateBridges(-1, 1), std::invalid_argument);
  EXPECT_THROW(generateBridges(kMaxGeneratedBridges + 1, 1), std::invalid_argument);
}

TEST(SerialForId, EveryIdGetsASerialThatDerivesIt) {
  std::mt19937 random(2024);
  // Chosen ids at the ends of the range and at single high bits, followed by ten thousand random
  // ones from a fixed seed.
  std::vector<std::uint32_t> ids{0, 1, 0x0C360021, 0xFFFFFFFF, 0x80000000, 0x3F000000, 0x0009C3FF};
  for (int i = 0; i < 10000; ++i) ids.push_back(static_cast<std::uint32_t>(random()));
  for (const std::uint32_t id : ids) {
    const auto serial = serialForId(id);
    EXPECT_LE(serial.size(), 12u);
    EXPECT_EQ(protocol::deriveIdFromSerial(serial), id) << serial;
  }
}

// The parts can be read off the id: a is the top two bits, b the next six, d the fourteen from bit
// 23 down to bit 10, and c sits at the low end. In 0x0C360021 that makes b = 0x0C = 12, d = 0xD80
// = 3456 and c = 0x21 = 33. An id that does not fit falls back to its plain decimal digits.
TEST(SerialForId, IdsThatFitTheTwelveCharacterFormGetIt) {
  EXPECT_EQ(serialForId(0x0C360021), "0512345600AB");  // a = 0, b = 12, d = 3456, c = 33
  EXPECT_EQ(serialForId(0xC0000020).size(), 12u);      // a = 3, c = 32
  EXPECT_EQ(serialForId(0x0C360001), std::to_string(0x0C360001u)) << "c = 1 has no letter form";
  EXPECT_EQ(serialForId(0x0C360061), std::to_string(0x0C360061u)) << "bit 6 lies outside the form";
  EXPECT_EQ(serialForId(0x0CBB8021), std::to_string(0x0CBB8021u)) << "d = 12000 has more than four digits";
}

struct MismatchCase {
  const char* name;
  std::string serial;
  std::uint32_t id;
  friend void PrintTo(const MismatchCase& c, std::ostream* os) {
    *os << '"' << c.serial << "\" for " << c.id;
  }
};

class MismatchingSerial : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(MismatchingSerial, NoLongerDerivesTheId) {
  const auto changed = mismatchingSerial(GetParam().serial, GetParam().id);
  EXPECT_NE(protocol::deriveIdFromSerial(changed), GetParam().id) << changed;
  // Whether the pair matched to begin with is worked out here and not noted in the table. A serial
  // that already fails to derive the id must come back unchanged.
  if (protocol::deriveIdFromSerial(GetParam().serial) != GetParam().id) {
    EXPECT_EQ(changed, GetParam().serial) << "already mismatched: kept";
  }
}

// "0012345" stands with two ids, 12345 and 7. A serial derives only one id, so at least one of the
// pairs is mismatched from the start. In 0x0401E240 the low part 0x1E240 is 123456, the digits of
// its serial.
INSTANTIATE_TEST_SUITE_P(Serials, MismatchingSerial,
                         ::testing::Values(MismatchCase{"TwelveCharacters", "0112345678AB", 0x0C360021},
                                           MismatchCase{"Digits", "0012345", 12345},
                                           MismatchCase{"HSerial", "HNM0123456", 0x0401E240},
                                           MismatchCase{"Empty", "", 0},
                                           MismatchCase{"AlreadyMismatched", "0012345", 7},
                                           MismatchCase{"LastCharacterIgnored", "HN0123456X", 23456}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace wbu::sim
