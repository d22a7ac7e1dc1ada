#pragma once

// Three bridges with whole configurations that also take firmware upgrades, for the commands
// that work on many bridges at once: backup, config apply and upgrade.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "image_support.h"
#include "test_support.h"

namespace wbu::testing {

// How a bridge answers the upgrade requests, and what its restart puts into effect.
struct FakeFirmware {
  protocol::ComponentRecord running = kFirmware;  // 1.05
  std::uint8_t blockAnswer = 0;                   // 0 takes the block
  bool installed = false;                         // a total was taken since the last restart
  bool backAfterRestart = true;                   // whether it answers discovery once restarted
  int restarts = 0;
};

// mast (10.0.0.3, serial 0000007), roof-west (10.0.0.9, HNM0000009) and roof-east (10.0.0.20,
// HNM0123456), listed in that order, each with the password "s3cret", firmware 1.05 and the
// configuration `values` of its index: the same ESSID and netmask, a channel and an address of its
// own, WEP on roof-east alone.
class FleetFixture : public CliFixture {
 protected:
  void SetUp() override {
    addTwoBridges();
    west = &addRoofWest();
    fleet = {mast, west, roof};
    const std::array<std::array<const char*, 3>, 3> own{{
        {"mast", "1", "10.0.0.3"},
        {"roof-west", "6", "10.0.0.9"},
        {"roof-east", "11", "10.0.0.20"},
    }};
    for (std::size_t i = 0; i < fleet.size(); ++i) {
      configurations[i].values = {
          {"system/configure/password", "s3cret"},
          {"lan0/hardware/station name", own[i][0]},
          {"lan0/hardware/ESSID", "campus"},
          {"lan0/hardware/channel", own[i][1]},
          {"lan0/ip/ip address", own[i][2]},
          {"lan0/ip/netmask", "255.255.255.0"},
          {"lan0/ip/gateway", "none"},
          {"lan0/hardware/enable encryption", i == 2 ? "yes" : "no"},
          {"lan0/encryption/transmit key", "2"},
          {"lan0/encryption/encryption key 1", "0x1111111111"},
          {"lan0/encryption/encryption key 2", "0x2222222222"},
          {"lan0/encryption/encryption key 3", "0x3333333333"},
          {"lan0/encryption/encryption key 4", "0x4444444444"},
          {"lan0/hardware/transmit rate", "1 2 5 11"},
          {"lan0/hardware/medium reservation", "none"},
      };
      setFirmware(*fleet[i], 1, 5);
      fleet[i]->answer = [this, i, values = configurations[i].answer()](std::uint8_t code,
                                                                        std::span<const std::uint8_t> body) {
        return answer(i, values, code, body);
      };
    }
  }

  static void setFirmware(ScriptedBridge& bridge, std::uint16_t major, std::uint16_t minor) {
    bridge.discovery.device.identityWords[6] = major;
    bridge.discovery.device.identityWords[7] = minor;
  }

  void forgetRequests() {
    for (ScriptedBridge* bridge : fleet) {
      bridge->dataRequestCodes.clear();
      bridge->dataRequestBodies.clear();
    }
  }

  static constexpr std::uint8_t kGet = 16;
  static constexpr std::uint8_t kSet = 17;
  static constexpr std::uint8_t kReset = 0;
  static constexpr std::uint8_t kChannelMap = 55;
  static constexpr std::uint8_t kComponent = 80;
  static constexpr std::uint8_t kAnnouncement = 81;
  static constexpr std::uint8_t kBlock = 82;
  static constexpr std::uint8_t kTotal = 83;

  // The bridge's name in messages.
  static std::string name(std::size_t i) {
    static const std::array<std::string, 3> kNames{"bridge 0 (10.0.0.3, serial 0000007)",
                                                   "bridge 1 (10.0.0.9, serial HNM0000009)",
                                                   "bridge 2 (10.0.0.20, serial HNM0123456)"};
    return kNames.at(i);
  }

  ScriptedBridge* west = nullptr;
  std::array<ScriptedBridge*, 3> fleet{};
  std::array<FakeConfiguration, 3> configurations;
  std::array<FakeFirmware, 3> firmware;
  com::test::ScopedEnv password{"WBU_PASSWORD", "s3cret"};

 private:
  Bytes answer(std::size_t i, const Answer& values, std::uint8_t code, std::span<const std::uint8_t> body) {
    FakeFirmware& fake = firmware[i];
    const auto afterPassword = std::find(body.begin(), body.end(), std::uint8_t{0}) + 1;
    const Bytes rest(afterPassword, body.end());
    switch (code) {
      case kChannelMap: {
        const Bytes status = values(code, body);  // refuses a wrong password
        return status == Bytes{0} ? Bytes{0, 0, 0, 0x07, 0xFF} : status;
      }
      case kComponent: {
        const protocol::ComponentRecord records[] = {kHardware, kProduct, kBoot, fake.running};
        const auto bytes = records[(rest.at(0) - 72) / 12].toNetwork();
        return {bytes.begin(), bytes.end()};
      }
      case kAnnouncement:
        return {0};
      case kBlock:
        return {fake.blockAnswer};
      case kTotal:
        fake.installed = true;
        return {0};
      case kReset: {
        const Bytes status = values(code, body);
        if (status != Bytes{0}) return status;
        ++fake.restarts;
        if (fake.installed) {
          fake.running = kNewFirmware;
          setFirmware(*fleet[i], kNewFirmware.major, kNewFirmware.minor);
        }
        fake.installed = false;
        fleet[i]->answersDiscovery = fake.backAfterRestart;
        return status;
      }
      default:
        return values(code, body);
    }
  }
};

}  // namespace wbu::testing
