#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text_forms.h"
#include "protocol/component_record.h"
#include "protocol/discovery.h"

namespace wbu::sim {

// The password a bridge leaves the factory with. It belongs to the simulated bridges; the
// manager knows no password of its own.
inline constexpr std::string_view kFactoryPassword = "public";

// Selectors of REQ_GET_COMPONENT.
enum class ComponentSelector : std::uint8_t { Hardware = 72, Product = 84, BootCode = 96, Firmware = 108 };

// Misbehaviour a bridge can be given, to exercise the manager's handling of real-world trouble.
struct Faults {
  bool silent = false;         // switched off: hears nothing, sends nothing
  bool refuseControl = false;  // control replies refuse (detail 0, flag 1)
  double dropShare = 0.0;      // each datagram heard and each sent is lost with this probability
  std::chrono::microseconds replyDelay{0};
  bool duplicateReplies = false;
  std::optional<protocol::ComponentRecord> answerAsProduct;  // product record of its discovery answers
  bool mismatchedSerial = false;  // reports a serial number that does not derive its id
};

// A short text of the faults, "none" when there are none.
std::string describeFaults(const Faults& faults);

struct BridgeConfig {
  std::uint32_t id = 0;
  std::string serial;  // derives the id unless faults.mismatchedSerial
  MacAddress mac{};
  IpAddress ip{};
  std::string station;
  std::string essid;
  protocol::AnswerForm form = protocol::AnswerForm::WithProductAndEssid;
  std::array<std::uint16_t, protocol::kIdentityWords> identity{};  // [6], [7]: firmware major, minor
  protocol::ComponentRecord product = protocol::kExpectedProduct;
  std::string password{kFactoryPassword};
  Faults faults;

  FirmwareVersion firmware() const { return {identity[6], identity[7]}; }
  void setFirmware(FirmwareVersion version) {
    identity[6] = version.major;
    identity[7] = version.minor;
  }
};

// Why a configuration cannot be served, or nothing when it can.
std::optional<std::string> configProblem(const BridgeConfig& config);

// Configuration values by "section/group/name".
using Settings = std::map<std::string, std::string>;

// The settings a bridge with this identity leaves the factory with.
Settings factorySettings(const BridgeConfig& config);

// What a bridge keeps while it runs.
struct BridgeState {
  std::uint32_t nextSequence = 0;
  Settings settings;
  std::vector<std::string> eventLog;
  std::vector<std::string> associationLog;
  std::vector<std::string> forwardTable;
  std::vector<std::uint8_t> channelMap;  // the radio channels the bridge may use
};

class Bridge {
 public:
  explicit Bridge(BridgeConfig config);

  std::uint32_t id() const { return config_.id; }
  const BridgeConfig& config() const { return config_; }
  Faults& faults() { return config_.faults; }
  BridgeState& state() { return state_; }
  const BridgeState& state() const { return state_; }

  std::uint32_t takeSequence() { return state_.nextSequence++; }
  bool acceptsPassword(std::string_view candidate) const { return candidate == config_.password; }

  // The serial number its discovery answers carry.
  std::string reportedSerial() const;
  protocol::DiscoveryAnswer discoveryAnswer() const;
  std::optional<protocol::ComponentRecord> component(std::uint8_t selector) const;

 private:
  BridgeConfig config_;
  BridgeState state_;
};

}  // namespace wbu::sim
