#pragma once

// Everything `wbu image info` shows of an image file, found with the library's own reader, and
// the soundness check that `wbu upgrade` makes before anything goes to a bridge.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "protocol/firmware_image.h"

namespace wbu::cli {

struct EntryReport {
  protocol::DirectoryEntry entry;
  std::uint32_t blocks = 0;  // as many as the reader sends: the length in 1036-byte blocks, rounded up
  std::uint32_t badBlocks = 0;
  std::optional<std::uint32_t> firstBadBlock;  // counted from 1
  std::optional<std::uint32_t> cutShortAt;     // the block the file ends in, counted from 1
  bool shadowed = false;  // a later entry has an equal record, so the reader never takes this one
};

struct ImageInspection {
  std::uint64_t size = 0;
  std::string magic;  // the first 16 bytes, or as many as there are
  std::optional<std::uint32_t> checksumEnd;
  std::optional<std::uint32_t> storedChecksum;
  std::optional<std::uint32_t> computedChecksum;  // nothing when the file ends before the checksum end
  protocol::ImageCode code = protocol::ImageCode::CannotOpen;  // of opening the image
  std::string cannotOpen;                                      // why, for code 2
  // The rest only once the header holds and the identity was read (the identity may be refused).
  std::optional<protocol::ComponentRecord> identity;
  std::optional<protocol::ImageTree> tree;
  protocol::ImageCode directoryCode = protocol::ImageCode::NoDirectoryPosition;
  std::vector<EntryReport> directory;
  std::vector<protocol::ComponentRecord> missing;  // in the tree but in no directory entry
  std::optional<protocol::Selection> selection;    // for the device records asked about

  // Empty for a sound image: it opens, its tree and directory read, every block holds and every
  // record of the tree has its data.
  std::vector<std::string> faults() const;
};

ImageInspection inspectImage(const std::filesystem::path& file,
                             const std::optional<protocol::DeviceRecords>& device = std::nullopt);

// What the image alone tells about the components a bridge takes when the interface reports only
// how many (count): for each place, the record that every selection of that length the tree
// allows has there, or nothing. Requirements that test the bridge's records count as either
// outcome; trees with too many outcomes to walk name nothing.
std::vector<std::optional<protocol::ComponentRecord>> knownComponents(const protocol::TreeNode& root,
                                                                      std::size_t count);

}  // namespace wbu::cli
