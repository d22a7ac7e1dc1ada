#include "cli/bridge_config.h"

#include <algorithm>
#include <system_error>

#include "cli/text.h"
#include "core/config_transfer.h"
#include "core/read_device_settings.h"

namespace wbu::cli {

void SessionLost::FatalNetworkError() {
  throw CliError(ExitCode::Session, "the session with the bridges cannot be opened");
}

ReadBridge::ReadBridge(IWbuTalk& talk, const AuthenticatedBridge& bridge, const Secret& password)
    : slot_(static_cast<int16_t>(bridge.index())), access_{state_, talk, user_, fatal_} {
  manager::DeviceSettings& entry = manager::deviceAt(state_, slot_);
  entry.Index = slot_;
  entry.Password = std::string(password.reveal());
  state_.SelectedDevice = slot_;
  state_.DeviceCount = slot_ + 1;
  const manager::ReadResult result = manager::ReadDeviceSettings(access_, slot_);
  reopenSession(talk);
  if (result != manager::ReadResult::Read)
    throw noAnswer(bridge.identity(), "the reading of its configuration");
}

ReadBridge::~ReadBridge() { std::ranges::fill(manager::deviceAt(state_, slot_).Password, '\0'); }

void reopenSession(IWbuTalk& talk) {
  if (talk.OpenSession() != S_OK) SessionLost().FatalNetworkError();
}

std::string fileFailure(const std::string& file, const manager::ConfigFileResult& result) {
  return "cannot " +
         std::string(result.status == manager::ConfigFileStatus::ReadFailed ||
                             result.status == manager::ConfigFileStatus::TooLarge
                         ? "read "
                         : "write ") +
         printable(file) + ": " + result.description;
}

std::optional<std::string> unsavable(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (std::filesystem::is_directory(status)) return "it is a folder";
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return "it is not a file";
  // The save writes a new file beside it and puts it in its place: try making one.
  manager::SystemFileCalls files;
  std::filesystem::path made;
  manager::FileHandle handle = 0;
  if (const int failure = files.createBeside(file, made, handle)) return files.describe(failure);
  files.close(handle);
  files.remove(made);
  return std::nullopt;
}

SavedConfiguration saveConfiguration(IWbuTalk& talk, const AuthenticatedBridge& bridge,
                                     const Secret& password, const std::filesystem::path& file,
                                     bool showKeys) {
  ReadBridge read(talk, bridge, password);
  // What the dialog would write if it were opened on the bridge and its Write tool chosen.
  manager::ConfigControls controls;
  manager::fillControls(controls, read.record());
  manager::ConfigFileValues values = manager::configValuesFromControls(controls, read.state());
  SavedConfiguration saved;
  saved.keysLeftOut = !showKeys && values.EncryptionStatus == "yes";
  if (saved.keysLeftOut) values.WepKey.fill({});
  saved.result = manager::SaveConfigFile(file, values);
  return saved;
}

}  // namespace wbu::cli
