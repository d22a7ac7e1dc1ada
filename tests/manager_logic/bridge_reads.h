/*
 * Builds expected calls and their answers as small vectors of steps and joins them into longer
 * scripts. valueReads is the full chain: the channel map, then identityReads, then
 * radioAndKeyReads, and a caller puts challenge in front of it. The steps follow the order of the
 * reads, so a changed order there has to be repeated here. Calls are matched as text, which makes
 * the spelling and order of the arguments part of the expectation.
 */
#pragma once

// Script pieces for reading a bridge: the calls ReadDeviceSettings makes, in its order, with
// plausible answers.

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "scripted_session.h"

namespace wbu::manager::test {

using Keys = std::array<std::string, 4>;

// Five bytes for each key, which is 40 bits. All four differ, so a mixed-up key number shows.
inline const Keys kPlain40BitKeys{"0x0102030405", "0x0A0B0C0D0E", "0x1112131415", "0x2122232425"};

// Nothing is escaped, so a quote inside the text would appear as it is.
inline std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The steps are copied, since the elements of an initializer_list are const and cannot be moved
// from.
inline std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> steps;
  for (const std::vector<Step>& part : parts) steps.insert(steps.end(), part.begin(), part.end());
  return steps;
}

// The call itself succeeds and the verdict comes back as an out value, 0 for an accepted password.
// Unlike the getters below, it takes the index before the password.
inline Step challenge(int index, const std::string& password, INT refused) {
  return callWithOuts("ChallengePassword(" + std::to_string(index) + ", " + quoted(password) + ")",
                      {refused});
}
// Here the call as a whole fails, so there is no verdict, which is not the same as a refused
// password.
inline Step failingChallenge(int index, const std::string& password) {
  return failingCall("ChallengePassword(" + std::to_string(index) + ", " + quoted(password) + ")");
}
inline std::string mapRequest(int index, const std::string& password) {
  return "GetSupportedChannelMap(" + std::to_string(index) + ", " + quoted(password) + ")";
}
// An S_OK getter taking the password, as the script spells it.
inline Step read(const std::string& method, const std::string& password, int index,
                 const std::string& answer) {
  return call(method + "(" + quoted(password) + ", " + std::to_string(index) + ")", answer);
}

// From the station name to the channel.
inline std::vector<Step> identityReads(int index, const std::string& password, const std::string& channel) {
  // The MAC address and the serial number are asked for by index alone, so those two steps use
  // call directly instead of read.
  const std::string i = std::to_string(index);
  return {read("GetStationNameEx", password, index, "Boiler House"),
          call("GetMacAddressStr(" + i + ")", "00:40:96:A1:B2:C3"),
          read("GetESSID", password, index, "plant"),
          call("GetDeviceSerialNumber(" + i + ")", "SN-00412"),
          read("GetFirmwareVersionEx", password, index, "2.05"),
          read("GetIpAddressStrEx", password, index, "10.0.0.7"),
          read("GetNetmask", password, index, "255.255.255.0"),
          read("GetGateway", password, index, "10.0.0.1"),
          read("GetChannel", password, index, channel)};
}

// From the transmit rate to the transmit key.
inline std::vector<Step> radioAndKeyReads(int index, const std::string& password,
                                          const Keys& keys = kPlain40BitKeys,
                                          const std::string& transmitKey = "1") {
  std::vector<Step> steps{read("GetTransmitRate", password, index, "1 2 5 11"),
                          read("GetMediaReservation", password, index, "none"),
                          read("GetEnableEncryptionStatus", password, index, "yes")};
  // Key numbers start at 1 and the array at 0, so number 3 answers with keys[2]. The number stands
  // between password and index, an order that read cannot produce.
  for (int key = 1; key <= 4; ++key) {
    steps.push_back(call("GetEncryptionKeyValue(" + quoted(password) + ", " + std::to_string(key) + ", " +
                             std::to_string(index) + ")",
                         keys[static_cast<std::size_t>(key - 1)]));
  }
  steps.push_back(read("GetCurrentTransmitKey", password, index, transmitKey));
  return steps;
}

// Everything after an accepted password, for a bridge whose channel needs no repair.
inline std::vector<Step> valueReads(int index, const std::string& password,
                                    const Keys& keys = kPlain40BitKeys,
                                    const std::string& transmitKey = "1") {
  // The channel is fixed at "6" here; a script with another channel has to join the parts itself.
  return join({{callWithOuts(mapRequest(index, password), {0x07FF, 0})},
               identityReads(index, password, "6"),
               radioAndKeyReads(index, password, keys, transmitKey)});
}

}  // namespace wbu::manager::test
