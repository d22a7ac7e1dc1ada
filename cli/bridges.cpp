/*
 * Leads from the text a user typed for a bridge to one entry of a fresh scan, and on request to a
 * bridge whose password has been tested. ScannedSession opens the component's session, scans, and
 * copies each device's texts out as UTF-8; selectBridge() searches that list, and
 * AuthenticatedBridge chains both with the password test. Later requests address the bridge by its
 * index in that scan, so the order of session, scan, count and texts has to hold. Failures leave
 * as CliError, whose code tells which stage went wrong.
 */
#include "cli/bridges.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "cli/error.h"
#include "cli/text.h"
#include "com/bstr.h"

namespace wbu::cli {
namespace {

using TextGetter = HRESULT (WBU_STDMETHODCALLTYPE IWbuTalk::*)(BSTR*, INT);

// Takes the getter as a member pointer, so the six texts of a bridge share one call and one
// failure check. Any result but S_OK is an error, other success codes included, and one unreadable
// text makes the whole scan fail.
std::string readText(IWbuTalk& talk, TextGetter getter, INT index, std::string_view what) {
  com::Bstr value;
  if ((talk.*getter)(value.out(), index) != S_OK) {
    throw CliError(ExitCode::Internal,
                   "the component gave no " + std::string(what) + " for bridge " + std::to_string(index));
  }
  return utf8FromUtf16(value.view());
}

std::string sessionFailure() {
  // The variable counts as soon as it is set, even to an empty value, and the message then quotes
  // it instead of the default port.
  if (const char* endpoint = std::getenv("WBU_ENDPOINT")) {
    return "cannot open a session on WBU_ENDPOINT=" + printable(endpoint) +
           ": check that it reads BROADCAST_ADDRESS:HOST_PORT:BRIDGE_PORT and that no other program uses the "
           "host port";
  }
  return "cannot open a session on UDP port 20035: check that no other program uses the port and that this "
         "host has an IPv4 address (WBU_ENDPOINT moves the endpoint)";
}

std::string bridgeCount(std::size_t count) {
  if (count == 0) return "no bridges";
  return std::to_string(count) + (count == 1 ? " bridge" : " bridges");
}

// Converts ASCII letters only. std::toupper would depend on the locale and is undefined for
// negative char values, which bytes of UTF-8 text can be.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (upper(c) >= 'A' && upper(c) <= 'F'); }

// Twelve hex digits in upper case, whatever the separators were; nothing for other text.
std::optional<std::string> macDigits(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    // Separators are skipped wherever they stand, so 00:1a-2B3c4d5E gives 001A2B3C4D5E.
    if (c == ':' || c == '-') continue;
    if (!isHexDigit(c)) return std::nullopt;
    digits += upper(c);
  }
  if (digits.size() != 12) return std::nullopt;
  return digits;
}

// Four decimal numbers up to 255 joined by dots; compared as numbers, so "10.0.0.03" is 10.0.0.3.
std::optional<std::array<int, 4>> ipv4(std::string_view text) {
  std::array<int, 4> parts{};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      if (at == end || *at != '.') return std::nullopt;
      ++at;
    }
    const auto [next, error] = std::from_chars(at, end, parts[i]);
    // from_chars accepts leading zeros, so it takes the length check to refuse "0010", whose value
    // is only 10; "256" passes that check and fails on its value.
    if (error != std::errc{} || next == at || next - at > 3 || parts[i] > 255) return std::nullopt;
    at = next;
  }
  if (at != end) return std::nullopt;
  return parts;
}

CliError notFound(const std::string& what, std::size_t scanned) {
  return CliError(ExitCode::NotFound,
                  "no bridge has " + what + " (the scan found " + bridgeCount(scanned) + ")");
}

// Collects all matches instead of stopping at the first, so that two bridges sharing a value give
// an error listing their indexes rather than a silent choice. The result refers into `bridges`,
// which has to outlive it unchanged.
template <typename Predicate>
const BridgeIdentity& onlyMatch(const std::vector<BridgeIdentity>& bridges, Predicate matches,
                                const std::string& what) {
  std::vector<const BridgeIdentity*> found;
  for (const BridgeIdentity& bridge : bridges) {
    if (matches(bridge)) found.push_back(&bridge);
  }
  if (found.size() == 1) return *found.front();
  if (found.empty()) throw notFound(what, bridges.size());
  std::string indexes;
  for (const BridgeIdentity* bridge : found) {
    indexes += (indexes.empty() ? "" : ", ") + std::to_string(bridge->index);
  }
  throw CliError(ExitCode::NotFound, std::to_string(found.size()) + " bridges have " + what + " (indexes " +
                                         indexes + "): name one by its serial number or MAC address");
}

}  // namespace

std::string describe(const BridgeIdentity& bridge) {
  std::string text = "bridge " + std::to_string(bridge.index) + " (" + bridge.ip;
  if (!bridge.serial.empty()) text += ", serial " + printable(bridge.serial);
  return text + ")";
}

CliError noAnswer(const BridgeIdentity& bridge, std::string_view request) {
  return CliError(ExitCode::Device, describe(bridge) + " did not answer " + std::string(request));
}

ScannedSession::OpenSession::OpenSession(IWbuTalk& talk) : talk_(talk) {
  // When a constructor throws, its object's destructor does not run, so CloseSession() is called
  // only for a session that did open.
  if (talk_.OpenSession() != S_OK) throw CliError(ExitCode::Session, sessionFailure());
}

// session_ is complete before the scan starts, so a throw from any later step still destroys it
// and closes the session.
ScannedSession::ScannedSession(IWbuTalk& talk) : session_(talk) {
  if (talk.Scan() != S_OK) {
    throw CliError(ExitCode::Session, "the scan failed: the segment could not be read");
  }
  INT count = 0;
  if (talk.GetDeviceCount(&count) != S_OK) {
    throw CliError(ExitCode::Internal, "the component gave no device count");
  }
  // A count of 0 leaves the list empty and is no error here; selectBridge() then reports that
  // nothing was found.
  for (INT index = 0; index < count; ++index) {
    // Each bridge lands at the position equal to its index, which selectBridge() relies on when it
    // takes a number as a position in the list.
    bridges_.push_back({
        .index = index,
        .ip = readText(talk, &IWbuTalk::GetIpAddressStr, index, "IP address"),
        .mac = readText(talk, &IWbuTalk::GetMacAddressStr, index, "MAC address"),
        .station = readText(talk, &IWbuTalk::GetStationName, index, "station name"),
        .essid = readText(talk, &IWbuTalk::GetESSIDEx, index, "ESSID"),
        .serial = readText(talk, &IWbuTalk::GetDeviceSerialNumber, index, "serial number"),
        .firmware = readText(talk, &IWbuTalk::GetFirmwareVersion, index, "firmware version"),
    });
  }
}

const BridgeIdentity& selectBridge(const std::vector<BridgeIdentity>& bridges, std::string_view name) {
  const std::string shown = printable(name);
  const auto serialMatches = [name](const BridgeIdentity& bridge) {
    return equalIgnoringCase(bridge.serial, name);
  };
  // Asked first because onlyMatch() throws when nothing matches, while a name that is no serial
  // number must go on to the other readings.
  if (std::ranges::any_of(bridges, serialMatches)) {
    return onlyMatch(bridges, serialMatches, "serial number " + shown);
  }

  // The test for empty is needed since all_of is true for an empty name. An all-digit name never
  // gets past this block, so a MAC address without any letters has to be given with separators.
  if (!name.empty() && std::ranges::all_of(name, isDigit)) {
    std::size_t index = 0;
    const auto [next, error] = std::from_chars(name.data(), name.data() + name.size(), index);
    // With three bridges "2" is the last valid index. A number too large for size_t sets `error`
    // and ends in the same message as "3".
    if (error == std::errc{} && index < bridges.size()) return bridges[index];
    throw notFound("index or serial number " + shown, bridges.size());
  }
  // Both sides go through macDigits(), so case and separators do not matter. A bridge whose own
  // address does not parse yields nothing, which never equals `mac`.
  if (const auto mac = macDigits(name)) {
    return onlyMatch(
        bridges, [&mac](const BridgeIdentity& bridge) { return macDigits(bridge.mac) == mac; },
        "MAC address " + shown);
  }
  if (const auto ip = ipv4(name)) {
    return onlyMatch(
        bridges, [&ip](const BridgeIdentity& bridge) { return ipv4(bridge.ip) == ip; },
        "IP address " + shown);
  }
  throw notFound("serial number " + shown + ", which is no index, MAC or IP address either", bridges.size());
}

bool refusesPassword(IWbuTalk& talk, const BridgeIdentity& bridge, BSTR password) {
  INT refused = 0;
  // S_OK says only that the test was carried out; the verdict is in `refused`.
  if (talk.ChallengePassword(bridge.index, password, &refused) != S_OK) {
    throw CliError(ExitCode::Internal, "the component could not test the password of " + describe(bridge));
  }
  return refused == 1;
}

// The members are initialised in the order of their declaration, which matters: the password is
// converted before the session opens, and bridge_ refers into the list session_ holds, so session_
// has to come before it.
AuthenticatedBridge::AuthenticatedBridge(IWbuTalk& talk, std::string_view name, const Secret& password)
    : password_(password), session_(talk), bridge_(selectBridge(session_.bridges(), name)) {
  // All members are complete by now, so throwing from here still closes the session.
  if (refusesPassword(talk, bridge_, password_.get())) {
    throw CliError(ExitCode::Password, describe(bridge_) + " refused the password");
  }
}

void restart(IWbuTalk& talk, const AuthenticatedBridge& bridge, std::ostream& out,
             std::string_view restarts) {
  // The restart is announced only after S_OK; any other result is reported as a bridge that did
  // not answer.
  if (talk.ResetWbu(bridge.password(), bridge.index()) != S_OK)
    throw noAnswer(bridge.identity(), "the restart request");
  out << describe(bridge.identity()) << " " << restarts << '\n';
}

}  // namespace wbu::cli
