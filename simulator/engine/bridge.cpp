#include "engine/bridge.h"

#include <array>
#include <cmath>
#include <sstream>
#include <utility>

#include "engine/generate.h"
#include "engine/link_texts.h"
#include "protocol/codes.h"
#include "protocol/serial_id.h"
#include "protocol/values.h"

namespace wbu::sim {
namespace {

// Kind, component and variant are what upgradeSlot() matches on; major and minor are the only
// parts that vary with the version.
protocol::ComponentRecord firmwareRecord(FirmwareVersion version) {
  return {.kind = 258,
          .component = 0x8805 /* SW_COMP_5206_MAIN */,
          .variant = 0x9800 /* SW_COPT_MAIN_NONE */,
          .major = version.major,
          .minor = version.minor};
}

// Settings that a description gives as fields of their own, and those fields.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kIdentityFields{{
    {paths::kIpAddress, "ip"},
    {paths::kMacAddress, "mac"},
    {paths::kStationName, "station"},
    {paths::kEssid, "essid"},
    {paths::kPassword, "password"},
}};

// Ordinary settings must pass valueProblem(). Raw settings skip that check and need only a known
// path, no second entry in settings and no zero byte.
std::optional<std::string> settingsProblem(const BridgeConfig& config) {
  for (const auto& [path, value] : config.settings) {
    const std::string where = "setting \"" + path + "\"";
    for (const auto& [identityPath, field] : kIdentityFields) {
      // factorySettings() applies settings after the description's own fields, so an entry here
      // would override the field without notice.
      if (path == identityPath) return where + ": give it as the bridge's \"" + std::string(field) + "\"";
    }
    if (const auto problem = valueProblem(path, value, config.channels)) {
      return where + " = \"" + value + "\": " + *problem;
    }
  }
  // factorySettings() first stores "0" for channelZero, and a channel setting applied later would
  // replace it.
  if (config.channelZero &&
      (config.settings.contains(paths::kChannel) || config.rawSettings.contains(paths::kChannel))) {
    return "channelZero and a channel setting exclude each other";
  }
  for (const auto& [path, value] : config.rawSettings) {
    const std::string where = "raw setting \"" + path + "\"";
    if (!isKnownPath(path)) return where + ": not a value of this bridge";
    if (config.settings.contains(path)) return where + ": also given in settings";
    // Values travel zero-terminated.
    if (value.find('\0') != std::string::npos) return where + ": holds a zero byte";
  }
  return std::nullopt;
}

// "20 s", "0.5 s".
std::string formatSeconds(std::chrono::microseconds time) {
  // The stream's default format drops trailing zeros and keeps six significant digits: 1234567
  // microseconds reads "1.23457 s".
  std::ostringstream text;
  text << std::chrono::duration<double>(time).count() << " s";
  return text.str();
}

// An enum variable can carry a number that none of its enumerators names, so the value is compared
// with the accepted forms.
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
  // Rounded to a whole percent, halves upward: a share of 0.125 reads "drops 13%".
  if (faults.dropShare > 0) add("drops " + std::to_string(std::lround(faults.dropShare * 100)) + "%");
  if (faults.replyDelay.count() > 0) add("delay " + std::to_string(faults.replyDelay.count() / 1000) + " ms");
  if (faults.duplicateReplies) add("duplicates");
  if (faults.answerAsProduct) add("other product");
  if (faults.mismatchedSerial) add("mismatched serial");
  if (faults.refuseAnnouncement) add("refuses announcements");
  if (faults.dropBlock) add("drops block " + std::to_string(*faults.dropBlock) + " once");
  if (faults.dropBlockShare > 0)
    add("drops " + std::to_string(std::lround(faults.dropBlockShare * 100)) + "% of blocks");
  if (faults.refuseBlock) add("refuses block " + std::to_string(*faults.refuseBlock));
  if (faults.refuseFinalChecksum) add("refuses final checksums");
  for (const RequestFault& fault : faults.requests) {
    // A code without a known name is printed as its number. If 7 were such a code, a fault with
    // selector 2, no status and times 1 would read "request 7 2 unanswered (1 time)".
    const auto code = protocol::requestCodeOf(fault.code);
    add((code ? std::string(protocol::requestName(*code)) : "request " + std::to_string(fault.code)) +
        (fault.selector ? " " + std::to_string(*fault.selector) : "") +
        (fault.status ? " answers " + std::to_string(*fault.status) : " unanswered") +
        (fault.times ? " (" + std::to_string(*fault.times) + (*fault.times == 1 ? " time)" : " times)")
                     : ""));
  }
  for (const PathFault& fault : faults.paths) {
    if (fault.refuseRead) add("refuses reading " + fault.path);
    if (fault.refuseWrite) add("refuses writing " + fault.path);
  }
  if (faults.silentAfter)
    add("silent after " + std::to_string(*faults.silentAfter) + " requests" +
        (faults.silentFor ? " for " + formatSeconds(*faults.silentFor) : ""));
  if (faults.discoveryOnly) add("discovery only");
  return text.empty() ? "none" : text;
}

std::optional<std::string> faultsProblem(const Faults& faults) {
  // Written as a negated range check so that NaN, for which both comparisons are false, is refused
  // as well.
  if (!(faults.dropShare >= 0 && faults.dropShare <= 1)) return "drop share is not from 0 to 1";
  if (faults.replyDelay.count() < 0) return "reply delay is negative";
  if (!(faults.dropBlockShare >= 0 && faults.dropBlockShare <= 1))
    return "block drop share is not from 0 to 1";
  // An empty optional never equals 0u, so an unset block passes and only an explicit 0 is refused.
  if (faults.dropBlock == 0u || faults.refuseBlock == 0u) return "blocks are numbered from 1";
  if (faults.silentFor && faults.silentFor->count() < 0) return "silence time is negative";
  if (faults.silentAfter == 0u) return "silentAfter counts requests from 1";
  for (const RequestFault& fault : faults.requests) {
    if (fault.times == 0u) return "a request fault strikes at least once";
  }
  for (const PathFault& fault : faults.paths) {
    if (!isKnownPath(fault.path)) return "path fault \"" + fault.path + "\": not a value of this bridge";
    if (!fault.refuseRead && !fault.refuseWrite) return "path fault \"" + fault.path + "\" refuses nothing";
  }
  return std::nullopt;
}

std::optional<std::string> signalProblem(const SignalScript& signal) {
  if (signal.levels.empty()) return "signal script without levels";
  if (signal.step < RssiStatistics::kSampleInterval) return "signal step shorter than one sample (0.1 s)";
  return std::nullopt;
}

std::optional<std::string> configProblem(const BridgeConfig& config) {
  if (config.serial.size() > protocol::kSerialWidth) return "serial number longer than 12 characters";
  if (config.station.size() > protocol::kStationNameWidth) return "station name longer than 32 characters";
  if (config.essid.size() > protocol::kEssidWidth) return "ESSID longer than 32 characters";
  if (!isAnswerForm(config.form)) return "answer form is not 90, 108 or 140";
  // The password travels with its zero byte in front of the rest of a request body.
  if (config.password.find('\0') != std::string::npos) return "password holds a zero byte";
  if (auto problem = faultsProblem(config.faults)) return problem;
  if (config.signal) {
    if (auto problem = signalProblem(*config.signal)) return problem;
  }
  for (const auto* text : {&config.texts.eventLog, &config.texts.roamLog, &config.texts.forwardTable}) {
    if (*text && (*text)->size() > kMaxTextAnswer) return "fixed text longer than 1408 bytes";
  }
  // Checked before settingsProblem(), whose value checks are given this channel map.
  if (!config.channels.valid())
    return "channel map " + formatId(config.channels.bits) + " names no channel from 1 to 14";
  if (config.restartTime.count() < 0) return "restart time is negative";
  if (auto problem = settingsProblem(config)) return problem;
  // The serial number and the id must agree, because one is derived from the other; the
  // mismatchedSerial fault is the deliberate way around this rule.
  if (!config.faults.mismatchedSerial && protocol::deriveIdFromSerial(config.serial) != config.id) {
    return "serial number \"" + config.serial + "\" derives the id " +
           formatId(protocol::deriveIdFromSerial(config.serial)) + ", not " + formatId(config.id) +
           " (set the mismatchedSerial fault to serve it anyway)";
  }
  return std::nullopt;
}

// Builds the settings in three layers, each replacing equal paths of the one before: the defaults
// with the description's own fields, then settings, then rawSettings. With a lowest channel of 1
// and a channel setting of "6", the result holds "6".
Settings factorySettings(const BridgeConfig& config) {
  Settings settings;
  const auto set = [&settings](std::string_view path, std::string value) {
    settings.insert_or_assign(std::string(path), std::move(value));
  };
  set(paths::kEssid, config.essid);
  set(paths::kOperatingMode, "infrastructure");
  set(paths::kMediumReservation, "none");
  set(paths::kTransmitRate, "1 2 5 11");
  set(paths::kAntennaDiversity, "yes");
  set(paths::kChannel, config.channelZero ? "0" : std::to_string(config.channels.lowest()));
  set(paths::kMacAddress, formatMac(config.mac));
  set(paths::kEnableEncryption, "no");
  set(paths::kStationName, config.station);
  set(paths::kIpAddress, formatIp(config.ip));
  set(paths::kNetmask, "255.255.255.0");
  set(paths::kGateway, "none");
  set(paths::kBroadcast, "yes");
  set(paths::kRoute, "no");
  set(paths::kTransmitKey, "1");
  for (int key = 1; key <= 4; ++key) set(paths::encryptionKey(key), "0x0000000000");
  set(paths::kPassword, config.password);
  for (const auto& [path, value] : config.settings) set(path, value);
  for (const auto& [path, value] : config.rawSettings) set(path, value);
  return settings;
}

Bridge::Bridge(BridgeConfig config) : config_(std::move(config)) {
  state_.settings = factorySettings(config_);
  state_.rssi = RssiStatistics(config_.id, config_.signal);
  // The order matters: kBootCodeSlot and kFirmwareSlot index this list. It must be filled before
  // start(), which copies it into the running software.
  state_.installed = {SoftwareComponent{"boot code", config_.bootCode},
                      SoftwareComponent{"firmware", firmwareRecord(config_.firmware())}};
  state_.fixedEventLog = config_.texts.eventLog;
  start();
  note(std::chrono::microseconds{0}, "cold start, firmware " + formatFirmware(config_.firmware()));
}

// Points into the stored settings, or is null for a path that is not there. A later store() can
// change the string and restoreDefaults() replaces the whole map, so do not keep the pointer
// across them.
const std::string* Bridge::setting(std::string_view path) const {
  const auto found = state_.settings.find(path);
  return found == state_.settings.end() ? nullptr : &found->second;
}

// Compares with the password in effect, not the stored setting; the two can differ between
// restoreDefaults() and the next restart.
bool Bridge::acceptsPassword(std::string_view candidate) const { return candidate == state_.password; }

// Counts down silentAfter, one per call. With a count of 3, the first two calls only lower it and
// the third starts the silence, either until now + silentFor or, without a duration, for good.
void Bridge::answered(std::chrono::microseconds now) {
  std::optional<std::uint32_t>& left = config_.faults.silentAfter;
  if (!left) return;
  if (*left > 0) --*left;
  if (*left > 0) return;
  // Clearing the counter makes the fault strike once: later calls return at the first check.
  left.reset();
  if (config_.faults.silentFor) {
    state_.silentUntil = now + *config_.faults.silentFor;
  } else {
    config_.faults.silent = true;
  }
}

void Bridge::setSignal(std::optional<SignalScript> signal, std::chrono::microseconds now) {
  // The copy in config_ is what restart() rebuilds the statistics from. It has to be taken before
  // the script is moved away on the next line.
  config_.signal = signal;
  state_.rssi.setScript(std::move(signal), now);
}

void Bridge::note(std::chrono::microseconds now, std::string_view event) {
  auto& log = state_.eventLog;
  log.push_back(formatUptime(now) + " " + std::string(event));
  // Drops the oldest lines, so that the newest kEventLogLines remain.
  if (log.size() > kEventLogLines) log.erase(log.begin(), log.end() - kEventLogLines);
}

void Bridge::store(std::string_view path, std::string value, std::chrono::microseconds now) {
  if (const std::string* stored = setting(path); stored != nullptr && *stored == value) return;
  const std::string shown = protocol::isSecretPath(path) ? "" : " to \"" + value + "\"";
  if (path == paths::kPassword) state_.password = value;
  state_.settings.insert_or_assign(std::string(path), std::move(value));
  note(now, std::string(path) + " changed" + shown);
}

// Does the whole restart in one call and marks its duration through restartingUntil. With a
// restart time of 20 s, a restart at 100 s logs its reason at 100 s and the warm start at 120 s.
void Bridge::restart(std::chrono::microseconds now, std::string_view why) {
  note(now, why);
  state_.restartingUntil = now + config_.restartTime;
  state_.rssi = RssiStatistics(config_.id, config_.signal);
  // Taken before start() overwrites the running software with the installed one; the loop below
  // needs the old records to tell which components changed.
  const Software before = state_.software;
  start();
  note(state_.restartingUntil, "warm start, IP address " + formatIp(state_.running.ip) + ", station \"" +
                                   state_.running.station + "\"");
  for (std::size_t slot = 0; slot < before.size(); ++slot) {
    const auto& [name, record] = state_.software[slot];
    if (!protocol::sameComponent(record, before[slot].record))
      note(state_.restartingUntil,
           std::string(name) + " " + formatFirmware({record.major, record.minor}) + " running");
  }
}

// The defaults include the description's settings and rawSettings. The running identity and the
// accepted password stay as they are until start() reads the new values.
void Bridge::restoreDefaults(std::chrono::microseconds now) {
  state_.settings = factorySettings(config_);
  note(now, "factory defaults stored, in effect after the next restart");
}

void Bridge::clearEventLog(std::chrono::microseconds now) {
  // The fixed text from the description goes too, so the clearing also ends a scripted log.
  // Afterwards the log holds just the line noted below.
  state_.fixedEventLog.reset();
  state_.eventLog.clear();
  note(now, "event log cleared");
}

// Dereferences setting() without a null check: factorySettings() stores all five paths read here,
// and store() replaces values but removes none.
void Bridge::start() {
  RunningIdentity& running = state_.running;
  // Raw settings may not parse; the unit then keeps the identity it left the factory with.
  running.ip = parseIp(*setting(paths::kIpAddress)).value_or(config_.ip);
  running.mac = parseMac(*setting(paths::kMacAddress)).value_or(config_.mac);
  running.station = *setting(paths::kStationName);
  running.essid = *setting(paths::kEssid);
  state_.password = *setting(paths::kPassword);
  // Newly installed software begins to run here. The upload state is dropped with it, so a
  // transfer does not continue across a restart.
  state_.software = state_.installed;
  state_.upload.reset();
  state_.installedTotal.reset();
}

// Finds the running component that a record would replace. The version is left out of the
// comparison, since an upgrade normally brings a different one; no match gives nullopt.
std::optional<std::size_t> Bridge::upgradeSlot(const protocol::ComponentRecord& record) const {
  for (std::size_t slot = 0; slot < state_.software.size(); ++slot) {
    const protocol::ComponentRecord& own = state_.software[slot].record;
    if (record.kind == own.kind && record.component == own.component && record.variant == own.variant)
      return slot;
  }
  return std::nullopt;
}

// The running version, which differs from the installed one between an upgrade and the restart
// that activates it.
FirmwareVersion Bridge::firmware() const {
  const protocol::ComponentRecord& record = state_.software[kFirmwareSlot].record;
  return {record.major, record.minor};
}

std::string Bridge::reportedSerial() const {
  return config_.faults.mismatchedSerial ? mismatchingSerial(config_.serial, config_.id) : config_.serial;
}

protocol::DiscoveryAnswer Bridge::discoveryAnswer() const {
  protocol::DiscoveryAnswer answer;
  answer.device.identityWords = config_.identity;
  // Words 6 and 7 of the configured identity are overwritten with the running version, so an
  // upgrade shows in discovery after the restart.
  answer.device.identityWords[6] = firmware().major;
  answer.device.identityWords[7] = firmware().minor;
  answer.device.id = config_.id;
  answer.device.serialNumber = reportedSerial();
  answer.device.mac = state_.running.mac;
  answer.device.ip = state_.running.ip;
  answer.device.stationName = state_.running.station;
  answer.device.essid = state_.running.essid;
  // The answerAsProduct fault changes the product in discovery only; component() still returns the
  // configured one.
  answer.product = config_.faults.answerAsProduct.value_or(config_.product);
  answer.form = config_.form;
  return answer;
}

// The cast accepts any byte; a selector that matches no case leaves the switch and gives nullopt.
std::optional<protocol::ComponentRecord> Bridge::component(std::uint8_t selector) const {
  switch (static_cast<ComponentSelector>(selector)) {
    case ComponentSelector::Hardware:
      return config_.hardware;
    case ComponentSelector::Product:
      return config_.product;
    case ComponentSelector::BootCode:
      return state_.software[kBootCodeSlot].record;
    case ComponentSelector::Firmware:
      return state_.software[kFirmwareSlot].record;
  }
  return std::nullopt;
}

}  // namespace wbu::sim
