#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/codes.h"

namespace wbu::protocol {

// One configuration value of a bridge, named by its path in the bridge's three-level tree.
struct PathItem {
  std::string section;
  std::string group;
  std::optional<std::string> qualifier;  // not sent in a read
  std::string name;
  std::string value;  // for a write: the new value; for a read: what came back
};

inline constexpr std::size_t kMaxValueLength = 511;

// Request bodies: the password, then the items; a change of section or group between items
// is marked with zero bytes before the new section or group.
std::vector<std::uint8_t> encodeGetValues(std::string_view password, std::span<const PathItem> items);
std::vector<std::uint8_t> encodeSetValues(std::string_view password, std::span<const PathItem> items);

// Where a text lies in the bytes it was read from, without its terminating zero.
struct TextSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// A path list (a request body after the password) as a bridge reads it: the items of its
// well-formed beginning, where the value of each of them lies (in a write), and the offset
// where the list stops being well formed, if it does.
struct ListReading {
  std::vector<PathItem> items;
  std::vector<TextSpan> values;  // of a write list, one for each item
  std::optional<std::size_t> unreadFrom;
};

// Section, group, name; zero bytes mark where the section (two) or the group (one) changes.
ListReading readGetList(std::span<const std::uint8_t> list);
// Section, group, then qualifier (empty when absent), name, value for each item; four zero bytes
// mark a change of section, three a change of group.
ListReading readSetList(std::span<const std::uint8_t> list);

// The whole list, or nothing when any of it is malformed.
std::optional<std::vector<PathItem>> parseGetList(std::span<const std::uint8_t> list);
std::optional<std::vector<PathItem>> parseSetList(std::span<const std::uint8_t> list);

// "section/group/name".
std::string pathOf(const PathItem& item);

// The password and the WEP keys ("lan0/encryption/encryption key 1"): values that logs and
// traces never show. Judged by the last level alone and ignoring case, so that a key under any
// section or group, however spelt, counts as one.
bool isSecretPath(std::string_view path);

// The answer to a read: one refusal byte, or a zero-terminated text for each item in order.
// Texts are cut to 511 characters; items without a text get an empty one. Values are stored
// only on success.
Status decodeGetValuesAnswer(std::span<const std::uint8_t> data, std::span<PathItem> items);

// A text answer (logs, forward table): the data up to its first zero byte, or all of it.
std::string textUpToZero(std::span<const std::uint8_t> data);

}  // namespace wbu::protocol
