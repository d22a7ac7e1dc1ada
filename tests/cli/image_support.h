/*
 * Supplies component records, a ready image layout and byte-level file helpers to tests that
 * build, damage and read firmware images. The records describe one bridge and the newer software
 * for it, and upgradeLayout() ties them into a tree whose firmware branch applies to firmware 1.x.
 * A test turns the layout into bytes with protocol::buildImage(), may then alter them, and calls
 * withChecksum() if the image should still pass the whole-file check.
 */
#pragma once

// Image files for the tests of wbu image and wbu upgrade.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "protocol/byte_reader.h"
#include "protocol/checksums.h"
#include "protocol/component_names.h"
#include "protocol/image_builder.h"

namespace wbu::testing {

using Bytes = std::vector<std::uint8_t>;

// The identity an image needs in order to open: image_test.cpp changes its minor version or its
// component and gets an open error for each.
constexpr protocol::ComponentRecord kImageIdentity{
    .kind = 258, .component = protocol::SW_COMP_RMU_FILE, .variant = protocol::SW_COPT_MAIN_NONE, .major = 1};

// This record and the next three make up a bridge's own set: hardware (kind 256), product (257),
// then boot code and firmware (both software, 258).
constexpr protocol::ComponentRecord kHardware{
    .kind = 256, .component = 0x1000, .variant = 0x2000, .major = 0x3000};
constexpr protocol::ComponentRecord kProduct{
    .kind = 257, .component = 0x8002, .variant = 0x9000, .major = 0xA000};
constexpr protocol::ComponentRecord kBoot{.kind = 258, .component = 0x1801, .variant = 0x2800, .major = 1};
constexpr protocol::ComponentRecord kFirmware{
    .kind = 258, .component = 0x8805, .variant = 0x9800, .major = 1, .minor = 5};
constexpr protocol::ComponentRecord kNewBoot{
    .kind = 258, .component = 0x1801, .variant = 0x2800, .major = 1, .minor = 1};
// Version 2.00 lies outside the 1.x range that upgradeLayout() asks for, so a bridge that already
// runs it is not offered it again.
constexpr protocol::ComponentRecord kNewFirmware{
    .kind = 258, .component = 0x8805, .variant = 0x9800, .major = 2};

// Byte i is i * 7 + 1 modulo 256: 1, 8, 15 and so on. The pattern repeats after 256 bytes, so full
// 1024-byte blocks of it hold the same data.
inline Bytes payload(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

// New boot code of one block for every bridge, and new firmware of three blocks for firmware 1.x.
inline protocol::ImageLayout upgradeLayout() {
  protocol::ImageLayout image;
  image.identity = kImageIdentity;
  image.root.records = {kNewBoot};
  // A node's requirement decides whether its children apply, not its own records. The new boot
  // code in the root is therefore offered to every bridge, and the firmware below it only where
  // the range holds.
  protocol::Requirement& firmware = image.root.requirement;
  firmware.kind = static_cast<std::uint16_t>(protocol::Requirement::Kind::Range);
  firmware.component = 0x8805;
  firmware.variant = 0x9800;
  firmware.minimumMajor = 1;
  firmware.maximumMajor = 1;
  firmware.maximumMinor = 99;
  image.root.children.resize(1);
  image.root.children[0].records = {kNewFirmware};
  // The records here have to match those in the tree, since a tree record without a directory
  // entry counts as a fault.
  image.components = {{1, kNewBoot, protocol::makeBlocks(payload(500))},
                      {2, kNewFirmware, protocol::makeBlocks(payload(3 * 1024))}};
  return image;
}

// The manifests and data files kept with the tests.
inline std::filesystem::path testImage(const std::string& name) {
  return std::filesystem::path(WBU_TEST_IMAGES) / name;
}

// A file that cannot be opened gives an empty result, not an error.
inline Bytes readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes can be read back as
// soon as this returns.
inline void writeBytes(const std::filesystem::path& file, const Bytes& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The whole-file checksum made to hold again after bytes inside its range were changed.
inline Bytes withChecksum(Bytes bytes) {
  // The word at byte 16 says where the checked range ends; the range starts at 24 and its sum is
  // stored at 20. An end of 48 gives (48 - 24) / 4 = 6 words. An end below 28 leaves no whole word
  // and sums nothing. The image needs at least 24 bytes, and the range must lie inside it.
  const std::uint32_t end = *protocol::ByteReader(bytes).be32(16);
  const std::size_t words = end < 28 ? 0 : (end - 24) / 4;
  protocol::putBe32(bytes, 20, protocol::dataSum(std::span(bytes).subspan(24, words * 4)));
  return bytes;
}

// Listing the directory opens a descriptor that is counted too, so only the difference between two
// counts means something.
inline std::size_t openDescriptors() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

}  // namespace wbu::testing
