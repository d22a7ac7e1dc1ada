/*
 * Measures what memory, file reading and image opening cost on their own, writes the sample
 * upgrade image and finds the peak memory of another program. The three rate measurements share
 * one helper that times repeated passes and keeps the fastest; it gives 0 when a pass fails, which
 * the file and image runs turn into an empty result.
 */
#include "memory_runs.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>

#include "firmware/image_file.h"
#include "protocol/firmware_image.h"
#include "sample_image.h"

namespace wbu::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Keeps the best pass, the one least disturbed by other work: 1 MiB in 0.5 ms counts as about
// 2.1e9 bytes per second. One failed pass discards the earlier ones and gives 0.
template <typename Pass>
double bestBytesPerSecond(std::size_t bytes, int passes, Pass pass) {
  double best = 0;
  for (int i = 0; i < passes; ++i) {
    const auto start = Clock::now();
    if (!pass()) return 0;
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    best = std::max(best, static_cast<double>(bytes) / elapsed.count());
  }
  return best;
}

}  // namespace

// Expects a nonzero multiple of 8 bytes, which whole mebibytes satisfy. Otherwise the vectors
// would be shorter than the memcpy below, or the modulo would divide by zero.
MemoryBandwidth memoryBandwidth(std::size_t bytes, int passes) {
  std::vector<std::uint64_t> memory(bytes / sizeof(std::uint64_t));
  // Writing each word first brings the pages into memory, so the first read pass does not pay for
  // page faults.
  for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = i * 0x9E3779B97F4A7C15u;
  std::vector<std::uint64_t> copy(memory.size());
  std::uint64_t total = 0;
  MemoryBandwidth bandwidth;
  bandwidth.readBytesPerSecond = bestBytesPerSecond(bytes, passes, [&] {
    // Four independent sums keep the loads, not the additions, the limit.
    std::uint64_t a = 0, b = 0, c = 0, d = 0;
    // Steps by four words and would leave out up to three at the end; sizes in whole mebibytes
    // leave none.
    for (std::size_t i = 0; i + 4 <= memory.size(); i += 4) {
      a += memory[i];
      b += memory[i + 1];
      c += memory[i + 2];
      d += memory[i + 3];
    }
    total += a ^ b ^ c ^ d;
    return true;
  });
  bandwidth.copyBytesPerSecond = bestBytesPerSecond(bytes, passes, [&] {
    std::memcpy(copy.data(), memory.data(), bytes);
    // Using one copied word, at an index known only at run time, makes the copy's result count, so
    // the memcpy cannot be dropped.
    total += copy[total % copy.size()];
    return true;
  });
  // Printed nowhere, but keeps the passes from being optimised away.
  if (total == 1) std::cerr << "";
  return bandwidth;
}

std::optional<double> fileReadRate(const std::filesystem::path& file, int passes) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(file, error);
  if (error) return std::nullopt;
  std::vector<char> chunk(1 << 20);
  const double rate = bestBytesPerSecond(static_cast<std::size_t>(bytes), passes, [&] {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    ssize_t got = 0;
    // read() gives 0 at the end of the file and -1 on an error. Both end the loop, and the test of
    // got afterwards tells them apart.
    while ((got = ::read(descriptor, chunk.data(), chunk.size())) > 0) {
    }
    ::close(descriptor);
    return got == 0;
  });
  // An empty file also ends here, as 0 bytes over any time is a rate of 0.
  if (rate == 0) return std::nullopt;
  return rate;
}

std::optional<double> imageOpenRate(const std::filesystem::path& image, int passes) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(image, error);
  if (error) return std::nullopt;
  const double rate = bestBytesPerSecond(static_cast<std::size_t>(bytes), passes, [&] {
    // The file is opened anew in each pass, so that cost is part of the rate.
    return protocol::FirmwareImage::open(firmware::openImageFile(image)).code == protocol::ImageCode::Ok;
  });
  if (rate == 0) return std::nullopt;
  return rate;
}

bool writeUpgradeImage(const std::filesystem::path& file, std::size_t bytes) {
  const std::vector<std::uint8_t> image = testing::firmwareUpgradeImage(bytes);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return static_cast<bool>(out);
}

std::optional<long> peakMemoryOf(const std::vector<std::string>& command) {
  if (command.empty()) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    std::vector<char*> arguments;
    // execvp takes pointers to non-const characters but does not change the strings. They stay
    // valid because command outlives the call.
    for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
    // The null pointer marks the end of the argument list for execvp.
    arguments.push_back(nullptr);
    ::execvp(arguments[0], arguments.data());
    // Reached only when execvp fails. The child then leaves with _exit, which skips the exit
    // handlers and output buffers copied from the parent; status 127 makes the parent return
    // nothing.
    std::perror("wbubench: exec");
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this child, not a maximum over every child so far. A program killed
  // by a signal or ending with a nonzero status gives no figure.
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  // A reported 2048 becomes 2097152 bytes.
  return usage.ru_maxrss * 1024L;  // reported in KiB
}

}  // namespace wbu::bench
