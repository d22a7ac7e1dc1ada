/*
 * Times the packet work of an exchange in memory, with no socket: building requests, checking a
 * data reply and computing the two checksums. The builders get a new sequence number in each
 * iteration, while the reply and the checksum inputs are built once, outside the timed loops.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "protocol/checksums.h"
#include "protocol/codes.h"
#include "protocol/packet.h"

namespace wbu::protocol {
namespace {

constexpr std::uint32_t kDevice = 0x0401E240;
constexpr std::uint32_t kHost = 0x40A8010A;

void BM_BuildControlRequest(benchmark::State& state) {
  std::uint32_t sequence = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(buildControlRequest(kDevice, kHost, sequence++, RequestCode::REQ_GET_VALUES));
  }
}
BENCHMARK(BM_BuildControlRequest);

// A data request carrying a password and one firmware block, the largest the library sends.
void BM_BuildUploadRequest(benchmark::State& state) {
  // The body is 7 + 4 + 1036 = 1047 bytes. The byte rate counts these alone, not the header that
  // the builder adds.
  const std::vector<std::uint8_t> body(7 + 4 + 1036, 0x5A);
  std::uint32_t sequence = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(buildDataRequest(kDevice, kHost, sequence++, RequestCode::REQ_UPLOAD_BLOCK, body));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_BuildUploadRequest);

// What the library does with each datagram during an exchange: read the header, match it.
void BM_CheckDataReply(benchmark::State& state) {
  // Host and device stand in the opposite order to the requests, since a reply travels the other
  // way. The check below has to match kDevice, or the data would never be fetched and the
  // benchmark would time only the rejection.
  const auto reply = buildDataReply(kHost, kDevice, 7, std::vector<std::uint8_t>(static_cast<std::size_t>(state.range(0)), 1));
  for (auto _ : state) {
    const auto packet = PacketView::read(reply);
    benchmark::DoNotOptimize(packet && isDataReplyFrom(*packet, kDevice) ? dataReplyData(reply).size() : 0);
  }
}
BENCHMARK(BM_CheckDataReply)->Arg(1)->Arg(512)->Arg(1400);

void BM_HeaderSum(benchmark::State& state) {
  const auto request = buildControlRequest(kDevice, kHost, 7, RequestCode::REQ_GET_VALUES);
  // first(26) requires a request of at least 26 bytes; a shorter one would be undefined behaviour.
  for (auto _ : state) benchmark::DoNotOptimize(headerSum(std::span(request).first(26)));
}
BENCHMARK(BM_HeaderSum);

void BM_DataSum(benchmark::State& state) {
  const std::vector<std::uint8_t> data(static_cast<std::size_t>(state.range(0)), 0xA5);
  for (auto _ : state) benchmark::DoNotOptimize(dataSum(data));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
// The sizes are an odd length of 3, the 1036 bytes that end the upload body above, and 1 MiB for
// the sustained rate.
BENCHMARK(BM_DataSum)->Arg(3)->Arg(1036)->Arg(1 << 20);

}  // namespace
}  // namespace wbu::protocol
