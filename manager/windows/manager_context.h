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

// Runs `calls` on the Talk object in one piece, on the thread that owns it, the windows waiting
// as for one call: for a loop of many short calls that needs nothing from the user between them,
// which would otherwise cross over to that thread and back for each call.
using TalkCallsInOnePiece = std::function<void(const std::function<void(IWbuTalk&)>& calls)>;

// What the windows of one run share: the state of the run, the texts, the one Talk object, the
// ways out to the fatal stop and the document viewer, and the pass-phrase key library with the
// keys that fill empty key slots.
struct ManagerContext {
  ManagerState state;
  TextLookup GetText;
  IWbuTalk& Talk;
  TalkCallsInOnePiece runInOnePiece;
  FatalStop& fatal;
  DocumentOpener& opener;
  std::string programFolder;  // UTF-8; where the user guide lies
  FileExists fileExists;
  platform::KeyLibrary& keyLibrary;
  DefaultKeys defaultKeys = builtInDefaultKeys();
};

}  // namespace wbu::manager
