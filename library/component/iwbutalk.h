/*
 * Fixes the binary contract between the component and its clients: the class, interface and type
 * library ids, one failure code, and an abstract interface whose declaration order is its
 * virtual-table order. Early-bound clients call through the slots, while late-bound ones come in
 * through the inherited IDispatch and reach the same methods by id. A changed signature therefore
 * affects both routes.
 */
#pragma once

// The contract of the WbuTalk component as its clients see it: identity and the interface's
// virtual-table layout. Clients bind to the slots in this order; never reorder or insert.

#include "com/types.h"

namespace wbu {

// {FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEB}
constexpr CLSID CLSID_WbuTalk{0xFCE85040, 0xFF2F, 0x4E27, {0x9C, 0xAC, 0xDD, 0x9C, 0x5C, 0x30, 0xCB, 0xEB}};
// {678CEB8F-7FA6-4D31-BEB2-C616C96B80F5}
constexpr IID IID_IWbuTalk{0x678CEB8F, 0x7FA6, 0x4D31, {0xBE, 0xB2, 0xC6, 0x16, 0xC9, 0x6B, 0x80, 0xF5}};
// {1941BFE4-73E6-49BF-AABD-CE3AE5B932F2}
constexpr GUID LIBID_WBUCORELib{0x1941BFE4, 0x73E6, 0x49BF, {0xAA, 0xBD, 0xCE, 0x3A, 0xE5, 0xB9, 0x32, 0xF2}};

// Every method answers S_OK or this one failure result.
constexpr HRESULT WBU_E_FAILURE = static_cast<HRESULT>(0x80000000u);

// Gives the slots one calling convention and result type; it is undefined again below so that it
// does not leak into including files.
#define WBU_METHOD virtual HRESULT WBU_STDMETHODCALLTYPE

// Parameters are limited to INT, BSTR and pointers to them, the four types the dispatch table's
// argument reader has overloads for. Another type would need its own overload, and a new method
// its own table row.
struct IWbuTalk : IDispatch {
  WBU_METHOD OpenSession() = 0;
  WBU_METHOD CloseSession() = 0;
  WBU_METHOD Scan() = 0;
  WBU_METHOD GetDeviceCount(INT* ret) = 0;
  // The output comes first and the index last. In a late-bound call the order is reversed, so
  // index is rgvarg[0] and retIpStr is rgvarg[1].
  WBU_METHOD GetIpAddressStr(BSTR* retIpStr, INT index) = 0;
  WBU_METHOD GetMacAddressStr(BSTR* retMacStr, INT index) = 0;
  WBU_METHOD GetStationName(BSTR* retStationName, INT index) = 0;
  WBU_METHOD GetDeviceSerialNumber(BSTR* serialNumber, INT index) = 0;
  WBU_METHOD GetFirmwareVersion(BSTR* retVersion, INT deviceIndex) = 0;
  WBU_METHOD GetESSID(BSTR* retESSID, BSTR password, INT index) = 0;
  WBU_METHOD GetRadioOperationMode(BSTR* retStr, BSTR password, INT index) = 0;
  WBU_METHOD GetNetmask(BSTR* ret, BSTR password, INT index) = 0;
  WBU_METHOD GetGateway(BSTR* ret, BSTR password, INT index) = 0;
  WBU_METHOD GetMediaReservation(BSTR* ret, BSTR password, INT index) = 0;
  WBU_METHOD GetTransmitRate(BSTR* ret, BSTR password, INT deviceIndex) = 0;
  WBU_METHOD GetAntennaDiversity(BSTR* ret, BSTR password, INT index) = 0;
  WBU_METHOD GetChannel(BSTR* ret, BSTR password, INT deviceIndex) = 0;
  WBU_METHOD GetMacAddressStrEx(BSTR* ret, BSTR password, INT deviceIndex) = 0;
  WBU_METHOD GetEnableEncryptionStatus(BSTR* ret, BSTR password, INT deviceIndex) = 0;
  WBU_METHOD GetCurrentTransmitKey(BSTR* ret, BSTR password, INT deviceIndex) = 0;
  // Both indexes are INT, so swapping the key and the device passes every type check.
  WBU_METHOD GetEncryptionKeyValue(BSTR* ret, BSTR password, INT encryptIndex, INT deviceIndex) = 0;
  WBU_METHOD GetPassword(BSTR* ret, BSTR password, INT deviceIndex) = 0;
  WBU_METHOD GetApRefreshPeriod(BSTR* ret, BSTR password, INT deviceIndex) = 0;
  WBU_METHOD GetBroadcastStatus(BSTR* ret, BSTR password, INT deviceIndex) = 0;
  WBU_METHOD GetRouteStatus(BSTR* ret, BSTR password, INT deviceIndex) = 0;
  // In the setters the new value precedes the password; both are BSTR, so neither the compiler nor
  // late binding notices a swap.
  WBU_METHOD SetESSID(BSTR str, BSTR password, INT index) = 0;
  WBU_METHOD SetStationName(BSTR str, BSTR password, INT index) = 0;
  WBU_METHOD SetRadioOperationMode(BSTR str, BSTR password, INT index) = 0;
  WBU_METHOD SetMacAddressStrEx(BSTR str, BSTR password, INT index) = 0;
  WBU_METHOD SetAntennaDiversityStatus(BSTR str, BSTR password, INT index) = 0;
  WBU_METHOD SetTransmitRate(BSTR str, BSTR password, INT index) = 0;
  WBU_METHOD SetMediaReservation(BSTR str, BSTR password, INT index) = 0;
  WBU_METHOD SetEnableEncryptionStatus(BSTR str, BSTR password, INT index) = 0;
  // The dispatch id jumps from 33 to 35 here, but the slots run on without a gap: ids and slot
  // positions are separate numberings.
  WBU_METHOD SetIpAddressStr(BSTR str, BSTR password, INT index) = 0;
  WBU_METHOD SetNetmaskStr(BSTR str, BSTR password, INT index) = 0;
  WBU_METHOD SetGatewayValue(BSTR str, BSTR password, INT index) = 0;
  WBU_METHOD SetCurrentTransmitKey(BSTR str, BSTR password, INT index) = 0;
  WBU_METHOD SetEncryptionKeyValue(BSTR str, BSTR password, INT keyIndex, INT index) = 0;
  WBU_METHOD ResetWbu(BSTR password, INT index) = 0;
  WBU_METHOD ChangePassword(BSTR str, BSTR password, INT index) = 0;
  WBU_METHOD ResetToDefault(BSTR password, INT index) = 0;
  WBU_METHOD GetIpAddressStrEx(BSTR* retStr, BSTR password, INT index) = 0;
  WBU_METHOD GetStationNameEx(BSTR* ret, BSTR password, INT index) = 0;
  WBU_METHOD SetChannel(BSTR value, BSTR password, INT index) = 0;
  WBU_METHOD ReadEventLog(BSTR* ret, INT deviceIndex) = 0;
  WBU_METHOD ClearEventLog(INT deviceIndex) = 0;
  WBU_METHOD ReadRoamLog(BSTR* ret, INT deviceIndex) = 0;
  WBU_METHOD ReadForwardTable(BSTR* ret, INT deviceIndex) = 0;
  // Besides the HRESULT, the method reports through num_update and retval. The dispatch table
  // treats both as ordinary arguments, so its callers must pass a VT_I4 by reference for each.
  WBU_METHOD FWUpgPrep(BSTR bstr_password, INT device_index, BSTR image_file, INT* num_update,
                       INT* retval) = 0;
  // The component index comes before the device index here and in FWUPGUpload, again two INTs that
  // no type check tells apart.
  WBU_METHOD FWUPGSeekComp(INT compidx_zerobased, INT device_index, BSTR passwd, INT* retval) = 0;
  WBU_METHOD FWUPGUpload(INT compidx_zerobased, INT device_index, BSTR passwd, INT* percent, INT* retval) = 0;
  WBU_METHOD FWUPGFinalChecksum(INT device_index, BSTR passwd, INT* retval) = 0;
  WBU_METHOD FWUPGCleanUp() = 0;
  // Device first, then password, the reverse of the getters above; here the differing types make a
  // swap fail.
  WBU_METHOD ChallengePassword(INT device_index, BSTR passwd, INT* retval) = 0;
  WBU_METHOD GetESSIDEx(BSTR* retESSID, INT deviceIndex) = 0;
  WBU_METHOD GetRSSI_Enable(INT device_index, INT* retval) = 0;
  WBU_METHOD GetRSSI_Disable(INT device_index, INT* retval) = 0;
  WBU_METHOD GetRSSI_Clear(INT device_index, INT* retval) = 0;
  // Eleven arguments: one input and ten outputs. Through the dispatch table device_index is
  // rgvarg[10] and retval is rgvarg[0], and a null pointer for any output is refused as a type
  // mismatch, so a caller cannot skip figures it does not want.
  WBU_METHOD GetRSSI_GetStats(INT device_index, INT* lastpkdrssi, INT* tcount, INT* tmin, INT* tavg,
                              INT* tmax, INT* wcount, INT* wmin, INT* wavg, INT* wmax, INT* retval) = 0;
  WBU_METHOD GetSupportedChannelMap(INT device_index, BSTR passwd, INT* map, INT* retval) = 0;
  WBU_METHOD GetFirmwareVersionEx(BSTR* retVersion, BSTR password, INT deviceIndex) = 0;

 protected:
  // Protected, so clients cannot delete through the interface and must use Release. It is also not
  // virtual, since a virtual destructor would add entries to the table that clients bind to.
  ~IWbuTalk() = default;
};

#undef WBU_METHOD

}  // namespace wbu
