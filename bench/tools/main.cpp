// wbubench: one measurement per run, its figures printed as "name value" lines for scripts/bench.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "library_runs.h"
#include "memory_runs.h"
#include "pingpong.h"

namespace {

// The segment every run uses; the library reads the same variable.
std::optional<wbu::transport::Endpoint> endpoint() {
  // The shift leaves the first byte of the address: 0x7FFFFFFF gives 127 and passes, 0x0AFFFFFF
  // gives 10 and is refused. This keeps the benchmark's traffic off real networks.
  auto found = wbu::transport::endpointFromEnvironment();
  if (!found || found->broadcastAddress >> 24 != 127) {
    std::cerr << "wbubench: set WBU_ENDPOINT to a loopback segment, for example 127.255.255.255:20035:20036\n";
    return std::nullopt;
  }
  return found;
}

// Ten significant digits: 1048576 prints in full, while 12345678901 becomes 1.23456789e+10, so a
// reader of these lines must accept exponents.
void print(const char* name, double value) { std::printf("%s %.10g\n", name, value); }

// Prints a measurement that may have failed; the exit status.
int report(const char* name, std::optional<double> value) {
  // A failed measurement prints no figure, and the exit status 1 is what tells the caller.
  if (!value) return 1;
  print(name, *value);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace wbu::bench;
  CLI::App app{"wbubench - the measurements behind scripts/bench"};
  // Exactly one subcommand must be given, which the chain of branches below relies on.
  app.require_subcommand(1);
  // The subcommands share these variables, which is harmless because one runs per process. The
  // values here are the defaults: windows also serves as the upload's repeat count, so an upload
  // repeats three times unless told otherwise.
  double seconds = 1;
  int windows = 3;
  ExchangeSizes sizes;
  std::string image;
  std::size_t mebibytes = 1;
  int passes = 5;

  auto* echo = app.add_subcommand("echo", "Answer ping-pong datagrams at the bridge port until stopped");
  auto* pingpong = app.add_subcommand("pingpong", "Exchanges per second of two raw UDP round trips each");
  pingpong->add_option("--seconds", seconds, "How long each measurement lasts");
  pingpong->add_option("--windows", windows, "Measurements; the best counts");
  pingpong->add_option("--data-request", sizes.dataRequest, "Bytes of the second request");
  pingpong->add_option("--data-reply", sizes.dataReply, "Bytes of the second reply");
  auto* exchanges = app.add_subcommand("exchanges", "Exchanges per second of the library with the first bridge");
  exchanges->add_option("--seconds", seconds, "How long each measurement lasts");
  exchanges->add_option("--windows", windows, "Measurements; the best counts");
  auto* upload = app.add_subcommand("upload", "Upload an image to the first bridge; blocks per second");
  upload->add_option("IMAGE", image)->required()->check(CLI::ExistingFile);
  upload->add_option("--repeat", windows, "Uploads of the component; the best counts");
  auto* scan = app.add_subcommand("scan", "Scan once; wall time, CPU time and bridges found");
  auto* memory = app.add_subcommand("memory", "Read and copy bandwidth of memory, bytes per second");
  // The range is checked while parsing. Its upper end, 4096 << 20, is 2^32 bytes, which needs a
  // size_t wider than 32 bits.
  memory->add_option("--mib", mebibytes, "Size of the block read")->check(CLI::Range(1, 4096));
  memory->add_option("--passes", passes, "Passes; the best counts");
  auto* readFile = app.add_subcommand("read-file", "Bytes per second of reading a file, doing nothing else");
  readFile->add_option("FILE", image)->required()->check(CLI::ExistingFile);
  readFile->add_option("--passes", passes, "Passes; the best counts");
  auto* open = app.add_subcommand("open-image", "Bytes per second of opening an image (its checksum)");
  open->add_option("IMAGE", image)->required()->check(CLI::ExistingFile);
  open->add_option("--passes", passes, "Passes; the best counts");
  auto* make = app.add_subcommand("make-image", "Write an upgrade image for the simulated bridges");
  // Unlike the other image arguments this one need not exist yet, since the command writes it.
  make->add_option("IMAGE", image)->required();
  make->add_option("--mib", mebibytes, "Payload size")->check(CLI::Range(1, 4096));
  auto* peak = app.add_subcommand("peak-memory", "Run COMMAND [ARGS...]; its peak resident memory in bytes");
  // Leaves the words of COMMAND unparsed in remaining(), so that options meant for that program
  // are not taken as this one's.
  peak->prefix_command();
  // On a parse error or a request for help the macro returns from main, so nothing below runs with
  // half-read options.
  CLI11_PARSE(app, argc, argv);

  // The branches from here to the endpoint lookup touch only memory, files or a child process, so
  // they work without WBU_ENDPOINT.
  if (*make) return writeUpgradeImage(image, mebibytes << 20) ? 0 : 1;
  if (*memory) {
    const MemoryBandwidth bandwidth = memoryBandwidth(mebibytes << 20, passes);
    print("read_bytes_per_second", bandwidth.readBytesPerSecond);
    print("copy_bytes_per_second", bandwidth.copyBytesPerSecond);
    return 0;
  }
  if (*readFile) return report("bytes_per_second", fileReadRate(image, passes));
  if (*open) return report("bytes_per_second", imageOpenRate(image, passes));
  if (*peak) return report("peak_bytes", peakMemoryOf(peak->remaining()));

  // Every run from here on uses the network. Status 2 tells a missing or refused segment apart
  // from a failed measurement, which gives 1.
  const auto segment = endpoint();
  if (!segment) return 2;
  if (*echo) return serveEcho(*segment);
  if (*pingpong) return report("exchanges_per_second", pingPongRate(*segment, sizes, seconds, windows));
  // The library runs are not handed the segment, because the library reads the variable itself.
  // The check above still guards them, so it has to stay ahead of these branches.
  if (*exchanges) return report("exchanges_per_second", libraryExchangeRate(seconds, windows));
  if (*upload) {
    const auto run = libraryUpload(image, windows);
    if (!run) return 1;
    print("blocks", static_cast<double>(run->blocks));
    print("blocks_per_second", run->blocksPerSecond);
    return 0;
  }
  if (*scan) {
    const auto run = libraryScan();
    if (!run) return 1;
    print("bridges", run->bridges);
    print("wall_seconds", run->wallSeconds);
    print("cpu_seconds", run->cpuSeconds);
    return 0;
  }
  // Reached only if a subcommand is declared above without a branch of its own.
  return 2;
}
