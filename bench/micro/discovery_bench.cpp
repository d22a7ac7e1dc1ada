#include <benchmark/benchmark.h>

#include <vector>

#include "engine/bridge.h"
#include "engine/generate.h"
#include "protocol/device_table.h"
#include "protocol/discovery.h"

namespace wbu::protocol {
namespace {

constexpr std::uint32_t kHost = 0x40A8010A;

// The answers of a segment of `count` simulated bridges, as they arrive.
std::vector<std::vector<std::uint8_t>> segmentAnswers(int count) {
  std::vector<std::vector<std::uint8_t>> answers;
  for (const sim::BridgeConfig& config : sim::generateBridges(count, 1)) {
    answers.push_back(buildDiscoveryAnswer(sim::Bridge(config).discoveryAnswer(), kHost, 1));
  }
  return answers;
}

void BM_ParseDiscoveryAnswer(benchmark::State& state) {
  const auto answer = segmentAnswers(1).front();
  for (auto _ : state) benchmark::DoNotOptimize(parseDiscoveryAnswer(answer));
}
BENCHMARK(BM_ParseDiscoveryAnswer);

// One pass of a scan over the largest segment: parse each answer, skip known ids, insert in order.
void BM_TableOf257Bridges(benchmark::State& state) {
  const auto answers = segmentAnswers(257);
  for (auto _ : state) {
    DeviceTable table;
    for (const auto& answer : answers) {
      auto record = parseDiscoveryAnswer(answer);
      if (record && !table.containsId(record->id)) table.insert(std::move(*record));
    }
    benchmark::DoNotOptimize(table.size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(answers.size()));
}
BENCHMARK(BM_TableOf257Bridges)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wbu::protocol
