#pragma once

#include <functional>
#include <string>

#include "component/iwbutalk.h"
#include "core/device_settings.h"
#include "core/fatal_stop.h"
#include "core/help.h"
#include "core/key_text.h"
#include "core/text_lookup.h"
#include "keygen/key_library.h"

namespace wbu::manager {

// What the windows of one run share: the state of the run, the texts, the one Talk object, the
// ways out to the fatal stop and the document viewer, and the pass-phrase key library with the
// keys that fill empty key slots.
struct ManagerContext {
  ManagerState state;
  TextLookup GetText;
  IWbuTalk& Talk;
  FatalStop& fatal;
  DocumentOpener& opener;
  std::string programFolder;  // UTF-8; where the user guide lies
  FileExists fileExists;
  platform::KeyLibrary& keyLibrary;
  DefaultKeys defaultKeys = builtInDefaultKeys();
};

}  // namespace wbu::manager
