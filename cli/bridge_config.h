#pragma once

// A bridge's configuration as the manager's configuration dialog reads it when it opens, and as
// its Write tool saves it: shared by wbu config and wbu backup.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/bridges.h"
#include "core/config_file.h"
#include "core/device_access.h"
#include "core/device_settings.h"
#include "core/fatal_stop.h"
#include "core/user_interaction.h"

namespace wbu::cli {

// The manager's procedures ask and report through this. wbu has checked the password before, and
// nobody at a terminal is asked anything: every question is declined and the last report kept
// for the error message.
class UnattendedUser final : public manager::UserInteraction {
 public:
  std::optional<std::string> askPassword() override { return std::nullopt; }
  manager::RetryCancelAnswer askRetryCancel(const std::string&, const std::string&,
                                            manager::MessageIcon) override {
    return manager::RetryCancelAnswer::Cancel;
  }
  manager::OkCancelAnswer askOkCancel(const std::string&, const std::string&, manager::MessageIcon) override {
    return manager::OkCancelAnswer::Cancel;
  }
  manager::YesNoAnswer askYesNo(const std::string&, const std::string&, manager::MessageIcon) override {
    return manager::YesNoAnswer::No;
  }
  void showMessage(const std::string& text, const std::string&, manager::MessageIcon) override {
    report = text;
  }

  std::string report;
};

class SessionLost final : public manager::FatalStop {
 public:
  [[noreturn]] void FatalNetworkError() override;
};

// The bridge read as the configuration dialog reads it when it opens: its record and the key store.
class ReadBridge {
 public:
  // The manager keeps each bridge in the table slot of its device index; so does this. Throws
  // CliError(Device) when the bridge does not give its configuration.
  ReadBridge(IWbuTalk& talk, const AuthenticatedBridge& bridge, const Secret& password);
  // The password copy goes with the reading, as the Secret it came from does.
  ~ReadBridge();
  ReadBridge(const ReadBridge&) = delete;
  ReadBridge& operator=(const ReadBridge&) = delete;

  int16_t slot() const { return slot_; }
  const manager::DeviceSettings& record() const { return manager::deviceAt(state_, slot_); }
  manager::ManagerState& state() { return state_; }
  const manager::DeviceAccess& access() const { return access_; }
  const std::string& report() const { return user_.report; }

 private:
  int16_t slot_;
  manager::ManagerState state_;
  UnattendedUser user_;
  SessionLost fatal_;
  manager::DeviceAccess access_;
};

// The manager's procedures open a session and close it when they are done, as the manager holds
// none in between. Here that closes the run's session, which the bridges after this one still
// need: this opens it again. Throws CliError(Session) when it cannot be opened.
void reopenSession(IWbuTalk& talk);

// "cannot read FILE: ..." or "cannot write FILE: ...", FILE as the user gave it.
std::string fileFailure(const std::string& file, const manager::ConfigFileResult& result);

// Why `file` cannot take a saved configuration, found before any traffic, which the save itself
// would only find once the bridge was read: it is a folder or some other thing than a file, or no
// new file can be made beside it. Nothing when it can.
std::optional<std::string> unsavable(const std::filesystem::path& file);

struct SavedConfiguration {
  manager::ConfigFileResult result;
  bool keysLeftOut = false;  // WEP is on and the key lines were left empty
};

// Reads the bridge and saves what the dialog's Write tool would write if it were opened on the
// bridge at this moment, to a file only its owner can read, replaced only once the new one is
// whole (SaveConfigFile). Without showKeys the key lines stay empty when WEP is on.
SavedConfiguration saveConfiguration(IWbuTalk& talk, const AuthenticatedBridge& bridge,
                                     const Secret& password, const std::filesystem::path& file,
                                     bool showKeys);

}  // namespace wbu::cli
