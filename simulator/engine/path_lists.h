#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/values.h"

// The path lists of REQ_GET_VALUES and REQ_SET_VALUES as a bridge reads them, from the byte
// after the password on. A list that does not parse as a whole yields nothing.
namespace wbu::sim {

// Section, group, name; zero bytes mark where the section (two) or the group (one) changes.
std::optional<std::vector<protocol::PathItem>> parseGetList(std::span<const std::uint8_t> list);

// Section, group, then qualifier (empty when absent), name, value for each item; four zero bytes
// mark a change of section, three a change of group.
std::optional<std::vector<protocol::PathItem>> parseSetList(std::span<const std::uint8_t> list);

}  // namespace wbu::sim
