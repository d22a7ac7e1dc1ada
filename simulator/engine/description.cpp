#include "engine/description.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/generate.h"
#include "protocol/packet.h"
#include "protocol/serial_id.h"

namespace wbu::sim {
namespace {

using nlohmann::json;

constexpr double kMaxReplyDelayMs = 3600.0 * 1000.0;
constexpr double kMaxRestartSeconds = 3600.0;

[[noreturn]] void fail(const std::string& where, const std::string& problem) {
  throw DescriptionError(where + ": " + problem);
}

void rejectUnknownKeys(const json& object, std::initializer_list<std::string_view> known,
                       const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      std::string list;
      for (const auto name : known) list += (list.empty() ? "" : ", ") + std::string(name);
      fail(where, "unknown field \"" + key + "\" (known: " + list + ")");
    }
  }
}

std::string field(const std::string& where, std::string_view name) { return where + "." + std::string(name); }

// A number in range, or text in "0x" hexadecimal or decimal.
std::uint32_t readUnsigned(const json& value, const std::string& where, std::uint32_t max) {
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= max)
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  if (value.is_string()) {
    const auto parsed = parseId(value.get<std::string>());
    if (parsed && *parsed <= max) return *parsed;
  }
  fail(where, "expected a number from 0 to " + std::to_string(max) + " (or its \"0x\" hexadecimal text)");
}

int readCount(const json& value, const std::string& where) {
  if (!value.is_number_unsigned() ||
      value.get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxGeneratedBridges)) {
    fail(where, "expected a whole number from 0 to " + std::to_string(kMaxGeneratedBridges));
  }
  return static_cast<int>(value.get<std::uint64_t>());
}

bool readBool(const json& value, const std::string& where) {
  if (!value.is_boolean()) fail(where, "expected true or false");
  return value.get<bool>();
}

double readNumber(const json& value, const std::string& where, double min, double max) {
  if (!value.is_number() || !(value.get<double>() >= min && value.get<double>() <= max)) {
    std::ostringstream range;
    range << "expected a number from " << min << " to " << max;
    fail(where, range.str());
  }
  return value.get<double>();
}

std::string readText(const json& value, const std::string& where, std::size_t maxLength) {
  if (!value.is_string()) fail(where, "expected text");
  auto text = value.get<std::string>();
  if (text.size() > maxLength) fail(where, "longer than " + std::to_string(maxLength) + " characters");
  if (text.find('\0') != std::string::npos) fail(where, "holds a zero character");
  return text;
}

template <typename Parsed>
Parsed readParsed(const json& value, const std::string& where,
                  std::optional<Parsed> (*parse)(std::string_view), std::string_view expected) {
  if (value.is_string()) {
    if (const auto parsed = parse(value.get<std::string>())) return *parsed;
  }
  fail(where, "expected " + std::string(expected));
}

protocol::ComponentRecord readProduct(const json& value, const std::string& where) {
  if (!value.is_object()) fail(where, "expected an object with kind, product, vendor and options");
  rejectUnknownKeys(value, {"kind", "product", "vendor", "options"}, where);
  protocol::ComponentRecord product = protocol::kExpectedProduct;
  const auto read16 = [&](std::string_view name, std::uint16_t& target) {
    if (value.contains(name))
      target = static_cast<std::uint16_t>(readUnsigned(value[name], field(where, name), 0xFFFF));
  };
  read16("kind", product.kind);
  read16("product", product.component);
  read16("vendor", product.variant);
  read16("options", product.major);
  return product;
}

// Blocks count from 1 within each component.
std::uint32_t readBlockNumber(const json& value, const std::string& where) {
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() < 1 ||
      value.get<std::uint64_t>() > 0xFFFFFFFF)
    fail(where, "expected a block number from 1 to 4294967295");
  return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

Faults readFaults(const json& value, const std::string& where) {
  if (!value.is_object()) fail(where, "expected an object");
  rejectUnknownKeys(value,
                    {"silent", "refuseControl", "dropShare", "replyDelayMs", "duplicateReplies",
                     "answerAsProduct", "mismatchedSerial", "refuseAnnouncement", "dropBlock",
                     "dropBlockShare", "refuseBlock", "refuseFinalChecksum"},
                    where);
  Faults faults;
  if (value.contains("silent")) faults.silent = readBool(value["silent"], field(where, "silent"));
  if (value.contains("refuseControl"))
    faults.refuseControl = readBool(value["refuseControl"], field(where, "refuseControl"));
  if (value.contains("dropShare"))
    faults.dropShare = readNumber(value["dropShare"], field(where, "dropShare"), 0, 1);
  if (value.contains("replyDelayMs")) {
    const double ms = readNumber(value["replyDelayMs"], field(where, "replyDelayMs"), 0, kMaxReplyDelayMs);
    faults.replyDelay = std::chrono::microseconds{std::llround(ms * 1000)};
  }
  if (value.contains("duplicateReplies")) {
    faults.duplicateReplies = readBool(value["duplicateReplies"], field(where, "duplicateReplies"));
  }
  if (value.contains("answerAsProduct")) {
    faults.answerAsProduct = readProduct(value["answerAsProduct"], field(where, "answerAsProduct"));
  }
  if (value.contains("mismatchedSerial")) {
    faults.mismatchedSerial = readBool(value["mismatchedSerial"], field(where, "mismatchedSerial"));
  }
  if (value.contains("refuseAnnouncement")) {
    faults.refuseAnnouncement = readBool(value["refuseAnnouncement"], field(where, "refuseAnnouncement"));
  }
  if (value.contains("dropBlock"))
    faults.dropBlock = readBlockNumber(value["dropBlock"], field(where, "dropBlock"));
  if (value.contains("dropBlockShare"))
    faults.dropBlockShare = readNumber(value["dropBlockShare"], field(where, "dropBlockShare"), 0, 1);
  if (value.contains("refuseBlock"))
    faults.refuseBlock = readBlockNumber(value["refuseBlock"], field(where, "refuseBlock"));
  if (value.contains("refuseFinalChecksum")) {
    faults.refuseFinalChecksum = readBool(value["refuseFinalChecksum"], field(where, "refuseFinalChecksum"));
  }
  return faults;
}

std::array<std::uint16_t, protocol::kIdentityWords> readIdentity(const json& value,
                                                                 const std::string& where) {
  if (!value.is_array() || value.size() != protocol::kIdentityWords) {
    fail(where, "expected a list of " + std::to_string(protocol::kIdentityWords) + " numbers");
  }
  std::array<std::uint16_t, protocol::kIdentityWords> words{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] =
        static_cast<std::uint16_t>(readUnsigned(value[i], where + "[" + std::to_string(i) + "]", 0xFFFF));
  }
  return words;
}

protocol::AnswerForm readForm(const json& value, const std::string& where) {
  const std::uint64_t form = value.is_number_unsigned() ? value.get<std::uint64_t>() : 0;
  for (const auto known : {protocol::AnswerForm::Short, protocol::AnswerForm::WithProduct,
                           protocol::AnswerForm::WithProductAndEssid}) {
    if (form == static_cast<std::uint64_t>(known)) return known;
  }
  fail(where, "expected 90, 108 or 140");
}

// A count of channels from 1 up, or a list of channel numbers.
ChannelMap readChannels(const json& value, const std::string& where) {
  const std::string expected =
      "expected a number of channels from 1 to 14, or a list of channels from 1 to 14";
  if (value.is_number_unsigned()) {
    const auto count = value.get<std::uint64_t>();
    if (count < 1 || count > kChannelCount) fail(where, expected);
    return ChannelMap::firstChannels(static_cast<int>(count));
  }
  if (!value.is_array() || value.empty()) fail(where, expected);
  ChannelMap channels;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto& channel = value[i];
    const std::string at = where + "[" + std::to_string(i) + "]";
    if (!channel.is_number_unsigned() || channel.get<std::uint64_t>() < 1 ||
        channel.get<std::uint64_t>() > kChannelCount) {
      fail(at, "expected a channel from 1 to 14");
    }
    const auto bit = static_cast<std::uint16_t>(1u << (channel.get<std::uint64_t>() - 1));
    if ((channels.bits & bit) != 0) fail(at, "channel " + channel.dump() + " is listed twice");
    channels.bits |= bit;
  }
  return channels;
}

ChannelMap readChannelMap(const json& value, const std::string& where) {
  const ChannelMap channels{static_cast<std::uint16_t>(readUnsigned(value, where, ChannelMap::kAllChannels))};
  if (!channels.valid()) fail(where, "names no channel (bit 0 is channel 1, bit 13 channel 14)");
  return channels;
}

// Values by path; whether the bridge takes them is its own check (configProblem).
Settings readSettings(const json& value, const std::string& where) {
  if (!value.is_object())
    fail(where, "expected an object of values by path, such as {\"lan0/hardware/channel\": \"6\"}");
  Settings settings;
  for (const auto& [path, text] : value.items()) {
    settings.emplace(path, readText(text, where + "[\"" + path + "\"]", protocol::kMaxBody));
  }
  return settings;
}

// One listed bridge: what it gives, over the generated bridge of its position.
BridgeConfig readBridge(const json& value, BridgeConfig bridge, const std::string& where) {
  if (!value.is_object()) fail(where, "expected an object");
  rejectUnknownKeys(
      value,
      {"id", "serial", "mac", "ip", "station", "essid", "form", "firmware", "identity", "password",
       "channels", "channelMap", "rssi", "channelZero", "restartSeconds", "settings", "faults"},
      where);
  if (value.contains("faults")) bridge.faults = readFaults(value["faults"], field(where, "faults"));

  // The id and the serial number go together: whichever is given decides the other.
  const bool hasId = value.contains("id");
  const bool hasSerial = value.contains("serial");
  if (hasId) bridge.id = readUnsigned(value["id"], field(where, "id"), 0xFFFFFFFF);
  if (hasSerial) bridge.serial = readText(value["serial"], field(where, "serial"), protocol::kSerialWidth);
  if (hasId && !hasSerial) bridge.serial = serialForId(bridge.id);
  if (hasSerial && !hasId && !bridge.faults.mismatchedSerial)
    bridge.id = protocol::deriveIdFromSerial(bridge.serial);

  if (value.contains("mac"))
    bridge.mac = readParsed(value["mac"], field(where, "mac"), &parseMac,
                            "a MAC address such as \"02:57:42:00:00:01\"");
  if (value.contains("ip"))
    bridge.ip = readParsed(value["ip"], field(where, "ip"), &parseIp, "an IPv4 address such as \"10.0.0.3\"");
  if (value.contains("station"))
    bridge.station = readText(value["station"], field(where, "station"), protocol::kStationNameWidth);
  if (value.contains("essid"))
    bridge.essid = readText(value["essid"], field(where, "essid"), protocol::kEssidWidth);
  if (value.contains("form")) bridge.form = readForm(value["form"], field(where, "form"));
  if (value.contains("firmware") && value.contains("identity")) {
    fail(where,
         "give \"firmware\" or \"identity\", not both (the firmware version is identity words 7 and 8)");
  }
  if (value.contains("firmware")) {
    bridge.setFirmware(readParsed(value["firmware"], field(where, "firmware"), &parseFirmware,
                                  "a version such as \"1.05\""));
  }
  if (value.contains("identity")) bridge.identity = readIdentity(value["identity"], field(where, "identity"));
  if (value.contains("password"))
    bridge.password = readText(value["password"], field(where, "password"), protocol::kMaxBody);
  if (value.contains("channels") && value.contains("channelMap")) {
    fail(where, "give \"channels\" or \"channelMap\", not both");
  }
  if (value.contains("channels")) bridge.channels = readChannels(value["channels"], field(where, "channels"));
  if (value.contains("channelMap"))
    bridge.channels = readChannelMap(value["channelMap"], field(where, "channelMap"));
  if (value.contains("rssi")) bridge.rssi = readBool(value["rssi"], field(where, "rssi"));
  if (value.contains("channelZero"))
    bridge.channelZero = readBool(value["channelZero"], field(where, "channelZero"));
  if (value.contains("restartSeconds")) {
    const double seconds =
        readNumber(value["restartSeconds"], field(where, "restartSeconds"), 0, kMaxRestartSeconds);
    bridge.restartTime = std::chrono::microseconds{std::llround(seconds * 1e6)};
  }
  if (value.contains("settings")) bridge.settings = readSettings(value["settings"], field(where, "settings"));
  return bridge;
}

}  // namespace

Description parseDescription(std::string_view text) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::parse_error& error) {
    throw DescriptionError(std::string("not valid JSON: ") + error.what());
  }
  if (!document.is_object())
    fail("description", "expected a JSON object with \"bridges\", \"generate\" or \"seed\"");
  rejectUnknownKeys(document, {"seed", "generate", "bridges"}, "description");

  Description description;
  if (document.contains("seed")) description.seed = readUnsigned(document["seed"], "seed", 0xFFFFFFFF);
  const int generated = document.contains("generate") ? readCount(document["generate"], "generate") : 0;
  const json listed = document.contains("bridges") ? document["bridges"] : json::array();
  if (!listed.is_array()) fail("bridges", "expected a list of bridges");
  const auto total = listed.size() + static_cast<std::size_t>(generated);
  if (total > static_cast<std::size_t>(kMaxGeneratedBridges)) {
    fail("description", "more than " + std::to_string(kMaxGeneratedBridges) + " bridges");
  }

  // Every bridge starts as the generated bridge of its position, so what a listed bridge leaves
  // out is still distinct from its neighbours.
  auto defaults = generateBridges(static_cast<int>(total), description.seed);
  std::map<std::uint32_t, std::string> owners;
  for (std::size_t i = 0; i < total; ++i) {
    const bool isListed = i < listed.size();
    const std::string where = isListed ? "bridges[" + std::to_string(i) + "]"
                                       : "generated bridge " + std::to_string(i - listed.size() + 1);
    BridgeConfig bridge =
        isListed ? readBridge(listed[i], std::move(defaults[i]), where) : std::move(defaults[i]);
    if (const auto problem = configProblem(bridge)) fail(where, *problem);
    if (const auto [owner, fresh] = owners.try_emplace(bridge.id, where); !fresh) {
      fail(where, "id " + formatId(bridge.id) + " is also the id of " + owner->second);
    }
    description.bridges.push_back(std::move(bridge));
  }
  return description;
}

Description readDescriptionFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw DescriptionError(path + ": cannot be read: " + std::strerror(errno));
  std::ostringstream text;
  text << file.rdbuf();
  try {
    return parseDescription(text.str());
  } catch (const DescriptionError& error) {
    throw DescriptionError(path + ": " + error.what());
  }
}

}  // namespace wbu::sim
