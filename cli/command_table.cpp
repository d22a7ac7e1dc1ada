#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "cli/bridges.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/error.h"
#include "cli/text.h"

namespace wbu::cli {

std::span<const CommandEntry> commandTable() {
  static constexpr std::array<CommandEntry, 19> kCommands{{
      {"scan", "List the bridges on the segment", &makeScanCommand},
      {"info", "Show a bridge's identity from the scan", &makeInfoCommand},
      {"version", "Ask a bridge for its firmware version (needs its password)", &makeVersionCommand},
      {"get", "Read a bridge's configuration values (needs its password)", &makeGetCommand},
      {"set", "Write configuration values that differ, then restart the bridge (needs its password)",
       &makeSetCommand},
      {"config", "Save a bridge's configuration to a file, or apply a file to bridges (needs their password)",
       &makeConfigCommand},
      {"backup",
       "Save the configuration of every bridge, or of those named, to a file each (needs their password)",
       &makeBackupCommand},
      {"passwd", "Change a bridge's password", &makePasswdCommand},
      {"reset", "Restart a bridge, so that it takes new network settings (needs its password)",
       &makeResetCommand},
      {"defaults", "Restore a bridge's factory settings and password (needs its password)",
       &makeDefaultsCommand},
      {"channels", "List the radio channels a bridge supports (needs its password)", &makeChannelsCommand},
      {"log", "Print a bridge's event log", &makeLogCommand},
      {"roamlog", "Print a bridge's roaming log", &makeRoamLogCommand},
      {"fwdtable", "Print a bridge's forward table", &makeForwardTableCommand},
      {"rssi", "Show a bridge's received signal strength statistics", &makeRssiCommand},
      {"upgrade",
       "Upgrade bridges' firmware from an image file in turn, restarting each (needs their password)",
       &makeUpgradeCommand},
      {"image", "Build a firmware image file from a manifest, or show what one holds", &makeImageCommand},
      {"doctor", "Tell why a bridge is not found: endpoint, host port, interfaces, route, every answer",
       &makeDoctorCommand},
      {"batch", "Run commands from a file, one a line, on one scan", &makeBatchCommand},
  }};
  return kCommands;
}

CLI::Option* addBridgeArgument(CLI::App& command, std::string& bridge) {
  return command.add_option("BRIDGE", bridge, kBridgeHelp)->required()->check([](const std::string& value) {
    return value.empty() ? std::string("BRIDGE is empty") : std::string();
  });
}

void addJsonFlag(CLI::App& command, bool& json) {
  command.add_flag("--json", json, "Print JSON instead of text");
}

void settleFileOrder(std::string& file, std::string& bridge) {
  const auto isFile = [](const std::string& name) {
    std::error_code error;
    return std::filesystem::is_regular_file(pathFromUtf8(name), error);
  };
  if (!isFile(file) && isFile(bridge)) std::swap(file, bridge);
}

std::string passwordQuestion(std::string_view bridge) {
  // The name is still just what the user typed, so it goes through printable() before it reaches
  // the terminal.
  return "Password for bridge " + printable(bridge) + ": ";
}

void PasswordArguments::declare(CLI::App& command) {
  command
      .add_option("--password-file", file_,
                  "Read the password from the first line of FILE, which should be yours alone (chmod 600)")
      ->type_name("FILE");
  // Hidden: accepted only to be refused with a useful message.
  command.add_option("--password", plain_)->group("");
}

Secret passwordFromFile(Context& context, const std::string& file) {
  const std::filesystem::path path = pathFromUtf8(file);
  Secret password = readPasswordFile(path);
  if (readableByOthers(path)) {
    context.scan.warnOnce(context.io.err, "wbu: warning: others can read the password file " +
                                              printable(file) + " (chmod 600 " + printable(file) +
                                              " keeps it yours alone)\n");
  }
  return password;
}

std::optional<Secret> PasswordArguments::unattended(Context& context) const {
  if (plain_) {
    throw CliError(ExitCode::Usage,
                   "--password is not accepted, since a command line shows in the process list: use "
                   "--password-file FILE or WBU_PASSWORD");
  }
  if (file_) return passwordFromFile(context, *file_);
  if (const char* fromEnvironment = std::getenv(kPasswordVariable)) return Secret(fromEnvironment);
  return std::nullopt;
}

Secret PasswordArguments::obtain(Context& context, std::string_view question) const {
  if (std::optional<Secret> password = unattended(context)) return std::move(*password);
  return askPassword(context.io.prompt, question);
}

}  // namespace wbu::cli
