#include <algorithm>
#include <array>
#include <memory>

#include "fuzz/harnesses.h"
#include "protocol/firmware_image.h"
#include "protocol/values.h"

namespace wbu::fuzz {
namespace {

constexpr std::string_view kUntouched = "untouched";

// The records of a firmware 1.5 bridge, as the image seeds expect them.
constexpr protocol::DeviceRecords kFixedDevice{
    protocol::ComponentRecord{.kind = 256, .component = 0x1000, .variant = 0x2000, .major = 0x3000},
    protocol::ComponentRecord{.kind = 257, .component = 0x8002, .variant = 0x9000, .major = 0xA000},
    protocol::ComponentRecord{.kind = 258, .component = 0x1801, .variant = 0x2800, .major = 1, .minor = 0},
    protocol::ComponentRecord{.kind = 258, .component = 0x8805, .variant = 0x9800, .major = 1, .minor = 5}};

constexpr std::size_t kDeviceRecordsSize = 4 * protocol::ComponentRecord::kSize;

}  // namespace

// Input: a byte whose low two bits give the number of items less one, then the answer.
bool valuesDecoder(Input input) {
  if (input.empty()) return true;
  std::array<protocol::PathItem, 4> items;
  for (protocol::PathItem& item : items) item.value = kUntouched;
  const auto used = std::span(items).first((input[0] & 3u) + 1u);
  const protocol::Status status = protocol::decodeGetValuesAnswer(input.subspan(1), used);
  return std::all_of(used.begin(), used.end(), [status](const protocol::PathItem& item) {
    return status == protocol::Status::Success ? item.value.size() <= protocol::kMaxValueLength
                                               : item.value == kUntouched;
  });
}

// Input: a byte whose low bit says whether the device's records are the input's last 64 bytes,
// then the image file.
bool image(Input input) {
  if (input.empty()) return true;
  Input file = input.subspan(1);
  protocol::DeviceRecords device = kFixedDevice;
  if ((input[0] & 1u) != 0 && file.size() >= kDeviceRecordsSize) {
    const Input tail = file.last(kDeviceRecordsSize);
    for (std::size_t i = 0; i < device.size(); ++i) {
      device[i] = protocol::ComponentRecord::fromNetwork(
          tail.subspan(i * protocol::ComponentRecord::kSize).first<protocol::ComponentRecord::kSize>());
    }
    file = file.first(file.size() - kDeviceRecordsSize);
  }
  auto opened = protocol::FirmwareImage::open(
      std::make_unique<protocol::MemoryImageSource>(std::vector<std::uint8_t>(file.begin(), file.end())));
  if (!opened.image) return true;
  const protocol::Selection selection = opened.image->select(device);
  if (selection.components.size() > protocol::kMaxSelection) return false;
  // Each block read that moves on takes a whole block of the file, so the file bounds them.
  const std::size_t maxBlocks = file.size() / protocol::kBlockSize;
  std::array<std::uint8_t, protocol::kBlockSize> block{};
  for (const protocol::ComponentRecord& component : selection.components) {
    if (opened.image->seek(component) != protocol::ImageCode::Ok) continue;
    std::size_t blocks = 0;
    while (opened.image->readBlock(component, block).code == protocol::ImageCode::Ok) {
      if (++blocks > maxBlocks) return false;
    }
  }
  return true;
}

}  // namespace wbu::fuzz
