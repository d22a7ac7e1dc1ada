// The path lists of reads and writes as a bridge reads them, from the byte after the password on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "protocol/values.h"

namespace wbu::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The list of a request body: what follows the password and its zero byte.
Bytes pathList(const Bytes& body, const std::string& password) {
  return {body.begin() + static_cast<std::ptrdiff_t>(password.size() + 1), body.end()};
}

bool sameItems(const std::vector<PathItem>& a, const std::vector<PathItem>& b, bool withValues) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].section != b[i].section || a[i].group != b[i].group || a[i].name != b[i].name) return false;
    if (withValues && (a[i].qualifier != b[i].qualifier || a[i].value != b[i].value)) return false;
  }
  return true;
}

// Random item lists of the shapes the encoders must mark: runs in one group, group changes,
// section changes back and forth, empty values, qualifiers present and absent. Path texts are
// never empty: a bridge's paths have no empty level.
class RandomItems {
 public:
  explicit RandomItems(std::uint32_t seed) : random_(seed) {}

  std::vector<PathItem> next() {
    std::vector<PathItem> items(pick(1, 12));
    for (auto& item : items) {
      item.section = oneOf({"lan0", "system", "wlan1"});
      item.group = oneOf({"hardware", "ip", "encryption", "configure"});
      if (pick(0, 2) == 0) item.qualifier = text(1, 6);
      item.name = text(1, 20);
      item.value = pick(0, 3) == 0 ? "" : text(1, 40);
    }
    return items;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::string oneOf(std::initializer_list<const char*> choices) {
    return *(choices.begin() + pick(0, static_cast<int>(choices.size()) - 1));
  }
  std::string text(int minLength, int maxLength) {
    std::string result(static_cast<std::size_t>(pick(minLength, maxLength)), ' ');
    for (auto& c : result) c = static_cast<char>(pick(1, 255));  // any byte but zero
    return result;
  }

  std::mt19937 random_;
};

TEST(PathLists, BridgeReadsBackEveryRandomListTheLibraryEncodes) {
  RandomItems random(2024);
  for (int round = 0; round < 500; ++round) {
    const auto items = random.next();
    const std::string password = round % 5 == 0 ? "" : "pw" + std::to_string(round);

    const auto got = parseGetList(pathList(encodeGetValues(password, items), password));
    ASSERT_TRUE(got) << "round " << round;
    EXPECT_TRUE(sameItems(*got, items, false)) << "round " << round;

    const auto set = parseSetList(pathList(encodeSetValues(password, items), password));
    ASSERT_TRUE(set) << "round " << round;
    EXPECT_TRUE(sameItems(*set, items, true)) << "round " << round;
  }
}

TEST(PathLists, EveryCutOfAListGivesNothingOrTheItemsBeforeTheCut) {
  RandomItems random(7);
  for (int round = 0; round < 60; ++round) {
    const auto items = random.next();
    for (const bool setList : {false, true}) {
      const Bytes full = pathList(setList ? encodeSetValues("", items) : encodeGetValues("", items), "");
      for (std::size_t length = 1; length < full.size(); ++length) {
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        const auto parsed = setList ? parseSetList(cut) : parseGetList(cut);
        if (!parsed) continue;
        // A cut just after an item is a shorter list that is whole in itself.
        ASSERT_LT(parsed->size(), items.size()) << "length " << length;
        const std::vector<PathItem> before(items.begin(),
                                           items.begin() + static_cast<std::ptrdiff_t>(parsed->size()));
        EXPECT_TRUE(sameItems(*parsed, before, setList)) << "length " << length;
      }
    }
  }
}

std::string textAt(const Bytes& list, TextSpan span) {
  return std::string(list.begin() + static_cast<std::ptrdiff_t>(span.offset),
                     list.begin() + static_cast<std::ptrdiff_t>(span.offset + span.length));
}

TEST(PathLists, AWriteListSaysWhereEachValueLies) {
  RandomItems random(99);
  for (int round = 0; round < 200; ++round) {
    const auto items = random.next();
    const Bytes list = pathList(encodeSetValues("", items), "");
    const ListReading reading = readSetList(list);
    ASSERT_EQ(reading.unreadFrom, std::nullopt) << "round " << round;
    ASSERT_EQ(reading.values.size(), items.size()) << "round " << round;
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(textAt(list, reading.values[i]), items[i].value) << "round " << round << " item " << i;
    }
  }
}

// What a trace relies on to hide values: however a write list is cut, each byte of a value in it
// lies in a value that was read whole or in the part that did not read.
TEST(PathLists, EveryCutOfAWriteLeavesEachValueByteReadOrUnread) {
  RandomItems random(31);
  for (int round = 0; round < 60; ++round) {
    const auto items = random.next();
    const Bytes full = pathList(encodeSetValues("", items), "");
    const std::vector<TextSpan> values = readSetList(full).values;
    for (std::size_t length = 0; length < full.size(); ++length) {
      const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
      const ListReading reading = readSetList(cut);
      const std::size_t unreadFrom = reading.unreadFrom.value_or(length);
      EXPECT_LE(unreadFrom, length);
      for (std::size_t i = 0; i < values.size(); ++i) {
        for (std::size_t byte = values[i].offset;
             byte < std::min(length, values[i].offset + values[i].length); ++byte) {
          const bool read = i < reading.values.size() && reading.values[i] == values[i];
          EXPECT_TRUE(read || byte >= unreadFrom) << "round " << round << " cut " << length << " item " << i;
        }
      }
    }
  }
}

TEST(PathLists, AMalformedListReadsUpToItsLastWholeItem) {
  const std::string text = "lan0|hardware||channel|6|||ESSID|x|";  // two zeros: no marker of a write
  Bytes list(text.begin(), text.end());
  for (auto& byte : list) byte = byte == '|' ? 0 : byte;
  const ListReading reading = readSetList(list);
  ASSERT_EQ(reading.items.size(), 1u);
  EXPECT_EQ(reading.items[0].name, "channel");
  EXPECT_EQ(reading.values, (std::vector<TextSpan>{{23, 1}}));
  EXPECT_EQ(reading.unreadFrom, 25u);
}

TEST(PathLists, SecretPathsAreTheKeysAndThePassword) {
  for (const char* path : {"lan0/encryption/encryption key 1", "lan0/encryption/encryption key 4",
                           "LAN0/Encryption/Encryption Key 2", "wlan1/wep/encryption key 9",
                           "system/configure/password", "system/configure/PASSWORD"}) {
    EXPECT_TRUE(isSecretPath(path)) << path;
  }
  for (const char* path :
       {"lan0/encryption/transmit key", "lan0/hardware/enable encryption", "lan0/hardware/station name",
        "system/configure/password hint", "encryption/key 1"}) {
    EXPECT_FALSE(isSecretPath(path)) << path;
  }
}

TEST(PathLists, EmptyListHasNoItems) {
  EXPECT_THAT(parseGetList({}), ::testing::Optional(::testing::IsEmpty()));
  EXPECT_THAT(parseSetList({}), ::testing::Optional(::testing::IsEmpty()));
}

struct MalformedList {
  const char* name;
  bool setList;
  std::string bytes;  // '|' stands for a zero byte
  friend void PrintTo(const MalformedList& c, std::ostream* os) { *os << c.bytes; }
};

class MalformedLists : public ::testing::TestWithParam<MalformedList> {};

TEST_P(MalformedLists, GiveNothing) {
  Bytes list(GetParam().bytes.begin(), GetParam().bytes.end());
  for (auto& byte : list) byte = byte == '|' ? 0 : byte;
  EXPECT_EQ(GetParam().setList ? parseSetList(list) : parseGetList(list), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, MalformedLists,
    ::testing::Values(
        MalformedList{"GetSectionUnterminated", false, "lan0"},
        MalformedList{"GetGroupMissing", false, "lan0|"},
        MalformedList{"GetNameMissing", false, "lan0|hardware|"},
        MalformedList{"GetNameUnterminated", false, "lan0|hardware|ESSID"},
        MalformedList{"GetEmptySection", false, "|hardware|ESSID|"},
        MalformedList{"GetEmptyGroupAfterSectionChange", false, "lan0|ip|netmask|||system||password|"},
        MalformedList{"GetThreeZerosBetweenItems", false, "lan0|ip|netmask||||gateway|"},
        MalformedList{"GetTrailingZero", false, "lan0|ip|netmask||"},
        MalformedList{"GetTrailingSectionChange", false, "lan0|ip|netmask|||"},
        MalformedList{"GetSectionChangeWithoutGroup", false, "lan0|ip|netmask|||system|"},
        MalformedList{"SetValueMissing", true, "lan0|hardware||channel|"},
        MalformedList{"SetValueUnterminated", true, "lan0|hardware||channel|6"},
        MalformedList{"SetNameEmpty", true, "lan0|hardware|||6|"},
        MalformedList{"SetTwoZerosBetweenItems", true, "lan0|hardware||channel|6|||ESSID|x|"},
        MalformedList{"SetFiveZerosBetweenItems", true, "lan0|hardware||channel|6||||||ESSID|x|"},
        MalformedList{"SetGroupChangeWithoutItem", true, "lan0|hardware||channel|6||||ip|"},
        MalformedList{"SetTrailingGroupChange", true, "lan0|hardware||channel|6||||"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace wbu::protocol
