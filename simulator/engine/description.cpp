/*
 * Turns a JSON description of a network segment into checked bridge configurations. Small readers
 * each take a JSON value and the place it stands at, and either return a typed value within its
 * range or throw a DescriptionError that names the place. parseDescription generates a bridge for
 * every position, lays the listed ones over the first of them with readBridge, and then checks
 * each result as a whole and its id against the earlier ones. readFaults, readSignal and
 * readBridge also serve the control channel, so they work over a starting value, or build a fresh
 * one, without knowing about the rest of a description.
 */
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

#include "engine/description_json.h"
#include "engine/generate.h"
#include "protocol/codes.h"
#include "protocol/component_names.h"
#include "protocol/packet.h"
#include "protocol/serial_id.h"

namespace wbu::sim {
namespace {

using nlohmann::json;

constexpr double kMaxReplyDelayMs = 3600.0 * 1000.0;
// One hour, which also bounds the silence of a fault and the step of a signal script.
constexpr double kMaxRestartSeconds = 3600.0;

// Never returns, so a reader can end with it and needs no value for the failing case. A message
// reads like "bridges[2].ip: expected ...".
[[noreturn]] void fail(const std::string& where, const std::string& problem) {
  throw DescriptionError(where + ": " + problem);
}

// Refuses a misspelt field instead of passing over it, which would leave the default in force
// unnoticed. The callers make sure first that the value is an object.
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

// Extends the place by a field: "bridges[0]" and "mac" give "bridges[0].mac".
std::string field(const std::string& where, std::string_view name) { return where + "." + std::string(name); }

// A number in range, or text in "0x" hexadecimal or decimal.
std::uint32_t readUnsigned(const json& value, const std::string& where, std::uint32_t max) {
  // Compared in 64 bits before the cast, so a number too large is refused rather than cut to its
  // low bits. Negative numbers and fractions such as 6.0 do not count as unsigned and fall through
  // to the failure.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= max)
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  if (value.is_string()) {
    const auto parsed = parseId(value.get<std::string>());
    // The limit holds for text as well: "0x100" is refused where the maximum is 0xFF.
    if (parsed && *parsed <= max) return *parsed;
  }
  fail(where, "expected a number from 0 to " + std::to_string(max) + " (or its \"0x\" hexadecimal text)");
}

// Takes numbers only, not text. The upper bound also keeps the cast to int within range.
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
  // Both bounds are included. Written as a negated "within", the test would turn away a NaN too,
  // since every comparison with one is false.
  if (!value.is_number() || !(value.get<double>() >= min && value.get<double>() <= max)) {
    std::ostringstream range;
    // A stream writes a bound of 0.1 as 0.1, where std::to_string would give 0.100000.
    range << "expected a number from " << min << " to " << max;
    fail(where, range.str());
  }
  return value.get<double>();
}

std::string readText(const json& value, const std::string& where, std::size_t maxLength) {
  if (!value.is_string()) fail(where, "expected text");
  auto text = value.get<std::string>();
  // The length is in bytes: a letter that takes two bytes in UTF-8 counts twice.
  if (text.size() > maxLength) fail(where, "longer than " + std::to_string(maxLength) + " characters");
  // JSON can bring in a zero character as an escape, and std::string keeps it like any other.
  if (text.find('\0') != std::string::npos) fail(where, "holds a zero character");
  return text;
}

// Wraps a parser of text, passed as a plain function whose return type settles Parsed. A value
// that is not text and text the parser rejects get the same message.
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
  // Starts from the expected product, not from an override given earlier, so fields left out
  // always mean the expected values.
  protocol::ComponentRecord product = protocol::kExpectedProduct;
  const auto read16 = [&](std::string_view name, std::uint16_t& target) {
    if (value.contains(name))
      target = static_cast<std::uint16_t>(readUnsigned(value[name], field(where, name), 0xFFFF));
  };
  read16("kind", product.kind);
  // The description's names differ from the record's: product is stored as component, vendor as
  // variant and options as major.
  read16("product", product.component);
  read16("vendor", product.variant);
  read16("options", product.major);
  return product;
}

// Blocks count from 1 within each component.
std::uint32_t readBlockNumber(const json& value, const std::string& where) {
  // Zero is refused because no block carries that number, so a fault on it would never strike.
  // Text is not taken here.
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() < 1 ||
      value.get<std::uint64_t>() > 0xFFFFFFFF)
    fail(where, "expected a block number from 1 to 4294967295");
  return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

// One byte, used for the selector of a request fault as well as for status answers.
std::uint8_t readStatus(const json& value, const std::string& where) {
  return static_cast<std::uint8_t>(readUnsigned(value, where, 0xFF));
}

// A request code by its name ("REQ_CHANNEL_MAP") or its number.
std::uint8_t readRequestCode(const json& value, const std::string& where) {
  if (value.is_string()) {
    // Searches all 256 codes for the name. The counter is wider than a byte because a byte would
    // wrap from 255 to 0 and the loop would never end.
    for (unsigned code = 0; code <= 0xFF; ++code) {
      const auto known = protocol::requestCodeOf(static_cast<std::uint8_t>(code));
      if (known && protocol::requestName(*known) == value.get<std::string>())
        return static_cast<std::uint8_t>(code);
    }
    // Text that is neither a name nor a number gets a message about names; number text such as
    // "0x48" goes on to readUnsigned, which checks its range.
    if (!parseId(value.get<std::string>()))
      fail(where, "expected a request name such as \"REQ_CHANNEL_MAP\" or a code");
  }
  return static_cast<std::uint8_t>(readUnsigned(value, where, 0xFF));
}

// A count of at least one, for how often a request fault strikes and for the number of answers
// before a silence.
std::uint32_t readTimes(const json& value, const std::string& where) {
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() < 1 ||
      value.get<std::uint64_t>() > 0xFFFFFFFF)
    fail(where, "expected a number from 1 to 4294967295");
  return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

RequestFault readRequestFault(const json& value, const std::string& where) {
  if (!value.is_object()) fail(where, "expected an object with \"request\" and \"status\" or \"silent\"");
  rejectUnknownKeys(value, {"request", "selector", "status", "silent", "times"}, where);
  if (!value.contains("request")) fail(where, "no \"request\"");
  // The code comes first because the selector check below depends on it.
  RequestFault fault{.code = readRequestCode(value["request"], field(where, "request"))};
  if (value.contains("selector")) {
    if (fault.code != static_cast<std::uint8_t>(protocol::RequestCode::REQ_GET_COMPONENT))
      fail(field(where, "selector"), "only REQ_GET_COMPONENT has a selector");
    fault.selector = readStatus(value["selector"], field(where, "selector"));
  }
  // A false "silent" counts the same as none at all.
  const bool silent = value.contains("silent") && readBool(value["silent"], field(where, "silent"));
  // Equal means both or neither were given. A status alone compares true with false and passes,
  // silence alone compares false with true and passes; both together, or nothing, compare equal
  // and fail.
  if (value.contains("status") == silent) fail(where, "give either \"status\" or \"silent\": true");
  // For a silent fault the status stays empty, which is how RequestFault says that no answer is
  // sent.
  if (value.contains("status")) fault.status = readStatus(value["status"], field(where, "status"));
  if (value.contains("times")) fault.times = readTimes(value["times"], field(where, "times"));
  return fault;
}

PathFault readPathFault(const json& value, const std::string& where) {
  if (!value.is_object()) fail(where, "expected an object with \"path\" and \"read\" or \"write\"");
  rejectUnknownKeys(value, {"path", "read", "write"}, where);
  if (!value.contains("path")) fail(where, "no \"path\"");
  PathFault fault{.path = readText(value["path"], field(where, "path"), protocol::kMaxBody)};
  // A misspelt path would match no request, and the fault would quietly do nothing.
  if (!isKnownPath(fault.path))
    fail(field(where, "path"), "\"" + fault.path + "\" is not a value of the bridges");
  if (value.contains("read")) fault.refuseRead = readStatus(value["read"], field(where, "read"));
  if (value.contains("write")) fault.refuseWrite = readStatus(value["write"], field(where, "write"));
  // A path alone would refuse neither reads nor writes.
  if (!fault.refuseRead && !fault.refuseWrite)
    fail(where, "give the status of a \"read\" or \"write\" refusal");
  return fault;
}

// Reads a list with one reader per item and adds the index to the place, so a bad second entry is
// reported at "faults.paths[1]". One bad item fails the whole list.
template <typename Item>
std::vector<Item> readList(const json& value, const std::string& where,
                           Item (*readItem)(const json&, const std::string&)) {
  if (!value.is_array()) fail(where, "expected a list");
  std::vector<Item> items;
  for (std::size_t i = 0; i < value.size(); ++i)
    items.push_back(readItem(value[i], where + "[" + std::to_string(i) + "]"));
  return items;
}

}  // namespace

// Lays the given fields over the faults passed in: a field left out keeps its value, null puts
// back the default, and anything else replaces it. It works on a copy, so a failure halfway leaves
// the caller's faults untouched. Each field is checked by itself here; execute puts the result
// through faultsProblem as well.
Faults readFaults(const json& value, Faults faults, const std::string& where) {
  if (!value.is_object()) fail(where, "expected an object");
  rejectUnknownKeys(
      value,
      {"silent", "refuseControl", "dropShare", "replyDelayMs", "duplicateReplies", "answerAsProduct",
       "mismatchedSerial", "refuseAnnouncement", "dropBlock", "dropBlockShare", "refuseBlock",
       "refuseFinalChecksum", "requests", "paths", "silentAfter", "silentSeconds", "discoveryOnly"},
      where);
  // Supplies the values for null fields, so the defaults are written only once, in Faults.
  const Faults none;
  // A null field goes back to no fault: the control channel switches faults off that way.
  const auto reset = [&](std::string_view name) { return value.contains(name) && value[name].is_null(); };
  const auto at = [&](std::string_view name) { return field(where, name); };
  const auto has = [&](std::string_view name) { return value.contains(name) && !value[name].is_null(); };

  if (reset("silent")) faults.silent = none.silent;
  if (has("silent")) faults.silent = readBool(value["silent"], at("silent"));
  if (reset("refuseControl")) faults.refuseControl = none.refuseControl;
  if (has("refuseControl")) faults.refuseControl = readBool(value["refuseControl"], at("refuseControl"));
  if (reset("dropShare")) faults.dropShare = none.dropShare;
  if (has("dropShare")) faults.dropShare = readNumber(value["dropShare"], at("dropShare"), 0, 1);
  if (reset("replyDelayMs")) faults.replyDelay = none.replyDelay;
  if (has("replyDelayMs")) {
    const double ms = readNumber(value["replyDelayMs"], at("replyDelayMs"), 0, kMaxReplyDelayMs);
    // Parts of a millisecond count: 2.5 becomes 2500 microseconds. Rounding keeps a tiny
    // floating-point error from costing a whole microsecond.
    faults.replyDelay = std::chrono::microseconds{std::llround(ms * 1000)};
  }
  if (reset("duplicateReplies")) faults.duplicateReplies = none.duplicateReplies;
  if (has("duplicateReplies"))
    faults.duplicateReplies = readBool(value["duplicateReplies"], at("duplicateReplies"));
  if (reset("answerAsProduct")) faults.answerAsProduct = none.answerAsProduct;
  // Replaces an earlier product record completely, since readProduct does not look at it.
  if (has("answerAsProduct"))
    faults.answerAsProduct = readProduct(value["answerAsProduct"], at("answerAsProduct"));
  if (reset("mismatchedSerial")) faults.mismatchedSerial = none.mismatchedSerial;
  if (has("mismatchedSerial"))
    faults.mismatchedSerial = readBool(value["mismatchedSerial"], at("mismatchedSerial"));
  if (reset("refuseAnnouncement")) faults.refuseAnnouncement = none.refuseAnnouncement;
  if (has("refuseAnnouncement"))
    faults.refuseAnnouncement = readBool(value["refuseAnnouncement"], at("refuseAnnouncement"));
  if (reset("dropBlock")) faults.dropBlock = none.dropBlock;
  if (has("dropBlock")) faults.dropBlock = readBlockNumber(value["dropBlock"], at("dropBlock"));
  if (reset("dropBlockShare")) faults.dropBlockShare = none.dropBlockShare;
  if (has("dropBlockShare"))
    faults.dropBlockShare = readNumber(value["dropBlockShare"], at("dropBlockShare"), 0, 1);
  if (reset("refuseBlock")) faults.refuseBlock = none.refuseBlock;
  if (has("refuseBlock")) faults.refuseBlock = readBlockNumber(value["refuseBlock"], at("refuseBlock"));
  if (reset("refuseFinalChecksum")) faults.refuseFinalChecksum = none.refuseFinalChecksum;
  if (has("refuseFinalChecksum"))
    faults.refuseFinalChecksum = readBool(value["refuseFinalChecksum"], at("refuseFinalChecksum"));
  if (reset("requests")) faults.requests = none.requests;
  // A list replaces the earlier one and is not added to it: to keep an old request fault, the
  // command must repeat it. An empty list clears the faults just as null does. The same goes for
  // paths.
  if (has("requests")) faults.requests = readList(value["requests"], at("requests"), &readRequestFault);
  if (reset("paths")) faults.paths = none.paths;
  if (has("paths")) faults.paths = readList(value["paths"], at("paths"), &readPathFault);
  if (reset("silentAfter")) faults.silentAfter = none.silentAfter;
  // Zero is refused; for a bridge that never answers there is "silent".
  if (has("silentAfter")) faults.silentAfter = readTimes(value["silentAfter"], at("silentAfter"));
  if (reset("silentSeconds")) faults.silentFor = none.silentFor;
  if (has("silentSeconds")) {
    const double seconds = readNumber(value["silentSeconds"], at("silentSeconds"), 0, kMaxRestartSeconds);
    // Stored as silentFor. Without it, a silence begun by silentAfter lasts for good.
    faults.silentFor = std::chrono::microseconds{std::llround(seconds * 1e6)};
  }
  if (reset("discoveryOnly")) faults.discoveryOnly = none.discoveryOnly;
  if (has("discoveryOnly")) faults.discoveryOnly = readBool(value["discoveryOnly"], at("discoveryOnly"));
  return faults;
}

// Accepts three shapes: a single level such as 40, a list of levels, or an object that can also
// set the step and the repeat. What the object leaves out keeps the defaults of SignalScript.
SignalScript readSignal(const json& value, const std::string& where) {
  const auto readLevels = [](const json& list, const std::string& at) {
    // An empty list is refused, so a script read here has at least one level.
    if (!list.is_array() || list.empty()) fail(at, "expected a list of levels from 0 to 255");
    std::vector<std::uint8_t> levels;
    for (std::size_t i = 0; i < list.size(); ++i)
      levels.push_back(
          static_cast<std::uint8_t>(readUnsigned(list[i], at + "[" + std::to_string(i) + "]", 0xFF)));
    return levels;
  };
  SignalScript signal;
  // Tests for any number, not just an unsigned one, so that -3 or 4.5 reaches readUnsigned and
  // gets its message about the range. A single level given as text is refused, though text is
  // taken inside a list.
  if (value.is_number()) {
    signal.levels = {static_cast<std::uint8_t>(readUnsigned(value, where, 0xFF))};
  } else if (value.is_array()) {
    signal.levels = readLevels(value, where);
  } else if (value.is_object()) {
    rejectUnknownKeys(value, {"levels", "stepSeconds", "repeat"}, where);
    if (!value.contains("levels")) fail(where, "no \"levels\"");
    signal.levels = readLevels(value["levels"], field(where, "levels"));
    if (value.contains("stepSeconds")) {
      const double seconds =
          readNumber(value["stepSeconds"], field(where, "stepSeconds"), 0.1, kMaxRestartSeconds);
      signal.step = std::chrono::microseconds{std::llround(seconds * 1e6)};
    }
    if (value.contains("repeat")) signal.repeat = readBool(value["repeat"], field(where, "repeat"));
  } else {
    fail(where,
         "expected a level from 0 to 255, a list of levels, or {\"levels\", \"stepSeconds\", \"repeat\"}");
  }
  return signal;
}

namespace {

std::array<std::uint16_t, protocol::kIdentityWords> readIdentity(const json& value,
                                                                 const std::string& where) {
  // The count must match exactly, as the loop below reads one entry for each word.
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
  // A value that is not an unsigned number becomes 0 and meets the same refusal as an unknown
  // form.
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
    // A plain number is a count, not a channel: 11 means channels 1 to 11. The single channel 11
    // is written as [11].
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
    // Channel n is bit n - 1, so channel 6 sets 1 << 5, or 32. The list [1, 6, 11] adds up to 1 +
    // 32 + 1024 = 1057, or 0x421.
    const auto bit = static_cast<std::uint16_t>(1u << (channel.get<std::uint64_t>() - 1));
    // Setting a bit twice would change nothing, so a repeated channel has to be caught here.
    if ((channels.bits & bit) != 0) fail(at, "channel " + channel.dump() + " is listed twice");
    channels.bits |= bit;
  }
  return channels;
}

// The same set as readChannels but given as raw bits: 0x421 stands for channels 1, 6 and 11. Zero
// passes the range check, so a map without channels is left to valid().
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
    // Values must be text: "6" is taken, the number 6 is not. The path is quoted in the place
    // because it has slashes of its own.
    settings.emplace(path, readText(text, where + "[\"" + path + "\"]", protocol::kMaxBody));
  }
  return settings;
}

// A field of a component record: a number, "0x" hexadecimal text, or a name of the identifier
// table ("HW_COMP_PCM").
std::uint16_t readComponentField(const json& value, const std::string& where) {
  if (value.is_string()) {
    // Names are tried before numbers. Text that is neither fails with a message that mentions
    // names, and number text goes on to the 16-bit range check.
    if (const auto named = protocol::findComponentValue(value.get<std::string>())) return *named;
    if (!parseId(value.get<std::string>()))
      fail(where, "expected a number, \"0x\" hexadecimal text or an identifier name such as \"HW_COMP_PCM\"");
  }
  return static_cast<std::uint16_t>(readUnsigned(value, where, 0xFFFF));
}

// A hardware or boot-code record over the factory one; its kind stays.
protocol::ComponentRecord readRecord(const json& value, protocol::ComponentRecord record,
                                     const std::string& where) {
  if (!value.is_object())
    fail(where, "expected an object with component, variant, major, minor, aux, value or version");
  rejectUnknownKeys(value, {"component", "variant", "major", "minor", "aux", "value", "version"}, where);
  // A version fills major and minor, so giving both would leave one of them silently overwritten.
  if (value.contains("version") && (value.contains("major") || value.contains("minor")))
    fail(where, "give \"version\" or \"major\" and \"minor\", not both");
  // Fields left out keep what the record passed in holds.
  const auto read16 = [&](std::string_view name, std::uint16_t& target) {
    if (value.contains(name)) target = readComponentField(value[name], field(where, name));
  };
  read16("component", record.component);
  read16("variant", record.variant);
  read16("major", record.major);
  read16("minor", record.minor);
  read16("aux", record.aux);
  if (value.contains("value")) {
    const std::uint32_t bits = readUnsigned(value["value"], field(where, "value"), 0xFFFFFFFF);
    // The 32 bits are split with the high word first: 0x12345678 becomes 0x1234 and 0x5678.
    record.extra = {static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits)};
  }
  if (value.contains("version")) {
    const auto version =
        readParsed(value["version"], field(where, "version"), &parseFirmware, "a version such as \"1.05\"");
    record.major = version.major;
    record.minor = version.minor;
  }
  return record;
}

FixedTexts readTexts(const json& value, const std::string& where) {
  if (!value.is_object()) fail(where, "expected an object with eventLog, roamLog or forwardTable");
  rejectUnknownKeys(value, {"eventLog", "roamLog", "forwardTable"}, where);
  FixedTexts texts;
  const auto read = [&](std::string_view name, std::optional<std::string>& target) {
    // A text left out stays unset, and the bridge makes up its own. An empty text is still a fixed
    // one and is answered as it stands. The limit is what one text answer can hold.
    if (value.contains(name)) target = readText(value[name], field(where, name), kMaxTextAnswer);
  };
  read("eventLog", texts.eventLog);
  read("roamLog", texts.roamLog);
  read("forwardTable", texts.forwardTable);
  return texts;
}

}  // namespace

// One listed bridge: what it gives, over the generated bridge of its position.
BridgeConfig readBridge(const json& value, BridgeConfig bridge, const std::string& where) {
  if (!value.is_object()) fail(where, "expected an object");
  rejectUnknownKeys(value, {"id",       "serial",      "mac",      "ip",          "station",
                            "essid",    "form",        "firmware", "identity",    "password",
                            "channels", "channelMap",  "rssi",     "channelZero", "restartSeconds",
                            "settings", "rawSettings", "hardware", "bootCode",    "signal",
                            "texts",    "faults"},
                    where);
  // Faults are read ahead of the serial number because mismatchedSerial decides below whether the
  // id follows from it.
  if (value.contains("faults"))
    bridge.faults = readFaults(value["faults"], bridge.faults, field(where, "faults"));

  // The id and the serial number go together: whichever is given decides the other.
  const bool hasId = value.contains("id");
  const bool hasSerial = value.contains("serial");
  if (hasId) bridge.id = readUnsigned(value["id"], field(where, "id"), 0xFFFFFFFF);
  if (hasSerial) bridge.serial = readText(value["serial"], field(where, "serial"), protocol::kSerialWidth);
  // With only an id, a serial number that fits it is made up. With both given, neither is changed
  // here, and whether they agree is left to the check of the whole configuration.
  if (hasId && !hasSerial) bridge.serial = serialForId(bridge.id);
  // A serial number meant not to match must not decide the id, so in that case the bridge keeps
  // the id of its generated base.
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
  // Both would write the same two identity words, and the later one would win unnoticed.
  if (value.contains("firmware") && value.contains("identity")) {
    fail(where,
         "give \"firmware\" or \"identity\", not both (the firmware version is identity words 7 and 8)");
  }
  if (value.contains("firmware")) {
    // Changes only the two version words; the rest of the identity stays that of the generated
    // bridge.
    bridge.setFirmware(readParsed(value["firmware"], field(where, "firmware"), &parseFirmware,
                                  "a version such as \"1.05\""));
  }
  if (value.contains("identity")) bridge.identity = readIdentity(value["identity"], field(where, "identity"));
  if (value.contains("password"))
    bridge.password = readText(value["password"], field(where, "password"), protocol::kMaxBody);
  // Two spellings of one value, as both fill bridge.channels.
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
  // Replaces the settings of the base as a whole instead of merging path by path.
  if (value.contains("settings")) bridge.settings = readSettings(value["settings"], field(where, "settings"));
  if (value.contains("rawSettings"))
    bridge.rawSettings = readSettings(value["rawSettings"], field(where, "rawSettings"));
  if (value.contains("hardware"))
    bridge.hardware = readRecord(value["hardware"], bridge.hardware, field(where, "hardware"));
  if (value.contains("bootCode"))
    bridge.bootCode = readRecord(value["bootCode"], bridge.bootCode, field(where, "bootCode"));
  if (value.contains("signal")) bridge.signal = readSignal(value["signal"], field(where, "signal"));
  if (value.contains("texts")) bridge.texts = readTexts(value["texts"], field(where, "texts"));
  // Only the single fields have been checked so far. Whoever calls this must still have the whole
  // configuration checked, as parseDescription does with configProblem.
  return bridge;
}

Description parseDescription(std::string_view text) {
  json document;
  try {
    // Parsed with exceptions on, unlike in the control channel, because the error text tells where
    // in the document the mistake is.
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
  // A missing list counts as empty, but a null one is refused below as not a list.
  const json listed = document.contains("bridges") ? document["bridges"] : json::array();
  if (!listed.is_array()) fail("bridges", "expected a list of bridges");
  const auto total = listed.size() + static_cast<std::size_t>(generated);
  // Checked before anything is generated, which also keeps the cast of the total to int in range.
  // Listed and generated bridges share the limit.
  if (total > static_cast<std::size_t>(kMaxGeneratedBridges)) {
    fail("description", "more than " + std::to_string(kMaxGeneratedBridges) + " bridges");
  }

  // Every bridge starts as the generated bridge of its position, so what a listed bridge leaves
  // out is still distinct from its neighbours.
  auto defaults = generateBridges(static_cast<int>(total), description.seed);
  // Where each id was first used, for the message about a clash.
  std::map<std::uint32_t, std::string> owners;
  for (std::size_t i = 0; i < total; ++i) {
    const bool isListed = i < listed.size();
    const std::string where = isListed ? "bridges[" + std::to_string(i) + "]"
                                       : "generated bridge " + std::to_string(i - listed.size() + 1);
    BridgeConfig bridge =
        isListed ? readBridge(listed[i], std::move(defaults[i]), where) : std::move(defaults[i]);
    // Runs on the finished bridge, since it judges fields together, and on generated bridges as
    // well as listed ones.
    if (const auto problem = configProblem(bridge)) fail(where, *problem);
    // try_emplace leaves the first owner in place, so the message can name it. A listed bridge
    // that takes the id of a generated one is an error here, whereas the add command passes over
    // such a position.
    if (const auto [owner, fresh] = owners.try_emplace(bridge.id, where); !fresh) {
      fail(where, "id " + formatId(bridge.id) + " is also the id of " + owner->second);
    }
    description.bridges.push_back(std::move(bridge));
  }
  return description;
}

Description readDescriptionFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // errno is read at once, before another library call can change it.
  if (!file) throw DescriptionError(path + ": cannot be read: " + std::strerror(errno));
  std::ostringstream text;
  // An empty file gives empty text, which parseDescription refuses as invalid JSON.
  text << file.rdbuf();
  try {
    return parseDescription(text.str());
  } catch (const DescriptionError& error) {
    // Puts the file's path in front, so a message leads from the file to the field, as in
    // "net.json: bridges[0].ip: expected ...".
    throw DescriptionError(path + ": " + error.what());
  }
}

}  // namespace wbu::sim
