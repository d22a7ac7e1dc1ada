#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bridge.h"

namespace wbu::sim {

// A segment of bridges as a JSON document describes it (docs/simulator.md):
//   {"seed": 1, "generate": 2, "bridges": [{"ip": "10.0.0.3", "faults": {"silent": true}}]}
struct Description {
  std::uint32_t seed = 1;
  std::vector<BridgeConfig> bridges;  // those listed, in order, then the generated ones
};

// Says where the description is wrong: "bridges[2].mac: ...".
class DescriptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Description parseDescription(std::string_view text);
Description readDescriptionFile(const std::string& path);

}  // namespace wbu::sim
