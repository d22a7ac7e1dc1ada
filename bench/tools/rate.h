#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

namespace wbu::bench {

// Operations per second: the best of `windows` measurements of `seconds` each, `operation`
// returning false when it failed (then nothing). The clock is read every 64 operations, so that
// reading it costs nothing measurable.
template <typename Operation>
std::optional<double> bestRate(double seconds, int windows, Operation operation) {
  using Clock = std::chrono::steady_clock;
  const auto budget = std::chrono::duration<double>(seconds);
  double best = 0;
  for (int window = 0; window < windows; ++window) {
    const auto start = Clock::now();
    long done = 0;
    for (;;) {
      for (int i = 0; i < 64; ++i, ++done) {
        if (!operation()) return std::nullopt;
      }
      const std::chrono::duration<double> elapsed = Clock::now() - start;
      if (elapsed >= budget) {
        best = std::max(best, static_cast<double>(done) / elapsed.count());
        break;
      }
    }
  }
  return best;
}

}  // namespace wbu::bench
