#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace wbu::sim {

// Changes to a segment while it runs, one command at a time (docs/simulator.md, "Control
// channel"): add and remove bridges, switch faults on and off, set signal levels.
class Control {
 public:
  // Bridges added later start as the generated bridges of the seed from `nextPosition` on, so
  // that what they leave out differs from the bridges already there.
  Control(Engine& engine, std::uint32_t seed, std::size_t nextPosition)
      : engine_(engine), seed_(seed), nextPosition_(nextPosition) {}

  // One command, a JSON object such as {"command": "remove", "bridge": "10.0.0.3"}, heard at
  // now; the answer, one JSON object without a line end: {"ok": true, ...} or
  // {"ok": false, "error": "..."}. Nothing changes when a command is refused.
  std::string execute(std::string_view command, std::chrono::microseconds now);

 private:
  Engine& engine_;
  std::uint32_t seed_;
  std::size_t nextPosition_;
};

// The answer to a command refused before it could be carried out (cut short, too long): the
// same {"ok": false, "error": reason} as Control::execute's refusals.
std::string controlRefusal(std::string_view reason);

// The command that the words of `wbusim ctl` stand for: "list", "add BRIDGE_JSON",
// "remove BRIDGE", "faults BRIDGE FAULTS_JSON", "signal BRIDGE LEVELS" (a level, a JSON list or
// object, or "off"). Throws std::invalid_argument saying what is wrong.
std::string controlCommand(const std::vector<std::string>& words);

// An answer of Control::execute for a person: a line per bridge it names, or the error.
struct ControlOutcome {
  bool ok = false;
  std::string text;
};
ControlOutcome readControlAnswer(std::string_view answer);

}  // namespace wbu::sim
