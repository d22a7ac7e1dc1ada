#include "cli/value_table.h"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include "cli/error.h"
#include "cli/refusal_text.h"
#include "cli/text.h"
#include "core/sendable_text.h"
#include "core/utf8_text.h"
#include "protocol/request_room.h"

namespace wbu::cli {
namespace {

using manager::ConfigValue;

// Every reachable value: the manager's first, then those reached only by their paths.
constexpr std::array<BridgeValue, 19> kValues{{
    {"station-name", "lan0/hardware/station name", ConfigValue::StationName, &IWbuTalk::GetStationNameEx,
     &IWbuTalk::SetStationName},
    {"essid", "lan0/hardware/ESSID", ConfigValue::Essid, &IWbuTalk::GetESSID, &IWbuTalk::SetESSID},
    {"channel", "lan0/hardware/channel", ConfigValue::Channel, &IWbuTalk::GetChannel, &IWbuTalk::SetChannel},
    {"ip", "lan0/ip/ip address", ConfigValue::IpAddress, &IWbuTalk::GetIpAddressStrEx,
     &IWbuTalk::SetIpAddressStr},
    {"netmask", "lan0/ip/netmask", ConfigValue::Netmask, &IWbuTalk::GetNetmask, &IWbuTalk::SetNetmaskStr},
    {"gateway", "lan0/ip/gateway", ConfigValue::Gateway, &IWbuTalk::GetGateway, &IWbuTalk::SetGatewayValue},
    {"encryption", "lan0/hardware/enable encryption", ConfigValue::EncryptionStatus,
     &IWbuTalk::GetEnableEncryptionStatus, &IWbuTalk::SetEnableEncryptionStatus},
    {"tx-key", "lan0/encryption/transmit key", ConfigValue::TransmitKey, &IWbuTalk::GetCurrentTransmitKey,
     &IWbuTalk::SetCurrentTransmitKey},
    {"key1", "lan0/encryption/encryption key 1", ConfigValue::WepKey, nullptr, nullptr, 1},
    {"key2", "lan0/encryption/encryption key 2", ConfigValue::WepKey, nullptr, nullptr, 2},
    {"key3", "lan0/encryption/encryption key 3", ConfigValue::WepKey, nullptr, nullptr, 3},
    {"key4", "lan0/encryption/encryption key 4", ConfigValue::WepKey, nullptr, nullptr, 4},
    {"rates", "lan0/hardware/transmit rate", ConfigValue::TransmitRate, &IWbuTalk::GetTransmitRate,
     &IWbuTalk::SetTransmitRate},
    {"rts", "lan0/hardware/medium reservation", ConfigValue::MediumReservation,
     &IWbuTalk::GetMediaReservation, &IWbuTalk::SetMediaReservation},
    {"", "lan0/hardware/operating mode", std::nullopt, &IWbuTalk::GetRadioOperationMode,
     &IWbuTalk::SetRadioOperationMode},
    {"", "lan0/hardware/antenna diversity", std::nullopt, &IWbuTalk::GetAntennaDiversity,
     &IWbuTalk::SetAntennaDiversityStatus},
    {"", "lan0/hardware/mac address", std::nullopt, &IWbuTalk::GetMacAddressStrEx,
     &IWbuTalk::SetMacAddressStrEx},
    {"", "lan0/ip/broadcast", std::nullopt, &IWbuTalk::GetBroadcastStatus, nullptr},
    {"", "lan0/ip/route", std::nullopt, &IWbuTalk::GetRouteStatus, nullptr},
}};

// GetPassword and ChangePassword reach it, but a password is never printed or taken from the
// command line.
constexpr std::string_view kPasswordPath = "system/configure/password";

// A value the configuration dialog does not edit has no rule, but it too reaches the bridge only
// as it was typed.
std::variant<std::string, manager::InputRefusal> asTyped(std::string_view text) {
  if (auto refused = manager::checkSendableText(text)) return *refused;
  return std::string(text);
}

// SECTION/GROUP/NAME as the write request carries it.
protocol::PathItem pathItem(std::string_view path) {
  const std::size_t first = path.find('/');
  const std::size_t second = path.find('/', first + 1);
  return {std::string(path.substr(0, first)),
          std::string(path.substr(first + 1, second - first - 1)),
          std::nullopt,
          std::string(path.substr(second + 1)),
          {}};
}

// The pointer to member selects the column to join, so one loop serves both the short names and
// the paths. Without namedOnly, the rows that have no short name would leave gaps between the
// commas.
std::string listOf(std::string_view BridgeValue::*field, bool namedOnly) {
  std::string list;
  for (const BridgeValue& value : kValues) {
    if (namedOnly && value.name.empty()) continue;
    // The separator goes in front of every entry but the first, so the list neither starts nor
    // ends with a comma.
    list += (list.empty() ? "" : ", ") + std::string(value.*field);
  }
  return list;
}

}  // namespace

std::string BridgeValue::describe() const {
  return name.empty() ? std::string(path) : std::string(name) + " (" + std::string(path) + ")";
}

std::string BridgeValue::checked(std::string_view text) const {
  auto result = rule ? manager::checkConfigValue(*rule, text) : asTyped(text);
  if (auto* accepted = std::get_if<std::string>(&result)) return std::move(*accepted);
  throw CliError(ExitCode::Usage, describe() + ": " + refusalLine(std::get<manager::InputRefusal>(result)));
}

std::optional<std::string> BridgeValue::unsendable(std::string_view text, std::size_t passwordLength) const {
  if (auto refused = manager::checkSendableText(text)) return refusalLine(*refused);
  // One byte a character on the wire, as every character left is one of Windows-1252.
  const std::size_t length = manager::characterCount(text);
  const std::size_t room = protocol::setValueRoom(passwordLength, pathItem(path));
  if (length <= room) return std::nullopt;
  return "the new value has " + std::to_string(length) +
         " characters, more than one request has room for with this password (" + std::to_string(room) + ")";
}

// The WEP keys share one method that takes the key number, and their rows hold null method
// pointers. isKey() therefore has to be tested before the call through get.
std::string BridgeValue::read(IWbuTalk& talk, const AuthenticatedBridge& bridge) const {
  com::Bstr value;
  const HRESULT result =
      isKey() ? talk.GetEncryptionKeyValue(value.out(), bridge.password(), keyNumber, bridge.index())
              : (talk.*get)(value.out(), bridge.password(), bridge.index());
  // The comparison is with S_OK itself, so another success code such as S_FALSE also counts as no
  // value.
  if (result != S_OK) {
    throw noAnswer(bridge.identity(), "the request for its " + describe() + ", or has no such value");
  }
  return utf8FromUtf16(value.view());
}

// The row must be writable(): lan0/ip/route, for instance, has neither a setter nor a key number,
// so there is no method to call. The rule is not applied here, since that is the work of
// checked(). Unlike read, a failure is returned and not thrown.
bool BridgeValue::write(IWbuTalk& talk, const AuthenticatedBridge& bridge, const com::Bstr& value) const {
  const HRESULT result =
      isKey() ? talk.SetEncryptionKeyValue(value.get(), bridge.password(), keyNumber, bridge.index())
              : (talk.*set)(value.get(), bridge.password(), bridge.index());
  return result == S_OK;
}

std::string shortNames() { return listOf(&BridgeValue::name, true); }

// The rows keep their table order, so moving a named row in kValues also changes the order in
// which the manager's values are written. The loop variable has to be a reference, or the pointers
// would aim at a copy.
std::vector<const BridgeValue*> managerValues() {
  std::vector<const BridgeValue*> values;
  for (const BridgeValue& value : kValues) {
    if (!value.name.empty()) values.push_back(&value);
  }
  return values;
}

// Case counts here: "essid" finds its row and "ESSID" does not. An empty name is ruled out
// explicitly, because it would otherwise match the first row that has only a path, the operating
// mode.
const BridgeValue& valueNamed(std::string_view name) {
  const auto found = std::ranges::find_if(
      kValues, [name](const BridgeValue& value) { return !value.name.empty() && value.name == name; });
  if (found != kValues.end()) return *found;
  throw CliError(ExitCode::Usage, "no value is named " + printable(name) + "; the names are " + shortNames() +
                                      ", and --path SECTION/GROUP/NAME reaches others");
}

// Named rows are found by path too, so lan0/hardware/essid leads to the same row as the name
// essid. The password has no row in the table, and its path is tested separately to point the user
// to the right command.
const BridgeValue& valueAtPath(std::string_view path) {
  const auto found = std::ranges::find_if(
      kValues, [path](const BridgeValue& value) { return equalIgnoringCase(value.path, path); });
  if (found != kValues.end()) return *found;
  if (equalIgnoringCase(path, kPasswordPath)) {
    throw CliError(ExitCode::Usage, std::string(kPasswordPath) +
                                        " is the bridge's password, which wbu never prints or takes from the "
                                        "command line: use wbu passwd");
  }
  throw CliError(ExitCode::Usage, "no method of the interface reaches the path " + printable(path) +
                                      "; the paths it reaches are " + listOf(&BridgeValue::path, false));
}

}  // namespace wbu::cli
