#pragma once

// The bridges of one run: the session, opened and scanned when a command first needs the
// bridges, scanned again only when asked (a batch's rescan), and closed when the run ends. A
// single command and a whole batch are one run each, so a batch pays for one scan, and hears each
// warning once.

#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/bridges.h"
#include "cli/password.h"
#include "component/iwbutalk.h"

namespace wbu::cli {

// Hands out the component; called only by commands that talk to bridges.
using TalkProvider = std::function<IWbuTalk&()>;

class RunScan {
 public:
  explicit RunScan(TalkProvider talk) : talk_(std::move(talk)) {}
  RunScan(const RunScan&) = delete;
  RunScan& operator=(const RunScan&) = delete;
  ~RunScan();

  IWbuTalk& talk() { return talk_(); }

  // The scan's bridges, in index order; the first call opens the session and scans. Throws
  // CliError(Session) when the session cannot be opened or the scan fails.
  const std::vector<BridgeIdentity>& bridges();
  bool scanned() const { return scanned_; }
  // Scans again on the open session: indexes are those of the new scan from now on.
  void rescan();

  // Passwords typed at the prompt during the run, by the bridge's MAC address, so that a batch
  // asks once per bridge. Never written anywhere; wiped when the run ends.
  const Secret* typedPassword(const BridgeIdentity& bridge) const;
  const Secret& keepTypedPassword(const BridgeIdentity& bridge, Secret password);
  // A refused password is asked again next time.
  void forgetTypedPassword(const BridgeIdentity& bridge);

  // Writes the warning to `err` unless the run has given it already: a batch gives it once, not at
  // every line.
  void warnOnce(std::ostream& err, const std::string& warning);

 private:
  TalkProvider talk_;
  bool open_ = false;
  bool scanned_ = false;
  std::vector<BridgeIdentity> bridges_;
  std::map<std::string, Secret> typed_;
  std::set<std::string> warnings_;
};

}  // namespace wbu::cli
