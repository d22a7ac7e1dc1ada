#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rssi.h"
#include "engine/settings.h"
#include "engine/text_forms.h"
#include "protocol/component_record.h"
#include "protocol/discovery.h"
#include "protocol/firmware_image.h"

namespace wbu::sim {

// Text answers keep their newest lines within what the manager's reply buffer holds.
inline constexpr std::size_t kMaxTextAnswer = 1408;

// The password a bridge leaves the factory with. It belongs to the simulated bridges; the
// manager knows no password of its own.
inline constexpr std::string_view kFactoryPassword = "public";

// Selectors of REQ_GET_COMPONENT.
enum class ComponentSelector : std::uint8_t { Hardware = 72, Product = 84, BootCode = 96, Firmware = 108 };

// The hardware and boot code of a unit as it leaves the factory, unless its description says
// otherwise.
inline constexpr protocol::ComponentRecord kDefaultHardware{.kind = 256,
                                                            .component = 0x1000 /* HW_COMP_PCM */,
                                                            .variant = 0x2000 /* HW_LAYO_ORLENTA */,
                                                            .major = 0x3000 /* HW_STUF_00 */};
inline constexpr protocol::ComponentRecord kDefaultBootCode{.kind = 258,
                                                            .component = 0x1801 /* SW_COMP_5206_BOOT */,
                                                            .variant = 0x2800 /* SW_COPT_BOOT_NONE */,
                                                            .major = 1,
                                                            .minor = 0};

// One request code that misbehaves: answered with a fixed status byte, or not at all.
struct RequestFault {
  std::uint8_t code = 0;
  std::optional<std::uint8_t> selector{};  // REQ_GET_COMPONENT: only this selector
  std::optional<std::uint8_t> status{};    // the one-byte answer; none: no answer at all
  std::optional<std::uint32_t> times{};    // strikes this often, then is spent; none: every time
};

// One value whose reads or writes the bridge refuses with a status byte.
struct PathFault {
  std::string path;
  std::optional<std::uint8_t> refuseRead{};   // a REQ_GET_VALUES that names it
  std::optional<std::uint8_t> refuseWrite{};  // a REQ_SET_VALUES item that writes it
};

// Misbehaviour a bridge can be given, to exercise the manager's handling of real-world trouble.
struct Faults {
  bool silent = false;         // switched off: hears nothing, sends nothing
  bool refuseControl = false;  // control replies refuse (detail 0, flag 1)
  double dropShare = 0.0;      // each datagram heard and each sent is lost with this probability
  std::chrono::microseconds replyDelay{0};
  bool duplicateReplies = false;
  std::optional<protocol::ComponentRecord> answerAsProduct{};  // product record of its discovery answers
  bool mismatchedSerial = false;  // reports a serial number that does not derive its id
  // Firmware upgrade. Blocks are numbered from 1 within each component.
  bool refuseAnnouncement = false;             // every REQ_SEEK_COMPONENT fails as if its flash did
  std::optional<std::uint32_t> dropBlock{};    // this block goes unheard the first time it arrives
  double dropBlockShare = 0.0;                 // each REQ_UPLOAD_BLOCK goes unheard with this probability
  std::optional<std::uint32_t> refuseBlock{};  // this block fails as if the flash did
  bool refuseFinalChecksum = false;            // every final checksum is answered as a mismatch
  std::vector<RequestFault> requests{};
  std::vector<PathFault> paths{};
  // Answers this many data requests, then hears nothing: for silentFor, or for good.
  std::optional<std::uint32_t> silentAfter{};
  std::optional<std::chrono::microseconds> silentFor{};
  bool discoveryOnly = false;  // answers discovery, hears nothing addressed to it
};

// A short text of the faults, "none" when there are none.
std::string describeFaults(const Faults& faults);

// Texts a bridge answers exactly, in place of the ones it makes up.
struct FixedTexts {
  std::optional<std::string> eventLog;  // until the log is cleared
  std::optional<std::string> roamLog;
  std::optional<std::string> forwardTable;
};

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
  ChannelMap channels = ChannelMap::firstChannels(13);
  bool rssi = true;                          // its firmware gathers signal statistics
  bool channelZero = false;                  // its channel reads "0", as on units that lost theirs
  std::chrono::microseconds restartTime{0};  // silent this long after each restart
  Settings settings;                         // factory values by path, over the built-in ones
  Settings rawSettings;                      // factory values stored without the bridge's own checks
  protocol::ComponentRecord hardware = kDefaultHardware;
  protocol::ComponentRecord bootCode = kDefaultBootCode;  // as it leaves the factory
  std::optional<SignalScript> signal;                     // none: a wander of its own
  FixedTexts texts;
  Faults faults;

  FirmwareVersion firmware() const { return {identity[6], identity[7]}; }
  void setFirmware(FirmwareVersion version) {
    identity[6] = version.major;
    identity[7] = version.minor;
  }
};

// Why a configuration cannot be served, or nothing when it can; the same for faults and a
// signal script given to a bridge that runs.
std::optional<std::string> configProblem(const BridgeConfig& config);
std::optional<std::string> faultsProblem(const Faults& faults);
std::optional<std::string> signalProblem(const SignalScript& signal);

// The configuration a bridge with this identity leaves the factory with, password included; it
// starts with it and returns to it on REQ_RESET_DEFAULTS.
Settings factorySettings(const BridgeConfig& config);

// What discovery answers show: the stored settings as they stood at the last start.
struct RunningIdentity {
  IpAddress ip{};
  MacAddress mac{};
  std::string station;
  std::string essid;
};

inline constexpr std::size_t kEventLogLines = 100;  // the oldest lines make room for new ones

// A software component a bridge runs and can take an upgrade of.
struct SoftwareComponent {
  std::string_view name;  // for the logs
  protocol::ComponentRecord record;
};

// Boot code, then firmware: what a bridge runs, or what its flash holds for the next start.
using Software = std::array<SoftwareComponent, 2>;
inline constexpr std::size_t kBootCodeSlot = 0;
inline constexpr std::size_t kFirmwareSlot = 1;

// A component on its way in: from its accepted announcement to its final checksum.
struct Upload {
  std::size_t slot = 0;  // in Software
  protocol::ComponentRecord announced;
  std::uint32_t blocks = 0;         // taken so far
  std::uint32_t checksumTotal = 0;  // their checksum words, summed modulo 2^32
  std::array<std::uint8_t, protocol::kBlockSize>
      lastBlock{};                      // the same again within its exchange is a resend
  std::uint64_t lastBlockExchange = 0;  // the exchange that brought it
  bool blockDropped = false;            // the dropBlock fault has struck
};

// What a bridge keeps while it runs.
struct BridgeState {
  std::uint32_t nextSequence = 0;
  Settings settings;  // as stored: what reads return and what the next start puts into effect
  // The password requests must carry: a written one counts from the next request, factory
  // defaults count from the next start.
  std::string password;
  RunningIdentity running;
  std::vector<std::string> eventLog;  // time-stamped lines, oldest first
  RssiStatistics rssi{0};
  std::chrono::microseconds restartingUntil{0};
  std::chrono::microseconds silentUntil{0};  // the silentAfter fault with a time
  // Control requests heard: each opens an exchange, and a data request sent again within the
  // same exchange is a resend of the one before.
  std::uint64_t exchanges = 0;
  std::optional<std::string> fixedEventLog;  // served in place of eventLog until a clear
  Software software;                         // as it runs: what the component records and discovery report
  Software installed;                        // what the next start runs
  std::optional<Upload> upload;              // lost on restart, as it lives in memory
  // The total that installed the last component, until the next announcement or restart: the
  // library sends it again when the answer was lost.
  std::optional<std::uint32_t> installedTotal;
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
  // The stored value at a path; nothing for a path the bridge does not have.
  const std::string* setting(std::string_view path) const;
  // Against the stored password: a new one counts from the request after the one that wrote it.
  bool acceptsPassword(std::string_view candidate) const;
  // A restarting unit hears nothing.
  bool restarting(std::chrono::microseconds now) const { return now < state_.restartingUntil; }
  // Silent for a while after the silentAfter fault struck.
  bool silenced(std::chrono::microseconds now) const { return now < state_.silentUntil; }
  // Counts an answered data request towards the silentAfter fault.
  void answered(std::chrono::microseconds now);
  // A control request was heard: the next data request starts a new exchange.
  void openExchange() { ++state_.exchanges; }
  // A new signal script (none: its own wander), counted from now.
  void setSignal(std::optional<SignalScript> signal, std::chrono::microseconds now);

  // Adds a line, stamped with the time, to the event log.
  void note(std::chrono::microseconds now, std::string_view event);
  // Keeps a value the bridge accepted; the identity takes it at the next start.
  void store(std::string_view path, std::string value, std::chrono::microseconds now);
  // The stored settings and the installed software take effect; signal statistics and an
  // unfinished upload are lost.
  void restart(std::chrono::microseconds now, std::string_view why);
  // Stores the factory configuration and password; they take effect at the next restart.
  void restoreDefaults(std::chrono::microseconds now);
  void clearEventLog(std::chrono::microseconds now);

  // The slot of the software component that this record upgrades, if any: a software record of
  // the same component and variant as one the bridge runs.
  std::optional<std::size_t> upgradeSlot(const protocol::ComponentRecord& record) const;
  FirmwareVersion firmware() const;  // as it runs

  // The serial number its discovery answers carry.
  std::string reportedSerial() const;
  protocol::DiscoveryAnswer discoveryAnswer() const;
  std::optional<protocol::ComponentRecord> component(std::uint8_t selector) const;

 private:
  // The running identity from the stored settings, the software from the installed one.
  void start();

  BridgeConfig config_;
  BridgeState state_;
};

}  // namespace wbu::sim
