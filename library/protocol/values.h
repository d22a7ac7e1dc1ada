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

// The answer to a read: one refusal byte, or a zero-terminated text for each item in order.
// Texts are cut to 511 characters; items without a text get an empty one. Values are stored
// only on success.
Status decodeGetValuesAnswer(std::span<const std::uint8_t> data, std::span<PathItem> items);

// A text answer (logs, forward table): the data up to its first zero byte, or all of it.
std::string textUpToZero(std::span<const std::uint8_t> data);

}  // namespace wbu::protocol
