#include "core/apply_plan.h"

#include <algorithm>

#include "core/numeric_text.h"
#include "core/read_device_settings.h"
#include "core/sendable_text.h"
#include "core/talk_text.h"

namespace wbu::manager {
namespace {

constexpr int32_t kInvalidTransmitRateTitle = 12517;
constexpr int32_t kInvalidTransmitRateText = 12518;
constexpr int32_t kInvalidKeysTitle = 12519;
constexpr int32_t kInvalidKeysText = 12520;
constexpr int32_t kDeviceNotRespondingTitle = 12521;
constexpr int32_t kApplyFailedText = 12522;

bool blank(std::string_view text) { return trimmedSpaces(text).empty(); }

using Setter = HRESULT (WBU_STDMETHODCALLTYPE IWbuTalk::*)(BSTR, BSTR, INT);

// Covers the calls that share the value, password, index signature. SetEncryptionKeyValue also
// takes a key number and ResetWbu takes no value, so they give null here; make handles both before
// it looks up a setter.
Setter setterOf(ApplyCall call) {
  switch (call) {
    case ApplyCall::SetStationName:
      return &IWbuTalk::SetStationName;
    case ApplyCall::SetESSID:
      return &IWbuTalk::SetESSID;
    case ApplyCall::SetChannel:
      return &IWbuTalk::SetChannel;
    case ApplyCall::SetIpAddressStr:
      return &IWbuTalk::SetIpAddressStr;
    case ApplyCall::SetNetmaskStr:
      return &IWbuTalk::SetNetmaskStr;
    case ApplyCall::SetGatewayValue:
      return &IWbuTalk::SetGatewayValue;
    case ApplyCall::SetEnableEncryptionStatus:
      return &IWbuTalk::SetEnableEncryptionStatus;
    case ApplyCall::SetCurrentTransmitKey:
      return &IWbuTalk::SetCurrentTransmitKey;
    case ApplyCall::SetTransmitRate:
      return &IWbuTalk::SetTransmitRate;
    case ApplyCall::SetMediaReservation:
      return &IWbuTalk::SetMediaReservation;
    case ApplyCall::SetEncryptionKeyValue:
    case ApplyCall::ResetWbu:
      break;
  }
  return nullptr;
}

HRESULT make(IWbuTalk& talk, const PlannedCall& planned, BSTR password, INT index) {
  switch (planned.call) {
    case ApplyCall::ResetWbu:
      return talk.ResetWbu(password, index);
    case ApplyCall::SetEncryptionKeyValue:
      // The temporary string lives until the end of the full expression, so it stays valid
      // throughout the call.
      return talk.SetEncryptionKeyValue(bstrFromUtf8(planned.value).get(), password, planned.keyNumber, index);
    default:
      return (talk.*setterOf(planned.call))(bstrFromUtf8(planned.value).get(), password, index);
  }
}

}  // namespace

std::string_view applyCallName(ApplyCall call) {
  // Indexed by the enum's numeric value, so the names must stay in ApplyCall's order; at() throws
  // for a value beyond the list.
  constexpr std::array<std::string_view, 12> kNames{
      "SetStationName", "SetESSID", "SetChannel", "SetIpAddressStr", "SetNetmaskStr", "SetGatewayValue",
      "SetEnableEncryptionStatus", "SetCurrentTransmitKey", "SetEncryptionKeyValue", "SetTransmitRate",
      "SetMediaReservation", "ResetWbu"};
  return kNames.at(static_cast<std::size_t>(call));
}

std::variant<InputRefusal, ApplyValues> checkApply(const ConfigControls& controls,
                                                   const DeviceSettings& record,
                                                   const ManagerState& keyStore) {
  if (auto refused = checkIpAddress(controls.ipAddress)) return *refused;
  if (auto refused = checkSubnetMask(controls.subnetMask)) return *refused;
  if (auto refused = checkGateway(controls.gateway)) return *refused;

  ApplyValues values;
  values.transmitRate = transmitRateText(controls.rates);
  if (values.transmitRate.empty()) return inputRefusal(kInvalidTransmitRateTitle, kInvalidTransmitRateText);

  if (controls.security != SecurityEntry::Open) {
    const KeySize size = controls.security == SecurityEntry::Wep40 ? KeySize::Bits40 : KeySize::Bits128;
    const WepKeySlots& keys = storedKeys(keyStore, size);
    const std::string& transmitKey = storedTransmitKey(keyStore, size);
    if (blank(transmitKey) || std::ranges::any_of(keys, blank)) {
      return inputRefusal(kInvalidKeysTitle, kInvalidKeysText);
    }
    values.keySize = size;
    values.keys = keys;
    values.transmitKey = transmitKey;
  }
  // Only what is written: a name the bridge holds as it is stays, whatever it holds.
  if (controls.stationName != record.StationName) {
    if (auto refused = checkSendableText(controls.stationName, InputControl::StationNameBox)) return *refused;
  }
  if (controls.essid != record.Essid) {
    if (auto refused = checkSendableText(controls.essid, InputControl::ServiceAreaBox)) return *refused;
  }

  values.stationName = controls.stationName;
  values.essid = controls.essid;
  values.channel = controls.channel;
  values.ipAddress = addressText(controls.ipAddress);
  values.netmask = addressText(controls.subnetMask);
  values.gateway = isNoGateway(controls.gateway) ? "none" : addressText(controls.gateway);
  values.encryptionStatus = controls.security == SecurityEntry::Open ? "no" : "yes";
  values.mediumReservation = mediumReservationValue(controls.reservation);
  return values;
}

std::vector<PlannedCall> planApply(const DeviceSettings& record, const ApplyValues& values) {
  std::vector<PlannedCall> plan;
  const auto ifDiffers = [&plan](ApplyCall call, const std::string& recorded, const std::string& value) {
    if (recorded != value) plan.push_back({call, value});
  };
  ifDiffers(ApplyCall::SetStationName, record.StationName, values.stationName);
  ifDiffers(ApplyCall::SetESSID, record.Essid, values.essid);
  // Compared as numbers, so a recorded "06" against a chosen "6" plans nothing. An empty channel
  // is skipped too.
  if (values.channel && wholeValue(record.Channel) != wholeValue(*values.channel)) {
    plan.push_back({ApplyCall::SetChannel, std::to_string(wholeValue(*values.channel))});
  }
  ifDiffers(ApplyCall::SetIpAddressStr, record.IpAddress, values.ipAddress);
  ifDiffers(ApplyCall::SetNetmaskStr, record.Netmask, values.netmask);
  ifDiffers(ApplyCall::SetGatewayValue, record.Gateway, values.gateway);
  ifDiffers(ApplyCall::SetEnableEncryptionStatus, record.EncryptionStatus, values.encryptionStatus);
  if (values.keySize) {
    ifDiffers(ApplyCall::SetCurrentTransmitKey, record.CurrentTransmitKey, values.transmitKey);
    // The device counts keys from 1 and the arrays from 0: key 3 is slot 2. Only slots that differ
    // are written.
    for (INT key = 1; key <= 4; ++key) {
      const auto slot = static_cast<std::size_t>(key - 1);
      if (record.WepKey[slot] != values.keys[slot]) {
        plan.push_back({ApplyCall::SetEncryptionKeyValue, values.keys[slot], key});
      }
    }
  }
  ifDiffers(ApplyCall::SetTransmitRate, record.TransmitRate, values.transmitRate);
  ifDiffers(ApplyCall::SetMediaReservation, record.MediumReservation, values.mediumReservation);
  // Added unconditionally and last, so the settings are written before the reset, and a plan
  // without differences still holds this one call.
  plan.push_back({ApplyCall::ResetWbu, {}});
  return plan;
}

bool writeApplyPlan(const DeviceAccess& access, const TextLookup& GetText, int16_t device,
                    std::span<const PlannedCall> plan) {
  const DeviceSettings& record = deviceAt(access.state, device);
  const INT index = record.Index;
  if (access.Talk.OpenSession() != S_OK) access.fatal.FatalNetworkError();
  // Kept in a named variable because each call in the plan borrows the same string.
  const com::Bstr password = bstrFromUtf8(record.Password);
  // all_of stops at the first result other than S_OK. If the third call fails, the first two have
  // already been made, and the rest, including the reset, are not.
  const bool written = std::ranges::all_of(
      plan, [&](const PlannedCall& planned) { return make(access.Talk, planned, password.get(), index) == S_OK; });
  if (!written) {
    access.user.showMessage(GetText(kApplyFailedText), GetText(kDeviceNotRespondingTitle), MessageIcon::Exclamation);
  }
  access.Talk.CloseSession();
  // Done after success and failure alike, since a plan that stopped halfway may already have
  // changed some settings.
  ReadDeviceSettings(access, record.Index);
  return written;
}

}  // namespace wbu::manager
