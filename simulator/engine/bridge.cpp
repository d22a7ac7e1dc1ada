#include "engine/bridge.h"

#include <cmath>

#include "engine/generate.h"
#include "protocol/serial_id.h"

namespace wbu::sim {
namespace {

constexpr protocol::ComponentRecord kHardware{.kind = 256,
                                              .component = 0x1000 /* HW_COMP_PCM */,
                                              .variant = 0x2000 /* HW_LAYO_ORLENTA */,
                                              .major = 0x3000 /* HW_STUF_00 */};
constexpr protocol::ComponentRecord kBootCode{.kind = 258,
                                              .component = 0x1801 /* SW_COMP_5206_BOOT */,
                                              .variant = 0x2800 /* SW_COPT_BOOT_NONE */,
                                              .major = 1,
                                              .minor = 0};

protocol::ComponentRecord firmwareRecord(FirmwareVersion version) {
  return {.kind = 258,
          .component = 0x8805 /* SW_COMP_5206_MAIN */,
          .variant = 0x9800 /* SW_COPT_MAIN_NONE */,
          .major = version.major,
          .minor = version.minor};
}

bool isAnswerForm(protocol::AnswerForm form) {
  return form == protocol::AnswerForm::Short || form == protocol::AnswerForm::WithProduct ||
         form == protocol::AnswerForm::WithProductAndEssid;
}

}  // namespace

std::string describeFaults(const Faults& faults) {
  std::string text;
  const auto add = [&text](const std::string& item) { text += (text.empty() ? "" : ", ") + item; };
  if (faults.silent) add("silent");
  if (faults.refuseControl) add("refuses control");
  if (faults.dropShare > 0) add("drops " + std::to_string(std::lround(faults.dropShare * 100)) + "%");
  if (faults.replyDelay.count() > 0) add("delay " + std::to_string(faults.replyDelay.count() / 1000) + " ms");
  if (faults.duplicateReplies) add("duplicates");
  if (faults.answerAsProduct) add("other product");
  if (faults.mismatchedSerial) add("mismatched serial");
  return text.empty() ? "none" : text;
}

std::optional<std::string> configProblem(const BridgeConfig& config) {
  if (config.serial.size() > protocol::kSerialWidth) return "serial number longer than 12 characters";
  if (config.station.size() > protocol::kStationNameWidth) return "station name longer than 32 characters";
  if (config.essid.size() > protocol::kEssidWidth) return "ESSID longer than 32 characters";
  if (!isAnswerForm(config.form)) return "answer form is not 90, 108 or 140";
  // The password travels with its zero byte in front of the rest of a request body.
  if (config.password.find('\0') != std::string::npos) return "password holds a zero byte";
  if (!(config.faults.dropShare >= 0 && config.faults.dropShare <= 1)) return "drop share is not from 0 to 1";
  if (config.faults.replyDelay.count() < 0) return "reply delay is negative";
  if (!config.faults.mismatchedSerial && protocol::deriveIdFromSerial(config.serial) != config.id) {
    return "serial number \"" + config.serial + "\" derives the id " +
           formatId(protocol::deriveIdFromSerial(config.serial)) + ", not " + formatId(config.id) +
           " (set the mismatchedSerial fault to serve it anyway)";
  }
  return std::nullopt;
}

Settings factorySettings(const BridgeConfig& config) {
  return {
      {"lan0/ip/address", formatIp(config.ip)},
      {"lan0/ip/netmask", "255.255.255.0"},
      {"lan0/ip/gateway", "none"},
      {"wlan0/station/name", config.station},
      {"wlan0/ssid/essid", config.essid},
      {"wlan0/radio/channel", "1"},
      {"wlan0/radio/rates", "1 2 5 11"},
      {"wlan0/radio/rts", "none"},
      {"wlan0/wep/encryption", "no"},
      {"wlan0/wep/txkey", "1"},
      {"wlan0/wep/key1", "0x0000000000"},
      {"wlan0/wep/key2", "0x0000000000"},
      {"wlan0/wep/key3", "0x0000000000"},
      {"wlan0/wep/key4", "0x0000000000"},
  };
}

Bridge::Bridge(BridgeConfig config) : config_(std::move(config)) {
  state_.settings = factorySettings(config_);
  state_.eventLog.push_back("cold start, firmware " + formatFirmware(config_.firmware()));
  state_.channelMap = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
}

std::string Bridge::reportedSerial() const {
  return config_.faults.mismatchedSerial ? mismatchingSerial(config_.serial, config_.id) : config_.serial;
}

protocol::DiscoveryAnswer Bridge::discoveryAnswer() const {
  protocol::DiscoveryAnswer answer;
  answer.device.identityWords = config_.identity;
  answer.device.id = config_.id;
  answer.device.serialNumber = reportedSerial();
  answer.device.mac = config_.mac;
  answer.device.ip = config_.ip;
  answer.device.stationName = config_.station;
  answer.device.essid = config_.essid;
  answer.product = config_.faults.answerAsProduct.value_or(config_.product);
  answer.form = config_.form;
  return answer;
}

std::optional<protocol::ComponentRecord> Bridge::component(std::uint8_t selector) const {
  switch (static_cast<ComponentSelector>(selector)) {
    case ComponentSelector::Hardware:
      return kHardware;
    case ComponentSelector::Product:
      return config_.product;
    case ComponentSelector::BootCode:
      return kBootCode;
    case ComponentSelector::Firmware:
      return firmwareRecord(config_.firmware());
  }
  return std::nullopt;
}

}  // namespace wbu::sim
