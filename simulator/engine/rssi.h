#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

namespace wbu::sim {

// What a statistics request reports, levels from 0 to 255.
struct RssiReport {
  std::uint8_t totalMin = 0, totalMax = 0, totalAverage = 0;
  std::uint8_t windowMin = 0, windowMax = 0, windowAverage = 0;
  std::uint8_t last = 0;
  std::uint32_t totalCount = 0, windowCount = 0;
};

// Received signal strength as a bridge gathers it: while enabled, one sample every 100 ms of
// virtual time, long-term over every sample since enabling or clearing and over a window of the
// newest samples. The signal is a function of the seed and the time alone, so the same run gives
// the same figures whenever it is asked.
class RssiStatistics {
 public:
  static constexpr std::chrono::microseconds kSampleInterval{100000};
  static constexpr std::size_t kWindowSamples = 100;  // ten seconds of samples

  explicit RssiStatistics(std::uint32_t seed) : seed_(seed) {}

  bool enabled() const { return enabled_; }
  // Enabling what is enabled changes nothing; disabling keeps the figures as they stand.
  void enable(std::chrono::microseconds now);
  void disable(std::chrono::microseconds now);
  void clear(std::chrono::microseconds now);
  RssiReport report(std::chrono::microseconds now);

 private:
  void catchUp(std::chrono::microseconds now);
  void take(std::uint8_t level);

  std::uint32_t seed_;
  bool enabled_ = false;
  std::int64_t nextSample_ = 0;  // the sample due at nextSample_ × the interval
  std::uint32_t count_ = 0;
  std::uint64_t sum_ = 0;
  std::uint8_t min_ = 0, max_ = 0, last_ = 0;
  std::deque<std::uint8_t> window_;
};

// The level the bridge receives at sample index (time / interval): a slow wander around a
// per-bridge level, with noise.
std::uint8_t signalLevel(std::uint32_t seed, std::int64_t sample);

}  // namespace wbu::sim
