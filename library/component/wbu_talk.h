#pragma once

#include <atomic>

#include "component/iwbutalk.h"
#include "component/library_state.h"
#include "device/unit.h"
#include "firmware/upgrade.h"
#include "protocol/values.h"

namespace wbu::component {

// The WbuTalk object: a thin adapter from the interface's calling conventions (index checks,
// BSTRs, the one failure result) to the device operations on the shared library state.
//
// It can be part of an aggregate: given an outer object, the interface's IUnknown methods go to
// that controlling unknown, and the object's own unknown (ownUnknown()), which the outer object
// holds, answers for its identity and its life. Alone, the object's own unknown controls it.
class WbuTalk final : public IWbuTalk {
 public:
  WbuTalk(LibraryState& state, ModuleLifetime& lifetime, IUnknown* outer = nullptr);
  WbuTalk(const WbuTalk&) = delete;
  WbuTalk& operator=(const WbuTalk&) = delete;

  // The unknown that never delegates, holding the object's one reference from its creation.
  IUnknown* ownUnknown() { return &own_; }

  // IUnknown, of the controlling unknown
  HRESULT WBU_STDMETHODCALLTYPE QueryInterface(const IID& iid, void** object) override;
  ULONG WBU_STDMETHODCALLTYPE AddRef() override;
  ULONG WBU_STDMETHODCALLTYPE Release() override;

  // IDispatch
  HRESULT WBU_STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  // The type information calls and the name lookup are passed straight to the dispatch functions;
  // they use nothing of this object's state.
  HRESULT WBU_STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** typeInfo) override;
  HRESULT WBU_STDMETHODCALLTYPE GetIDsOfNames(const IID& iid, OLECHAR** names, UINT count, LCID lcid,
                                              DISPID* dispIds) override;
  HRESULT WBU_STDMETHODCALLTYPE Invoke(DISPID dispId, const IID& iid, LCID lcid, WORD flags,
                                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                                       UINT* argErr) override;

  // IWbuTalk
  HRESULT WBU_STDMETHODCALLTYPE OpenSession() override;
  HRESULT WBU_STDMETHODCALLTYPE CloseSession() override;
  HRESULT WBU_STDMETHODCALLTYPE Scan() override;
  HRESULT WBU_STDMETHODCALLTYPE GetDeviceCount(INT* ret) override;
  // The methods from here to GetFirmwareVersion, and GetESSIDEx further down, answer from the scan
  // record. They take no password and send no request.
  HRESULT WBU_STDMETHODCALLTYPE GetIpAddressStr(BSTR* retIpStr, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetMacAddressStr(BSTR* retMacStr, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetStationName(BSTR* retStationName, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetDeviceSerialNumber(BSTR* serialNumber, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetFirmwareVersion(BSTR* retVersion, INT deviceIndex) override;
  // The getters with a password send a read to the bridge, GetApRefreshPeriod excepted. The
  // returned BSTR is the caller's to free.
  HRESULT WBU_STDMETHODCALLTYPE GetESSID(BSTR* retESSID, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetRadioOperationMode(BSTR* retStr, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetNetmask(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetGateway(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetMediaReservation(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetTransmitRate(BSTR* ret, BSTR password, INT deviceIndex) override;
  HRESULT WBU_STDMETHODCALLTYPE GetAntennaDiversity(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetChannel(BSTR* ret, BSTR password, INT deviceIndex) override;
  HRESULT WBU_STDMETHODCALLTYPE GetMacAddressStrEx(BSTR* ret, BSTR password, INT deviceIndex) override;
  HRESULT WBU_STDMETHODCALLTYPE GetEnableEncryptionStatus(BSTR* ret, BSTR password, INT deviceIndex) override;
  HRESULT WBU_STDMETHODCALLTYPE GetCurrentTransmitKey(BSTR* ret, BSTR password, INT deviceIndex) override;
  // Two indexes of the same type stand side by side: the first chooses the key, the second the
  // device. Swapped arguments would still compile.
  HRESULT WBU_STDMETHODCALLTYPE GetEncryptionKeyValue(BSTR* ret, BSTR password, INT encryptIndex,
                                                      INT deviceIndex) override;
  HRESULT WBU_STDMETHODCALLTYPE GetPassword(BSTR* ret, BSTR password, INT deviceIndex) override;
  // Ignores password and index, so it succeeds even for an index that no device has; only a null
  // ret or a failed allocation makes it fail.
  HRESULT WBU_STDMETHODCALLTYPE GetApRefreshPeriod(BSTR* ret, BSTR password, INT deviceIndex) override;
  HRESULT WBU_STDMETHODCALLTYPE GetBroadcastStatus(BSTR* ret, BSTR password, INT deviceIndex) override;
  HRESULT WBU_STDMETHODCALLTYPE GetRouteStatus(BSTR* ret, BSTR password, INT deviceIndex) override;
  // The setters take the new value first and the password second. Both are BSTRs, so the compiler
  // does not notice an exchange.
  HRESULT WBU_STDMETHODCALLTYPE SetESSID(BSTR str, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetStationName(BSTR str, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetRadioOperationMode(BSTR str, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetMacAddressStrEx(BSTR str, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetAntennaDiversityStatus(BSTR str, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetTransmitRate(BSTR str, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetMediaReservation(BSTR str, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetEnableEncryptionStatus(BSTR str, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetIpAddressStr(BSTR str, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetNetmaskStr(BSTR str, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetGatewayValue(BSTR str, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetCurrentTransmitKey(BSTR str, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetEncryptionKeyValue(BSTR str, BSTR password, INT keyIndex,
                                                      INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE ResetWbu(BSTR password, INT index) override;
  // The str argument is the new password; the password argument is the one used to authorize the
  // write.
  HRESULT WBU_STDMETHODCALLTYPE ChangePassword(BSTR str, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE ResetToDefault(BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetIpAddressStrEx(BSTR* retStr, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE GetStationNameEx(BSTR* ret, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE SetChannel(BSTR value, BSTR password, INT index) override;
  HRESULT WBU_STDMETHODCALLTYPE ReadEventLog(BSTR* ret, INT deviceIndex) override;
  HRESULT WBU_STDMETHODCALLTYPE ClearEventLog(INT deviceIndex) override;
  HRESULT WBU_STDMETHODCALLTYPE ReadRoamLog(BSTR* ret, INT deviceIndex) override;
  HRESULT WBU_STDMETHODCALLTYPE ReadForwardTable(BSTR* ret, INT deviceIndex) override;
  // Begins an upgrade from an image file. Here the password comes before the index, unlike in the
  // other upgrade methods, which take the index first.
  HRESULT WBU_STDMETHODCALLTYPE FWUpgPrep(BSTR bstr_password, INT device_index, BSTR image_file,
                                          INT* num_update, INT* retval) override;
  HRESULT WBU_STDMETHODCALLTYPE FWUPGSeekComp(INT compidx_zerobased, INT device_index, BSTR passwd,
                                              INT* retval) override;
  // The outcome is in retval, also when the HRESULT is S_OK; percent is meaningful only while
  // blocks are being sent.
  HRESULT WBU_STDMETHODCALLTYPE FWUPGUpload(INT compidx_zerobased, INT device_index, BSTR passwd,
                                            INT* percent, INT* retval) override;
  HRESULT WBU_STDMETHODCALLTYPE FWUPGFinalChecksum(INT device_index, BSTR passwd, INT* retval) override;
  // Needs neither device nor password, because it acts on this object's own upgrade state.
  HRESULT WBU_STDMETHODCALLTYPE FWUPGCleanUp() override;
  // Writes 1 to retval for a refused password, 0 for one that is not refused.
  HRESULT WBU_STDMETHODCALLTYPE ChallengePassword(INT device_index, BSTR passwd, INT* retval) override;
  HRESULT WBU_STDMETHODCALLTYPE GetESSIDEx(BSTR* retESSID, INT deviceIndex) override;
  HRESULT WBU_STDMETHODCALLTYPE GetRSSI_Enable(INT device_index, INT* retval) override;
  HRESULT WBU_STDMETHODCALLTYPE GetRSSI_Disable(INT device_index, INT* retval) override;
  HRESULT WBU_STDMETHODCALLTYPE GetRSSI_Clear(INT device_index, INT* retval) override;
  // All ten output pointers must be non-null, even if the caller wants just one of the figures.
  HRESULT WBU_STDMETHODCALLTYPE GetRSSI_GetStats(INT device_index, INT* lastpkdrssi, INT* tcount, INT* tmin,
                                                 INT* tavg, INT* tmax, INT* wcount, INT* wmin, INT* wavg,
                                                 INT* wmax, INT* retval) override;
  HRESULT WBU_STDMETHODCALLTYPE GetSupportedChannelMap(INT device_index, BSTR passwd, INT* map,
                                                       INT* retval) override;
  // Asks the bridge for its firmware component and formats the version from that answer, not from
  // the scan record.
  HRESULT WBU_STDMETHODCALLTYPE GetFirmwareVersionEx(BSTR* retVersion, BSTR password,
                                                     INT deviceIndex) override;

 private:
  // The object's own IUnknown: its reference count, and the interfaces it has.
  class OwnUnknown final : public IUnknown {
   public:
    explicit OwnUnknown(WbuTalk& talk) : talk_(talk) {}
    HRESULT WBU_STDMETHODCALLTYPE QueryInterface(const IID& iid, void** object) override;
    ULONG WBU_STDMETHODCALLTYPE AddRef() override;
    ULONG WBU_STDMETHODCALLTYPE Release() override;

   private:
    WbuTalk& talk_;
  };

  ~WbuTalk();
  IUnknown& controlling() { return outer_ != nullptr ? *outer_ : own_; }

  // The device record for an index of the last scan, or nothing for an invalid index.
  const protocol::DeviceRecord* device(INT index) const;
  // Hands a text result to the caller as a new BSTR.
  static HRESULT returnText(BSTR* out, std::string_view text);
  // The frame of the value methods: index first, then one read or write of the item.
  HRESULT readValue(BSTR* out, BSTR password, INT index, protocol::PathItem item);
  // Returns S_OK only when the device layer reports Success; the cause of a failure is not passed
  // on.
  HRESULT writeValue(BSTR value, BSTR password, INT index, protocol::PathItem item);
  HRESULT readText(BSTR* out, INT index, protocol::RequestCode code);
  // Writes the outcome to retval; statistics may be null, retval may not.
  HRESULT rssi(INT index, device::RssiOperation operation, INT* retval, device::RssiStatistics* statistics);

  LibraryState& state_;
  ModuleLifetime& lifetime_;
  firmware::Upgrade upgrade_;  // this object's own; closed with the object
  IUnknown* outer_;            // the aggregate's controlling unknown, not counted; or none
  OwnUnknown own_{*this};
  // Starts at 1 for the creator, who must release that reference. It is atomic so that AddRef and
  // Release from several threads do not lose a count.
  std::atomic<ULONG> references_{1};
};

}  // namespace wbu::component
