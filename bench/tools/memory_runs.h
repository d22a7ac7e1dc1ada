#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wbu::bench {

// The machine's memory bandwidth for one thread, the best of `passes` passes over `bytes`:
// reading sequentially, and copying (counted as bytes copied).
struct MemoryBandwidth {
  double readBytesPerSecond = 0;
  double copyBytesPerSecond = 0;
};
MemoryBandwidth memoryBandwidth(std::size_t bytes, int passes);

// Bytes per second of the best of `passes` reads of a whole file in 1 MiB chunks, with nothing
// done with the bytes: what bringing a file in from the page cache costs on its own.
std::optional<double> fileReadRate(const std::filesystem::path& file, int passes);

// Bytes per second of the best of `passes` openings of an image file with the library's reader,
// which checks the whole-file checksum; nothing when the file does not open as an image.
std::optional<double> imageOpenRate(const std::filesystem::path& image, int passes);

// Writes an image carrying firmware 2.18 for bridges running 1.x, with a payload of `bytes`.
bool writeUpgradeImage(const std::filesystem::path& file, std::size_t bytes);

// Runs a program and gives its peak resident memory in bytes; nothing when it fails.
std::optional<long> peakMemoryOf(const std::vector<std::string>& command);

}  // namespace wbu::bench
