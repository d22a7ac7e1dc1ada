#pragma once

#include <string_view>
#include <vector>

#include "fuzz/datagrams.h"

namespace wbu::fuzz {

// Valid inputs for a harness, made with the project's own builders: where fuzzing starts, and
// what the ordinary tests run every harness over.
std::vector<Bytes> seedsFor(std::string_view harness);

}  // namespace wbu::fuzz
