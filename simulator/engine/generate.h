#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/bridge.h"

namespace wbu::sim {

inline constexpr int kMaxGeneratedBridges = 65536;
inline constexpr FirmwareVersion kDefaultFirmware{1, 5};

// A serial number that derives exactly this id: the twelve-character form where the id fits
// it, all digits otherwise.
std::string serialForId(std::uint32_t id);

// The serial itself when it does not derive the id; otherwise a variant of it that does not.
std::string mismatchingSerial(const std::string& serial, std::uint32_t id);

// A well-mixed 64-bit value of x: per-bridge variety that depends on x alone, the same on every
// platform (unlike the standard distributions).
std::uint64_t scramble(std::uint64_t x);

// count distinct bridges (ids, serials, MAC and IP addresses, station names), the same for the
// same seed. Throws std::invalid_argument for a count outside 0 to kMaxGeneratedBridges.
std::vector<BridgeConfig> generateBridges(int count, std::uint32_t seed);

}  // namespace wbu::sim
