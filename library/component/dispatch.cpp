/*
 * Answers late-bound calls from a constant table whose rows pair a dispatch id and a name with a
 * function generated from the method's own signature. A caller turns a name into an id with
 * idsOfNames, then passes the id to invoke, which finds the row and lets its function unpack the
 * VARIANTs into typed values and make the virtual call. Two results travel separately: whether the
 * call could be made, and what the method answered. The table is the only shared state and never
 * changes.
 */
#include "component/dispatch.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

#include "component/dispatch_table.h"

namespace wbu::component::dispatch {
namespace {

// Reads one argument of the declared parameter type. A by-value INT or BSTR may also come by
// reference, as some callers pass every variable that way.
bool read(const VARIANT& v, INT& out) {
  // The type must match exactly and nothing is coerced, so a VT_I2 argument is refused.
  if (v.vt == VT_I4) return out = v.lVal, true;
  if (v.vt == (VT_I4 | VT_BYREF) && v.plVal != nullptr) return out = *v.plVal, true;
  return false;
}
// Only the string pointer is copied; the string still belongs to the caller and is not freed here.
bool read(const VARIANT& v, BSTR& out) {
  if (v.vt == VT_BSTR) return out = v.bstrVal, true;
  if (v.vt == (VT_BSTR | VT_BYREF) && v.pbstrVal != nullptr) return out = *v.pbstrVal, true;
  return false;
}
// An output parameter needs a variable to write to, so a plain VT_I4 is refused and the method
// gets the caller's own pointer.
bool read(const VARIANT& v, INT*& out) {
  if (v.vt != (VT_I4 | VT_BYREF) || v.plVal == nullptr) return false;
  return out = v.plVal, true;
}
bool read(const VARIANT& v, BSTR*& out) {
  if (v.vt != (VT_BSTR | VT_BYREF) || v.pbstrVal == nullptr) return false;
  return out = v.pbstrVal, true;
}

template <auto MethodPointer>
struct Call;

// Params is deduced from the method pointer, so GetESSID yields BSTR*, BSTR, INT and its arguments
// are checked against exactly those types.
template <typename... Params, HRESULT (IWbuTalk::*MethodPointer)(Params...)>
struct Call<MethodPointer> {
  // The return value says whether the method was called; methodResult is set only if it was.
  static HRESULT invoke(IWbuTalk& talk, const DISPPARAMS& params, UINT* argErr, HRESULT& methodResult) {
    if (params.cArgs != sizeof...(Params)) return DISP_E_BADPARAMCOUNT;
    std::tuple<Params...> arguments{};
    // Arguments arrive last to first; the first that does not fit its parameter stops the call.
    constexpr std::size_t count = sizeof...(Params);
    // The value count means no mismatch, as real positions end at count - 1.
    std::size_t mismatched = count;
    // The && fold runs in declaration order and stops at the first failure. With three parameters,
    // I = 0 reads rgvarg[2]; with none, nothing is read.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((read(params.rgvarg[count - 1 - I], std::get<I>(arguments)) || (mismatched = I, false)) && ...);
    }
    (std::index_sequence_for<Params...>{});
    if (mismatched != count) {
      // The caller gets an index into rgvarg, not a parameter position: if the first of three
      // parameters does not fit, this is 3 - 1 - 0 = 2.
      if (argErr != nullptr) *argErr = static_cast<UINT>(count - 1 - mismatched);
      return DISP_E_TYPEMISMATCH;
    }
    methodResult = std::apply([&](Params... values) { return (talk.*MethodPointer)(values...); }, arguments);
    return S_OK;
  }
};

// Name and method pointer come from the same token, so they cannot disagree; only the id is typed
// by hand.
#define WBU_DISPATCH(id, name) \
  Method { id, OLESTR(#name), &Call<&IWbuTalk::name>::invoke }

// Ids have gaps (34, 43 and 44), so an id is no index into the table and lookups must search it.
constexpr std::array kMethods{
    WBU_DISPATCH(1, OpenSession),
    WBU_DISPATCH(2, CloseSession),
    WBU_DISPATCH(3, Scan),
    WBU_DISPATCH(4, GetDeviceCount),
    WBU_DISPATCH(5, GetIpAddressStr),
    WBU_DISPATCH(6, GetMacAddressStr),
    WBU_DISPATCH(7, GetStationName),
    WBU_DISPATCH(8, GetDeviceSerialNumber),
    WBU_DISPATCH(9, GetFirmwareVersion),
    WBU_DISPATCH(10, GetESSID),
    WBU_DISPATCH(11, GetRadioOperationMode),
    WBU_DISPATCH(12, GetNetmask),
    WBU_DISPATCH(13, GetGateway),
    WBU_DISPATCH(14, GetMediaReservation),
    WBU_DISPATCH(15, GetTransmitRate),
    WBU_DISPATCH(16, GetAntennaDiversity),
    WBU_DISPATCH(17, GetChannel),
    WBU_DISPATCH(18, GetMacAddressStrEx),
    WBU_DISPATCH(19, GetEnableEncryptionStatus),
    WBU_DISPATCH(20, GetCurrentTransmitKey),
    WBU_DISPATCH(21, GetEncryptionKeyValue),
    WBU_DISPATCH(22, GetPassword),
    WBU_DISPATCH(23, GetApRefreshPeriod),
    WBU_DISPATCH(24, GetBroadcastStatus),
    WBU_DISPATCH(25, GetRouteStatus),
    WBU_DISPATCH(26, SetESSID),
    WBU_DISPATCH(27, SetStationName),
    WBU_DISPATCH(28, SetRadioOperationMode),
    WBU_DISPATCH(29, SetMacAddressStrEx),
    WBU_DISPATCH(30, SetAntennaDiversityStatus),
    WBU_DISPATCH(31, SetTransmitRate),
    WBU_DISPATCH(32, SetMediaReservation),
    WBU_DISPATCH(33, SetEnableEncryptionStatus),
    WBU_DISPATCH(35, SetIpAddressStr),
    WBU_DISPATCH(36, SetNetmaskStr),
    WBU_DISPATCH(37, SetGatewayValue),
    WBU_DISPATCH(38, SetCurrentTransmitKey),
    WBU_DISPATCH(39, SetEncryptionKeyValue),
    WBU_DISPATCH(40, ResetWbu),
    WBU_DISPATCH(41, ChangePassword),
    WBU_DISPATCH(42, ResetToDefault),
    WBU_DISPATCH(45, GetIpAddressStrEx),
    WBU_DISPATCH(46, GetStationNameEx),
    WBU_DISPATCH(47, SetChannel),
    WBU_DISPATCH(48, ReadEventLog),
    WBU_DISPATCH(49, ClearEventLog),
    WBU_DISPATCH(50, ReadRoamLog),
    WBU_DISPATCH(51, ReadForwardTable),
    WBU_DISPATCH(52, FWUpgPrep),
    WBU_DISPATCH(53, FWUPGSeekComp),
    WBU_DISPATCH(54, FWUPGUpload),
    WBU_DISPATCH(55, FWUPGFinalChecksum),
    WBU_DISPATCH(56, FWUPGCleanUp),
    WBU_DISPATCH(57, ChallengePassword),
    WBU_DISPATCH(58, GetESSIDEx),
    WBU_DISPATCH(59, GetRSSI_Enable),
    WBU_DISPATCH(60, GetRSSI_Disable),
    WBU_DISPATCH(61, GetRSSI_Clear),
    WBU_DISPATCH(62, GetRSSI_GetStats),
    WBU_DISPATCH(63, GetSupportedChannelMap),
    WBU_DISPATCH(64, GetFirmwareVersionEx),
};

#undef WBU_DISPATCH

// Folds ASCII letters only, independent of locale; other characters must match exactly.
OLECHAR folded(OLECHAR c) { return c >= 'A' && c <= 'Z' ? static_cast<OLECHAR>(c - 'A' + 'a') : c; }

bool sameNameIgnoringCase(com::OleStringView a, com::OleStringView b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](OLECHAR x, OLECHAR y) { return folded(x) == folded(y); });
}

// A null name becomes an empty one, which matches no row and so ends as an unknown name.
com::OleStringView nameOf(const OLECHAR* name) {
  return name == nullptr ? com::OleStringView{} : com::OleStringView{name};
}

}  // namespace

std::span<const Method> methods() { return kMethods; }

// Late binding goes through GetIDsOfNames and Invoke alone.
HRESULT typeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

// The out pointer is cleared even though the call fails, so a caller does not go on to use a stale
// one.
HRESULT typeInfo(UINT, LCID, ITypeInfo** typeInfo) {
  if (typeInfo != nullptr) *typeInfo = nullptr;
  return E_NOTIMPL;
}

HRESULT idsOfNames(OLECHAR** names, UINT count, LCID, DISPID* dispIds) {
  if (names == nullptr || dispIds == nullptr || count == 0) return E_POINTER;
  const auto* found = std::find_if(kMethods.begin(), kMethods.end(), [&](const Method& method) {
    return sameNameIgnoringCase(method.name, nameOf(names[0]));
  });
  // The method's id is stored even when further names make the call fail: "Scan" plus one more
  // name gives 3 and DISPID_UNKNOWN, with DISP_E_UNKNOWNNAME returned.
  dispIds[0] = found == kMethods.end() ? DISPID_UNKNOWN : found->id;
  // Parameters have no names of their own.
  std::fill(dispIds + 1, dispIds + count, DISPID_UNKNOWN);
  return found == kMethods.end() || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT invoke(IWbuTalk& talk, DISPID dispId, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
               EXCEPINFO* excepInfo, UINT* argErr) {
  const auto* found = std::find_if(kMethods.begin(), kMethods.end(),
                                   [dispId](const Method& method) { return method.id == dispId; });
  // Callers may flag a method call as a property get as well, so either flag will do; a property
  // put alone finds no member.
  if (found == kMethods.end() || (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) == 0) {
    return DISP_E_MEMBERNOTFOUND;
  }
  if (params == nullptr) return E_POINTER;
  if (params->cNamedArgs != 0) return DISP_E_PARAMNOTFOUND;
  // No value is ever returned through result: it is left empty, and outputs travel through the
  // by-reference arguments.
  if (result != nullptr) VariantInit(result);
  HRESULT methodResult = S_OK;
  if (const HRESULT dispatched = found->invoker(talk, *params, argErr, methodResult); FAILED(dispatched)) {
    return dispatched;
  }
  // A method's own failure is reported as DISP_E_EXCEPTION, which sets it apart from a call that
  // was never made, such as one with a wrong argument count.
  if (FAILED(methodResult)) {
    if (excepInfo != nullptr) *excepInfo = EXCEPINFO{0, nullptr, nullptr, methodResult};
    return DISP_E_EXCEPTION;
  }
  return S_OK;
}

}  // namespace wbu::component::dispatch
