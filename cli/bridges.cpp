#include "cli/bridges.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <regex>
#include <utility>

#include "cli/error.h"
#include "cli/run_scan.h"
#include "cli/text.h"

namespace wbu::cli {
namespace {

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

// "no bridge <what> (the scan found 3 bridges)"
CliError noneFound(const std::string& what, std::size_t scanned) {
  return CliError(ExitCode::NotFound, "no bridge " + what + " (the scan found " + bridgeCount(scanned) + ")");
}

CliError notFound(const std::string& what, std::size_t scanned) { return noneFound("has " + what, scanned); }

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

enum class Selector : std::uint8_t { None, All, Essid, Station };

// The selector a term is, and what follows its '='.
std::pair<Selector, std::string_view> selectorOf(std::string_view term) {
  if (equalIgnoringCase(term, "all")) return {Selector::All, {}};
  const std::size_t equals = term.find('=');
  if (equals == std::string_view::npos) return {Selector::None, {}};
  const std::string_view key = term.substr(0, equals);
  const std::string_view value = term.substr(equals + 1);
  if (equalIgnoringCase(key, "essid")) return {Selector::Essid, value};
  if (equalIgnoringCase(key, "station")) return {Selector::Station, value};
  throw CliError(ExitCode::Usage, "BRIDGE: " + printable(key) +
                                      "= is no selector; the selectors are all, essid=NAME and station=GLOB");
}

// The pattern's text as wide characters, so that `?` and a set take a character, not a byte. A
// bridge's texts come from a single-byte code page, so one wide character is one character.
std::wstring wide(std::string_view text) {
  std::wstring characters;
  if (const std::optional<com::OleString> utf16 = utf16FromUtf8(text)) {
    for (const OLECHAR c : *utf16) characters += static_cast<wchar_t>(c);
  } else {
    for (const char c : text) characters += static_cast<wchar_t>(static_cast<unsigned char>(c));
  }
  return characters;
}

void addLiteral(std::wstring& expression, wchar_t c) {
  if (std::wstring_view(L"\\^$.|?*+()[]{}").find(c) != std::wstring_view::npos) expression += L'\\';
  expression += c;
}

// The shell pattern as a regular expression, which the standard library then matches.
std::wregex globExpression(std::string_view pattern) {
  const std::wstring glob = wide(pattern);
  std::wstring expression;
  for (std::size_t i = 0; i < glob.size(); ++i) {
    const wchar_t c = glob[i];
    if (c == L'*') {
      expression += L"[\\s\\S]*";
    } else if (c == L'?') {
      expression += L"[\\s\\S]";
    } else if (c == L'\\' && i + 1 < glob.size()) {
      addLiteral(expression, glob[++i]);
    } else if (c == L'[') {
      // A set ends at the first ']' after its first character; a '[' that no ']' closes is itself.
      std::size_t first = i + 1;
      const bool negated = first < glob.size() && (glob[first] == L'!' || glob[first] == L'^');
      if (negated) ++first;
      const std::size_t close = first < glob.size() ? glob.find(L']', first + 1) : std::wstring::npos;
      if (close == std::wstring::npos) {
        addLiteral(expression, c);
        continue;
      }
      expression += negated ? L"[^" : L"[";
      for (std::size_t k = first; k < close; ++k) {
        const wchar_t member = glob[k];
        if (member == L'\\' || member == L'[' || member == L']' || (member == L'^' && k == first)) {
          expression += L'\\';
        }
        expression += member;
      }
      expression += L']';
      i = close;
    } else {
      addLiteral(expression, c);
    }
  }
  try {
    return std::wregex(expression, std::regex::ECMAScript);
  } catch (const std::regex_error&) {
    throw CliError(ExitCode::Usage, "station=" + printable(pattern) + " is not a pattern (see wbu --help)");
  }
}

}  // namespace

bool BridgeList::plain() const {
  return terms.size() == 1 && selectorOf(terms.front()).first == Selector::None;
}

BridgeList parseBridgeList(std::string_view argument) {
  BridgeList list;
  for (std::size_t start = 0;;) {
    const std::size_t comma = argument.find(',', start);
    const std::string_view term =
        argument.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (term.empty()) {
      throw CliError(ExitCode::Usage, "BRIDGE " + printable(argument) + " has an empty entry between commas");
    }
    const auto [selector, value] = selectorOf(term);
    if (selector == Selector::Station) globExpression(value);
    list.terms.emplace_back(term);
    if (comma == std::string_view::npos) return list;
    start = comma + 1;
  }
}

std::vector<BridgeIdentity> selectBridges(const std::vector<BridgeIdentity>& bridges,
                                          const BridgeList& list) {
  std::vector<bool> chosen(bridges.size(), false);
  const auto choose = [&](const auto& matches, const std::string& nothing) {
    bool any = false;
    for (std::size_t i = 0; i < bridges.size(); ++i) {
      if (matches(bridges[i])) chosen[i] = any = true;
    }
    if (!any) throw noneFound(nothing, bridges.size());
  };
  for (const std::string& term : list.terms) {
    const auto [selector, value] = selectorOf(term);
    const std::string shown = printable(value);
    switch (selector) {
      case Selector::None:
        chosen[static_cast<std::size_t>(&selectBridge(bridges, term) - bridges.data())] = true;
        break;
      case Selector::All:
        choose([](const BridgeIdentity&) { return true; }, "to select for all");
        break;
      case Selector::Essid:
        choose([&essid = value](const BridgeIdentity& bridge) { return bridge.essid == essid; },
               "has exactly the ESSID " + shown + ", case included");
        break;
      case Selector::Station: {
        const std::wregex pattern = globExpression(value);
        choose([&pattern](
                   const BridgeIdentity& bridge) { return std::regex_match(wide(bridge.station), pattern); },
               "has a station name that matches " + shown);
        break;
      }
    }
  }
  std::vector<BridgeIdentity> selected;
  for (std::size_t i = 0; i < bridges.size(); ++i) {
    if (chosen[i]) selected.push_back(bridges[i]);
  }
  return selected;
}

bool matchesGlob(std::string_view pattern, std::string_view text) {
  return std::regex_match(wide(text), globExpression(pattern));
}

std::string describe(const BridgeIdentity& bridge) {
  std::string text = "bridge " + std::to_string(bridge.index) + " (" + bridge.ip;
  if (!bridge.serial.empty()) text += ", serial " + printable(bridge.serial);
  return text + ")";
}

CliError noAnswer(const BridgeIdentity& bridge, std::string_view request) {
  return CliError(ExitCode::Device, describe(bridge) + " did not answer " + std::string(request));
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

AuthenticatedBridge::AuthenticatedBridge(IWbuTalk& talk, const BridgeIdentity& bridge, const Secret& password)
    : password_(password), bridge_(bridge) {
  challenge(talk);
}

AuthenticatedBridge::AuthenticatedBridge(RunScan& scan, std::string_view name, const Secret& password)
    : password_(password), bridge_(selectBridge(scan.bridges(), name)) {
  challenge(scan.talk());
}

void AuthenticatedBridge::challenge(IWbuTalk& talk) const {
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
