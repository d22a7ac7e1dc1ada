#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace wbu::cli {

// One exit status per class of failure, so that scripts can tell them apart.
enum class ExitCode : int {
  Success = 0,
  Internal = 1,        // anything unforeseen
  Usage = 2,           // bad arguments, or no password to be had
  Component = 3,       // the WbuTalk component cannot be created
  Session = 4,         // the session cannot be opened, or the scan fails
  NotFound = 5,        // BRIDGE names no bridge of the scan, or more than one
  Device = 6,          // the bridge did not answer
  Refused = 7,         // the bridge refused a value or a request (its password excepted)
  Password = 8,        // the bridge refused the password, as ChallengePassword tells
  Cancelled = 9,       // the person at the terminal did not confirm, or Ctrl-C stopped an upgrade
  Image = 10,          // an image or manifest is missing, unreadable, invalid or damaged
  NotApplicable = 11,  // the image holds nothing for the bridge
  SomeFailed = 12,     // some bridges of a list, or some lines of a batch, failed; the others succeeded
  Findings = 13,  // wbu doctor found a problem: no way out for the broadcast, no bridge, a dropped answer
  File = 14,      // a file wbu writes cannot be written (config save, backup, rssi --csv), or a
                  // bridge's serial number cannot name its backup file
};

// The code's name in JSON ("not-found") and a few words for summaries ("bridge not found").
std::string_view exitCodeName(ExitCode code);
std::string_view exitCodeMeaning(ExitCode code);

// A failure that ends the run: its exit status and the one line shown on standard error.
class CliError : public std::runtime_error {
 public:
  CliError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ExitCode code() const noexcept { return code_; }

 private:
  ExitCode code_;
};

}  // namespace wbu::cli
