#pragma once

#include <cstdint>
#include <string_view>

namespace wbu::protocol {

// The device id that a serial number stands for. A discovery answer whose id differs from the
// one derived from its serial number is not a genuine bridge and is dropped.
std::uint32_t deriveIdFromSerial(std::string_view serial);

// The C library's atoi of the characters: leading white space, an optional sign, then the
// leading decimal digits (0 when there are none), wrapping like a 32-bit int.
std::int32_t atoiOf(std::string_view characters);

}  // namespace wbu::protocol
