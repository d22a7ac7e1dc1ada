#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wbu::bench {

// Bytes per second of the best of `passes` read passes over `bytes` of memory: the machine's
// memory bandwidth for a single thread reading sequentially.
double memoryReadBandwidth(std::size_t bytes, int passes);

// Bytes per second of the best of `passes` openings of an image file with the library's reader,
// which checks the whole-file checksum; nothing when the file does not open as an image.
std::optional<double> imageOpenRate(const std::filesystem::path& image, int passes);

// Writes an image carrying firmware 2.18 for bridges running 1.x, with a payload of `bytes`.
bool writeUpgradeImage(const std::filesystem::path& file, std::size_t bytes);

// Runs a program and gives its peak resident memory in bytes; nothing when it fails.
std::optional<long> peakMemoryOf(const std::vector<std::string>& command);

}  // namespace wbu::bench
