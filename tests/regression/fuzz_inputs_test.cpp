#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "fuzz/harnesses.h"
#include "fuzz/seeds.h"

namespace wbu::fuzz {
namespace {

// Every harness keeps its invariants on the valid inputs that fuzzing starts from.
TEST(FuzzInputs, EveryHarnessHoldsOnItsSeeds) {
  for (const NamedHarness& harness : kHarnesses) {
    const std::vector<Bytes> seeds = seedsFor(harness.name);
    EXPECT_FALSE(seeds.empty()) << harness.name;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
      EXPECT_TRUE(harness.run(seeds[i])) << harness.name << " seed " << i;
    }
  }
}

// Every seed cut short is an input from a bridge that stopped mid-datagram or a truncated file.
TEST(FuzzInputs, EveryHarnessHoldsOnSeedsCutInHalf) {
  for (const NamedHarness& harness : kHarnesses) {
    const std::vector<Bytes> seeds = seedsFor(harness.name);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
      const Input half = Input(seeds[i]).first(seeds[i].size() / 2);
      EXPECT_TRUE(harness.run(half)) << harness.name << " seed " << i << " cut to " << half.size();
    }
  }
}

// Inputs that fuzzing turned up, each kept with the harness that found it.
struct Found {
  std::string_view harness;
  std::string_view what;
  Bytes input;
};

const Found kFound[] = {
    {"fuzz_exchange",
     "a 30-byte data reply of the bridge: answered, with no data",
     {0x0C, 0x01, 0x00, 0x1C, 0x51, 0x4C, 0x56, 0x58, 0x40, 0xA8, 0x01, 0x0A, 0x04, 0x01, 0xE2, 0x40, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x02, 0x01, 0x00, 0x00, 0x00, 0x2B, 0xF5, 0x01, 0x00,
      0x20, 0x51, 0x4C, 0x56, 0x58, 0x40, 0xA8, 0x01, 0x0A, 0x04, 0x01, 0xE2, 0x40, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x04, 0x02, 0x00, 0x00, 0x00, 0xF5, 0x00, 0x00, 0x00, 0x00}},
};

TEST(FuzzInputs, EveryFoundInputEndsCleanly) {
  for (const Found& found : kFound) {
    const auto harness = std::find_if(std::begin(kHarnesses), std::end(kHarnesses),
                                      [&](const NamedHarness& h) { return h.name == found.harness; });
    ASSERT_NE(harness, std::end(kHarnesses)) << found.harness;
    EXPECT_TRUE(harness->run(found.input)) << found.harness << ": " << found.what;
  }
}

}  // namespace
}  // namespace wbu::fuzz
