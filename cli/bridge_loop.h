#pragma once

// A command over the bridges one BRIDGE argument names. One plain BRIDGE runs as it always has:
// the command's own output, and its failure ends the run. A list or a selector runs the command
// on each bridge in turn: a block per bridge headed by the bridge (with --json one JSON object a
// line), a failure on one bridge kept while the others go on, then a summary, and exit code 12
// when any failed.

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/bridges.h"
#include "cli/command.h"
#include "cli/output.h"

namespace wbu::cli {

// Where a command puts what it prints for one bridge.
class BridgeOutput {
 public:
  // `collected` is where JSON goes for a bridge of many; null for one plain BRIDGE.
  BridgeOutput(std::ostream& text, Json* collected) : out(text), collected_(collected) {}

  // The command's JSON: indented on `out` for one plain BRIDGE, else kept for the bridge's line.
  void json(const Json& value);
  // As json(), but on one line for one plain BRIDGE (a watch prints one object a line).
  void jsonLine(const Json& value);

  std::ostream& out;  // text

 private:
  Json* collected_;
};

class BridgeTargets {
 public:
  // Checks the argument's form now, before any traffic (CliError(Usage)); scans nothing yet.
  BridgeTargets(Context& context, std::string_view argument);

  // A list or a selector, not one plain BRIDGE.
  bool many() const { return !list_.plain(); }
  // The argument as the user gave it.
  const std::string& argument() const { return argument_; }

  // The bridges named, in the order of the scan; scans first when the run has not yet. Throws as
  // selectBridges does.
  const std::vector<BridgeIdentity>& bridges();

  using Body = std::function<void(const BridgeIdentity& bridge, BridgeOutput& output)>;
  // How the text of a list reads: a block per bridge under its heading, or, for a command that
  // prints one report of all the bridges when they are done, no heading and only the failures.
  enum class Layout : std::uint8_t { Blocks, OneReport };
  // Prints after the last bridge of a list and before the summary, as text: a table of all of them.
  using Closing = std::function<void(std::ostream& out)>;
  // Runs body for each bridge. A CliError from one of many is that bridge's failure, except a usage
  // error (the arguments and the password sources are the same for every bridge), which ends the
  // run. When any failed, throws CliError(SomeFailed) after the summary. A refused password that
  // was typed is forgotten, so that it is asked again. Neither layout nor closing changes what one
  // plain BRIDGE prints.
  void forEach(bool json, const Body& body, Layout layout = Layout::Blocks, const Closing& closing = {});

 private:
  Context& context_;
  std::string argument_;
  BridgeList list_;
  std::optional<std::vector<BridgeIdentity>> selected_;
};

// The password of each bridge of a command. --password-file and WBU_PASSWORD serve every bridge
// and are read at once, before any traffic. Otherwise the prompt asks once per bridge of the run,
// naming it, and the run keeps the answer; for one plain BRIDGE of a run that has not scanned yet
// it asks at once, naming the bridge as the user did, so that every question comes before the scan.
class BridgePasswords {
 public:
  // `asking` starts the question: "Password for ", "Current password for ".
  BridgePasswords(Context& context, const PasswordArguments& arguments, const BridgeTargets& targets,
                  std::string_view asking = "Password for ");
  BridgePasswords(const BridgePasswords&) = delete;
  BridgePasswords& operator=(const BridgePasswords&) = delete;

  // Throws CliError(Usage) when there is no terminal to ask on, and as checkPassword does. Every
  // password it gives has passed checkPassword, one from a source for all bridges before any
  // traffic.
  const Secret& of(const BridgeIdentity& bridge);
  // The password that serves before the scan: from the file or WBU_PASSWORD, or typed for one
  // plain BRIDGE; none when the prompt asks per bridge.
  const Secret* known() const;

 private:
  Context& context_;
  std::string question_;  // for one plain BRIDGE
  std::string asking_;
  bool many_;
  std::optional<Secret> unattended_;
  std::optional<Secret> early_;  // typed before the scan, for the one plain BRIDGE
};

}  // namespace wbu::cli
