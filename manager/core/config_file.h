#pragma once

// The configuration file: a bridge's settings as the configuration dialog holds them, written to
// a text file and loaded again later, for the same bridge or another.
//
// The file is Windows-1252 text. A written file has exactly 16 lines, each ending in CR LF: a
// header line, an empty line, then one line per value, its tag followed by the value as it is
// (configFileText). The reader is lenient, since people edit these files by hand: a tag counts
// anywhere in a line and in any letter case, and lines without a tag are skipped
// (readConfigText). docs/config-file.md describes the format.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_calls.h"
#include "core/user_interaction.h"

namespace wbu::manager {

// The fourteen values of the file, in the order of its lines. Texts are UTF-8.
struct ConfigFileValues {
  std::string IpAddress;
  std::string Netmask;
  std::string Gateway;
  std::string Essid;
  std::string StationName;
  std::string MediumReservation;
  std::string Channel;
  std::string TransmitRate;
  std::string EncryptionStatus;
  std::array<std::string, 4> WepKey;  // key slot k (1 to 4) is element k - 1
  std::string CurrentTransmitKey;

  bool operator==(const ConfigFileValues&) const = default;
};

enum class ConfigField : uint8_t {
  IpAddress,
  Netmask,
  Gateway,
  Essid,
  StationName,
  MediumReservation,
  Channel,
  TransmitRate,
  EncryptionStatus,
  WepKey1,
  WepKey2,
  WepKey3,
  WepKey4,
  CurrentTransmitKey,
};

// In the order of the file's lines, which is also the order in which the reader tries the tags.
inline constexpr std::array<ConfigField, 14> kConfigFields{
    ConfigField::IpAddress,        ConfigField::Netmask,
    ConfigField::Gateway,          ConfigField::Essid,
    ConfigField::StationName,      ConfigField::MediumReservation,
    ConfigField::Channel,          ConfigField::TransmitRate,
    ConfigField::EncryptionStatus, ConfigField::WepKey1,
    ConfigField::WepKey2,          ConfigField::WepKey3,
    ConfigField::WepKey4,          ConfigField::CurrentTransmitKey,
};

// The text from "[" to "=" inclusive that starts the field's line, e.g. "[ip address]=".
std::string_view configTag(ConfigField field);

std::string& configValue(ConfigFileValues& values, ConfigField field);
const std::string& configValue(const ConfigFileValues& values, ConfigField field);

// The first line of a written file.
inline constexpr std::string_view kConfigFileHeader =
    "******* This file was automatically generated. DO NOT EDIT ********";

// LoadConfigFile reads no file longer than this. A written file takes a few hundred bytes; a
// longer one is not a configuration file, and the cap keeps a wrong choice (a disk image, a
// device) from filling memory.
inline constexpr std::size_t kConfigFileLimit = 64 * 1024;

// The bytes of a written file: the header, an empty line, then the tag and value of every field in
// the order of kConfigFields, each line ending in CR LF. Values go in as they are; a character that
// Windows-1252 lacks (or a byte that is no UTF-8) becomes "?", as everywhere text turns ANSI.
std::string configFileText(const ConfigFileValues& values);

// The first field whose value holds CR or LF: written, it would end its line early.
std::optional<ConfigField> fieldWithLineBreak(const ConfigFileValues& values);

// Takes the values of a file's bytes into `values`. A line ends at CR LF, LF or a lone CR, so no
// value ever holds either. In each line the tags are tried in the order of kConfigFields, found
// anywhere in the line and compared without regard to (ASCII) letter case; the first one found
// owns the line, whose value is the whole line with every occurrence of that tag taken out (one
// pass from the left, in any case) and nothing else changed: no trimming, no checking. A later
// line for a field replaces an earlier one, a line with no tag is skipped, and a field without a
// line keeps the value it had.
void readConfigText(std::string_view bytes, ConfigFileValues& values);

enum class ConfigFileStatus : uint8_t {
  Done,
  ReadFailed,        // the file could not be opened or read
  TooLarge,          // the file is longer than kConfigFileLimit bytes
  LineBreakInValue,  // a value holds CR or LF; nothing was written
  CreateFailed,      // the new file beside the target could not be made
  WriteFailed,
  FlushFailed,
  CloseFailed,
  ReplaceFailed,  // the new file could not take the target's place
};

struct ConfigFileResult {
  ConfigFileStatus status = ConfigFileStatus::Done;
  int systemError = 0;      // the system's code where one of its calls failed, else 0
  std::string description;  // the system's description of that error, or what is wrong

  bool ok() const { return status == ConfigFileStatus::Done; }
};

// Writes the 16 lines to a new file beside `path` that only its owner may read and write, puts it
// on the disk and then in the place of `path`. On any failure the new file is removed and a file
// already at `path` stays exactly as it was.
ConfigFileResult SaveConfigFile(const std::filesystem::path& path, const ConfigFileValues& values,
                                FileCalls& files);
ConfigFileResult SaveConfigFile(const std::filesystem::path& path, const ConfigFileValues& values);

// The file's bytes, for readConfigText: all of them, or a failure (unreadable, too long).
ConfigFileResult readConfigFileBytes(const std::filesystem::path& path, std::string& bytes, FileCalls& files);

// Reads the whole file, then takes its lines into `values` as readConfigText does. A file that
// cannot be read, or is too long, changes none of the values.
ConfigFileResult LoadConfigFile(const std::filesystem::path& path, ConfigFileValues& values,
                                FileCalls& files);
ConfigFileResult LoadConfigFile(const std::filesystem::path& path, ConfigFileValues& values);

// The message box that tells the user how a save or a load went. Its texts are fixed in the
// program, not taken from the UI texts.
struct ConfigFileMessage {
  std::string text;
  std::string title;
  MessageIcon icon = MessageIcon::None;
};

ConfigFileMessage saveOutcomeMessage(const ConfigFileResult& result);
ConfigFileMessage loadOutcomeMessage(const ConfigFileResult& result);

}  // namespace wbu::manager
