/*
 * Pairs symbolic component names with their 16-bit identifiers in one compile-time table and looks
 * them up in both directions. Both lookups scan from the front and return the first match, or an
 * empty optional when no row fits. The names view string literals, so a returned name or span
 * stays valid for the whole run.
 */
#include "protocol/component_names.h"

#include <algorithm>
#include <array>

namespace wbu::protocol {
namespace {

// The rows do not follow value order (0xA000 is followed by 0x0001), so a binary search by value
// would miss entries. COMP_ANY, SW_COMP_RMU_FILE and SW_COPT_MAIN_NONE repeat their values as
// constants in the header and must change together with their rows.
constexpr std::array kNames{
    ComponentName{"HW_COMP_PCM", 0x1000},
    ComponentName{"HW_COMP_HSB_REVB", 0x1001},
    ComponentName{"HW_COMP_HSB_REVC", 0x1002},
    ComponentName{"HW_LAYO_ORLENTA", 0x2000},
    ComponentName{"HW_LAYO_KORVIN", 0x2001},
    ComponentName{"HW_LAYO_VESKAR", 0x2002},
    ComponentName{"HW_STUF_00", 0x3000},
    ComponentName{"HW_STUF_01", 0x3001},
    ComponentName{"HW_STUF_02", 0x3002},
    ComponentName{"HW_STUF_03", 0x3003},
    ComponentName{"HW_STUF_UNSET_FLASH", 0x3007},
    ComponentName{"HW_STUF_DEPEC", 0x3008},
    ComponentName{"PR_COMP_STATION_ADAP", 0x8000},
    ComponentName{"PR_COMP_ACCESS_POINT", 0x8001},
    ComponentName{"PR_COMP_QUILLMERE", 0x8002},
    ComponentName{"PR_VEND_ORLENTA", 0x9000},
    ComponentName{"PR_VEND_UNKNOWN", 0x9001},
    ComponentName{"PR_VEND_VESKAR", 0x9002},
    ComponentName{"PR_VEND_DALMERE", 0x9003},
    ComponentName{"PR_VEND_MIRRAN", 0x9004},
    ComponentName{"PR_VEND_ISC", 0x9005},
    ComponentName{"PR_VEND_KORVIN", 0x9006},
    ComponentName{"PR_VEND_TAVEN", 0x9007},
    ComponentName{"PR_OPTN_NONE", 0xA000},
    ComponentName{"PR_OPTN_ENCAPS", 0x0001},
    ComponentName{"PR_OPTN_BWLIMIT", 0x0002},
    ComponentName{"PR_OPTN_POS", 0x0004},
    ComponentName{"PR_OPTN_HIDESERIAL", 0x0008},
    ComponentName{"SW_COMP_302_BOOT", 0x1800},
    ComponentName{"SW_COMP_5206_BOOT", 0x1801},
    ComponentName{"SW_COPT_BOOT_NONE", 0x2800},
    ComponentName{"SW_COMP_RMU_TREE", 0x8800},
    ComponentName{"SW_COMP_302_MAIN", 0x8801},
    ComponentName{"SW_COMP_RMU_FILE", 0x8802},
    ComponentName{"SW_COMP_KESTINST", 0x8803},
    ComponentName{"SW_COMP_RMULIB", 0x8804},
    ComponentName{"SW_COMP_5206_MAIN", 0x8805},
    ComponentName{"SW_COPT_MAIN_NONE", 0x9800},
    ComponentName{"SW_COPT_MAIN_VESKAR", 0x9801},
    ComponentName{"COMP_ANY", 0xF000},
    ComponentName{"COMP_UNSET", 0xFFFF},
};

}  // namespace

std::span<const ComponentName> componentNames() { return kNames; }

std::optional<std::uint16_t> findComponentValue(std::string_view name) {
  const auto* found = std::find_if(kNames.begin(), kNames.end(), [name](const ComponentName& e) { return e.name == name; });
  if (found == kNames.end()) return std::nullopt;
  return found->value;
}

// Compares the whole value and splits no bits: 0x8802 gives "SW_COMP_RMU_FILE", while 0x0003 gives
// nothing although 0x0001 and 0x0002 have names.
std::optional<std::string_view> componentNameOf(std::uint16_t value) {
  const auto* found =
      std::find_if(kNames.begin(), kNames.end(), [value](const ComponentName& e) { return e.value == value; });
  if (found == kNames.end()) return std::nullopt;
  return found->name;
}

}  // namespace wbu::protocol
