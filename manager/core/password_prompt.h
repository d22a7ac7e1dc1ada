#pragma once

// What frmPasswordPrompt's two buttons do to the state: OK caches the typed password for the
// bridge at SelectedDevice, Cancel tells ReadDeviceSettings that the user gave up.

#include <cstddef>
#include <optional>
#include <string>

#include "core/device_settings.h"

namespace wbu::manager {

// Every password box holds at most this many characters.
inline constexpr std::size_t kMaxPasswordLength = 15;

// typed: the box's text after OK, or nothing after Cancel. A longer text keeps its first
// kMaxPasswordLength characters, the most the box lets anyone type.
void applyPasswordPromptAnswer(ManagerState& state, const std::optional<std::string>& typed);

}  // namespace wbu::manager
