// The libFuzzer entry of one harness, chosen by WBU_FUZZ_HARNESS when the target is built.
#include <cstddef>
#include <cstdint>

#include "fuzz/harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!wbu::fuzz::WBU_FUZZ_HARNESS(wbu::fuzz::Input(data, size))) __builtin_trap();
  return 0;
}
