#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "cli/bridge_config.h"
#include "cli/bridge_loop.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/text.h"

namespace wbu::cli {
namespace {

// Made owner-only from the start, rather than narrowed once made: the files may hold WEP keys.
// Windows gives a new folder its parent's permissions, which in a user's profile are the user's.
std::error_code makePrivateFolder(const std::filesystem::path& folder) {
  std::error_code error;
#ifdef _WIN32
  std::filesystem::create_directory(folder, error);
#else
  if (::mkdir(folder.c_str(), S_IRWXU) != 0) return {errno, std::generic_category()};
  // A umask may have taken some of the owner's bits; nobody else ever had any.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
#endif
  return error;
}

// Why the serial number cannot name a file; nothing when it can. It comes from the wire, so it
// names one only when it holds nothing but what serial numbers hold: letters and digits. No
// separator, dot or "..", then, can take a file out of the folder.
std::optional<std::string> unusableSerial(std::string_view serial) {
  if (serial.empty()) return "it reports no serial number";
  constexpr std::string_view kAllowed = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  if (serial.find_first_not_of(kAllowed) == std::string_view::npos) return std::nullopt;
  return "its serial number \"" + printable(serial) +
         "\" holds characters other than letters and digits, so it cannot name a file";
}

// One file per bridge, named by its serial number, each written as wbu config save writes one.
class BackupCommand final : public Command {
 public:
  void declare(CLI::App& command) override {
    command
        .add_option("DIR", folder_, "The folder to write SERIAL.cfg into; made, for you alone, if missing")
        ->required();
    addBridgeArgument(command, bridge_)
        ->required(false)
        ->description(std::string(kBridgeHelp) + ". All bridges of the scan when none is named");
    command.add_flag(
        "--show-keys", showKeys_,
        "Also write the WEP keys; without it their lines stay empty and the files hold no secret");
    password_.declare(command);
    addJsonFlag(command, json_);
  }

  void run(Context& context) override {
    const std::filesystem::path folder = pathFromUtf8(folder_);
    // Before any traffic: a folder that cannot hold the files costs no password.
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) {
      if (const std::error_code made = makePrivateFolder(folder)) {
        throw CliError(ExitCode::Usage,
                       "cannot make the folder " + printable(folder_) + ": " + made.message());
      }
    } else if (!std::filesystem::is_directory(folder, error)) {
      throw CliError(ExitCode::Usage, printable(folder_) + " is not a folder");
    }

    IWbuTalk& talk = context.talk();
    BridgeTargets targets(context, bridge_);
    BridgePasswords passwords(context, password_, targets);
    std::vector<BridgeIdentity> named;  // the bridges this run has named a file for
    targets.forEach(json_, [&](const BridgeIdentity& identity, BridgeOutput& output) {
      // Known from the scan, so a bridge whose file cannot be named is not even asked.
      if (const std::optional<std::string> reason = unusableSerial(identity.serial)) {
        throw CliError(ExitCode::File, "no file for " + describe(identity) + ": " + *reason);
      }
      // Serial numbers are told apart ignoring case, and so are file names on some systems.
      const auto same = std::ranges::find_if(named, [&identity](const BridgeIdentity& earlier) {
        return equalIgnoringCase(earlier.serial, identity.serial);
      });
      if (same != named.end()) {
        throw CliError(ExitCode::File, "no file for " + describe(identity) + ": " + describe(*same) +
                                           " has its serial number and the file it names");
      }
      named.push_back(identity);
      const std::filesystem::path file = folder / pathFromUtf8(identity.serial + ".cfg");
      const std::string shown = file.string();
      const Secret& password = passwords.of(identity);
      const AuthenticatedBridge bridge(talk, identity, password);
      const SavedConfiguration saved = saveConfiguration(talk, bridge, password, file, showKeys_);
      if (!saved.result.ok()) throw CliError(ExitCode::File, fileFailure(shown, saved.result));
      if (json_) {
        output.json(Json{{"file", shown}, {"keysLeftOut", saved.keysLeftOut}});
      } else {
        output.out << "wrote " << printable(shown)
                   << (saved.keysLeftOut ? ", without its WEP keys (--show-keys writes them)" : "") << '\n';
      }
    });
  }

 private:
  std::string folder_;
  std::string bridge_ = "all";
  bool showKeys_ = false;
  bool json_ = false;
  PasswordArguments password_;
};

}  // namespace

std::unique_ptr<Command> makeBackupCommand() { return std::make_unique<BackupCommand>(); }

}  // namespace wbu::cli
