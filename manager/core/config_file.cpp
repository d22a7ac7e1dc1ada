/*
 * Turns a bridge's settings into tagged lines of a file and back, and words the message box for
 * either outcome. Saving builds the whole text in memory before it touches the disk; loading reads
 * all the bytes before it touches a value. Both directions loop over kConfigFields and go through
 * configTag and configValue, so they agree on spelling and order. File work goes through
 * FileCalls, whose nonzero codes come back as a ConfigFileResult for the message functions to turn
 * into text.
 */
#include "core/config_file.h"

#include "text/cp1252.h"

namespace wbu::manager {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

constexpr std::string_view kSavedText = "Configuration is saved successfully.";
constexpr std::string_view kSavedTitle = "Save configuration";
constexpr std::string_view kSaveFailedText =
    "The following error occurred when saving configuration to a file: ";
constexpr std::string_view kSaveFailedTitle = "Save configuration error";
constexpr std::string_view kLoadedText = "Configuration is loaded successfully.";
constexpr std::string_view kLoadedTitle = "Load configuration";
constexpr std::string_view kLoadFailedText =
    "The following error occurred when loading configuration from a file: ";
constexpr std::string_view kLoadFailedTitle = "Load configuration error";

// Independent of the locale: bytes above 0x7F, the accented letters of Windows-1252, pass through
// unchanged and so match only themselves.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `at` must not exceed line.size(), or the unsigned subtraction wraps round and the loop reads
// past the end.
bool matchesAt(std::string_view line, std::size_t at, std::string_view tag) {
  if (line.size() - at < tag.size()) return false;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    if (lowerAscii(line[at + i]) != lowerAscii(tag[i])) return false;
  }
  return true;
}

bool containsIgnoringCase(std::string_view line, std::string_view tag) {
  // The sum is compared, rather than a difference, so that a line shorter than the tag gives no
  // pass at all instead of a wrapped bound.
  for (std::size_t at = 0; at + tag.size() <= line.size(); ++at) {
    if (matchesAt(line, at, tag)) return true;
  }
  return false;
}

// One pass from the left: a tag that the removal itself joins together stays.
std::string withoutTag(std::string_view line, std::string_view tag) {
  // `tag` must not be empty, since `at` would then never advance. Example of the single pass:
  // "[net[netmask]=mask]=" without "[netmask]=" leaves "[netmask]=".
  std::string kept;
  kept.reserve(line.size());
  std::size_t at = 0;
  while (at < line.size()) {
    if (matchesAt(line, at, tag)) {
      at += tag.size();
    } else {
      kept += line[at++];
    }
  }
  return kept;
}

void takeLine(std::string_view line, ConfigFileValues& values) {
  // The order of kConfigFields decides, not the position in the line: "[netmask]=1[ip address]=2"
  // sets IpAddress to "[netmask]=12" and leaves Netmask alone.
  for (const ConfigField field : kConfigFields) {
    if (containsIgnoringCase(line, configTag(field))) {
      // The tag is cut out while the line is still single-byte text; only what remains is
      // converted to the UTF-8 that the values hold.
      configValue(values, field) = text::utf8FromCp1252(withoutTag(line, configTag(field)));
      return;
    }
  }
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character UTF-8 text starts with, taken off the text; nothing, with one byte taken, when
// the text does not start with a well-formed character.
std::optional<char32_t> takeCharacter(std::string_view& text) {
  // `text` must not be empty, as the lead byte is read at once. The cast matters where char is
  // signed: bytes from 0x80 up would otherwise be negative and miss the ranges below.
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  char32_t character = 0;
  unsigned char low = 0x80;   // the range of the second byte, narrower where it would be overlong,
  unsigned char high = 0xBF;  // a surrogate or beyond U+10FFFF
  if (lead < 0x80) {
    text.remove_prefix(1);
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    character = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    character = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  // A length still 0 means a byte that cannot lead: 0x80 to 0xC1, or 0xF5 and up. The size test
  // has to come before at(1), which would read past the end of a truncated character.
  if (length == 0 || text.size() < length || at(1) < low || at(1) > high) {
    text.remove_prefix(1);
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (!isContinuation(at(i))) {
      text.remove_prefix(1);
      return std::nullopt;
    }
    // Each further byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC,
    // the euro sign.
    character = (character << 6) | (at(i) & 0x3F);
  }
  text.remove_prefix(length);
  return character;
}

std::string ansiFromUtf8(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  // Ends because takeCharacter removes at least one byte per call. Each call yields one output
  // byte, so the reserved size is never exceeded.
  while (!text.empty()) {
    const std::optional<char32_t> character = takeCharacter(text);
    const std::optional<unsigned char> byte = character ? text::cp1252FromUnicode(*character) : std::nullopt;
    bytes += byte ? static_cast<char>(*byte) : '?';
  }
  return bytes;
}

ConfigFileResult failure(ConfigFileStatus status, int error, FileCalls& files) {
  return {status, error, files.describe(error)};
}

ConfigFileMessage outcomeMessage(const ConfigFileResult& result, std::string_view doneText,
                                 std::string_view doneTitle, std::string_view failedText,
                                 std::string_view failedTitle) {
  if (result.ok()) return {std::string(doneText), std::string(doneTitle), MessageIcon::Information};
  std::string text(failedText);
  text += kLineEnd;
  text += kLineEnd;
  text += result.description;
  return {std::move(text), std::string(failedTitle), MessageIcon::Exclamation};
}

}  // namespace

// These spellings are the file format: with a changed tag, the matching lines of files saved
// earlier would be skipped on loading. Tags must stay plain ASCII, because the matching folds only
// ASCII case.
std::string_view configTag(ConfigField field) {
  switch (field) {
    case ConfigField::IpAddress:
      return "[ip address]=";
    case ConfigField::Netmask:
      return "[netmask]=";
    case ConfigField::Gateway:
      return "[gateway]=";
    case ConfigField::Essid:
      return "[ESSID]=";
    case ConfigField::StationName:
      return "[station name]=";
    case ConfigField::MediumReservation:
      return "[medium reservation]=";
    case ConfigField::Channel:
      return "[channel]=";
    case ConfigField::TransmitRate:
      return "[transmit rate]=";
    case ConfigField::EncryptionStatus:
      return "[encryption status]=";
    case ConfigField::WepKey1:
      return "[wepkey 1]=";
    case ConfigField::WepKey2:
      return "[wepkey 2]=";
    case ConfigField::WepKey3:
      return "[wepkey 3]=";
    case ConfigField::WepKey4:
      return "[wepkey 4]=";
    case ConfigField::CurrentTransmitKey:
      // The last field leaves the switch, so that the function returns on every path without a
      // default label.
      break;
  }
  return "[current transmit key]=";
}

// The reference points into `values` and is valid only as long as that object is.
const std::string& configValue(const ConfigFileValues& values, ConfigField field) {
  switch (field) {
    case ConfigField::IpAddress:
      return values.IpAddress;
    case ConfigField::Netmask:
      return values.Netmask;
    case ConfigField::Gateway:
      return values.Gateway;
    case ConfigField::Essid:
      return values.Essid;
    case ConfigField::StationName:
      return values.StationName;
    case ConfigField::MediumReservation:
      return values.MediumReservation;
    case ConfigField::Channel:
      return values.Channel;
    case ConfigField::TransmitRate:
      return values.TransmitRate;
    case ConfigField::EncryptionStatus:
      return values.EncryptionStatus;
    case ConfigField::WepKey1:
      return values.WepKey[0];
    case ConfigField::WepKey2:
      return values.WepKey[1];
    case ConfigField::WepKey3:
      return values.WepKey[2];
    case ConfigField::WepKey4:
      return values.WepKey[3];
    case ConfigField::CurrentTransmitKey:
      break;
  }
  return values.CurrentTransmitKey;
}

std::string& configValue(ConfigFileValues& values, ConfigField field) {
  // The static_cast selects the const overload; without it this function would call itself
  // forever. Casting const away is allowed because the caller passed a non-const object.
  return const_cast<std::string&>(configValue(static_cast<const ConfigFileValues&>(values), field));
}

// Does not look for line breaks in the values; SaveConfigFile rules them out with
// fieldWithLineBreak before calling this.
std::string configFileText(const ConfigFileValues& values) {
  std::string text(kConfigFileHeader);
  text += kLineEnd;
  text += kLineEnd;
  for (const ConfigField field : kConfigFields) {
    text += configTag(field);
    text += ansiFromUtf8(configValue(values, field));
    text += kLineEnd;
  }
  return text;
}

std::optional<ConfigField> fieldWithLineBreak(const ConfigFileValues& values) {
  for (const ConfigField field : kConfigFields) {
    if (configValue(values, field).find_first_of("\r\n") != std::string::npos) return field;
  }
  return std::nullopt;
}

void readConfigText(std::string_view bytes, ConfigFileValues& values) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find_first_of("\r\n");
    // Without a line end, `end` is npos and substr takes all that is left, so a last line with no
    // line break still counts.
    takeLine(bytes.substr(0, end), values);
    if (end == std::string_view::npos) break;
    // CR LF is taken as one end. From "a\r\nb", `end` is 1 and three bytes go, leaving "b".
    const bool crLf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
    bytes.remove_prefix(end + (crLf ? 2 : 1));
  }
}

ConfigFileResult SaveConfigFile(const std::filesystem::path& path, const ConfigFileValues& values,
                                FileCalls& files) {
  // Checked before any file call, so a refusal leaves nothing to clean up. No system call failed,
  // hence the code 0 and a description written here.
  if (const std::optional<ConfigField> field = fieldWithLineBreak(values)) {
    return {ConfigFileStatus::LineBreakInValue, 0,
            "The value of " + std::string(configTag(*field)) + " holds a line break."};
  }
  const std::string text = configFileText(values);

  // Written beside the old file and renamed over it only once it is whole and on the disk: a
  // failure at any step leaves the old file as it was.
  std::filesystem::path temporary;
  FileHandle handle = 0;
  if (const int error = files.createBeside(path, temporary, handle)) {
    return failure(ConfigFileStatus::CreateFailed, error, files);
  }
  // For failures once the temporary file exists. The result of the removal is ignored, so the
  // error reported is the one that stopped the save.
  const auto abandon = [&](ConfigFileStatus status, int error) {
    files.remove(temporary);
    return failure(status, error, files);
  };
  // From here each path closes the handle exactly once, and before the file is removed or renamed.
  // After a failed write or flush the answer of close is dropped in favour of the first error.
  if (const int error = files.writeAll(handle, text)) {
    files.close(handle);
    return abandon(ConfigFileStatus::WriteFailed, error);
  }
  if (const int error = files.flush(handle)) {
    files.close(handle);
    return abandon(ConfigFileStatus::FlushFailed, error);
  }
  // Here close itself can fail the save, and the handle is not closed a second time.
  if (const int error = files.close(handle)) return abandon(ConfigFileStatus::CloseFailed, error);
  if (const int error = files.replace(temporary, path))
    return abandon(ConfigFileStatus::ReplaceFailed, error);
  return {};
}

ConfigFileResult SaveConfigFile(const std::filesystem::path& path, const ConfigFileValues& values) {
  SystemFileCalls files;
  return SaveConfigFile(path, values, files);
}

ConfigFileResult readConfigFileBytes(const std::filesystem::path& path, std::string& bytes, FileCalls& files) {
  bool longer = false;
  // The read error is tested before `longer`, which means something only after a successful read.
  // On either failure callers must not use `bytes`.
  if (const int error = files.readAtMost(path, kConfigFileLimit, bytes, longer)) {
    return failure(ConfigFileStatus::ReadFailed, error, files);
  }
  if (longer) {
    return {ConfigFileStatus::TooLarge, 0,
            "The file is longer than " + std::to_string(kConfigFileLimit) +
                " bytes, far more than a configuration file takes."};
  }
  return {};
}

ConfigFileResult LoadConfigFile(const std::filesystem::path& path, ConfigFileValues& values,
                                FileCalls& files) {
  std::string bytes;
  ConfigFileResult result = readConfigFileBytes(path, bytes, files);
  // Success means only that the file was read: an empty file, or one without a single tag, also
  // gives Done and leaves `values` as they were.
  if (result.ok()) readConfigText(bytes, values);
  return result;
}

ConfigFileResult LoadConfigFile(const std::filesystem::path& path, ConfigFileValues& values) {
  SystemFileCalls files;
  return LoadConfigFile(path, values, files);
}

ConfigFileMessage saveOutcomeMessage(const ConfigFileResult& result) {
  return outcomeMessage(result, kSavedText, kSavedTitle, kSaveFailedText, kSaveFailedTitle);
}

ConfigFileMessage loadOutcomeMessage(const ConfigFileResult& result) {
  return outcomeMessage(result, kLoadedText, kLoadedTitle, kLoadFailedText, kLoadFailedTitle);
}

}  // namespace wbu::manager
