#pragma once

// A bridge as a run's scan lists it, finding the one a BRIDGE argument names, and testing its
// password.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/error.h"
#include "cli/password.h"
#include "component/iwbutalk.h"

namespace wbu::cli {

// A bridge as the scan lists it, its texts in UTF-8.
struct BridgeIdentity {
  INT index = 0;
  std::string ip;
  std::string mac;
  std::string station;
  std::string essid;
  std::string serial;
  std::string firmware;
};

// "bridge 1 (10.0.0.20, serial HNM0123456)", for messages.
std::string describe(const BridgeIdentity& bridge);

// CliError(Device): "<bridge> did not answer <request>", for example "the request for its event log".
CliError noAnswer(const BridgeIdentity& bridge, std::string_view request);

// The one bridge that `name` (a BRIDGE argument) names, tried in this order:
//   1. a serial number, ignoring case (first, because serial numbers can be all digits);
//   2. all digits: an index of the scan;
//   3. a MAC address, ignoring case, with ':' or '-' or no separators;
//   4. an IPv4 address in dotted decimal.
// Throws CliError(NotFound) when no bridge or more than one matches, saying what was searched.
const BridgeIdentity& selectBridge(const std::vector<BridgeIdentity>& bridges, std::string_view name);

// A BRIDGE argument as commands take it: one of the forms above, or a comma-separated list of
// such forms and of the selectors `all`, `essid=NAME` (exactly, case included, as the bridges hold
// it) and `station=GLOB` (see matchesGlob).
struct BridgeList {
  std::vector<std::string> terms;

  // One term that is no selector: the command works on one bridge, as it always has.
  bool plain() const;
};

// Throws CliError(Usage) for an empty term ("0,,2"), an unknown selector ("mac=...") or a station
// pattern that is none.
BridgeList parseBridgeList(std::string_view argument);

// The bridges the list names, each once and in the order of the scan, whatever the order of the
// terms. Throws CliError(NotFound) for the first term that names no bridge, saying what was
// searched; a plain form that names several throws as selectBridge does.
std::vector<BridgeIdentity> selectBridges(const std::vector<BridgeIdentity>& bridges, const BridgeList& list);

// Whether the whole of `text` matches the shell-style pattern: `*` any run of characters, `?` one
// character, `[...]` one character of a set (with ranges such as `a-z`; `[!...]` or `[^...]`
// one that is not), `\` takes the next character as it is. Case counts. Throws CliError(Usage)
// for a pattern that is none (a range such as `[z-a]`).
bool matchesGlob(std::string_view pattern, std::string_view text);

// Whether the bridge refuses the password (ChallengePassword). A bridge that does not answer does
// not refuse: its next request fails on its own.
bool refusesPassword(IWbuTalk& talk, const BridgeIdentity& bridge, BSTR password);

class RunScan;

// A bridge of the scan, once it has not refused the password. The interface's other methods fail
// alike for a wrong password and a silent bridge; testing first gives a wrong password its own
// message and exit code.
class AuthenticatedBridge {
 public:
  // Throws CliError(Usage) for a password that is not UTF-8 (before any traffic), and
  // CliError(Password) when the bridge refuses the password.
  AuthenticatedBridge(IWbuTalk& talk, const BridgeIdentity& bridge, const Secret& password);
  // The one bridge `name` names in the run's scan (scanning first when the run has not), as
  // selectBridge finds it; throws as selectBridge does too.
  AuthenticatedBridge(RunScan& scan, std::string_view name, const Secret& password);

  const BridgeIdentity& identity() const { return bridge_; }
  INT index() const { return bridge_.index; }
  BSTR password() const { return password_.get(); }
  std::size_t passwordLength() const { return password_.length(); }

 private:
  void challenge(IWbuTalk& talk) const;

  PasswordBstr password_;
  BridgeIdentity bridge_;
};

// ResetWbu, and says on `out` that the bridge restarts, in words such as kRestartsForSettings.
// Throws CliError(Device) when the bridge does not acknowledge.
void restart(IWbuTalk& talk, const AuthenticatedBridge& bridge, std::ostream& out, std::string_view restarts);

// What set and reset say of the restart.
inline constexpr std::string_view kRestartsForSettings =
    "restarts now; new network settings take effect once it is back";

// For --help.
inline constexpr const char* kBridgeHelp =
    "The bridge: an index of this run's scan, or its serial number, MAC address (any case, ':' or '-') or "
    "IP address; a serial number wins over an index with the same digits. Or several, in the order of the "
    "scan: a comma-separated list of these and of the selectors all, essid=NAME and station=GLOB";

}  // namespace wbu::cli
