#pragma once

// The configuration values wbu reads and writes. The interface has no method that takes a path,
// so a value is reachable exactly when one of its methods reads or writes that path.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/bridges.h"
#include "com/bstr.h"
#include "component/iwbutalk.h"
#include "core/value_rules.h"

namespace wbu::cli {

using ValueGetter = HRESULT (WBU_STDMETHODCALLTYPE IWbuTalk::*)(BSTR*, BSTR, INT);
using ValueSetter = HRESULT (WBU_STDMETHODCALLTYPE IWbuTalk::*)(BSTR, BSTR, INT);

struct BridgeValue {
  std::string_view name;  // the manager's short name; empty for a value reached only by its path
  std::string_view path;  // SECTION/GROUP/NAME
  // The configuration dialog's rule for the value; none for a value the dialog does not edit.
  std::optional<manager::ConfigValue> rule;
  ValueGetter get = nullptr;
  ValueSetter set = nullptr;  // none: the interface can only read it
  INT keyNumber = 0;          // a WEP key, read and written with its number, and shown only on request

  bool isKey() const { return keyNumber != 0; }
  bool writable() const { return set != nullptr || isKey(); }
  // For messages: "essid (lan0/hardware/ESSID)", or the path alone.
  std::string describe() const;
  // The new text as the configuration dialog would write it (a value without a rule as given).
  // Throws CliError(Usage) with the dialog's words when the dialog would refuse it, and for a value
  // without a rule when it holds a character that a bridge cannot hold.
  std::string checked(std::string_view text) const;
  // Why `text` cannot be written to the bridge as it is with a password of `passwordLength` bytes:
  // a character that a bridge cannot hold, or more than one request has room for. Nothing when it
  // can.
  std::optional<std::string> unsendable(std::string_view text, std::size_t passwordLength) const;

  // The value as the bridge holds it, in UTF-8. Throws CliError(Device) when the bridge gives
  // none: the interface does not tell a silent bridge from one without such a value.
  std::string read(IWbuTalk& talk, const AuthenticatedBridge& bridge) const;
  // Whether the bridge took the new value.
  bool write(IWbuTalk& talk, const AuthenticatedBridge& bridge, const com::Bstr& value) const;
};

// The manager's values (those with a short name), in the order the manager's Apply writes them.
std::vector<const BridgeValue*> managerValues();

// "station-name, essid, ...", for help and messages.
std::string shortNames();

// The value of a short name, or of a path (compared ignoring case). Throw CliError(Usage) naming
// what there is; the bridge's password has its own command and is never reached this way.
const BridgeValue& valueNamed(std::string_view name);
const BridgeValue& valueAtPath(std::string_view path);

}  // namespace wbu::cli
