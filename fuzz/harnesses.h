#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The bodies of the fuzz harnesses. Each feeds one input to a parser of outside bytes and
// returns whether the outcome keeps the invariants the harness checks; the fuzzer entry traps
// on false, and the ordinary tests call the same bodies with the seed and regression inputs.
namespace wbu::fuzz {

using Input = std::span<const std::uint8_t>;
using Harness = bool (*)(Input input);

bool discovery(Input input);
bool exchange(Input input);
bool valuesDecoder(Input input);
bool unitAnswers(Input input);
bool componentReply(Input input);
bool image(Input input);
bool configFile(Input input);
bool traceReader(Input input);

struct NamedHarness {
  std::string_view name;
  Harness run;
};

inline constexpr NamedHarness kHarnesses[] = {
    {"fuzz_discovery", discovery},
    {"fuzz_exchange", exchange},
    {"fuzz_values_decoder", valuesDecoder},
    {"fuzz_unit_answers", unitAnswers},
    {"fuzz_component_reply", componentReply},
    {"fuzz_image", image},
    {"fuzz_config_file", configFile},
    {"fuzz_trace_reader", traceReader},
};

}  // namespace wbu::fuzz
