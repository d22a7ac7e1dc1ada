#pragma once

// The bridges of one run: a session, a fresh scan, and finding the bridge a command names.

#include <string>
#include <string_view>
#include <vector>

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

// For --help.
inline constexpr const char* kBridgeHelp =
    "The bridge: an index of this run's scan, or its serial number, MAC address (any case, ':' or '-') or "
    "IP address; a serial number wins over an index with the same digits";

}  // namespace wbu::cli
