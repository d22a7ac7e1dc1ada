/*
 * Builds message text for an HRESULT by searching a fixed table of known codes. The hexadecimal
 * number is part of the result either way, so a code without an entry can still be looked up.
 */
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "com/activation.h"

namespace wbu::com {
namespace {

// The macro wraps a plain Win32 error number as a failure HRESULT, here 0x8007007E for a module
// that cannot be found.
const HRESULT kModuleNotFound = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
const HRESULT kEntryPointNotFound = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);

struct KnownCode {
  HRESULT code;
  // The view does not own its characters; the entries point at string literals, which live as long
  // as the process.
  std::string_view text;
};

// Not constexpr: the platform's HRESULT_FROM_WIN32 need not be.
const std::array kKnownCodes{
    KnownCode{S_OK, "success"},
    KnownCode{S_FALSE, "success (false)"},
    KnownCode{E_NOTIMPL, "not implemented"},
    KnownCode{E_NOINTERFACE, "interface not supported"},
    KnownCode{E_POINTER, "invalid pointer"},
    KnownCode{E_FAIL, "unspecified failure"},
    KnownCode{E_OUTOFMEMORY, "out of memory"},
    KnownCode{CLASS_E_NOAGGREGATION, "class does not support aggregation"},
    KnownCode{CLASS_E_CLASSNOTAVAILABLE, "class not available from its module"},
    KnownCode{REGDB_E_READREGDB, "class registry cannot be read"},
    KnownCode{REGDB_E_CLASSNOTREG, "class not registered"},
    KnownCode{DISP_E_UNKNOWNNAME, "unknown name"},
    KnownCode{DISP_E_MEMBERNOTFOUND, "member not found"},
    KnownCode{DISP_E_BADPARAMCOUNT, "wrong number of parameters"},
    KnownCode{DISP_E_TYPEMISMATCH, "type mismatch"},
    KnownCode{DISP_E_PARAMNOTFOUND, "parameter not found"},
    KnownCode{DISP_E_EXCEPTION, "exception occurred"},
    KnownCode{kModuleNotFound, "module cannot be loaded"},
    KnownCode{kEntryPointNotFound, "entry point not found in module"},
};

}  // namespace

std::string describeHResult(HRESULT hr) {
  std::array<char, 16> hex{};
  // The cast matters because HRESULT is signed while %X expects an unsigned value. The text needs
  // 11 bytes with its terminator, so 16 are enough.
  std::snprintf(hex.data(), hex.size(), "0x%08X", static_cast<uint32_t>(hr));
  for (const KnownCode& known : kKnownCodes) {
    if (known.code == hr) return std::string(known.text) + " (" + hex.data() + ")";
  }
  // FAILED tests the sign bit, so 0x80070005 gives "error 0x80070005" and 0x00000002 gives "status
  // 0x00000002".
  return std::string(FAILED(hr) ? "error " : "status ") + hex.data();
}

}  // namespace wbu::com
