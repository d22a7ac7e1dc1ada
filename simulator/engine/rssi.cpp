/*
 * Signal figures are gathered lazily: no timer runs, and catchUp takes the samples that fell due
 * since the last call in one go. Disabling, clearing, reporting and changing the script call it
 * first, so each acts on figures that are up to date at the given time. A level comes from the
 * script when one is set and otherwise from the seed and the sample index alone, so how often a
 * caller asks does not change the result.
 */
#include "engine/rssi.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/generate.h"

namespace wbu::sim {
namespace {

std::int64_t sampleAt(std::chrono::microseconds time) { return time / RssiStatistics::kSampleInterval; }

// A number from 0 to 1 drawn from the seed and a salt.
double fraction(std::uint32_t seed, std::uint64_t salt) {
  // The divisor is 2 to the 53rd, so the 53 bits left of a 64-bit number fit a double exactly and
  // the quotient stays below 1.
  return static_cast<double>(scramble((std::uint64_t{seed} << 32) ^ salt) >> 11) / 9007199254740992.0;
}

// Rounds to the nearest whole level, halves up: a sum of 7 over 2 samples gives (7 + 1) / 2 = 4.
// No samples give 0.
std::uint8_t average(std::uint64_t sum, std::size_t count) {
  return static_cast<std::uint8_t>(count == 0 ? 0 : (sum + count / 2) / count);
}

}  // namespace

std::uint8_t signalLevel(std::uint32_t seed, std::int64_t sample) {
  constexpr double kTwoPi = 2 * std::numbers::pi;
  const double seconds = static_cast<double>(sample) * 0.1;
  const double base = 35 + 30 * fraction(seed, 1);  // how far the partner is
  const double wander = 18 * std::sin(kTwoPi * (seconds / 61 + fraction(seed, 2))) +
                        7 * std::sin(kTwoPi * (seconds / 13 + fraction(seed, 3)));
  // Salts from 2 to the 32nd up cannot meet the salts 1 to 3 above. The base is 35 to 65, the
  // wander at most 25 and the noise at most 5 either way, so levels run from about 5 to 95.
  const double noise = 10 * fraction(seed, 0x100000000u + static_cast<std::uint64_t>(sample)) - 5;
  return static_cast<std::uint8_t>(std::clamp(std::lround(base + wander + noise), 0L, 100L));
}

std::uint8_t SignalScript::levelAt(std::int64_t sample) const {
  // Sample n is taken n intervals after the first one, which takes the first level.
  const auto elapsed = std::max<std::int64_t>(0, sample) * RssiStatistics::kSampleInterval;
  // With a step of one second, sample 10 is 1000000 µs in and gets index 1. The floor of 1 µs
  // prevents a division by zero.
  const auto index = static_cast<std::size_t>(elapsed / std::max(step, std::chrono::microseconds{1}));
  if (index < levels.size()) return levels[index];
  return repeat ? levels[index % levels.size()] : levels.back();
}

void RssiStatistics::enable(std::chrono::microseconds now) {
  if (enabled_) return;
  enabled_ = true;
  // Sampling starts at the next interval boundary: enabled at 250 ms, the first sample is number
  // 3, at 300 ms, and the origin 2 makes it the script's sample 0.
  nextSample_ = sampleAt(now) + 1;
  scriptOrigin_ = sampleAt(now);
}

void RssiStatistics::setScript(std::optional<SignalScript> script, std::chrono::microseconds now) {
  // Samples already due must still get their levels from the old script and origin.
  catchUp(now);
  script_ = std::move(script);
  scriptOrigin_ = sampleAt(now);
}

std::uint8_t RssiStatistics::levelOf(std::int64_t sample) const {
  return script_ ? script_->levelAt(sample - scriptOrigin_ - 1) : signalLevel(seed_, sample);
}

void RssiStatistics::disable(std::chrono::microseconds now) {
  // This must come before the flag is cleared, because catchUp does nothing while disabled.
  catchUp(now);
  enabled_ = false;
}

void RssiStatistics::clear(std::chrono::microseconds now) {
  // Otherwise samples from before the clearing would be counted into the new figures later.
  catchUp(now);
  count_ = 0;
  sum_ = 0;
  min_ = max_ = last_ = 0;
  window_.clear();
}

RssiReport RssiStatistics::report(std::chrono::microseconds now) {
  catchUp(now);
  RssiReport report{.totalMin = min_,
                    .totalMax = max_,
                    .totalAverage = average(sum_, count_),
                    .last = last_,
                    .totalCount = count_,
                    .windowCount = static_cast<std::uint32_t>(window_.size())};
  if (!window_.empty()) {
    const auto [low, high] = std::minmax_element(window_.begin(), window_.end());
    std::uint64_t windowSum = 0;
    for (const std::uint8_t level : window_) windowSum += level;
    report.windowMin = *low;
    report.windowMax = *high;
    report.windowAverage = average(windowSum, window_.size());
  }
  return report;
}

void RssiStatistics::catchUp(std::chrono::microseconds now) {
  if (!enabled_) return;
  for (const std::int64_t due = sampleAt(now); nextSample_ <= due; ++nextSample_) {
    take(levelOf(nextSample_));
  }
}

void RssiStatistics::take(std::uint8_t level) {
  // The count is tested before it rises, so the first sample replaces the placeholder 0, which
  // would otherwise stay the minimum for good.
  min_ = count_ == 0 ? level : std::min(min_, level);
  max_ = count_ == 0 ? level : std::max(max_, level);
  ++count_;
  sum_ += level;
  last_ = level;
  window_.push_back(level);
  if (window_.size() > kWindowSamples) window_.pop_front();
}

}  // namespace wbu::sim
