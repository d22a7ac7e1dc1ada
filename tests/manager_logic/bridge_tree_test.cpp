/*
 * Scanned bridges go in and the rows of a tree come out, and fixed tree nodes go in and the
 * answers to mouse events come out. The table cases fill a ManagerState through scanned, hand it
 * to BridgeTreeNodes and compare the nodes as lines of text made by rendered, so a failed case
 * prints readable rows. The later tests pass chosen nodes to the click, mouse-up and double-click
 * functions and compare the whole TreeEventReaction, so an extra effect fails them as well as a
 * missing one.
 */
#include "core/bridge_tree.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "named_case.h"
#include "test_support.h"

namespace wbu::manager {
namespace {

using com::test::CaseName;
using test::PrintTo;

const std::string kRoot = "Wireless Network";

// The cases below fill it by position: station name, service area, MAC address.
struct Bridge {
  std::string stationName;
  std::string essid;
  std::string macAddress;
};

// Slots are filled from 0 in list order and DeviceCount is set to the list's length. Index and
// Password keep their defaults, so the tree must be built from the three copied fields alone.
ManagerState scanned(const std::vector<Bridge>& bridges) {
  ManagerState state;
  state.DeviceCount = static_cast<int32_t>(bridges.size());
  for (std::size_t i = 0; i < bridges.size(); ++i) {
    state.Devices[i].StationName = bridges[i].stationName;
    state.Devices[i].Essid = bridges[i].essid;
    state.Devices[i].MacAddress = bridges[i].macAddress;
  }
  return state;
}

// "parent > key | text | image | tag", the parent "-" for the root.
std::vector<std::string> rendered(const std::vector<TreeNode>& nodes) {
  std::vector<std::string> lines;
  for (const TreeNode& node : nodes) {
    // An empty tag leaves the line ending in "| ", so the trailing space in the expected lines
    // counts.
    lines.push_back(node.parentKey.value_or("-") + " > " + node.key + " | " + node.text + " | " +
                    std::to_string(node.image) + " | " + node.tag);
  }
  return lines;
}

// The root has no parent, uses its name as both key and text, and carries image 1 and an empty
// tag.
const std::string kRootLine = "- > Wireless Network | Wireless Network | 1 | ";

struct TreeCase {
  std::string name;
  std::vector<Bridge> bridges;
  std::vector<std::string> nodes;
};

class BridgeTreeTest : public testing::TestWithParam<TreeCase> {};

TEST_P(BridgeTreeTest, ListsTheScannedBridgesUnderTheirServiceAreas) {
  EXPECT_EQ(rendered(BridgeTreeNodes(scanned(GetParam().bridges), kRoot)), GetParam().nodes);
}

// Node order counts, as the lines are compared one by one. In the second case Zeta comes first and
// is in south, so south precedes north; within south Beta (M3) precedes Zeta (M1). Alpha and alpha
// tie when case is ignored, so the byte order puts the capital first, while the two gates tie
// fully and stay in scan order, M3 before M6. A bridge's key is its MAC address, so a second M1
// finds no place even under another area, yet that area still gets its own node.
INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeTreeTest,
    testing::Values(
        TreeCase{"NoBridgeLeavesTheRootAlone", {}, {kRootLine}},
        TreeCase{"AreasInTheOrderOfTheirFirstBridgeAndBridgesByStationName",
                 {{"Zeta", "south", "M1"}, {"Alpha", "north", "M2"}, {"Beta", "south", "M3"}},
                 {kRootLine, "Wireless Network > keysouth | south | 2 | ", "keysouth > M3 | Beta | 3 | M3",
                  "keysouth > M1 | Zeta | 3 | M1", "Wireless Network > keynorth | north | 2 | ",
                  "keynorth > M2 | Alpha | 3 | M2"}},
        TreeCase{"StationNamesSortIgnoringAsciiCaseThenByByte",
                 {{"delta", "a", "M1"},
                  {"alpha", "a", "M2"},
                  {"gate", "a", "M3"},
                  {"Bravo", "a", "M4"},
                  {"Alpha", "a", "M5"},
                  {"gate", "a", "M6"}},
                 {kRootLine, "Wireless Network > keya | a | 2 | ", "keya > M5 | Alpha | 3 | M5",
                  "keya > M2 | alpha | 3 | M2", "keya > M4 | Bravo | 3 | M4", "keya > M1 | delta | 3 | M1",
                  "keya > M3 | gate | 3 | M3", "keya > M6 | gate | 3 | M6"}},
        TreeCase{"RepeatedMacAddressLeavesTheLaterBridgesOut",
                 {{"first", "north", "M1"}, {"second", "north", "M1"}, {"third", "south", "M1"}},
                 {kRootLine, "Wireless Network > keynorth | north | 2 | ", "keynorth > M1 | first | 3 | M1",
                  "Wireless Network > keysouth | south | 2 | "}},
        TreeCase{"EmptyServiceAreaIsKeyedKey",
                 {{"lone", "", "M1"}},
                 {kRootLine, "Wireless Network > key |  | 2 | ", "key > M1 | lone | 3 | M1"}}),
    CaseName{});

TEST(BridgeTreeNodesTest, EntriesPastDeviceCountAreNotListed) {
  // Both slots are filled before the count is lowered, so slot 1 still holds a complete bridge
  // that only DeviceCount can keep out of the tree.
  ManagerState state = scanned({{"current", "north", "M1"}, {"stale", "north", "M2"}});
  state.DeviceCount = 1;
  EXPECT_EQ(rendered(BridgeTreeNodes(state, kRoot)),
            (std::vector<std::string>{kRootLine, "Wireless Network > keynorth | north | 2 | ",
                                      "keynorth > M1 | current | 3 | M1"}));
}

// ---- cmdConfig and cmdInfo

const ChosenNode kRootNode{kRoot, std::nullopt, true};
const ChosenNode kAreaNode{"keynorth", kRoot, true};
const ChosenNode kBridgeNode{"00:40:96:A1:B2:C3", "keynorth", true};
// Differs from kBridgeNode only in the last flag, which says whether the node is selected.
const ChosenNode kUnselectedBridgeNode{"00:40:96:A1:B2:C3", "keynorth", false};

const TreeEventReaction kNothing{};
// Not the same as kNothing: this one turns the buttons off, while kNothing leaves them as they
// are.
const TreeEventReaction kDisable{.configureAndInfoEnabled = false};

TEST(TreeEventTest, NodeClickEnablesTheButtonsForBridgeNodesOnly) {
  EXPECT_EQ(nodeClickReaction(kRootNode, kRoot), kDisable);
  EXPECT_EQ(nodeClickReaction(kAreaNode, kRoot), kDisable);
  EXPECT_EQ(nodeClickReaction(kBridgeNode, kRoot), TreeEventReaction{.configureAndInfoEnabled = true});
}

// The button is looked at first: a left click on a selected bridge changes nothing, although a
// right click there opens the menu. A right click with no selected node also changes nothing, but
// on an unselected bridge it disables the buttons.
TEST(TreeEventTest, RightMouseUpOnASelectedBridgeOffersTheMenu) {
  const TreeEventReaction menu{.configureAndInfoEnabled = true, .popUpConfigureMenu = true};
  const struct {
    const char* name;
    MouseButton button;
    std::optional<ChosenNode> selected;
    TreeEventReaction reaction;
  } cases[] = {
      {"selected bridge", MouseButton::Right, kBridgeNode, menu},
      {"bridge not selected", MouseButton::Right, kUnselectedBridgeNode, kDisable},
      {"service area", MouseButton::Right, kAreaNode, kDisable},
      {"root", MouseButton::Right, kRootNode, kDisable},
      {"no selected node", MouseButton::Right, std::nullopt, kNothing},
      {"left button", MouseButton::Left, kBridgeNode, kNothing},
      {"middle button", MouseButton::Middle, kAreaNode, kNothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mouseUpReaction(c.button, c.selected, kRoot), c.reaction);
  }
}

// With no selected node a double click disables the buttons, unlike the right mouse button, which
// then leaves them alone.
TEST(TreeEventTest, DoubleClickOnASelectedBridgeConfiguresIt) {
  const TreeEventReaction configure{.configureAndInfoEnabled = true, .runConfigure = true};
  const struct {
    const char* name;
    std::optional<ChosenNode> selected;
    TreeEventReaction reaction;
  } cases[] = {
      {"selected bridge", kBridgeNode, configure},  {"bridge not selected", kUnselectedBridgeNode, kDisable},
      {"service area", kAreaNode, kDisable},        {"root", kRootNode, kDisable},
      {"no selected node", std::nullopt, kDisable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dblClickReaction(c.selected, kRoot), c.reaction);
  }
}

}  // namespace
}  // namespace wbu::manager
