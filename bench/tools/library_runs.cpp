/*
 * Measures the library from its caller's side, through the IWbuTalk interface: the rate of
 * GetChannel exchanges, the block rate of a firmware upload and the cost of a scan. Each run owns
 * its object through a smart pointer that closes the session and releases the object on every
 * return path. The exchange and upload runs need a scan that found a bridge, as they address the
 * first one by index 0; the scan run opens its own session so that it can time the scan itself.
 */
#include "library_runs.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>

#include "com/activation.h"
#include "com/bstr.h"
#include "component/iwbutalk.h"
#include "protocol/result_codes.h"
#include "rate.h"

namespace wbu::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The session is closed while the reference is still held, since the object may be gone after
// Release(). This also runs when OpenSession failed.
struct Release {
  void operator()(IWbuTalk* talk) const {
    talk->CloseSession();
    talk->Release();
  }
};
using Talk = std::unique_ptr<IWbuTalk, Release>;

Talk activate() {
  void* object = nullptr;
  const HRESULT result = com::createInstance(CLSID_WbuTalk, IID_IWbuTalk, &object);
  if (FAILED(result) || object == nullptr) {
    std::cerr << "wbubench: cannot create WbuTalk: " << com::describeHResult(result) << '\n';
    return nullptr;
  }
  return Talk(static_cast<IWbuTalk*>(object));
}

// An object with an open session and at least one bridge scanned.
Talk talkToSegment() {
  Talk talk = activate();
  if (!talk) return nullptr;
  INT count = 0;
  // The calls depend on each other from left to right, and the first failure stops the chain. The
  // count is read only after a successful scan.
  if (talk->OpenSession() != S_OK || talk->Scan() != S_OK || talk->GetDeviceCount(&count) != S_OK || count < 1) {
    std::cerr << "wbubench: no bridge answered the scan\n";
    return nullptr;
  }
  return talk;
}

// User plus system time of the whole process, so the work of threads other than the caller's is
// included.
double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Built once, at the first call, so later exchanges do not pay for making the string again.
const com::Bstr& password() {
  static const com::Bstr value(u"public");
  return value;
}

}  // namespace

std::optional<double> libraryExchangeRate(double seconds, int windows) {
  const Talk talk = talkToSegment();
  if (!talk) return std::nullopt;
  const auto rate = bestRate(seconds, windows, [&] {
    BSTR channel = nullptr;
    const bool read = talk->GetChannel(&channel, password().get(), 0) == S_OK;
    // By the rules of COM the caller owns the returned string. Without this, each exchange would
    // leak one.
    com::Bstr::adopt(channel);
    return read;
  });
  if (!rate) std::cerr << "wbubench: GetChannel failed\n";
  return rate;
}

std::optional<UploadRun> libraryUpload(const std::filesystem::path& image, int repeats) {
  const Talk talk = talkToSegment();
  if (!talk) return std::nullopt;
  const com::Bstr path(image.u16string());
  INT components = 0;
  INT retval = 0;
  // Captures retval by reference, so the message describes the result of the latest call. The
  // upgrade is cleaned up here, before the talk pointer closes the session.
  const auto fail = [&](const char* step) {
    std::cerr << "wbubench: " << step << ": " << describe(static_cast<UpgradeResult>(retval)) << '\n';
    talk->FWUPGCleanUp();
    return std::nullopt;
  };
  talk->FWUpgPrep(password().get(), 0, path.get(), &components, &retval);
  // The loop below uploads a single component, so an image with another count is turned away.
  if (retval != static_cast<INT>(UpgradeResult::Ready) || components != 1) return fail("FWUpgPrep");
  UploadRun run;
  // A new announcement starts the component again, on the bridge and in the image.
  for (int repeat = 0; repeat < repeats; ++repeat) {
    talk->FWUPGSeekComp(0, 0, password().get(), &retval);
    if (retval != static_cast<INT>(UpgradeResult::AnnouncementAccepted)) return fail("FWUPGSeekComp");
    long blocks = 0;
    // The clock starts after the announcement was accepted, which keeps that exchange out of the
    // rate.
    const auto start = Clock::now();
    for (;;) {
      INT percent = 0;
      talk->FWUPGUpload(0, 0, password().get(), &percent, &retval);
      // The call that reports completion adds its time but no block. If 100 calls send a block and
      // the 101st completes the component after 0.5 s, the rate is 200 blocks per second.
      if (retval == static_cast<INT>(UpgradeResult::ComponentComplete)) break;
      if (retval != static_cast<INT>(UpgradeResult::BlockSent)) return fail("FWUPGUpload");
      ++blocks;
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    run.blocks = blocks;
    run.blocksPerSecond = std::max(run.blocksPerSecond, static_cast<double>(blocks) / elapsed.count());
  }
  talk->FWUPGFinalChecksum(0, password().get(), &retval);
  if (retval != static_cast<INT>(UpgradeResult::ChecksumAccepted)) return fail("FWUPGFinalChecksum");
  talk->FWUPGCleanUp();
  return run;
}

std::optional<ScanRun> libraryScan() {
  const Talk talk = activate();
  if (!talk || talk->OpenSession() != S_OK) return std::nullopt;
  // CPU time is read just outside the wall clock's interval on both sides, so it covers the entire
  // scan.
  const double cpuBefore = cpuSeconds();
  const auto start = Clock::now();
  if (talk->Scan() != S_OK) return std::nullopt;
  ScanRun run;
  run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpuSeconds = cpuSeconds() - cpuBefore;
  INT count = 0;
  talk->GetDeviceCount(&count);
  run.bridges = count;
  return run;
}

}  // namespace wbu::bench
