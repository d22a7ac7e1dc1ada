#pragma once

// The component's five upgrade methods for one bridge, shared by `wbu upgrade` and
// `wbu image info --bridge`.

#include <filesystem>
#include <utility>

#include "cli/bridges.h"
#include "cli/error.h"
#include "protocol/result_codes.h"

namespace wbu::cli {

// The component keeps the image file open from FWUpgPrep on, so FWUPGCleanUp runs when this
// goes, whatever happened in between.
class ComponentUpgrade {
 public:
  ComponentUpgrade(IWbuTalk& talk, const AuthenticatedBridge& bridge) : talk_(talk), bridge_(bridge) {}
  ComponentUpgrade(const ComponentUpgrade&) = delete;
  ComponentUpgrade& operator=(const ComponentUpgrade&) = delete;
  ~ComponentUpgrade() { talk_.FWUPGCleanUp(); }

  struct Prepared {
    UpgradeResult result;
    int components;  // when ready
  };
  // Throws CliError(Usage) for a file name the interface cannot carry (not UTF-8). These
  // methods throw CliError(Internal) when the component refuses the call itself.
  Prepared prepare(const std::filesystem::path& image);
  UpgradeResult announce(int component);
  // The result, and the percent when a block was sent.
  std::pair<UpgradeResult, int> upload(int component);
  UpgradeResult confirm();

 private:
  IWbuTalk& talk_;
  const AuthenticatedBridge& bridge_;
};

// The exit status for a result that ends an upgrade.
ExitCode exitCodeOf(UpgradeResult result);

}  // namespace wbu::cli
