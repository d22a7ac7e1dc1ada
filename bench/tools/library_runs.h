#pragma once

#include <filesystem>
#include <optional>

namespace wbu::bench {

// Each run creates the WbuTalk object by activation, opens a session and scans first.

// Exchanges per second of GetChannel (one REQ_GET_VALUES exchange each) with the first bridge:
// the best of `windows` measurements of `seconds` each.
std::optional<double> libraryExchangeRate(double seconds, int windows);

// A firmware upload of `image` (one component) to the first bridge, `repeats` times, then its
// final checksum: the best blocks per second of the upload calls (announcements and the final
// checksum excluded).
struct UploadRun {
  double blocksPerSecond = 0;
  long blocks = 0;
};
std::optional<UploadRun> libraryUpload(const std::filesystem::path& image, int repeats);

// A scan: its wall time, the process's CPU time during it and the bridges found.
struct ScanRun {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  int bridges = 0;
};
std::optional<ScanRun> libraryScan();

}  // namespace wbu::bench
