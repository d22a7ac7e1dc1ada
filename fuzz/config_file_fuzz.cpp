// fuzz_config_file: the bytes of a configuration file through LoadConfigFile, then every value it
// took through the configuration dialog's input rules, as a loaded file's values reach them.
#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <variant>

#include "core/config_file.h"
#include "core/value_rules.h"
#include "fuzz/harnesses.h"
#include "fuzz/seeds.h"

namespace wbu::fuzz {
namespace {

using manager::ConfigField;
using manager::ConfigFileValues;
using manager::configTag;
using manager::configValue;
using manager::ConfigValue;
using manager::kConfigFields;

// Serves the input as the file; nothing is ever written.
class InputFile final : public manager::FileCalls {
 public:
  explicit InputFile(std::string_view bytes) : bytes_(bytes) {}

  int readAtMost(const std::filesystem::path&, std::size_t limit, std::string& bytes, bool& longer) override {
    longer = bytes_.size() > limit;
    bytes.assign(bytes_.substr(0, limit));
    return 0;
  }
  int createBeside(const std::filesystem::path&, std::filesystem::path&, manager::FileHandle&) override {
    return ENOSYS;
  }
  int writeAll(manager::FileHandle, std::string_view) override { return ENOSYS; }
  int flush(manager::FileHandle) override { return ENOSYS; }
  int close(manager::FileHandle) override { return ENOSYS; }
  int replace(const std::filesystem::path&, const std::filesystem::path&) override { return ENOSYS; }
  void remove(const std::filesystem::path&) override {}
  std::string describe(int) override { return "not served"; }

 private:
  std::string_view bytes_;
};

// A value no file can give, since it holds CR: a field that still has it took no line.
std::string untouched(ConfigField field) { return "\r" + std::to_string(static_cast<int>(field)); }

std::string lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool holdsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool holdsAnyTag(std::string_view text) {
  const std::string lower = lowered(text);
  return std::any_of(kConfigFields.begin(), kConfigFields.end(), [&](ConfigField field) {
    return lower.find(lowered(configTag(field))) != std::string::npos;
  });
}

// Well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing past U+10FFFF.
bool isUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0x80   ? 1
                         : lead < 0xC2 ? 0
                         : lead < 0xE0 ? 2
                         : lead < 0xF0 ? 3
                         : lead < 0xF5 ? 4
                                       : 0;
    if (length == 0 || at + length > text.size()) return false;
    char32_t character = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      if ((byte(at + i) & 0xC0) != 0x80) return false;
      character = (character << 6) | (byte(at + i) & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (character < kLeast[length] || (character >= 0xD800 && character <= 0xDFFF) || character > 0x10FFFF) {
      return false;
    }
    at += length;
  }
  return true;
}

ConfigValue ruleOf(ConfigField field) {
  switch (field) {
    case ConfigField::IpAddress:
      return ConfigValue::IpAddress;
    case ConfigField::Netmask:
      return ConfigValue::Netmask;
    case ConfigField::Gateway:
      return ConfigValue::Gateway;
    case ConfigField::Essid:
      return ConfigValue::Essid;
    case ConfigField::StationName:
      return ConfigValue::StationName;
    case ConfigField::MediumReservation:
      return ConfigValue::MediumReservation;
    case ConfigField::Channel:
      return ConfigValue::Channel;
    case ConfigField::TransmitRate:
      return ConfigValue::TransmitRate;
    case ConfigField::EncryptionStatus:
      return ConfigValue::EncryptionStatus;
    case ConfigField::WepKey1:
    case ConfigField::WepKey2:
    case ConfigField::WepKey3:
    case ConfigField::WepKey4:
      return ConfigValue::WepKey;
    case ConfigField::CurrentTransmitKey:
      break;
  }
  return ConfigValue::TransmitKey;
}

// A written file: 16 lines, each ending in CR LF, and no CR or LF anywhere else.
bool isSixteenLines(std::string_view text) {
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\n') return false;
    if (text[at] == '\r') {
      if (at + 1 >= text.size() || text[at + 1] != '\n') return false;
      ++lines;
      ++at;
    }
  }
  return lines == 16 && text.ends_with("\r\n");
}

}  // namespace

bool configFile(Input input) {
  const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
  ConfigFileValues values;
  for (const ConfigField field : kConfigFields) configValue(values, field) = untouched(field);
  const ConfigFileValues before = values;

  InputFile file(bytes);
  const manager::ConfigFileResult result = manager::LoadConfigFile("input.cfg", values, file);
  if (bytes.size() > manager::kConfigFileLimit) {
    return result.status == manager::ConfigFileStatus::TooLarge && values == before;
  }
  if (!result.ok()) return false;

  const std::string lowerFile = lowered(bytes);
  for (const ConfigField field : kConfigFields) {
    std::string& value = configValue(values, field);
    const bool tagInFile = lowerFile.find(lowered(configTag(field))) != std::string::npos;
    if (value == untouched(field)) {
      value.clear();  // as the dialog's empty box would write it
      continue;
    }
    // A value comes only from a line with its tag, whole in one line, and as UTF-8.
    if (!tagInFile || holdsLineBreak(value) || !isUtf8(value)) return false;

    // What the rules accept, they accept again unchanged: it is what Apply would write.
    const auto checked = manager::checkConfigValue(ruleOf(field), value);
    if (const std::string* accepted = std::get_if<std::string>(&checked)) {
      const auto again = manager::checkConfigValue(ruleOf(field), *accepted);
      const std::string* acceptedAgain = std::get_if<std::string>(&again);
      if (acceptedAgain == nullptr || *acceptedAgain != *accepted) return false;
    }
  }

  // Written out, the values make the 16 lines and read back as they were, unless a value holds a
  // tag itself (taking tags out of a line can join the pieces of one).
  if (manager::fieldWithLineBreak(values)) return false;
  const std::string written = manager::configFileText(values);
  if (!isSixteenLines(written)) return false;
  ConfigFileValues reread;
  manager::readConfigText(written, reread);
  const bool tagInAValue = std::any_of(kConfigFields.begin(), kConfigFields.end(), [&](ConfigField field) {
    return holdsAnyTag(configValue(values, field));
  });
  if (!tagInAValue && reread != values) return false;

  // The writer takes any bytes as a value: what is not UTF-8 or lacks a Windows-1252 byte
  // becomes "?", and the lines stay 16.
  ConfigFileValues raw;
  raw.StationName.assign(bytes.substr(0, bytes.find_first_of("\r\n")));
  return isSixteenLines(manager::configFileText(raw));
}

std::vector<Bytes> configFileSeeds() {
  ConfigFileValues sample;
  sample.IpAddress = "10.0.0.2";
  sample.Netmask = "255.255.255.0";
  sample.Gateway = "none";
  sample.Essid = "Caf\u00e9 \u20ac";
  sample.StationName = "roof-east";
  sample.MediumReservation = "1528";
  sample.Channel = "6";
  sample.TransmitRate = "1 5 11";
  sample.EncryptionStatus = "yes";
  sample.WepKey = {"0x0A0B0C0D0E", "0x0102030405", "0x1112131415", "0x2122232425"};
  sample.CurrentTransmitKey = "2";
  ConfigFileValues noSecurity = sample;
  noSecurity.Gateway = "10.0.0.254";
  noSecurity.MediumReservation = "none";
  noSecurity.TransmitRate = "";
  noSecurity.EncryptionStatus = "no";
  noSecurity.WepKey = {"0x", "0x", "0x", "0x"};
  noSecurity.CurrentTransmitKey = "1";

  const auto asBytes = [](std::string_view text) { return Bytes(text.begin(), text.end()); };
  std::string lfOnly = manager::configFileText(sample);
  std::erase(lfOnly, '\r');
  return {asBytes(manager::configFileText(sample)), asBytes(manager::configFileText(noSecurity)),
          asBytes(lfOnly), asBytes("[IP ADDRESS]=10.0.0.9\r\n[Channel]= 11\r\n[channel]=3\r\n"),
          asBytes("x [gateway]=10.0.0.1 [ip address]=10.0.0.2 [GATEWAY]=\r\n[wepkey 4]=0x[wepkey 1]=AB\r")};
}

}  // namespace wbu::fuzz
