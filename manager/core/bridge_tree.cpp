#include "core/bridge_tree.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <utility>

namespace wbu::manager {
namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The tree view's text order: ASCII case ignored first, then the bytes themselves.
bool sortsBefore(std::string_view a, std::string_view b) {
  const auto lowered = [](char x, char y) { return lowerAscii(x) < lowerAscii(y); };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lowered)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), lowered)) return false;
  return a < b;
}

// The nodes of a tree view as its Nodes collection keeps them: keys unique in the whole tree,
// children in the order added unless their parent sorts them.
class NodeCollection {
 public:
  // False, changing nothing, when the key is taken or the parent key names no node.
  bool add(TreeNode node, bool sortsChildren) {
    std::optional<std::size_t> parent;
    if (node.parentKey) {
      const auto found = byKey_.find(*node.parentKey);
      if (found == byKey_.end()) return false;
      parent = found->second;
    }
    if (!byKey_.emplace(node.key, entries_.size()).second) return false;
    if (parent) entries_[*parent].children.push_back(entries_.size());
    entries_.push_back({std::move(node), sortsChildren, {}});
    return true;
  }

  std::vector<TreeNode> inDisplayOrder() const {
    std::vector<TreeNode> nodes;
    nodes.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i].node.parentKey) appendSubtree(i, nodes);
    }
    return nodes;
  }

 private:
  struct Entry {
    TreeNode node;
    bool sortsChildren;
    std::vector<std::size_t> children;
  };

  void appendSubtree(std::size_t index, std::vector<TreeNode>& nodes) const {
    const Entry& entry = entries_[index];
    nodes.push_back(entry.node);
    std::vector<std::size_t> children = entry.children;
    if (entry.sortsChildren) {
      std::ranges::stable_sort(children, [this](std::size_t a, std::size_t b) {
        return sortsBefore(entries_[a].node.text, entries_[b].node.text);
      });
    }
    for (const std::size_t child : children) appendSubtree(child, nodes);
  }

  std::vector<Entry> entries_;
  std::map<std::string, std::size_t, std::less<>> byKey_;
};

}  // namespace

std::string serviceAreaKey(std::string_view essid) { return "key" + std::string(essid); }

std::vector<TreeNode> BridgeTreeNodes(const ManagerState& state, const std::string& rootText) {
  NodeCollection tree;
  tree.add({std::nullopt, rootText, rootText, kRootImage, {}}, false);
  const int32_t used = usedEntries(state);
  for (int32_t i = 0; i < used; ++i) {
    const DeviceSettings& bridge = state.Devices[static_cast<std::size_t>(i)];
    const std::string areaKey = serviceAreaKey(bridge.Essid);
    // Fails quietly when the area is in the tree already.
    tree.add({rootText, areaKey, bridge.Essid, kServiceAreaImage, {}}, true);
    // Fails quietly for a MAC address that is a key already: that bridge is not listed.
    tree.add({areaKey, bridge.MacAddress, bridge.StationName, kBridgeImage, bridge.MacAddress}, true);
  }
  return tree.inDisplayOrder();
}

bool isBridgeNode(const ChosenNode& node, std::string_view rootKey) {
  return node.key != rootKey && node.parentKey && *node.parentKey != rootKey;
}

TreeEventReaction nodeClickReaction(const ChosenNode& clicked, std::string_view rootKey) {
  return {.configureAndInfoEnabled = isBridgeNode(clicked, rootKey)};
}

TreeEventReaction mouseUpReaction(MouseButton button, const std::optional<ChosenNode>& selected,
                                  std::string_view rootKey) {
  if (button != MouseButton::Right || !selected) return {};
  if (selected->selected && isBridgeNode(*selected, rootKey)) {
    return {.configureAndInfoEnabled = true, .popUpConfigureMenu = true};
  }
  return {.configureAndInfoEnabled = false};
}

TreeEventReaction dblClickReaction(const std::optional<ChosenNode>& selected, std::string_view rootKey) {
  if (selected && selected->selected && isBridgeNode(*selected, rootKey)) {
    return {.configureAndInfoEnabled = true, .runConfigure = true};
  }
  return {.configureAndInfoEnabled = false};
}

}  // namespace wbu::manager
