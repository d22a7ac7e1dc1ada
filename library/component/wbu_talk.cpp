/*
 * Carries out the IWbuTalk calls of COM clients by turning their BSTR and INT arguments into
 * device, session and firmware operations and the outcomes into HRESULTs. The session and the
 * device table are shared by the objects of the process, so a Scan must fill the table before an
 * index means anything. Methods that take a device index look up its record first, then answer
 * from that record or send a request to its id. Some methods fold a failure into WBU_E_FAILURE,
 * while those with a retval parameter return S_OK and leave the outcome there. Late-bound calls go
 * through the dispatch functions and end in these same methods.
 */
#include "component/wbu_talk.h"

#include <filesystem>
#include <string>

#include "com/ansi.h"
#include "com/bstr.h"
#include "component/dispatch.h"
#include "device/component_query.h"
#include "device/configuration.h"
#include "firmware/image_file.h"
#include "session/scan.h"

namespace wbu::component {

// The outer pointer is stored without an AddRef: the outer object owns this one, and a reference
// back would keep both alive forever.
WbuTalk::WbuTalk(LibraryState& state, ModuleLifetime& lifetime, IUnknown* outer)
    : state_(state), lifetime_(lifetime), outer_(outer) {
  // Paired with the decrement in the destructor; until then DllCanUnloadNow answers S_FALSE.
  ++lifetime_.objects;
}

WbuTalk::~WbuTalk() { --lifetime_.objects; }

// Without an outer object, IID_IUnknown yields the same pointer as the other interfaces, which
// keeps COM identity intact. An unknown iid leaves null in the caller's pointer.
HRESULT WbuTalk::OwnUnknown::QueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  IUnknown* found = nullptr;
  if (iid == IID_IDispatch || iid == IID_IWbuTalk) {
    found = static_cast<IWbuTalk*>(&talk_);
  } else if (iid == IID_IUnknown) {
    // Inside an aggregate the outer object is the one identity; this unknown is the outer's alone.
    found = talk_.outer_ != nullptr ? static_cast<IUnknown*>(this) : static_cast<IWbuTalk*>(&talk_);
  }
  *object = found;
  if (found == nullptr) return E_NOINTERFACE;
  // Through the pointer handed out: an interface of an aggregate counts on the outer object.
  found->AddRef();
  return S_OK;
}

ULONG WbuTalk::OwnUnknown::AddRef() { return ++talk_.references_; }

// The count is copied to a local because talk_, which holds it, no longer exists after the delete.
ULONG WbuTalk::OwnUnknown::Release() {
  const ULONG remaining = --talk_.references_;
  if (remaining == 0) delete &talk_;
  return remaining;
}

// This and the two methods below go through controlling(), so that in an aggregate a client sees
// the identity and lifetime of the outer object. Only OwnUnknown touches this object's own count.
HRESULT WbuTalk::QueryInterface(const IID& iid, void** object) {
  return controlling().QueryInterface(iid, object);
}

ULONG WbuTalk::AddRef() { return controlling().AddRef(); }

ULONG WbuTalk::Release() { return controlling().Release(); }

HRESULT WbuTalk::GetTypeInfoCount(UINT* count) { return dispatch::typeInfoCount(count); }

HRESULT WbuTalk::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** typeInfo) {
  return dispatch::typeInfo(index, lcid, typeInfo);
}

// The unnamed IID parameter is reserved by IDispatch and is ignored, here and in Invoke.
HRESULT WbuTalk::GetIDsOfNames(const IID&, OLECHAR** names, UINT count, LCID lcid, DISPID* dispIds) {
  return dispatch::idsOfNames(names, count, lcid, dispIds);
}

HRESULT WbuTalk::Invoke(DISPID dispId, const IID&, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excepInfo, UINT* argErr) {
  return dispatch::invoke(*this, dispId, lcid, flags, params, result, excepInfo, argErr);
}

// The index is a position in the table of the last scan, not a bridge id. It is checked while
// still signed, since -1 cast to size_t would become a huge position. The pointer refers into the
// shared table, so use it within the call and do not keep it across a Scan.
const protocol::DeviceRecord* WbuTalk::device(INT index) const {
  return state_.devices.isValidIndex(index) ? &state_.devices.at(static_cast<std::size_t>(index)) : nullptr;
}

// Hands the caller a new BSTR, which the caller must free. On failure *out is left as it was, and
// a null out gives WBU_E_FAILURE rather than E_POINTER.
HRESULT WbuTalk::returnText(BSTR* out, std::string_view text) {
  if (out == nullptr) return WBU_E_FAILURE;
  BSTR result = com::bstrFromAnsi(text);
  if (result == nullptr) return WBU_E_FAILURE;
  *out = result;
  return S_OK;
}

// A second open while a session is open keeps that session: the caller can always close it.
HRESULT WbuTalk::OpenSession() {
  // The session is shared, so one opened through another WbuTalk object counts as open here too.
  if (state_.session.isOpen()) return S_OK;
  return state_.session.open() == session::Session::OpenOutcome::Opened ? S_OK : WBU_E_FAILURE;
}

// Closes the session for every object of the process, and returns S_OK whether or not one was
// open.
HRESULT WbuTalk::CloseSession() {
  state_.session.close();
  return S_OK;
}

// Refills the table that all objects share, so an index obtained before the call may name a
// different bridge afterwards, for clients of other objects as well.
HRESULT WbuTalk::Scan() {
  return session::scan(state_.session, state_.devices) == protocol::Status::Success ? S_OK : WBU_E_FAILURE;
}

HRESULT WbuTalk::GetDeviceCount(INT* ret) {
  if (ret == nullptr) return WBU_E_FAILURE;
  *ret = static_cast<INT>(state_.devices.size());
  return S_OK;
}

// Answers from the scan record without a request, so it needs no password but is only as fresh as
// the last Scan. GetIpAddressStrEx asks the bridge itself.
HRESULT WbuTalk::GetIpAddressStr(BSTR* retIpStr, INT index) {
  const auto* record = device(index);
  return record == nullptr ? WBU_E_FAILURE : returnText(retIpStr, protocol::ipText(record->ip));
}

HRESULT WbuTalk::GetMacAddressStr(BSTR* retMacStr, INT index) {
  const auto* record = device(index);
  return record == nullptr ? WBU_E_FAILURE : returnText(retMacStr, protocol::macText(record->mac));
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

// Here the suffix works the other way round from its neighbours: GetESSIDEx answers from the scan
// record, while GetESSID sends a request with the password.
HRESULT WbuTalk::GetESSIDEx(BSTR* retESSID, INT deviceIndex) {
  const auto* record = device(deviceIndex);
  return record == nullptr ? WBU_E_FAILURE : returnText(retESSID, record->essid);
}

HRESULT WbuTalk::GetFirmwareVersionEx(BSTR* retVersion, BSTR password, INT deviceIndex) {
  const auto* record = device(deviceIndex);
  // The output pointer is tested before the request, so a call that could not deliver its result
  // costs no network exchange.
  if (record == nullptr || retVersion == nullptr) return WBU_E_FAILURE;
  const device::ComponentQuery query = device::queryComponent(
      state_.session, record->id, com::toAnsi(password), device::ComponentSelector::Firmware);
  if (query.status != protocol::Status::Success) return WBU_E_FAILURE;
  return returnText(retVersion, device::formatVersion(query.record.major, query.record.minor));
}

// Common path of the password-protected getters: the caller picks the item, and this method finds
// the device, asks it and converts the answer.
HRESULT WbuTalk::readValue(BSTR* out, BSTR password, INT index, protocol::PathItem item) {
  const auto* record = device(index);
  if (record == nullptr || out == nullptr) return WBU_E_FAILURE;
  const device::ValueRead read =
      device::readValue(state_.session, record->id, com::toAnsi(password), std::move(item));
  return read.status == protocol::Status::Success ? returnText(out, read.value) : WBU_E_FAILURE;
}

// Only the bridge is changed, not the scan record: after SetStationName, GetStationName still
// returns the old name until the next Scan, while GetStationNameEx asks the bridge.
HRESULT WbuTalk::writeValue(BSTR value, BSTR password, INT index, protocol::PathItem item) {
  const auto* record = device(index);
  if (record == nullptr) return WBU_E_FAILURE;
  // The item arrives with only its path chosen; the new value is filled in here, converted to the
  // bridges' single-byte text.
  item.value = com::toAnsi(value);
  return device::writeValue(state_.session, record->id, com::toAnsi(password), std::move(item)) ==
                 protocol::Status::Success
             ? S_OK
             : WBU_E_FAILURE;
}

// Defines one getter per value, differing only in the path. The parameter order must match the
// interface, because clients call by slot.
#define WBU_READ_VALUE(method, path)                                \
  HRESULT WbuTalk::method(BSTR* ret, BSTR password, INT index) {    \
    return readValue(ret, password, index, device::pathItem(path)); \
  }
// The first string is the new value and the second the password that authorizes the write. For
// ChangePassword, str is therefore the new password and password the current one.
#define WBU_WRITE_VALUE(method, path)                                \
  HRESULT WbuTalk::method(BSTR str, BSTR password, INT index) {      \
    return writeValue(str, password, index, device::pathItem(path)); \
  }

WBU_READ_VALUE(GetESSID, device::paths::kEssid)
WBU_READ_VALUE(GetRadioOperationMode, device::paths::kOperatingMode)
WBU_READ_VALUE(GetNetmask, device::paths::kNetmask)
WBU_READ_VALUE(GetGateway, device::paths::kGateway)
WBU_READ_VALUE(GetMediaReservation, device::paths::kMediumReservation)
WBU_READ_VALUE(GetTransmitRate, device::paths::kTransmitRate)
WBU_READ_VALUE(GetAntennaDiversity, device::paths::kAntennaDiversity)
WBU_READ_VALUE(GetChannel, device::paths::kChannel)
WBU_READ_VALUE(GetMacAddressStrEx, device::paths::kMacAddress)
WBU_READ_VALUE(GetEnableEncryptionStatus, device::paths::kEnableEncryption)
WBU_READ_VALUE(GetCurrentTransmitKey, device::paths::kTransmitKey)
WBU_READ_VALUE(GetPassword, device::paths::kPassword)
WBU_READ_VALUE(GetBroadcastStatus, device::paths::kBroadcast)
WBU_READ_VALUE(GetRouteStatus, device::paths::kRoute)
WBU_READ_VALUE(GetIpAddressStrEx, device::paths::kIpAddress)
WBU_READ_VALUE(GetStationNameEx, device::paths::kStationName)
WBU_WRITE_VALUE(SetESSID, device::paths::kEssid)
WBU_WRITE_VALUE(SetStationName, device::paths::kStationName)
WBU_WRITE_VALUE(SetRadioOperationMode, device::paths::kOperatingMode)
WBU_WRITE_VALUE(SetMacAddressStrEx, device::paths::kMacAddress)
WBU_WRITE_VALUE(SetAntennaDiversityStatus, device::paths::kAntennaDiversity)
WBU_WRITE_VALUE(SetTransmitRate, device::paths::kTransmitRate)
WBU_WRITE_VALUE(SetMediaReservation, device::paths::kMediumReservation)
WBU_WRITE_VALUE(SetEnableEncryptionStatus, device::paths::kEnableEncryption)
WBU_WRITE_VALUE(SetIpAddressStr, device::paths::kIpAddress)
WBU_WRITE_VALUE(SetNetmaskStr, device::paths::kNetmask)
WBU_WRITE_VALUE(SetGatewayValue, device::paths::kGateway)
WBU_WRITE_VALUE(SetCurrentTransmitKey, device::paths::kTransmitKey)
WBU_WRITE_VALUE(SetChannel, device::paths::kChannel)
WBU_WRITE_VALUE(ChangePassword, device::paths::kPassword)

#undef WBU_READ_VALUE
#undef WBU_WRITE_VALUE

HRESULT WbuTalk::GetEncryptionKeyValue(BSTR* ret, BSTR password, INT encryptIndex, INT deviceIndex) {
  // The item's name depends on the key index, so it is set at run time and the fixed paths of the
  // macros above cannot serve.
  protocol::PathItem item = device::pathItem({"lan0", "encryption", ""});
  item.name = device::encryptionKeyName(encryptIndex);
  return readValue(ret, password, deviceIndex, std::move(item));
}

// Both trailing parameters are INT, the key first and the device second; swapping them compiles
// without complaint and addresses another key on another bridge.
HRESULT WbuTalk::SetEncryptionKeyValue(BSTR str, BSTR password, INT keyIndex, INT index) {
  protocol::PathItem item = device::pathItem({"lan0", "encryption", ""});
  item.name = device::encryptionKeyName(keyIndex);
  return writeValue(str, password, index, std::move(item));
}

// Kept for callers of the interface; the bridges have no such value and nothing is asked.
HRESULT WbuTalk::GetApRefreshPeriod(BSTR* ret, BSTR, INT) { return returnText(ret, ""); }

// The sense is inverted: 1 means the password was refused, and 0 means only that no refusal was
// reported. S_OK says nothing about the password.
HRESULT WbuTalk::ChallengePassword(INT device_index, BSTR passwd, INT* retval) {
  const auto* record = device(device_index);
  if (record == nullptr || retval == nullptr) return WBU_E_FAILURE;
  *retval = device::refusesPassword(state_.session, record->id, com::toAnsi(passwd)) ? 1 : 0;
  return S_OK;
}

HRESULT WbuTalk::ResetWbu(BSTR password, INT index) {
  const auto* record = device(index);
  if (record == nullptr) return WBU_E_FAILURE;
  // Whatever status other than Success comes back, the caller sees the same WBU_E_FAILURE.
  return device::restart(state_.session, record->id, com::toAnsi(password)) == protocol::Status::Success
             ? S_OK
             : WBU_E_FAILURE;
}

// The scan record is not refreshed, so the getters that answer from it keep giving the values from
// before the reset until the next Scan.
HRESULT WbuTalk::ResetToDefault(BSTR password, INT index) {
  const auto* record = device(index);
  if (record == nullptr) return WBU_E_FAILURE;
  return device::restoreFactoryDefaults(state_.session, record->id, com::toAnsi(password)) ==
                 protocol::Status::Success
             ? S_OK
             : WBU_E_FAILURE;
}

// Shared by the two logs and the forward table, which differ only in request code and, unlike
// readValue, take no password.
HRESULT WbuTalk::readText(BSTR* out, INT index, protocol::RequestCode code) {
  const auto* record = device(index);
  if (record == nullptr || out == nullptr) return WBU_E_FAILURE;
  const device::TextRead read = device::readText(state_.session, record->id, code);
  return read.status == protocol::Status::Success ? returnText(out, read.text) : WBU_E_FAILURE;
}

HRESULT WbuTalk::ReadEventLog(BSTR* ret, INT deviceIndex) {
  return readText(ret, deviceIndex, protocol::RequestCode::REQ_READ_EVENT_LOG);
}

HRESULT WbuTalk::ReadRoamLog(BSTR* ret, INT deviceIndex) {
  return readText(ret, deviceIndex, protocol::RequestCode::REQ_READ_ROAM_LOG);
}

HRESULT WbuTalk::ReadForwardTable(BSTR* ret, INT deviceIndex) {
  return readText(ret, deviceIndex, protocol::RequestCode::REQ_READ_FORWARD_TABLE);
}

HRESULT WbuTalk::ClearEventLog(INT deviceIndex) {
  const auto* record = device(deviceIndex);
  if (record == nullptr) return WBU_E_FAILURE;
  return device::clearEventLog(state_.session, record->id) == protocol::Status::Success ? S_OK
                                                                                        : WBU_E_FAILURE;
}

// S_OK means only that the arguments were usable; how the operation went is in *retval. Operations
// that have no figures to return pass null for statistics.
HRESULT WbuTalk::rssi(INT index, device::RssiOperation operation, INT* retval,
                      device::RssiStatistics* statistics) {
  const auto* record = device(index);
  if (record == nullptr || retval == nullptr) return WBU_E_FAILURE;
  const device::RssiAnswer answer = device::rssi(state_.session, record->id, operation);
  *retval = static_cast<INT>(answer.outcome);
  if (statistics != nullptr) *statistics = answer.statistics;
  return S_OK;
}

HRESULT WbuTalk::GetRSSI_Enable(INT device_index, INT* retval) {
  return rssi(device_index, device::RssiOperation::Enable, retval, nullptr);
}

HRESULT WbuTalk::GetRSSI_Disable(INT device_index, INT* retval) {
  return rssi(device_index, device::RssiOperation::Disable, retval, nullptr);
}

HRESULT WbuTalk::GetRSSI_Clear(INT device_index, INT* retval) {
  return rssi(device_index, device::RssiOperation::Clear, retval, nullptr);
}

HRESULT WbuTalk::GetRSSI_GetStats(INT device_index, INT* lastpkdrssi, INT* tcount, INT* tmin, INT* tavg,
                                  INT* tmax, INT* wcount, INT* wmin, INT* wavg, INT* wmax, INT* retval) {
  INT* const outputs[] = {lastpkdrssi, tcount, tmin, tavg, tmax, wcount, wmin, wavg, wmax};
  // Nine pointers are checked together, before anything is sent, so a null among them cannot leave
  // the others half filled. The tenth, retval, is checked in rssi.
  if (std::find(std::begin(outputs), std::end(outputs), nullptr) != std::end(outputs)) return WBU_E_FAILURE;
  device::RssiStatistics statistics;
  const HRESULT result = rssi(device_index, device::RssiOperation::Statistics, retval, &statistics);
  // Passing this point does not prove that the bridge delivered figures: rssi returns S_OK for an
  // unsuccessful outcome too, so callers should read retval before the numbers.
  if (result != S_OK) return result;
  *lastpkdrssi = statistics.lastPacket;
  *tcount = statistics.totalCount;
  *tmin = statistics.totalMin;
  *tavg = statistics.totalAverage;
  *tmax = statistics.totalMax;
  *wcount = statistics.windowCount;
  *wmin = statistics.windowMin;
  *wavg = statistics.windowAverage;
  *wmax = statistics.windowMax;
  return S_OK;
}

HRESULT WbuTalk::GetSupportedChannelMap(INT device_index, BSTR passwd, INT* map, INT* retval) {
  const auto* record = device(device_index);
  if (record == nullptr || map == nullptr || retval == nullptr) return WBU_E_FAILURE;
  const device::ChannelMap channels =
      device::supportedChannels(state_.session, record->id, com::toAnsi(passwd));
  *retval = channels.status;
  // The caller's map is written only for status 0; otherwise it keeps its previous content and
  // *retval carries the status.
  if (channels.status == 0) *map = channels.map;
  return S_OK;
}

// First step of an upgrade, followed by FWUPGSeekComp, FWUPGUpload and FWUPGFinalChecksum. The
// progress is kept in this object and not in the shared state, so all steps must be made on the
// same WbuTalk.
HRESULT WbuTalk::FWUpgPrep(BSTR bstr_password, INT device_index, BSTR image_file, INT* num_update,
                           INT* retval) {
  const auto* record = device(device_index);
  if (record == nullptr || num_update == nullptr || retval == nullptr) return WBU_E_FAILURE;
  // File names take the platform's own encoding rather than the bridges' single-byte text.
  const std::filesystem::path path(
      com::OleString(image_file == nullptr ? OLESTR("") : image_file, SysStringLen(image_file)));
  // The file is passed as a function, which leaves it to prepare whether and when to open it. A
  // null image_file has length 0 and becomes an empty path.
  const firmware::Upgrade::Prepared prepared =
      upgrade_.prepare(state_.session, record->id, com::toAnsi(bstr_password),
                       [&path] { return firmware::openImageFile(path); });
  // The component count is handed out only when the result is Ready; for other results num_update
  // stays untouched.
  if (prepared.result == UpgradeResult::Ready) *num_update = static_cast<INT>(prepared.components);
  *retval = static_cast<INT>(prepared.result);
  return S_OK;
}

HRESULT WbuTalk::FWUPGSeekComp(INT compidx_zerobased, INT device_index, BSTR passwd, INT* retval) {
  const auto* record = device(device_index);
  if (record == nullptr || retval == nullptr) return WBU_E_FAILURE;
  *retval =
      static_cast<INT>(upgrade_.announce(state_.session, record->id, com::toAnsi(passwd), compidx_zerobased));
  return S_OK;
}

// Makes one upload step per call, so the client drives the loop and can show progress or stop
// between calls.
HRESULT WbuTalk::FWUPGUpload(INT compidx_zerobased, INT device_index, BSTR passwd, INT* percent,
                             INT* retval) {
  const auto* record = device(device_index);
  if (record == nullptr || percent == nullptr || retval == nullptr) return WBU_E_FAILURE;
  const firmware::Upgrade::Uploaded uploaded =
      upgrade_.upload(state_.session, record->id, com::toAnsi(passwd), compidx_zerobased);
  // A percentage accompanies BlockSent alone. With another result *percent keeps the value of the
  // previous call, so the client should test *retval first.
  if (uploaded.result == UpgradeResult::BlockSent) *percent = static_cast<INT>(uploaded.percent);
  *retval = static_cast<INT>(uploaded.result);
  return S_OK;
}

HRESULT WbuTalk::FWUPGFinalChecksum(INT device_index, BSTR passwd, INT* retval) {
  const auto* record = device(device_index);
  if (record == nullptr || retval == nullptr) return WBU_E_FAILURE;
  *retval = static_cast<INT>(upgrade_.confirm(state_.session, record->id, com::toAnsi(passwd)));
  return S_OK;
}

// Needs no device index and is given no session; it works on this object's upgrade state and
// returns S_OK in every case.
HRESULT WbuTalk::FWUPGCleanUp() {
  upgrade_.cleanUp();
  return S_OK;
}

}  // namespace wbu::component
