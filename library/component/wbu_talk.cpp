#include "component/wbu_talk.h"

#include <cstdio>
#include <string>

#include "com/ansi.h"
#include "component/dispatch.h"
#include "device/component_query.h"
#include "session/scan.h"

namespace wbu::component {
namespace {

// The methods that later work will build hold their slots and fail until then.
constexpr HRESULT kNotBuiltYet = WBU_E_FAILURE;

std::string dotted(const std::array<std::uint8_t, 4>& ip) {
  return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
         std::to_string(ip[3]);
}

std::string macText(const std::array<std::uint8_t, 6>& mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                mac[5]);
  return text;
}

}  // namespace

WbuTalk::WbuTalk(LibraryState& state, ModuleLifetime& lifetime) : state_(state), lifetime_(lifetime) {
  ++lifetime_.objects;
}

WbuTalk::~WbuTalk() { --lifetime_.objects; }

HRESULT WbuTalk::QueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWbuTalk) {
    *object = static_cast<IWbuTalk*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG WbuTalk::AddRef() { return ++references_; }

ULONG WbuTalk::Release() {
  const ULONG remaining = --references_;
  if (remaining == 0) delete this;
  return remaining;
}

HRESULT WbuTalk::GetTypeInfoCount(uint32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;  // late binding goes through GetIDsOfNames and Invoke alone
  return S_OK;
}

HRESULT WbuTalk::GetTypeInfo(uint32_t, LCID, void** typeInfo) {
  if (typeInfo != nullptr) *typeInfo = nullptr;
  return E_NOTIMPL;
}

HRESULT WbuTalk::GetIDsOfNames(const IID&, OLECHAR** names, uint32_t count, LCID, DISPID* dispIds) {
  return dispatch::idsOfNames(names, count, dispIds);
}

HRESULT WbuTalk::Invoke(DISPID dispId, const IID&, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excepInfo, uint32_t* argErr) {
  return dispatch::invoke(*this, dispId, flags, params, result, excepInfo, argErr);
}

const protocol::DeviceRecord* WbuTalk::device(INT index) const {
  return state_.devices.isValidIndex(index) ? &state_.devices.at(static_cast<std::size_t>(index)) : nullptr;
}

HRESULT WbuTalk::returnText(BSTR* out, std::string_view text) {
  if (out == nullptr) return WBU_E_FAILURE;
  BSTR result = com::bstrFromAnsi(text);
  if (result == nullptr) return WBU_E_FAILURE;
  *out = result;
  return S_OK;
}

// A second open while a session is open keeps that session: the caller can always close it.
HRESULT WbuTalk::OpenSession() {
  if (state_.session.isOpen()) return S_OK;
  return state_.session.open() == session::Session::OpenOutcome::Opened ? S_OK : WBU_E_FAILURE;
}

HRESULT WbuTalk::CloseSession() {
  state_.session.close();
  return S_OK;
}

HRESULT WbuTalk::Scan() {
  return session::scan(state_.session, state_.devices) == protocol::Status::Success ? S_OK : WBU_E_FAILURE;
}

HRESULT WbuTalk::GetDeviceCount(INT* ret) {
  if (ret == nullptr) return WBU_E_FAILURE;
  *ret = static_cast<INT>(state_.devices.size());
  return S_OK;
}

HRESULT WbuTalk::GetIpAddressStr(BSTR* retIpStr, INT index) {
  const auto* record = device(index);
  return record == nullptr ? WBU_E_FAILURE : returnText(retIpStr, dotted(record->ip));
}

HRESULT WbuTalk::GetMacAddressStr(BSTR* retMacStr, INT index) {
  const auto* record = device(index);
  return record == nullptr ? WBU_E_FAILURE : returnText(retMacStr, macText(record->mac));
}

HRESULT WbuTalk::GetStationName(BSTR* retStationName, INT index) {
  const auto* record = device(index);
  return record == nullptr ? WBU_E_FAILURE : returnText(retStationName, record->stationName);
}

HRESULT WbuTalk::GetDeviceSerialNumber(BSTR* serialNumber, INT index) {
  const auto* record = device(index);
  return record == nullptr ? WBU_E_FAILURE : returnText(serialNumber, record->serialNumber);
}

HRESULT WbuTalk::GetFirmwareVersion(BSTR* retVersion, INT deviceIndex) {
  const auto* record = device(deviceIndex);
  return record == nullptr ? WBU_E_FAILURE
                           : returnText(retVersion, device::formatVersion(record->firmwareMajor(),
                                                                          record->firmwareMinor()));
}

HRESULT WbuTalk::GetESSIDEx(BSTR* retESSID, INT deviceIndex) {
  const auto* record = device(deviceIndex);
  return record == nullptr ? WBU_E_FAILURE : returnText(retESSID, record->essid);
}

HRESULT WbuTalk::GetFirmwareVersionEx(BSTR* retVersion, BSTR password, INT deviceIndex) {
  const auto* record = device(deviceIndex);
  if (record == nullptr || retVersion == nullptr) return WBU_E_FAILURE;
  const device::ComponentQuery query = device::queryComponent(
      state_.session, record->id, com::toAnsi(password), device::ComponentSelector::Firmware);
  if (query.status != protocol::Status::Success) return WBU_E_FAILURE;
  return returnText(retVersion, device::formatVersion(query.record.major, query.record.minor));
}

HRESULT WbuTalk::GetESSID(BSTR*, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::GetRadioOperationMode(BSTR*, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::GetNetmask(BSTR*, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::GetGateway(BSTR*, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::GetMediaReservation(BSTR*, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::GetTransmitRate(BSTR*, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::GetAntennaDiversity(BSTR*, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::GetChannel(BSTR*, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::GetMacAddressStrEx(BSTR*, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::GetEnableEncryptionStatus(BSTR*, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::GetCurrentTransmitKey(BSTR*, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::GetEncryptionKeyValue(BSTR*, BSTR, INT, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::GetPassword(BSTR*, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::GetApRefreshPeriod(BSTR*, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::GetBroadcastStatus(BSTR*, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::GetRouteStatus(BSTR*, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::SetESSID(BSTR, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::SetStationName(BSTR, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::SetRadioOperationMode(BSTR, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::SetMacAddressStrEx(BSTR, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::SetAntennaDiversityStatus(BSTR, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::SetTransmitRate(BSTR, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::SetMediaReservation(BSTR, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::SetEnableEncryptionStatus(BSTR, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::SetIpAddressStr(BSTR, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::SetNetmaskStr(BSTR, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::SetGatewayValue(BSTR, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::SetCurrentTransmitKey(BSTR, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::SetEncryptionKeyValue(BSTR, BSTR, INT, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::ResetWbu(BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::ChangePassword(BSTR, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::ResetToDefault(BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::GetIpAddressStrEx(BSTR*, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::GetStationNameEx(BSTR*, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::SetChannel(BSTR, BSTR, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::ReadEventLog(BSTR*, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::ClearEventLog(INT) { return kNotBuiltYet; }
HRESULT WbuTalk::ReadRoamLog(BSTR*, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::ReadForwardTable(BSTR*, INT) { return kNotBuiltYet; }
HRESULT WbuTalk::FWUpgPrep(BSTR, INT, BSTR, INT*, INT*) { return kNotBuiltYet; }
HRESULT WbuTalk::FWUPGSeekComp(INT, INT, BSTR, INT*) { return kNotBuiltYet; }
HRESULT WbuTalk::FWUPGUpload(INT, INT, BSTR, INT*, INT*) { return kNotBuiltYet; }
HRESULT WbuTalk::FWUPGFinalChecksum(INT, BSTR, INT*) { return kNotBuiltYet; }
HRESULT WbuTalk::FWUPGCleanUp() { return kNotBuiltYet; }
HRESULT WbuTalk::ChallengePassword(INT, BSTR, INT*) { return kNotBuiltYet; }
HRESULT WbuTalk::GetRSSI_Enable(INT, INT*) { return kNotBuiltYet; }
HRESULT WbuTalk::GetRSSI_Disable(INT, INT*) { return kNotBuiltYet; }
HRESULT WbuTalk::GetRSSI_Clear(INT, INT*) { return kNotBuiltYet; }
HRESULT WbuTalk::GetRSSI_GetStats(INT, INT*, INT*, INT*, INT*, INT*, INT*, INT*, INT*, INT*, INT*) {
  return kNotBuiltYet;
}
HRESULT WbuTalk::GetSupportedChannelMap(INT, BSTR, INT*, INT*) { return kNotBuiltYet; }

}  // namespace wbu::component
