#pragma once

// The bridge list of frmWBUMan without the widget: which nodes tvwBRIDGEList shows, and what its
// tree events do to cmdConfig and cmdInfo.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/device_settings.h"

namespace wbu::manager {

// The root's text ("Wireless Network"), read once when the window loads; it is also the root's key.
inline constexpr int32_t kRootTextId = 12107;

// Pictures of ImageList1.
inline constexpr int kRootImage = 1;
inline constexpr int kServiceAreaImage = 2;
inline constexpr int kBridgeImage = 3;

struct TreeNode {
  std::optional<std::string> parentKey;  // nothing for the root
  std::string key;
  std::string text;
  int image = 0;
  std::string tag;  // a bridge's MacAddress; empty for the other nodes

  friend bool operator==(const TreeNode&, const TreeNode&) = default;
};

// The service-area key of an ESSID: "key" followed by it.
std::string serviceAreaKey(std::string_view essid);

// Every node of the tree for entries 0 to DeviceCount - 1, parents before their children, in the
// order to show them; every node is expanded. The root comes first; its service areas follow in
// the order of their first bridge, keyed "key" + Essid with the Essid as text; each area's bridges,
// keyed and tagged by MacAddress with the StationName as text, follow it sorted by station name.
// Keys are unique in the whole tree: a bridge whose key is taken already (a repeated MAC address)
// is left out, as is a second area node of the same ESSID.
//
// Station names sort as the tree view sorts them: ignoring the case of ASCII letters, then byte by
// byte (other characters by their UTF-8 bytes); equal names keep the order of the table. The
// widget adds the nodes in this order and leaves its own sorting off.
std::vector<TreeNode> BridgeTreeNodes(const ManagerState& state, const std::string& rootText);

// A node as the tree events see it.
struct ChosenNode {
  std::string key;
  std::optional<std::string> parentKey;  // nothing for the root
  bool selected = false;                 // whether the node is the selected one
};

// A bridge node: neither the root nor a child of the root.
bool isBridgeNode(const ChosenNode& node, std::string_view rootKey);

enum class MouseButton { Left, Right, Middle };

// What a tree event does; nothing in configureAndInfoEnabled leaves both buttons as they are.
struct TreeEventReaction {
  std::optional<bool> configureAndInfoEnabled;
  bool popUpConfigureMenu = false;  // show mnuConfigureMain at the pointer
  bool runConfigure = false;        // the Configure action

  friend bool operator==(const TreeEventReaction&, const TreeEventReaction&) = default;
};

// NodeClick on `clicked`.
TreeEventReaction nodeClickReaction(const ChosenNode& clicked, std::string_view rootKey);
// MouseUp; `selected` is the tree's selected node, if any.
TreeEventReaction mouseUpReaction(MouseButton button, const std::optional<ChosenNode>& selected,
                                  std::string_view rootKey);
// DblClick; `selected` is the tree's selected node, if any.
TreeEventReaction dblClickReaction(const std::optional<ChosenNode>& selected, std::string_view rootKey);

}  // namespace wbu::manager
