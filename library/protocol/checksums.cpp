#include "protocol/checksums.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace wbu::protocol {

std::uint16_t headerSum(std::span<const std::uint8_t> words) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < words.size(); i += 2) sum += (std::uint32_t{words[i]} << 8) | words[i + 1];
  return static_cast<std::uint16_t>(sum);
}

namespace {

// Every byte adds into one of four lane sums by its place in its word (a short last word counts
// from its start too), and the sum of the big-endian words is (lane0 << 24) + (lane1 << 16) +
// (lane2 << 8) + lane3. Reading a word at a time would cost a byte swap per word; the lanes let
// sixteen bytes at a time go into 16-bit fields, which are emptied before they can overflow. This
// runs at memory speed on large images.
std::array<std::uint64_t, 4> laneSums(std::span<const std::uint8_t> data) {
  std::array<std::uint64_t, 4> lanes{};
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFu;
    constexpr std::size_t kStepsPerFlush = 256;  // 256 * 255 fits 16 bits
    constexpr auto field = [](std::uint64_t fields, int index) { return (fields >> (16 * index)) & 0xFFFFu; };
    // Two groups of eight bytes per step, into separate fields, so that the additions of one
    // do not wait for the other's.
    const std::size_t whole = data.size() / 16 * 16;
    while (i < whole) {
      const std::size_t end = std::min(whole, i + 16 * kStepsPerFlush);
      std::array<std::uint64_t, 4> fields{};  // bytes 0, 2, 4, 6 and 1, 3, 5, 7 of each group
      for (; i < end; i += 16) {
        std::array<std::uint64_t, 2> groups;
        std::memcpy(groups.data(), data.data() + i, sizeof groups);
        fields[0] += groups[0] & kLowBytes;
        fields[1] += (groups[0] >> 8) & kLowBytes;
        fields[2] += groups[1] & kLowBytes;
        fields[3] += (groups[1] >> 8) & kLowBytes;
      }
      for (int g = 0; g < 4; g += 2) {
        lanes[0] += field(fields[g], 0) + field(fields[g], 2);
        lanes[1] += field(fields[g + 1], 0) + field(fields[g + 1], 2);
        lanes[2] += field(fields[g], 1) + field(fields[g], 3);
        lanes[3] += field(fields[g + 1], 1) + field(fields[g + 1], 3);
      }
    }
  }
  for (; i < data.size(); ++i) lanes[i % 4] += data[i];
  return lanes;
}

}  // namespace

std::uint32_t dataSum(std::span<const std::uint8_t> data) {
  const auto lanes = laneSums(data);
  return static_cast<std::uint32_t>((lanes[0] << 24) + (lanes[1] << 16) + (lanes[2] << 8) + lanes[3]);
}

}  // namespace wbu::protocol
