/*
 * Times the firmware image reader on generated images held in memory, so no disk access enters the
 * figures. One benchmark opens an image afresh in each iteration; the other opens, selects and
 * seeks with the clock stopped, then times only the block reads. Their byte rates have different
 * bases: the whole image in the first, the blocks read in the second.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "protocol/firmware_image.h"
#include "sample_image.h"

namespace wbu::protocol {
namespace {

// Opening an image checks its whole-file checksum: a pass over every byte.
void BM_OpenImage(benchmark::State& state) {
  const auto image = testing::firmwareUpgradeImage(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto opened = FirmwareImage::open(std::make_unique<MemoryImageSource>(image));
    if (opened.code != ImageCode::Ok) state.SkipWithError("the sample image does not open");
    benchmark::DoNotOptimize(opened.image);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(image.size()));
}
BENCHMARK(BM_OpenImage)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

// Reading a component block by block, each block's checksum checked, as an upload does.
void BM_ReadEveryBlock(benchmark::State& state) {
  const auto image = testing::firmwareUpgradeImage(1 << 20);
  DeviceRecords device{};
  // The selection is made against this record. If it matches nothing in the sample image, the run
  // ends with an error instead of timing an empty loop.
  device[3] = {.kind = 258, .component = 0x8805, .variant = 0x9800, .major = 1, .minor = 5};
  std::array<std::uint8_t, kBlockSize> block{};
  std::int64_t blocks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto opened = FirmwareImage::open(std::make_unique<MemoryImageSource>(image));
    const Selection selection = opened.image->select(device);
    // The order matters: front() may be called only once the list is known not to be empty.
    if (selection.code != ImageCode::Ok || selection.components.empty() ||
        opened.image->seek(selection.components.front()) != ImageCode::Ok) {
      state.SkipWithError("the sample image selects nothing");
      break;
    }
    state.ResumeTiming();
    while (opened.image->readBlock(selection.components.front(), block).code == ImageCode::Ok) ++blocks;
  }
  // The count already runs over all iterations, so it is not multiplied by state.iterations().
  state.SetBytesProcessed(blocks * static_cast<std::int64_t>(kBlockSize));
}
BENCHMARK(BM_ReadEveryBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wbu::protocol
