#pragma once

// What every device operation of the manager works with: the run's state, the one Talk object,
// the user, and the fatal stop for a failing OpenSession.

#include "component/iwbutalk.h"
#include "core/device_settings.h"
#include "core/fatal_stop.h"
#include "core/user_interaction.h"

namespace wbu::manager {

struct DeviceAccess {
  ManagerState& state;
  IWbuTalk& Talk;
  UserInteraction& user;
  FatalStop& fatal;
};

}  // namespace wbu::manager
