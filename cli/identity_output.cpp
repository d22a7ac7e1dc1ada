/*
 * Turns a bridge's identity into three forms: a JSON object, a table with one row per bridge, and
 * a labelled list for a single bridge. One shared array of fields drives them all, so the choice
 * and order of fields agree, and a field added there shows up in each form at once.
 */
#include "cli/identity_output.h"

#include <array>
#include <string_view>

namespace wbu::cli {
namespace {

struct Field {
  const char* key;      // JSON
  const char* heading;  // table
  const char* label;    // info
  // Fits std::string members only, which is why the numeric index has no entry.
  std::string BridgeIdentity::*text;
};

// The index comes first everywhere and is the one number, so it is handled on its own.
constexpr std::array<Field, 6> kFields{{
    {"ip", "IP", "IP address", &BridgeIdentity::ip},
    {"mac", "MAC", "MAC address", &BridgeIdentity::mac},
    {"station", "STATION", "station name", &BridgeIdentity::station},
    {"essid", "ESSID", "ESSID", &BridgeIdentity::essid},
    {"serial", "SERIAL", "serial number", &BridgeIdentity::serial},
    {"firmware", "FIRMWARE", "firmware", &BridgeIdentity::firmware},
}};

}  // namespace

Json identityJson(const BridgeIdentity& bridge) {
  Json object = Json::object();
  object["index"] = bridge.index;
  for (const Field& field : kFields) object[field.key] = bridge.*field.text;
  return object;
}

// An empty list still gives the heading line.
void writeIdentityTable(std::ostream& out, const std::vector<BridgeIdentity>& bridges) {
  Table table;
  std::vector<std::string> headings{"INDEX"};
  for (const Field& field : kFields) headings.emplace_back(field.heading);
  table.addRow(std::move(headings));
  for (const BridgeIdentity& bridge : bridges) {
    std::vector<std::string> row{std::to_string(bridge.index)};
    // Same order as the headings, so the columns line up.
    for (const Field& field : kFields) row.push_back(bridge.*field.text);
    table.addRow(std::move(row));
  }
  table.write(out);
}

void writeIdentity(std::ostream& out, const BridgeIdentity& bridge) {
  Table table;
  table.addRow({"index", std::to_string(bridge.index)});
  for (const Field& field : kFields) table.addRow({field.label, bridge.*field.text});
  table.write(out);
}

}  // namespace wbu::cli
