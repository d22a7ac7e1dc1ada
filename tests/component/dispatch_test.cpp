/*
 * Checks the two ways a caller can reach the component's methods: directly through virtual table
 * slots, and late bound through GetIDsOfNames and Invoke. One table holds the agreed slot,
 * dispatch id and name of each method; the dispatch table and the compiled interface are compared
 * with it row by row. The late binding tests then go through the live object: a name is resolved
 * to an id, arguments are packed into variants in reverse order, and results come back through
 * by-reference arguments. Errors are checked as the dispatch codes a COM client would see.
 */
#include "component/dispatch.h"
#include "component/dispatch_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "com/ansi.h"
#include "talk_fixture.h"

namespace wbu::testing {
namespace {

// The interface's contract: slot and dispatch id of every method, in slot order.
struct ContractRow {
  // Counted from zero over the whole table. IUnknown takes 0 to 2 and IDispatch 3 to 6, so the
  // interface's own methods begin at 7.
  int slot;
  // Not derivable from the slot: 34, 43 and 44 are left out, so the distance grows from 6 at slot
  // 39 to 7 at slot 40 and 8 at slot 48.
  DISPID id;
  const char* name;
};
// Compiled clients call by slot and scripts by name or id, so changing an existing row breaks
// callers. Rows must stay in slot order because the tests below compare by position.
constexpr ContractRow kContract[] = {
    {7, 1, "OpenSession"},
    {8, 2, "CloseSession"},
    {9, 3, "Scan"},
    {10, 4, "GetDeviceCount"},
    {11, 5, "GetIpAddressStr"},
    {12, 6, "GetMacAddressStr"},
    {13, 7, "GetStationName"},
    {14, 8, "GetDeviceSerialNumber"},
    {15, 9, "GetFirmwareVersion"},
    {16, 10, "GetESSID"},
    {17, 11, "GetRadioOperationMode"},
    {18, 12, "GetNetmask"},
    {19, 13, "GetGateway"},
    {20, 14, "GetMediaReservation"},
    {21, 15, "GetTransmitRate"},
    {22, 16, "GetAntennaDiversity"},
    {23, 17, "GetChannel"},
    {24, 18, "GetMacAddressStrEx"},
    {25, 19, "GetEnableEncryptionStatus"},
    {26, 20, "GetCurrentTransmitKey"},
    {27, 21, "GetEncryptionKeyValue"},
    {28, 22, "GetPassword"},
    {29, 23, "GetApRefreshPeriod"},
    {30, 24, "GetBroadcastStatus"},
    {31, 25, "GetRouteStatus"},
    {32, 26, "SetESSID"},
    {33, 27, "SetStationName"},
    {34, 28, "SetRadioOperationMode"},
    {35, 29, "SetMacAddressStrEx"},
    {36, 30, "SetAntennaDiversityStatus"},
    {37, 31, "SetTransmitRate"},
    {38, 32, "SetMediaReservation"},
    {39, 33, "SetEnableEncryptionStatus"},
    {40, 35, "SetIpAddressStr"},
    {41, 36, "SetNetmaskStr"},
    {42, 37, "SetGatewayValue"},
    {43, 38, "SetCurrentTransmitKey"},
    {44, 39, "SetEncryptionKeyValue"},
    {45, 40, "ResetWbu"},
    {46, 41, "ChangePassword"},
    {47, 42, "ResetToDefault"},
    {48, 45, "GetIpAddressStrEx"},
    {49, 46, "GetStationNameEx"},
    {50, 47, "SetChannel"},
    {51, 48, "ReadEventLog"},
    {52, 49, "ClearEventLog"},
    {53, 50, "ReadRoamLog"},
    {54, 51, "ReadForwardTable"},
    {55, 52, "FWUpgPrep"},
    {56, 53, "FWUPGSeekComp"},
    {57, 54, "FWUPGUpload"},
    {58, 55, "FWUPGFinalChecksum"},
    {59, 56, "FWUPGCleanUp"},
    {60, 57, "ChallengePassword"},
    {61, 58, "GetESSIDEx"},
    {62, 59, "GetRSSI_Enable"},
    {63, 60, "GetRSSI_Disable"},
    {64, 61, "GetRSSI_Clear"},
    {65, 62, "GetRSSI_GetStats"},
    {66, 63, "GetSupportedChannelMap"},
    {67, 64, "GetFirmwareVersionEx"},
};

// Widens each char on its own, which is right for the plain ASCII names used here but would not
// decode UTF-8.
std::u16string utf16(const char* text) { return std::u16string(text, text + std::strlen(text)); }

TEST(DispatchTable, NamesAndIdsFollowTheContractInSlotOrder) {
  const auto methods = component::dispatch::methods();
  // Stops the test on a size mismatch, since the loop uses the same index for both tables.
  ASSERT_EQ(methods.size(), std::size(kContract));
  for (std::size_t i = 0; i < methods.size(); ++i) {
    EXPECT_EQ(methods[i].id, kContract[i].id) << kContract[i].name;
    EXPECT_EQ(methods[i].name, utf16(kContract[i].name));
  }
}

#if defined(__GNUC__) && !defined(_WIN32)
// Under the Itanium C++ ABI a pointer to a virtual member function holds 1 + the byte offset
// of its slot, which lets the test check the layout the compiler actually produced.
template <typename Pointer>
std::ptrdiff_t slotOf(Pointer method) {
  // Receives the first word of the method pointer. With 8-byte pointers, slot 7 lies at byte
  // offset 56, so the word holds 57 and (57 - 1) / 8 gives 7 again.
  std::ptrdiff_t raw;
  static_assert(sizeof(Pointer) >= sizeof raw);
  // Copying the bytes avoids a cast, as C++ has no conversion from a member pointer to an integer.
  std::memcpy(&raw, &method, sizeof raw);
  return (raw - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

TEST(VirtualTable, EveryMethodSitsInItsSlot) {
  // Kept in the order of kContract, since each entry is compared with the row at the same
  // position. A method moved in the interface declaration shows up here even if the dispatch table
  // still looks right.
  const std::ptrdiff_t slots[] = {
      slotOf(&IWbuTalk::OpenSession),
      slotOf(&IWbuTalk::CloseSession),
      slotOf(&IWbuTalk::Scan),
      slotOf(&IWbuTalk::GetDeviceCount),
      slotOf(&IWbuTalk::GetIpAddressStr),
      slotOf(&IWbuTalk::GetMacAddressStr),
      slotOf(&IWbuTalk::GetStationName),
      slotOf(&IWbuTalk::GetDeviceSerialNumber),
      slotOf(&IWbuTalk::GetFirmwareVersion),
      slotOf(&IWbuTalk::GetESSID),
      slotOf(&IWbuTalk::GetRadioOperationMode),
      slotOf(&IWbuTalk::GetNetmask),
      slotOf(&IWbuTalk::GetGateway),
      slotOf(&IWbuTalk::GetMediaReservation),
      slotOf(&IWbuTalk::GetTransmitRate),
      slotOf(&IWbuTalk::GetAntennaDiversity),
      slotOf(&IWbuTalk::GetChannel),
      slotOf(&IWbuTalk::GetMacAddressStrEx),
      slotOf(&IWbuTalk::GetEnableEncryptionStatus),
      slotOf(&IWbuTalk::GetCurrentTransmitKey),
      slotOf(&IWbuTalk::GetEncryptionKeyValue),
      slotOf(&IWbuTalk::GetPassword),
      slotOf(&IWbuTalk::GetApRefreshPeriod),
      slotOf(&IWbuTalk::GetBroadcastStatus),
      slotOf(&IWbuTalk::GetRouteStatus),
      slotOf(&IWbuTalk::SetESSID),
      slotOf(&IWbuTalk::SetStationName),
      slotOf(&IWbuTalk::SetRadioOperationMode),
      slotOf(&IWbuTalk::SetMacAddressStrEx),
      slotOf(&IWbuTalk::SetAntennaDiversityStatus),
      slotOf(&IWbuTalk::SetTransmitRate),
      slotOf(&IWbuTalk::SetMediaReservation),
      slotOf(&IWbuTalk::SetEnableEncryptionStatus),
      slotOf(&IWbuTalk::SetIpAddressStr),
      slotOf(&IWbuTalk::SetNetmaskStr),
      slotOf(&IWbuTalk::SetGatewayValue),
      slotOf(&IWbuTalk::SetCurrentTransmitKey),
      slotOf(&IWbuTalk::SetEncryptionKeyValue),
      slotOf(&IWbuTalk::ResetWbu),
      slotOf(&IWbuTalk::ChangePassword),
      slotOf(&IWbuTalk::ResetToDefault),
      slotOf(&IWbuTalk::GetIpAddressStrEx),
      slotOf(&IWbuTalk::GetStationNameEx),
      slotOf(&IWbuTalk::SetChannel),
      slotOf(&IWbuTalk::ReadEventLog),
      slotOf(&IWbuTalk::ClearEventLog),
      slotOf(&IWbuTalk::ReadRoamLog),
      slotOf(&IWbuTalk::ReadForwardTable),
      slotOf(&IWbuTalk::FWUpgPrep),
      slotOf(&IWbuTalk::FWUPGSeekComp),
      slotOf(&IWbuTalk::FWUPGUpload),
      slotOf(&IWbuTalk::FWUPGFinalChecksum),
      slotOf(&IWbuTalk::FWUPGCleanUp),
      slotOf(&IWbuTalk::ChallengePassword),
      slotOf(&IWbuTalk::GetESSIDEx),
      slotOf(&IWbuTalk::GetRSSI_Enable),
      slotOf(&IWbuTalk::GetRSSI_Disable),
      slotOf(&IWbuTalk::GetRSSI_Clear),
      slotOf(&IWbuTalk::GetRSSI_GetStats),
      slotOf(&IWbuTalk::GetSupportedChannelMap),
      slotOf(&IWbuTalk::GetFirmwareVersionEx),
  };
  ASSERT_EQ(std::size(slots), std::size(kContract));
  for (std::size_t i = 0; i < std::size(slots); ++i)
    EXPECT_EQ(slots[i], kContract[i].slot) << kContract[i].name;
  // These two pin the first and last inherited slots, which confirms that the base interfaces take
  // up exactly 0 to 6.
  EXPECT_EQ(slotOf(&IWbuTalk::QueryInterface), 0);
  EXPECT_EQ(slotOf(&IWbuTalk::Invoke), 6);
}
#endif

// Wraps the raw IDispatch calls so that tests can state a name, an id and arguments. The exception
// and argErr members keep the details of the latest call that filled them in.
class LateBinding : public TalkFixture {
 protected:
  DISPID idOf(const char* name) {
    // A local, writable copy, because the name array holds non-const OLECHAR pointers; it has to
    // live until the call returns.
    std::u16string text = utf16(name);
    OLECHAR* names[] = {text.data()};
    DISPID id = 0;
    EXPECT_EQ(talk->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << name;
    return id;
  }
  // The caller lists the arguments in reverse, as DISPPARAMS expects: the last parameter is
  // element 0. Taking the vector by value gives Invoke writable storage.
  HRESULT invoke(DISPID id, std::vector<VARIANT> argumentsLastFirst) {
    DISPPARAMS params{argumentsLastFirst.data(), nullptr, static_cast<uint32_t>(argumentsLastFirst.size()),
                      0};
    // No result variant is passed, so outputs can only arrive through by-reference arguments.
    return talk->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &exception, &argErr);
  }
  // The variant only borrows the pointer, so the variable must outlive the Invoke call. The same
  // goes for the BSTR overload.
  static VARIANT byRef(INT* value) {
    VARIANT v{};
    v.vt = VT_I4 | VT_BYREF;
    v.plVal = value;
    return v;
  }
  static VARIANT byRef(BSTR* value) {
    VARIANT v{};
    v.vt = VT_BSTR | VT_BYREF;
    v.pbstrVal = value;
    return v;
  }
  static VARIANT integer(INT value) {
    VARIANT v{};
    v.vt = VT_I4;
    v.lVal = value;
    return v;
  }
  EXCEPINFO exception{};
  // Starts at 99, which is no valid position in the short argument lists used here, so an index
  // that was not written is noticed.
  uint32_t argErr = 99;
};

TEST_F(LateBinding, NamesResolveWithoutRegardToCase) {
  EXPECT_EQ(idOf("GetFirmwareVersionEx"), 64);
  EXPECT_EQ(idOf("getdevicecount"), 4);
  std::u16string unknown = u"Frobnicate";
  OLECHAR* names[] = {unknown.data()};
  DISPID id = 0;
  EXPECT_EQ(talk->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
  // The starting 0 must be overwritten: an unresolved name is marked in the id as well as in the
  // return value.
  EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST_F(LateBinding, InvokeCallsTheMethodWithItsArguments) {
  // Declared before the session is used because its responder is attached to the segment and
  // serves the calls below.
  ScriptedBridge bridge = bridgeAt({10, 0, 0, 3}, "0000007", 7);
  ASSERT_EQ(invoke(idOf("OpenSession"), {}), S_OK);
  // Has to come before the scan, which is what makes the count 1 and gives index 0 a bridge.
  segment.attach(bridge.responder());
  ASSERT_EQ(invoke(idOf("Scan"), {}), S_OK);
  INT count = 0;
  ASSERT_EQ(invoke(4, {byRef(&count)}), S_OK);
  EXPECT_EQ(count, 1);
  BSTR ip = nullptr;
  ASSERT_EQ(invoke(5, {integer(0), byRef(&ip)}), S_OK);  // (retIpStr, index), pushed last first
  EXPECT_EQ(text(ip), "10.0.0.3");
  INT index = 0;
  ASSERT_EQ(invoke(5, {byRef(&index), byRef(&ip)}), S_OK);  // a by-value INT passed by reference
  EXPECT_EQ(text(ip), "10.0.0.3");
}

// Nothing was opened or scanned, so index 0 has no bridge. Invoke reports the method's failure as
// DISP_E_EXCEPTION, and the method's own HRESULT is found in scode.
TEST_F(LateBinding, FailingMethodComesBackAsAnExceptionWithTheFailureResult) {
  BSTR ip = nullptr;
  EXPECT_EQ(invoke(5, {integer(0), byRef(&ip)}), DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, WBU_E_FAILURE);
}

TEST_F(LateBinding, ArgumentErrorsAreReported) {
  INT count = 0;
  EXPECT_EQ(invoke(4, {}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(invoke(4, {integer(1)}), DISP_E_TYPEMISMATCH);  // INT* wanted
  // argErr is the position in the reversed array; with a single argument that is 0.
  EXPECT_EQ(argErr, 0u);
  BSTR out = nullptr;
  // Element 1 is the first parameter and holds an INT pointer where a BSTR pointer belongs.
  // Element 0 does not fit the index parameter either, yet 1 is what gets reported.
  EXPECT_EQ(invoke(5, {byRef(&out), byRef(&count)}), DISP_E_TYPEMISMATCH);  // first parameter is BSTR*
  EXPECT_EQ(argErr, 1u);
  // 34, 43 and 44 are the gaps within the id range; 0 and 65 lie just outside its ends, 1 and 64.
  for (const DISPID unassigned : {34, 43, 44, 0, 65})
    EXPECT_EQ(invoke(unassigned, {}), DISP_E_MEMBERNOTFOUND);
}

}  // namespace
}  // namespace wbu::testing
