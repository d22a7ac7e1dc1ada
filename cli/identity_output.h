#pragma once

// A bridge's identity as scan and info print it.

#include <ostream>
#include <vector>

#include "cli/bridges.h"
#include "cli/output.h"

namespace wbu::cli {

// {"index", "ip", "mac", "station", "essid", "serial", "firmware"}: index a number, the rest strings.
Json identityJson(const BridgeIdentity& bridge);

// One row per bridge under a heading line.
void writeIdentityTable(std::ostream& out, const std::vector<BridgeIdentity>& bridges);

// One labelled line per field.
void writeIdentity(std::ostream& out, const BridgeIdentity& bridge);

}  // namespace wbu::cli
