#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace wbu::protocol {

struct ComponentName {
  std::string_view name;
  std::uint16_t value;
};

// Every identifier that bridges and firmware images carry, with its symbolic name, in the
// table's fixed order.
std::span<const ComponentName> componentNames();

// The value of the first entry named exactly so (case matters), or nothing.
std::optional<std::uint16_t> findComponentValue(std::string_view name);
// The name of a value, for display; nothing for values without one.
std::optional<std::string_view> componentNameOf(std::uint16_t value);

inline constexpr std::uint16_t COMP_ANY = 0xF000;
inline constexpr std::uint16_t SW_COMP_RMU_FILE = 0x8802;
inline constexpr std::uint16_t SW_COPT_MAIN_NONE = 0x9800;

}  // namespace wbu::protocol
