/*
 * Serialises firmware images and their data blocks by appending big-endian fields to a growing
 * byte vector. makeBlocks turns a raw payload into numbered, summed blocks, which a caller can
 * store as the data of an ImageComponent. buildImage then lays out header, identity record, tree,
 * directory and data in one pass, and returns to the header at the end because the checksum needs
 * the finished bytes.
 */
#include "protocol/image_builder.h"

#include <algorithm>

#include "protocol/byte_reader.h"
#include "protocol/checksums.h"

namespace wbu::protocol {
namespace {

constexpr std::size_t kBlockPayload = 1024;

void putBe16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}
void putBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  putBe16(out, static_cast<std::uint16_t>(value >> 16));
  putBe16(out, static_cast<std::uint16_t>(value));
}
void putRecord(std::vector<std::uint8_t>& out, const ComponentRecord& record) {
  const auto bytes = record.toNetwork();
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The kind decides how much follows: a list writes its count and values, a range its four version
// bounds, and any other kind nothing beyond the kind itself.
void putRequirement(std::vector<std::uint8_t>& out, const Requirement& requirement) {
  putBe16(out, requirement.kind);
  if (requirement.kind == static_cast<std::uint16_t>(Requirement::Kind::List)) {
    putBe16(out, requirement.component);
    putBe16(out, requirement.variant);
    putBe16(out, static_cast<std::uint16_t>(requirement.values.size()));
    for (const std::uint16_t value : requirement.values) putBe16(out, value);
  } else if (requirement.kind == static_cast<std::uint16_t>(Requirement::Kind::Range)) {
    for (const std::uint16_t value : {requirement.component, requirement.variant, requirement.minimumMajor,
                                      requirement.minimumMinor, requirement.maximumMajor, requirement.maximumMinor}) {
      putBe16(out, value);
    }
  }
}

// Writes the tree depth first, each node ahead of its children. Records and children are preceded
// by their 16-bit counts, so neither may exceed 65535.
void putNode(std::vector<std::uint8_t>& out, const TreeNode& node) {
  putBe16(out, node.tag);
  putBe16(out, static_cast<std::uint16_t>(node.records.size()));
  for (const ComponentRecord& record : node.records) putRecord(out, record);
  putRequirement(out, node.requirement);
  putBe16(out, static_cast<std::uint16_t>(node.children.size()));
  for (const TreeNode& child : node.children) putNode(out, child);
}

}  // namespace

// For 1500 bytes this gives block 0 with 1024 bytes and block 1 with 476 bytes and 548 zeros of
// padding. An empty payload gives no blocks.
std::vector<std::uint8_t> makeBlocks(std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> blocks;
  for (std::size_t offset = 0, number = 0; offset < payload.size(); offset += kBlockPayload, ++number) {
    const std::size_t length = std::min(kBlockPayload, payload.size() - offset);
    const std::size_t start = blocks.size();
    putBe32(blocks, static_cast<std::uint32_t>(number));
    putBe32(blocks, static_cast<std::uint32_t>(length));
    blocks.insert(blocks.end(), payload.begin() + static_cast<std::ptrdiff_t>(offset),
                  payload.begin() + static_cast<std::ptrdiff_t>(offset + length));
    blocks.resize(start + kBlockSize - 4, 0);
    // The sum covers the two header words and the padding too. It is computed before putBe32 grows
    // the vector, so the span is still valid when read.
    putBe32(blocks, dataSum(std::span(blocks).subspan(start, kBlockSize - 4)));
  }
  return blocks;
}

std::vector<std::uint8_t> buildImage(const ImageLayout& layout) {
  std::vector<std::uint8_t> image{'Q', 'L', 'V', 'X', 'r', 'm', 'u', 'f', 'Q', 'l', 'V', 'x', 'R', 'M', 'U', '2'};
  putBe32(image, 0);  // checksum end and checksum, filled in last
  putBe32(image, 0);
  putRecord(image, layout.identity);
  putNode(image, layout.root);

  putBe16(image, static_cast<std::uint16_t>(layout.components.size()));
  const std::size_t directoryEntries = image.size();
  // Data starts right after the directory, whose size must be known before its first entry is
  // written. An entry is 28 bytes: tag and zero (4), record (16), offset (4) and length (4).
  std::uint64_t dataOffset = directoryEntries + layout.components.size() * 28;
  for (const ImageComponent& component : layout.components) {
    putBe16(image, component.tag);
    putBe16(image, 0);
    putRecord(image, component.record);
    putBe32(image, static_cast<std::uint32_t>(dataOffset));
    putBe32(image, static_cast<std::uint32_t>(component.data.size()));
    dataOffset += component.data.size();
  }
  // Must run in the same order as the directory loop and add no padding, or the offsets written
  // there no longer match.
  for (const ImageComponent& component : layout.components) {
    image.insert(image.end(), component.data.begin(), component.data.end());
  }

  const std::uint32_t end = layout.checksumEnd.value_or(static_cast<std::uint32_t>(image.size()));
  // Only whole words from offset 24 count: an end of 30 gives one word, an end below 28 none. An
  // end past the image is stored as given, but the sum stops at the last byte present.
  const std::size_t words = end < 28 ? 0 : (std::min<std::size_t>(end, image.size()) - 24) / 4;
  wbu::protocol::putBe32(image, 16, end);
  wbu::protocol::putBe32(image, 20, dataSum(std::span(image).subspan(24, words * 4)));
  return image;
}

}  // namespace wbu::protocol
