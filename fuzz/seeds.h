#pragma once

#include <string_view>
#include <vector>

#include "fuzz/datagrams.h"

namespace wbu::fuzz {

// Valid inputs for a harness, made with the project's own builders: where fuzzing starts, and
// what the ordinary tests run every harness over.
std::vector<Bytes> seedsFor(std::string_view harness);

// Configuration files written by the manager's own writer, and hand-edited ones.
std::vector<Bytes> configFileSeeds();

}  // namespace wbu::fuzz
