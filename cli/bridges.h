#pragma once

// The bridges of one run: a session, a fresh scan, finding the bridge a command names, and
// testing its password.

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

// Opens a session and scans; the session closes when this goes. The component keeps its device
// table only for the life of the process, so every run that names a bridge scans first.
// Throws CliError(Session) when the session cannot be opened or the scan fails.
class ScannedSession {
 public:
  explicit ScannedSession(IWbuTalk& talk);

  const std::vector<BridgeIdentity>& bridges() const { return bridges_; }

 private:
  class OpenSession {
   public:
    explicit OpenSession(IWbuTalk& talk);
    OpenSession(const OpenSession&) = delete;
    OpenSession& operator=(const OpenSession&) = delete;
    ~OpenSession() { talk_.CloseSession(); }

   private:
    IWbuTalk& talk_;
  };

  OpenSession session_;
  std::vector<BridgeIdentity> bridges_;
};

// The one bridge that `name` (a BRIDGE argument) names, tried in this order:
//   1. a serial number, ignoring case (first, because serial numbers can be all digits);
//   2. all digits: an index of the scan;
//   3. a MAC address, ignoring case, with ':' or '-' or no separators;
//   4. an IPv4 address in dotted decimal.
// Throws CliError(NotFound) when no bridge or more than one matches, saying what was searched.
const BridgeIdentity& selectBridge(const std::vector<BridgeIdentity>& bridges, std::string_view name);

// Whether the bridge refuses the password (ChallengePassword). A bridge that does not answer does
// not refuse: its next request fails on its own.
bool refusesPassword(IWbuTalk& talk, const BridgeIdentity& bridge, BSTR password);

// The bridge a command names, from a fresh scan, once it has not refused the password. The
// interface's other methods fail alike for a wrong password and a silent bridge; testing first
// gives a wrong password its own message and exit code.
class AuthenticatedBridge {
 public:
  // Throws as ScannedSession and selectBridge do, CliError(Usage) for a password that is not
  // UTF-8 (before any traffic), and CliError(Password) when the bridge refuses the password.
  AuthenticatedBridge(IWbuTalk& talk, std::string_view name, const Secret& password);

  const BridgeIdentity& identity() const { return bridge_; }
  INT index() const { return bridge_.index; }
  BSTR password() const { return password_.get(); }

 private:
  PasswordBstr password_;
  ScannedSession session_;
  const BridgeIdentity& bridge_;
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
    "IP address; a serial number wins over an index with the same digits";

}  // namespace wbu::cli
