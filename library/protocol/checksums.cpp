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

// Sixteen bytes as eight 16-bit fields: GCC and clang make one SSE2 (or NEON) instruction of an
// operation on all eight.
using Fields = std::uint16_t __attribute__((vector_size(16)));

// Every byte adds into one of four lane sums by its place in its word (a short last word counts
// from its start too), and the sum of the big-endian words is (lane0 << 24) + (lane1 << 16) +
// (lane2 << 8) + lane3. Reading a word at a time would cost a byte swap per word. Read as
// little-endian 16-bit fields instead, sixteen bytes at a time, a field's low byte belongs to
// lane 0 or 2 and its high byte to lane 1 or 3, by whether the field's place is even or odd; the
// fields are emptied into the lanes before they can overflow. This sums faster than read()
// fills the buffer, so that opening a large image costs little more than reading it.
std::array<std::uint64_t, 4> laneSums(std::span<const std::uint8_t> data) {
  std::array<std::uint64_t, 4> lanes{};
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::size_t kStep = 4 * sizeof(Fields);
    // Each field takes two bytes a step: 128 * 2 * 255 fits 16 bits.
    constexpr std::size_t kStepsPerFlush = 128;
    const auto load = [&data](std::size_t at) {
      Fields fields;
      std::memcpy(&fields, data.data() + at, sizeof fields);
      return fields;
    };
    const std::size_t whole = data.size() / kStep * kStep;
    while (i < whole) {
      const std::size_t end = std::min(whole, i + kStep * kStepsPerFlush);
      // Two sets of sums, so that the additions of one do not wait for the other's.
      Fields low0{}, high0{}, low1{}, high1{};
      for (; i < end; i += kStep) {
        const Fields a = load(i), b = load(i + 16), c = load(i + 32), d = load(i + 48);
        low0 += a & 0xFF;
        high0 += a >> 8;
        low1 += b & 0xFF;
        high1 += b >> 8;
        low0 += c & 0xFF;
        high0 += c >> 8;
        low1 += d & 0xFF;
        high1 += d >> 8;
      }
      for (std::size_t field = 0; field < 8; ++field) {
        const std::size_t lane = field % 2 * 2;
        lanes[lane] += std::uint64_t{low0[field]} + low1[field];
        lanes[lane + 1] += std::uint64_t{high0[field]} + high1[field];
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
