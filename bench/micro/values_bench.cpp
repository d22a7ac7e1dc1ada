/*
 * Times the encoding of get and set requests for configuration values and the decoding of an
 * answer. All three share one list of paths, so their items per second can be compared. The inputs
 * are built before the timed loops.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "protocol/values.h"

namespace wbu::protocol {
namespace {

// What a full read of a bridge's configuration asks for: values of several sections and groups.
std::vector<PathItem> configurationPaths() {
  // Four groups of six names give 24 items, and the one added after the loops makes 25.
  std::vector<PathItem> items;
  for (const char* group : {"hardware", "security", "ip", "rates"}) {
    for (const char* name : {"channel", "essid", "address", "mask", "gateway", "mode"}) {
      items.push_back({"lan0", group, std::nullopt, name, "11"});
    }
  }
  // The only item whose third field is set; the other 24 leave it as nullopt, so the list covers
  // both cases.
  items.push_back({"system", "identity", std::string("0"), "station", "north tower"});
  return items;
}

void BM_EncodeGetValues(benchmark::State& state) {
  const auto items = configurationPaths();
  for (auto _ : state) benchmark::DoNotOptimize(encodeGetValues("public", items));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(items.size()));
}
BENCHMARK(BM_EncodeGetValues);

void BM_EncodeSetValues(benchmark::State& state) {
  const auto items = configurationPaths();
  for (auto _ : state) benchmark::DoNotOptimize(encodeSetValues("public", items));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(items.size()));
}
BENCHMARK(BM_EncodeSetValues);

void BM_DecodeGetValuesAnswer(benchmark::State& state) {
  auto items = configurationPaths();
  std::vector<std::uint8_t> answer;
  // The answer holds one zero-terminated text per item, in item order. With 25 items that is ten
  // texts of 8 bytes ("value 0" and its zero) and fifteen of 9, 215 bytes in all.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string text = "value " + std::to_string(i);
    answer.insert(answer.end(), text.begin(), text.end());
    answer.push_back(0);
  }
  for (auto _ : state) benchmark::DoNotOptimize(decodeGetValuesAnswer(answer, items));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(items.size()));
}
BENCHMARK(BM_DecodeGetValuesAnswer);

}  // namespace
}  // namespace wbu::protocol
