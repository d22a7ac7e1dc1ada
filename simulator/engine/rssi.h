#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace wbu::sim {

// What a statistics request reports, levels from 0 to 255.
struct RssiReport {
  std::uint8_t totalMin = 0, totalMax = 0, totalAverage = 0;
  std::uint8_t windowMin = 0, windowMax = 0, windowAverage = 0;
  std::uint8_t last = 0;
  std::uint32_t totalCount = 0, windowCount = 0;
};

// Levels set by a test or a description instead of the bridge's own wander: levels[0] for the
// first `step` of sampling, then levels[1], and so on; after the last, the last holds, or the
// list starts again.
struct SignalScript {
  std::vector<std::uint8_t> levels;  // at least one
  std::chrono::microseconds step{1000000};
  bool repeat = false;

  // The level of the n-th sample (from 0) counted from the script's start.
  std::uint8_t levelAt(std::int64_t sample) const;
};

// Received signal strength as a bridge gathers it: while enabled, one sample every 100 ms of
// virtual time, long-term over every sample since enabling or clearing and over a window of the
// newest samples. The signal is a function of the seed and the time alone, so the same run gives
// the same figures whenever it is asked.
class RssiStatistics {
 public:
  static constexpr std::chrono::microseconds kSampleInterval{100000};
  static constexpr std::size_t kWindowSamples = 100;  // ten seconds of samples

  explicit RssiStatistics(std::uint32_t seed, std::optional<SignalScript> script = std::nullopt)
      : seed_(seed), script_(std::move(script)) {}

  bool enabled() const { return enabled_; }
  // Enabling what is enabled changes nothing; disabling keeps the figures as they stand.
  void enable(std::chrono::microseconds now);
  void disable(std::chrono::microseconds now);
  void clear(std::chrono::microseconds now);
  RssiReport report(std::chrono::microseconds now);
  // Samples from now on follow this script, counted from now (none: the bridge's own wander).
  void setScript(std::optional<SignalScript> script, std::chrono::microseconds now);

 private:
  void catchUp(std::chrono::microseconds now);
  void take(std::uint8_t level);
  std::uint8_t levelOf(std::int64_t sample) const;

  std::uint32_t seed_;
  std::optional<SignalScript> script_;
  std::int64_t scriptOrigin_ = 0;  // the script's first level is that of the sample after this one
  bool enabled_ = false;
  std::int64_t nextSample_ = 0;  // the sample due at nextSample_ × the interval
  std::uint32_t count_ = 0;
  std::uint64_t sum_ = 0;
  std::uint8_t min_ = 0, max_ = 0, last_ = 0;
  std::deque<std::uint8_t> window_;
};

// The level the bridge receives at sample index (time / interval): a slow wander around a
// per-bridge level, with noise, always from 0 to 100 (a percentage, as the manager reads it).
std::uint8_t signalLevel(std::uint32_t seed, std::int64_t sample);

}  // namespace wbu::sim
