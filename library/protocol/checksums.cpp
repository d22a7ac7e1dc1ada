#include "protocol/checksums.h"

namespace wbu::protocol {

std::uint16_t headerSum(std::span<const std::uint8_t> words) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < words.size(); i += 2) sum += (std::uint32_t{words[i]} << 8) | words[i + 1];
  return static_cast<std::uint16_t>(sum);
}

std::uint32_t dataSum(std::span<const std::uint8_t> data) {
  std::uint32_t sum = 0;
  std::size_t i = 0;
  for (; i + 4 <= data.size(); i += 4) {
    sum += (std::uint32_t{data[i]} << 24) | (std::uint32_t{data[i + 1]} << 16) |
           (std::uint32_t{data[i + 2]} << 8) | std::uint32_t{data[i + 3]};
  }
  std::uint32_t last = 0;
  for (int shift = 24; i < data.size(); ++i, shift -= 8) last |= std::uint32_t{data[i]} << shift;
  return sum + last;
}

}  // namespace wbu::protocol
