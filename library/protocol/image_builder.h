#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/component_record.h"
#include "protocol/firmware_image.h"

namespace wbu::protocol {

// Splits a payload into checksummed blocks: each carries two header words (the block's number
// and the payload bytes it holds) and 1024 bytes of payload, padded with zeros.
std::vector<std::uint8_t> makeBlocks(std::span<const std::uint8_t> payload);

struct ImageComponent {
  std::uint16_t tag = 0;
  ComponentRecord record;
  std::vector<std::uint8_t> data;  // stored as given: normally whole blocks
};

struct ImageLayout {
  ComponentRecord identity;
  TreeNode root;
  std::vector<ImageComponent> components;  // directory entries in order, data after the directory
  std::optional<std::uint32_t> checksumEnd;  // default: the end of the file
};

// Writes an image: header, tree, directory, then the components' data; the checksum covers
// the words from offset 24 up to the checksum end.
std::vector<std::uint8_t> buildImage(const ImageLayout& layout);

}  // namespace wbu::protocol
