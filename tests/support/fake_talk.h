/*
 * Stands in for an IWbuTalk object, so that code calling the interface can be tested with no
 * bridge or network behind it. Apart from QueryInterface, AddRef and Release, the overrides do
 * nothing but pass their own name to one virtual function and return its result. A test therefore
 * derives from the class and decides in a single place which calls succeed, or records their
 * order. Arguments are not forwarded, so a test that must fill an output or inspect an input
 * overrides that method itself.
 */
#pragma once

// An IWbuTalk for tests of its callers: every method reports its name to answer(), which a test
// overrides; by default each call fails as a silent bridge's would.
#include <string_view>

#include "component/iwbutalk.h"

namespace wbu::testing {

class FakeTalk : public IWbuTalk {
 public:
  // Virtual here so that deleting a test's subclass through a FakeTalk pointer runs the subclass's
  // destructor.
  virtual ~FakeTalk() = default;

  // The result of the named method; its out-parameters stay as the caller set them.
  virtual HRESULT answer(std::string_view method) {
    (void)method;
    // An override can return FakeTalk::answer(method) for names it does not handle and so keep
    // this failure. The names passed in are string literals, so a test may store the views in a
    // list and compare them after the calls.
    return WBU_E_FAILURE;
  }

  // Offers no interface at all, whatever id is asked for. The output is written without a check,
  // so object must not be null.
  HRESULT WBU_STDMETHODCALLTYPE QueryInterface(const IID&, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // No count is kept; the test owns the object and decides how long it lives.
  ULONG WBU_STDMETHODCALLTYPE AddRef() override { return 1; }
  // Records the call and deletes nothing, so the fake can be a local variable or a member of a
  // test. The first Release() sets the flag, even if AddRef() was called twice before it.
  ULONG WBU_STDMETHODCALLTYPE Release() override {
    released = true;
    return 0;
  }
  HRESULT WBU_STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return answer("GetTypeInfoCount"); }
  HRESULT WBU_STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return answer("GetTypeInfo"); }
  HRESULT WBU_STDMETHODCALLTYPE GetIDsOfNames(const IID&, OLECHAR**, UINT, LCID, DISPID*) override {
    return answer("GetIDsOfNames");
  }
  // Does not route the DISPID to the matching method: a late-bound call to Scan, for instance,
  // shows up in answer() as Invoke, not as Scan.
  HRESULT WBU_STDMETHODCALLTYPE Invoke(DISPID, const IID&, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                       UINT*) override {
    return answer("Invoke");
  }
  // No session state is kept, so Scan() gives the same answer with or without an OpenSession()
  // before it.
  HRESULT WBU_STDMETHODCALLTYPE OpenSession() override { return answer("OpenSession"); }
  HRESULT WBU_STDMETHODCALLTYPE CloseSession() override { return answer("CloseSession"); }
  HRESULT WBU_STDMETHODCALLTYPE Scan() override { return answer("Scan"); }
  // If answer() returns success, the caller's count still holds its old value: a variable set to 0
  // before the call stays 0. Presenting devices takes an override of this method.
  HRESULT WBU_STDMETHODCALLTYPE GetDeviceCount(INT*) override { return answer("GetDeviceCount"); }
  HRESULT WBU_STDMETHODCALLTYPE GetIpAddressStr(BSTR*, INT) override { return answer("GetIpAddressStr"); }
  HRESULT WBU_STDMETHODCALLTYPE GetMacAddressStr(BSTR*, INT) override { return answer("GetMacAddressStr"); }
  HRESULT WBU_STDMETHODCALLTYPE GetStationName(BSTR*, INT) override { return answer("GetStationName"); }
  HRESULT WBU_STDMETHODCALLTYPE GetDeviceSerialNumber(BSTR*, INT) override {
    return answer("GetDeviceSerialNumber");
  }
  HRESULT WBU_STDMETHODCALLTYPE GetFirmwareVersion(BSTR*, INT) override {
    return answer("GetFirmwareVersion");
  }
  HRESULT WBU_STDMETHODCALLTYPE GetESSID(BSTR*, BSTR, INT) override { return answer("GetESSID"); }
  HRESULT WBU_STDMETHODCALLTYPE GetRadioOperationMode(BSTR*, BSTR, INT) override {
    return answer("GetRadioOperationMode");
  }
  HRESULT WBU_STDMETHODCALLTYPE GetNetmask(BSTR*, BSTR, INT) override { return answer("GetNetmask"); }
  HRESULT WBU_STDMETHODCALLTYPE GetGateway(BSTR*, BSTR, INT) override { return answer("GetGateway"); }
  HRESULT WBU_STDMETHODCALLTYPE GetMediaReservation(BSTR*, BSTR, INT) override {
    return answer("GetMediaReservation");
  }
  HRESULT WBU_STDMETHODCALLTYPE GetTransmitRate(BSTR*, BSTR, INT) override {
    return answer("GetTransmitRate");
  }
  HRESULT WBU_STDMETHODCALLTYPE GetAntennaDiversity(BSTR*, BSTR, INT) override {
    return answer("GetAntennaDiversity");
  }
  HRESULT WBU_STDMETHODCALLTYPE GetChannel(BSTR*, BSTR, INT) override { return answer("GetChannel"); }
  HRESULT WBU_STDMETHODCALLTYPE GetMacAddressStrEx(BSTR*, BSTR, INT) override {
    return answer("GetMacAddressStrEx");
  }
  HRESULT WBU_STDMETHODCALLTYPE GetEnableEncryptionStatus(BSTR*, BSTR, INT) override {
    return answer("GetEnableEncryptionStatus");
  }
  HRESULT WBU_STDMETHODCALLTYPE GetCurrentTransmitKey(BSTR*, BSTR, INT) override {
    return answer("GetCurrentTransmitKey");
  }
  // The two INT arguments are dropped, so answer() cannot tell a request for one key from a
  // request for another.
  HRESULT WBU_STDMETHODCALLTYPE GetEncryptionKeyValue(BSTR*, BSTR, INT, INT) override {
    return answer("GetEncryptionKeyValue");
  }
  HRESULT WBU_STDMETHODCALLTYPE GetPassword(BSTR*, BSTR, INT) override { return answer("GetPassword"); }
  HRESULT WBU_STDMETHODCALLTYPE GetApRefreshPeriod(BSTR*, BSTR, INT) override {
    return answer("GetApRefreshPeriod");
  }
  HRESULT WBU_STDMETHODCALLTYPE GetBroadcastStatus(BSTR*, BSTR, INT) override {
    return answer("GetBroadcastStatus");
  }
  HRESULT WBU_STDMETHODCALLTYPE GetRouteStatus(BSTR*, BSTR, INT) override { return answer("GetRouteStatus"); }
  // The setters neither keep nor free the strings they get; these stay the caller's.
  HRESULT WBU_STDMETHODCALLTYPE SetESSID(BSTR, BSTR, INT) override { return answer("SetESSID"); }
  HRESULT WBU_STDMETHODCALLTYPE SetStationName(BSTR, BSTR, INT) override { return answer("SetStationName"); }
  HRESULT WBU_STDMETHODCALLTYPE SetRadioOperationMode(BSTR, BSTR, INT) override {
    return answer("SetRadioOperationMode");
  }
  HRESULT WBU_STDMETHODCALLTYPE SetMacAddressStrEx(BSTR, BSTR, INT) override {
    return answer("SetMacAddressStrEx");
  }
  HRESULT WBU_STDMETHODCALLTYPE SetAntennaDiversityStatus(BSTR, BSTR, INT) override {
    return answer("SetAntennaDiversityStatus");
  }
  HRESULT WBU_STDMETHODCALLTYPE SetTransmitRate(BSTR, BSTR, INT) override {
    return answer("SetTransmitRate");
  }
  HRESULT WBU_STDMETHODCALLTYPE SetMediaReservation(BSTR, BSTR, INT) override {
    return answer("SetMediaReservation");
  }
  HRESULT WBU_STDMETHODCALLTYPE SetEnableEncryptionStatus(BSTR, BSTR, INT) override {
    return answer("SetEnableEncryptionStatus");
  }
  HRESULT WBU_STDMETHODCALLTYPE SetIpAddressStr(BSTR, BSTR, INT) override {
    return answer("SetIpAddressStr");
  }
  // Some setter names do not mirror their getters: this one pairs with GetNetmask, and
  // SetGatewayValue with GetGateway. Match the exact name.
  HRESULT WBU_STDMETHODCALLTYPE SetNetmaskStr(BSTR, BSTR, INT) override { return answer("SetNetmaskStr"); }
  HRESULT WBU_STDMETHODCALLTYPE SetGatewayValue(BSTR, BSTR, INT) override {
    return answer("SetGatewayValue");
  }
  HRESULT WBU_STDMETHODCALLTYPE SetCurrentTransmitKey(BSTR, BSTR, INT) override {
    return answer("SetCurrentTransmitKey");
  }
  HRESULT WBU_STDMETHODCALLTYPE SetEncryptionKeyValue(BSTR, BSTR, INT, INT) override {
    return answer("SetEncryptionKeyValue");
  }
  HRESULT WBU_STDMETHODCALLTYPE ResetWbu(BSTR, INT) override { return answer("ResetWbu"); }
  HRESULT WBU_STDMETHODCALLTYPE ChangePassword(BSTR, BSTR, INT) override { return answer("ChangePassword"); }
  HRESULT WBU_STDMETHODCALLTYPE ResetToDefault(BSTR, INT) override { return answer("ResetToDefault"); }
  // Reported with its Ex suffix. A prefix test for GetIpAddressStr in answer() would match this
  // call as well.
  HRESULT WBU_STDMETHODCALLTYPE GetIpAddressStrEx(BSTR*, BSTR, INT) override {
    return answer("GetIpAddressStrEx");
  }
  HRESULT WBU_STDMETHODCALLTYPE GetStationNameEx(BSTR*, BSTR, INT) override {
    return answer("GetStationNameEx");
  }
  HRESULT WBU_STDMETHODCALLTYPE SetChannel(BSTR, BSTR, INT) override { return answer("SetChannel"); }
  HRESULT WBU_STDMETHODCALLTYPE ReadEventLog(BSTR*, INT) override { return answer("ReadEventLog"); }
  HRESULT WBU_STDMETHODCALLTYPE ClearEventLog(INT) override { return answer("ClearEventLog"); }
  HRESULT WBU_STDMETHODCALLTYPE ReadRoamLog(BSTR*, INT) override { return answer("ReadRoamLog"); }
  HRESULT WBU_STDMETHODCALLTYPE ReadForwardTable(BSTR*, INT) override { return answer("ReadForwardTable"); }
  // Spelled FWUpg here but FWUPG in the upgrade methods below, and string comparison is
  // case-sensitive.
  HRESULT WBU_STDMETHODCALLTYPE FWUpgPrep(BSTR, INT, BSTR, INT*, INT*) override {
    return answer("FWUpgPrep");
  }
  HRESULT WBU_STDMETHODCALLTYPE FWUPGSeekComp(INT, INT, BSTR, INT*) override {
    return answer("FWUPGSeekComp");
  }
  HRESULT WBU_STDMETHODCALLTYPE FWUPGUpload(INT, INT, BSTR, INT*, INT*) override {
    return answer("FWUPGUpload");
  }
  HRESULT WBU_STDMETHODCALLTYPE FWUPGFinalChecksum(INT, BSTR, INT*) override {
    return answer("FWUPGFinalChecksum");
  }
  // Goes through answer() like the upgrade steps, so a test can see whether its caller cleans up
  // after a failed one.
  HRESULT WBU_STDMETHODCALLTYPE FWUPGCleanUp() override { return answer("FWUPGCleanUp"); }
  HRESULT WBU_STDMETHODCALLTYPE ChallengePassword(INT, BSTR, INT*) override {
    return answer("ChallengePassword");
  }
  HRESULT WBU_STDMETHODCALLTYPE GetESSIDEx(BSTR*, INT) override { return answer("GetESSIDEx"); }
  HRESULT WBU_STDMETHODCALLTYPE GetRSSI_Enable(INT, INT*) override { return answer("GetRSSI_Enable"); }
  HRESULT WBU_STDMETHODCALLTYPE GetRSSI_Disable(INT, INT*) override { return answer("GetRSSI_Disable"); }
  HRESULT WBU_STDMETHODCALLTYPE GetRSSI_Clear(INT, INT*) override { return answer("GetRSSI_Clear"); }
  // Success from answer() leaves all ten outputs untouched, so the caller would read back its own
  // initial values.
  HRESULT WBU_STDMETHODCALLTYPE GetRSSI_GetStats(INT, INT*, INT*, INT*, INT*, INT*, INT*, INT*, INT*, INT*,
                                                 INT*) override {
    return answer("GetRSSI_GetStats");
  }
  HRESULT WBU_STDMETHODCALLTYPE GetSupportedChannelMap(INT, BSTR, INT*, INT*) override {
    return answer("GetSupportedChannelMap");
  }
  HRESULT WBU_STDMETHODCALLTYPE GetFirmwareVersionEx(BSTR*, BSTR, INT) override {
    return answer("GetFirmwareVersionEx");
  }

  // Nothing sets this back to false; a test that reuses the object must do so itself.
  bool released = false;
};

}  // namespace wbu::testing
