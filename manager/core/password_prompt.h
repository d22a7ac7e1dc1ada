#pragma once

// What frmPasswordPrompt's two buttons do to the state: OK caches the typed password for the
// bridge at SelectedDevice, Cancel tells ReadDeviceSettings that the user gave up.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/device_settings.h"
#include "core/input_refusal.h"

namespace wbu::manager {

// Every password box holds at most this many characters.
inline constexpr std::size_t kMaxPasswordLength = 15;

// OK: nothing when the typed text can go to the bridge as the password; otherwise the refusal,
// which the prompt shows before it puts the focus back in its box. The component would send "?"
// for a character outside Windows-1252: a password the user never typed.
std::optional<InputRefusal> checkTypedPassword(std::string_view typed);

// typed: the box's text after OK, or nothing after Cancel. A longer text keeps its first
// kMaxPasswordLength characters, the most the box lets anyone type.
void applyPasswordPromptAnswer(ManagerState& state, const std::optional<std::string>& typed);

}  // namespace wbu::manager
