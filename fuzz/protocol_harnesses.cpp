#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/datagrams.h"
#include "fuzz/harnesses.h"
#include "protocol/byte_reader.h"
#include "protocol/firmware_image.h"
#include "protocol/packet.h"
#include "protocol/trace.h"
#include "protocol/values.h"
#include "tests/support/trace_text.h"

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

bool isTraceText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); });
}

// Whether a password request shows its password's first byte or the data sum over it.
bool showsAPassword(Input datagram, const testing::ShownBytes& shown) {
  const protocol::ByteReader in(datagram);
  const auto code = protocol::requestCodeOf(in.u8(20).value_or(0xFF));
  if (in.size() < protocol::kDataOffset + 1 || !code || in.u8(21) != 0 ||
      protocol::requestSpec(*code).body == protocol::BodyLayout::Open || in.u8(protocol::kDataOffset) == 0) {
    return false;
  }
  for (std::size_t i = protocol::kDataOffset - 4; i <= protocol::kDataOffset; ++i) {
    if (shown[i]) return true;
  }
  return false;
}

}  // namespace

// Input: a byte whose bits say which of the first eight datagrams the workstation sent (it
// received the others), a byte of quarter seconds between one datagram and the next, then one
// group of datagrams.
bool traceReader(Input input) {
  const protocol::ByteReader in(input);
  const std::uint8_t sentBits = in.u8(0).value_or(0);
  const std::chrono::microseconds step{250000 * in.u8(1).value_or(0)};
  std::size_t offset = 2;
  const std::vector<Bytes> datagrams = readDatagrams(input, offset);
  protocol::TraceReader reader;
  std::chrono::microseconds now{0};
  for (std::size_t i = 0; i < datagrams.size(); ++i, now += step) {
    const Input datagram = datagrams[i];
    const bool sent = i < 8 && ((sentBits >> i) & 1u) != 0;
    const std::string text = reader.describe(
        sent ? protocol::TraceDirection::Sent : protocol::TraceDirection::Received, datagram, now);
    const auto traced = testing::readTrace(text);
    if (!isTraceText(text) || traced.size() != 1 || traced[0].bytes.size() != datagram.size()) return false;
    for (std::size_t b = 0; b < datagram.size(); ++b) {
      if (traced[0].bytes[b] && *traced[0].bytes[b] != datagram[b]) return false;
    }
    if (showsAPassword(datagram, traced[0].bytes)) return false;
    for (const protocol::TextSpan& span : protocol::secretBytes(datagram, {})) {
      if (span.length == 0 || span.offset + span.length > datagram.size()) return false;
    }
  }
  return true;
}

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
