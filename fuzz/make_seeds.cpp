// Writes each harness's seeds into <directory>/<harness>/, one file per input.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/harnesses.h"
#include "fuzz/seeds.h"

// Returns 2 for wrong usage and 1 when a seed cannot be written; the first failure ends the run.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::filesystem::path top = argv[1];
  for (const auto& harness : wbu::fuzz::kHarnesses) {
    const std::filesystem::path directory = top / harness.name;
    std::filesystem::create_directories(directory);
    int number = 0;
    // Numbering restarts at 0 for each harness. A second run overwrites files of the same number
    // but leaves any higher-numbered ones in place.
    for (const auto& seed : wbu::fuzz::seedsFor(harness.name)) {
      std::ofstream out(directory / ("seed_" + std::to_string(number++)), std::ios::binary);
      out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
      // This also catches a file that could not be opened, since the stream is then already in a
      // failed state.
      if (!out) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", directory.c_str());
        return 1;
      }
    }
  }
  return 0;
}
