#pragma once

// The readers of description objects, for the engine's own sources: the description file and
// the control channel read bridges, faults and signal scripts alike.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/bridge.h"

namespace wbu::sim {

// Each throws DescriptionError naming `where` and the field at fault.
// One bridge object: what it gives, over `base`.
BridgeConfig readBridge(const nlohmann::json& value, BridgeConfig base, const std::string& where);
// A faults object over `base`: fields it gives replace those of `base`, null ones go back to none.
Faults readFaults(const nlohmann::json& value, Faults base, const std::string& where);
// A level, a list of levels one second each, or {"levels", "stepSeconds", "repeat"}.
SignalScript readSignal(const nlohmann::json& value, const std::string& where);

}  // namespace wbu::sim
