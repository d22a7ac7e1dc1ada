#pragma once

// Between a bridge's settings and a configuration file: the values the Write tool collects from the
// configuration dialog, the record the Load tool shows in it, the loaded keys it hands to the key
// store, and the two tools' steps around the file dialog.

#include <filesystem>
#include <optional>
#include <string>

#include "core/apply_plan.h"
#include "core/config_file.h"
#include "core/device_access.h"
#include "core/file_calls.h"
#include "core/text_lookup.h"

namespace wbu::manager {

// The fourteen values as a record holds them.
ConfigFileValues configValuesOf(const DeviceSettings& record);

// The record with the file's values in place of its own. A key line without a value leaves that key
// as it was: files saved without their keys hold such lines.
DeviceSettings withConfigValues(DeviceSettings record, const ConfigFileValues& values);

// What the Write tool saves: the pages' controls as they stand, unapplied edits and values the
// Apply checks would refuse included, with the keys of the key store that the security entry
// names. No Security saves "0x" for every key and transmit key "1".
ConfigFileValues configValuesFromControls(const ConfigControls& controls, const ManagerState& keyStore);

// What the two pages hold once they are filled from `record`, starting from what they held before:
// an address part that no box can take leaves its box as it was, as the pages' own filling does.
void fillControls(ConfigControls& controls, const DeviceSettings& record);

// Hands the keys of a loaded record to the key store as changes that Apply writes: the four keys of
// the record's key size when all four are keys of that size, and a transmit key of 1 to 4. Nothing
// for No Security. True when the keys were taken.
bool takeLoadedKeys(ManagerState& keyStore, const DeviceSettings& loaded);

// The file dialogs of the two tools.
class ConfigFileChooser {
 public:
  virtual ~ConfigFileChooser() = default;
  // A name to save under, as the user typed or chose it (nothing is added to it); nothing after
  // Cancel. The dialog itself asks nothing about an existing file.
  virtual std::optional<std::filesystem::path> chooseSavePath() = 0;
  // An existing file to load; nothing after Cancel.
  virtual std::optional<std::filesystem::path> chooseOpenPath() = 0;
};

// The two filters the file dialogs offer, the configuration files first; "All Files" matches every
// name, with or without a dot.
struct ConfigFileFilters {
  std::string configFiles;  // "B2B Configuration Files (*.cfg)"
  std::string allFiles;     // "All Files (*)"
};
ConfigFileFilters configFileFilters(const TextLookup& GetText);

enum class ConfigToolOutcome : uint8_t {
  Cancelled,  // the file dialog was cancelled: nothing happened, no message
  Done,       // the file was written or read; the success box was shown
  Failed,     // the error box was shown
};

// The Write tool: the Save As dialog until the user keeps a name (an existing file is overwritten
// only after Yes to the overwrite question; No shows the dialog again), then the file is saved and
// the outcome shown.
ConfigToolOutcome WriteConfigTool(ConfigFileChooser& chooser, UserInteraction& user, const TextLookup& GetText,
                                  FileCalls& files, const ConfigFileValues& values);

// The Load tool's first steps: the Open dialog, then the file read into `values` (a failed read
// keeps them) and the outcome shown. The caller shows the values and reads the bridge again.
ConfigToolOutcome LoadConfigTool(ConfigFileChooser& chooser, UserInteraction& user, FileCalls& files,
                                 ConfigFileValues& values);

}  // namespace wbu::manager
