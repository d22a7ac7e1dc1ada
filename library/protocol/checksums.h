#pragma once

#include <cstdint>
#include <span>

namespace wbu::protocol {

// Sum modulo 2^16 of the big-endian 16-bit words of the bytes (an even count); no complement.
std::uint16_t headerSum(std::span<const std::uint8_t> words);

// Sum modulo 2^32 of the big-endian 32-bit words of the bytes; a short last word is padded
// with zero bytes.
std::uint32_t dataSum(std::span<const std::uint8_t> data);

}  // namespace wbu::protocol
