#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The texts a bridge keeps about the stations it hears, made up deterministically from its id
// and the time: the same bridge at the same time always tells the same.
namespace wbu::sim {

// "HHHH:MM:SS" since the bridge was switched on, the time stamp of every log line.
std::string formatUptime(std::chrono::microseconds time);

// Associations and losses of the partner stations up to now, oldest first.
std::vector<std::string> associationLog(std::uint32_t id, std::chrono::microseconds now);

// A heading, then one line per station: MAC address, port ("lan" or "wlan"), seconds since heard.
std::vector<std::string> forwardTable(std::uint32_t id, std::chrono::microseconds now);

}  // namespace wbu::sim
