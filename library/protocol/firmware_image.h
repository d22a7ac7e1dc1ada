#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "protocol/component_record.h"

namespace wbu::protocol {

// Outcome codes of the image reader. 0 to 18 are the format's own; the rest refuse images
// whose tree or directory cannot be what they claim.
enum class ImageCode : std::uint8_t {
  Ok = 0,
  CannotOpen = 2,
  NotAnImage = 3,
  OlderForm = 4,
  ChecksumMismatch = 5,
  BlockChecksumMismatch = 6,
  NoRequirement = 7,
  ComponentMismatch = 8,
  VariantMismatch = 9,
  NotListed = 10,
  WrongKind = 11,
  VersionOutOfRange = 12,
  NoTreePosition = 13,
  NoDirectoryPosition = 14,
  NotInDirectory = 15,
  NotCurrentEntry = 16,
  ShortBlock = 17,
  ComponentFinished = 18,
  TreeCutShort = 19,       // the tree runs past the end of the file
  TreeTooDeep = 20,        // nested deeper than kMaxTreeDepth
  SelectionTooLarge = 21,  // more than kMaxSelection records selected
  DirectoryCutShort = 22,  // the directory runs past the end of the file
  TreeTooLarge = 23,       // more than kMaxTreeNodes nodes
};

inline constexpr std::size_t kBlockSize = 1036;
inline constexpr std::size_t kMaxTreeDepth = 32;
inline constexpr std::size_t kMaxSelection = 32;
inline constexpr std::size_t kMaxTreeNodes = 4096;
inline constexpr std::size_t kImageHeaderSize = 40;  // magic, checksum end, checksum, identity

// Where an image's bytes come from: a file for programs, memory for tests and tools.
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  virtual std::uint64_t size() const = 0;
  // Fills bytes from offset; false when not all of them are there.
  virtual bool read(std::uint64_t offset, std::span<std::uint8_t> bytes) = 0;
};

class MemoryImageSource final : public ImageSource {
 public:
  explicit MemoryImageSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::span<std::uint8_t> bytes) override;

 private:
  std::vector<std::uint8_t> bytes_;
};

// The condition under which a tree node's children apply.
struct Requirement {
  enum class Kind : std::uint16_t { List = 512, Range = 513, None = 514 };
  std::uint16_t kind = static_cast<std::uint16_t>(Kind::None);
  std::uint16_t component = 0;
  std::uint16_t variant = 0;
  std::vector<std::uint16_t> values;  // list requirement
  std::uint16_t minimumMajor = 0, minimumMinor = 0, maximumMajor = 0, maximumMinor = 0;  // range requirement
};

// 0 when the device record satisfies the requirement, else the code that says why not.
ImageCode matchRequirement(const Requirement& requirement, const ComponentRecord& device);

// What every image's identity must satisfy.
Requirement imageIdentityRequirement();

struct TreeNode {
  std::uint16_t tag = 0;
  std::vector<ComponentRecord> records;
  Requirement requirement;
  std::vector<TreeNode> children;
};

struct ImageTree {
  ImageCode code = ImageCode::Ok;
  TreeNode root;
  std::uint64_t end = 0;  // where the directory starts
};

// Reads the tree that starts at position, within the bounds on depth and node count.
ImageTree readTree(ImageSource& source, std::uint64_t position);

struct DirectoryEntry {
  std::uint16_t tag = 0;
  ComponentRecord record;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// The device's own records, in the order hardware, product, boot code, firmware.
using DeviceRecords = std::array<ComponentRecord, 4>;

struct Selection {
  ImageCode code = ImageCode::Ok;
  std::vector<ComponentRecord> components;
};

struct BlockRead {
  ImageCode code = ImageCode::Ok;
  std::uint32_t percent = 0;
};

// An open firmware image: checked header, then selection, seek and block reads. Only the
// directory stays in memory; the tree is walked from the source and blocks are read one at a
// time.
class FirmwareImage {
 public:
  struct Opened;
  static Opened open(std::unique_ptr<ImageSource> source);

  const ComponentRecord& identity() const { return identity_; }

  // Walks the tree with the device's records: a node's records are always taken, its
  // requirement decides about its children.
  Selection select(const DeviceRecords& device);
  ImageCode seek(const ComponentRecord& wanted);
  BlockRead readBlock(const ComponentRecord& wanted, std::span<std::uint8_t, kBlockSize> block);

  // The tree as the file holds it.
  ImageTree tree();
  // The directory, read on first use; empty before select has found where it starts.
  struct Directory {
    ImageCode code = ImageCode::NoDirectoryPosition;
    std::vector<DirectoryEntry> entries;
  };
  Directory directory();
  ImageSource& source() { return *source_; }

 private:
  explicit FirmwareImage(std::unique_ptr<ImageSource> source) : source_(std::move(source)) {}
  ImageCode loadDirectory();
  const DirectoryEntry* currentEntry() const;

  std::unique_ptr<ImageSource> source_;
  ComponentRecord identity_;
  std::optional<std::uint64_t> treePosition_;
  std::optional<std::uint64_t> directoryPosition_;
  std::optional<std::vector<DirectoryEntry>> directory_;
  std::size_t current_ = 0;
  std::uint64_t position_ = 0;
};

struct FirmwareImage::Opened {
  ImageCode code = ImageCode::CannotOpen;
  std::unique_ptr<FirmwareImage> image;  // set whenever the source could be read at all
};

// The whole-file checksum: the 32-bit words from offset 24 up to end (whole words only).
std::optional<std::uint32_t> imageChecksum(ImageSource& source, std::uint32_t end);

// The block checksum rule: header words and data words add up to the last word.
bool blockChecksumHolds(std::span<const std::uint8_t, kBlockSize> block);

}  // namespace wbu::protocol
