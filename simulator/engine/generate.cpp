#include "engine/generate.h"

#include <array>
#include <cstdio>
#include <random>
#include <set>
#include <stdexcept>

#include "protocol/serial_id.h"

namespace wbu::sim {
namespace {

// The twelve-character serial "AABBDDDD00CE" stands for the id
// (a << 30) | (b << 24) | (d << 10) | c with AA = 05 + a (a from 0 to 3), BB = b, DDDD = d
// and c = 32 + (E - 'A'); its first four characters always number at least 103. Ids with bits
// the form leaves out (6 to 9), or with fields that digits and letters cannot spell (d above
// 9999, c outside 32 to 57), have no such serial.
constexpr std::uint32_t kMaxSerialD = 9999;
constexpr std::uint32_t kLowestSerialC = 32;
constexpr std::uint32_t kHighestSerialC = 32 + 25;

constexpr std::uint32_t kBitsOutsideTheForm = 0x3C0;

struct SerialFields {
  std::uint32_t a, b, d, c;
};

SerialFields fieldsOf(std::uint32_t id) {
  return {id >> 30, (id >> 24) & 63u, (id >> 10) & 16383u, id & 63u};
}

std::uint32_t idOf(const SerialFields& f) { return (f.a << 30) | (f.b << 24) | (f.d << 10) | f.c; }

bool hasTwelveCharacterSerial(const SerialFields& f) {
  return f.d <= kMaxSerialD && f.c >= kLowestSerialC && f.c <= kHighestSerialC;
}

// The next character of the same class, so that a changed serial still looks like one.
char stepped(char c) {
  if (c >= '0' && c <= '9') return c == '9' ? '0' : static_cast<char>(c + 1);
  if (c >= 'A' && c <= 'Z') return c == 'Z' ? 'A' : static_cast<char>(c + 1);
  if (c >= 'a' && c <= 'z') return c == 'z' ? 'a' : static_cast<char>(c + 1);
  return '0';
}

IpAddress generatedIp(std::uint32_t index) {
  // 10.0.0.2 onwards, 250 hosts to each last-octet run so that no address ends in 0, 1 or 255.
  const std::uint32_t run = index / 250;
  return {10, static_cast<std::uint8_t>(run >> 8), static_cast<std::uint8_t>(run),
          static_cast<std::uint8_t>(index % 250 + 2)};
}

MacAddress generatedMac(std::uint32_t index) {
  // A locally administered prefix: simulated bridges never pose as a real vendor's hardware.
  const std::uint32_t n = index + 1;
  return {0x02,
          0x57,
          0x42,
          static_cast<std::uint8_t>(n >> 16),
          static_cast<std::uint8_t>(n >> 8),
          static_cast<std::uint8_t>(n)};
}

}  // namespace

std::uint64_t scramble(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15u;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

std::string serialForId(std::uint32_t id) {
  const SerialFields f = fieldsOf(id);
  if ((id & kBitsOutsideTheForm) != 0 || !hasTwelveCharacterSerial(f)) return std::to_string(id);
  char text[13];
  std::snprintf(text, sizeof text, "%02u%02u%04u00A%c", 5 + f.a, f.b, f.d,
                static_cast<char>('A' + (f.c - kLowestSerialC)));
  return text;
}

std::string mismatchingSerial(const std::string& serial, std::uint32_t id) {
  if (protocol::deriveIdFromSerial(serial) != id) return serial;
  // The last characters weigh least in every serial form, so try them first.
  std::string changed = serial;
  for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
    const char original = *it;
    *it = stepped(original);
    if (protocol::deriveIdFromSerial(changed) != id) return changed;
    *it = original;
  }
  return std::to_string(id ^ 1u);  // all digits derive their own number
}

std::vector<BridgeConfig> generateBridges(int count, std::uint32_t seed) {
  if (count < 0 || count > kMaxGeneratedBridges) {
    throw std::invalid_argument("the number of generated bridges must be from 0 to " +
                                std::to_string(kMaxGeneratedBridges));
  }
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::uint32_t> a(0, 3), b(0, 63), d(0, kMaxSerialD),
      c(kLowestSerialC, kHighestSerialC);
  std::set<std::uint32_t> ids;
  std::vector<BridgeConfig> bridges;
  bridges.reserve(static_cast<std::size_t>(count));
  for (std::uint32_t index = 0; index < static_cast<std::uint32_t>(count); ++index) {
    std::uint32_t id;
    do {
      id = idOf({a(random), b(random), d(random), c(random)});
    } while (!ids.insert(id).second);

    BridgeConfig bridge;
    bridge.id = id;
    bridge.serial = serialForId(id);
    bridge.mac = generatedMac(index);
    bridge.ip = generatedIp(index);
    char station[24];
    std::snprintf(station, sizeof station, "bridge-%03u", index + 1);
    bridge.station = station;
    bridge.essid = "area-" + std::to_string(index % 3 + 1);
    bridge.setFirmware(kDefaultFirmware);
    // The channels of three regulatory domains in turn, so any few bridges show them all.
    bridge.channels = ChannelMap::firstChannels(std::array{13, 11, 14}[index % 3]);
    bridges.push_back(std::move(bridge));
  }
  return bridges;
}

}  // namespace wbu::sim
