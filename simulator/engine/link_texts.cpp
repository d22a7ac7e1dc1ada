#include "engine/link_texts.h"

#include <cstdio>

#include "engine/generate.h"
#include "engine/text_forms.h"

namespace wbu::sim {
namespace {

using std::chrono::seconds;

// A number from 0 to range - 1 drawn from the id and a salt.
std::uint64_t drawn(std::uint32_t id, std::uint64_t salt, std::uint64_t range) {
  return scramble((std::uint64_t{id} << 32) ^ salt) % range;
}

// A locally administered address, like the simulated bridges' own: no real vendor's.
MacAddress stationMac(std::uint32_t id, std::uint64_t salt) {
  const std::uint64_t bits = scramble((std::uint64_t{id} << 32) ^ (salt + 0x5000));
  return {0x02,
          0x57,
          0x43,
          static_cast<std::uint8_t>(bits >> 16),
          static_cast<std::uint8_t>(bits >> 8),
          static_cast<std::uint8_t>(bits)};
}

}  // namespace

std::string formatUptime(std::chrono::microseconds time) {
  const auto total = std::chrono::duration_cast<seconds>(time).count();
  char text[32];
  std::snprintf(text, sizeof text, "%04lld:%02lld:%02lld", static_cast<long long>(total / 3600),
                static_cast<long long>(total / 60 % 60), static_cast<long long>(total % 60));
  return text;
}

std::vector<std::string> associationLog(std::uint32_t id, std::chrono::microseconds now) {
  // The partner associates soon after the start; now and then the link drops and comes back,
  // sometimes through the second partner of the link.
  std::vector<std::string> lines;
  seconds at{static_cast<std::int64_t>(1 + drawn(id, 0, 4))};
  MacAddress partner{};
  for (std::uint64_t event = 0; at <= now; ++event) {
    const bool associates = event % 2 == 0;
    if (associates) partner = stationMac(id, drawn(id, event + 1, 4) == 0 ? 1 : 0);
    lines.push_back(formatUptime(at) + " " + formatMac(partner) +
                    (associates ? " associated" : " disassociated, beacons lost"));
    at += seconds{static_cast<std::int64_t>(associates ? 600 + drawn(id, event + 100, 6600)
                                                       : 2 + drawn(id, event + 100, 18))};
  }
  return lines;
}

std::vector<std::string> forwardTable(std::uint32_t id, std::chrono::microseconds now) {
  constexpr std::int64_t kAgeLimit = 300;  // entries are refreshed before they grow older
  std::vector<std::string> lines{"MAC address        port  age"};
  const auto elapsed = std::chrono::duration_cast<seconds>(now).count();
  const auto stations = 3 + drawn(id, 0x7000, 6);
  for (std::uint64_t station = 0; station < stations; ++station) {
    const bool wireless = station < 2 || drawn(id, 0x7100 + station, 3) == 0;  // the partners first
    const auto age =
        (static_cast<std::int64_t>(drawn(id, 0x7200 + station, kAgeLimit)) + elapsed) % kAgeLimit;
    char line[64];
    std::snprintf(line, sizeof line, "%s  %-4s  %lld", formatMac(stationMac(id, station)).c_str(),
                  wireless ? "wlan" : "lan", static_cast<long long>(age));
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace wbu::sim
