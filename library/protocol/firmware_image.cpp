/*
 * Reads firmware images through an ImageSource in a fixed order of steps. Opening checks magic,
 * checksum and identity; select then walks the requirement tree with the device's records and
 * remembers where the tree ends, which is where the directory starts. Seek therefore needs an
 * earlier select: it loads the directory once, picks an entry and sets the read position that
 * readBlock moves forward one block at a time. Failures come back as ImageCode values.
 */
#include "protocol/firmware_image.h"

#include <algorithm>
#include <cstring>

#include "protocol/byte_reader.h"
#include "protocol/checksums.h"
#include "protocol/component_names.h"

namespace wbu::protocol {
namespace {

constexpr std::array<std::uint8_t, 16> kMagic{'Q', 'L', 'V', 'X', 'r', 'm', 'u', 'f',
                                              'Q', 'l', 'V', 'x', 'R', 'M', 'U', '2'};
// Differs from kMagic in the last byte alone, so a comparison of fewer than 16 bytes could not
// tell the two forms apart.
constexpr std::array<std::uint8_t, 16> kOlderMagic{'Q', 'L', 'V', 'X', 'r', 'm', 'u', 'f',
                                                   'Q', 'l', 'V', 'x', 'R', 'M', 'U', 'f'};
// Skips the magic (16 bytes), the checksum end (4) and the checksum itself (4), so the stored sum
// does not cover itself.
constexpr std::uint64_t kChecksumStart = 24;
constexpr std::size_t kDirectoryEntrySize = 28;
// Has to stay a multiple of 4, or a 32-bit word would be split between two chunks.
constexpr std::size_t kChecksumChunk = 1 << 20;

bool isHardwareOrProduct(std::uint16_t kind) {
  return kind == static_cast<std::uint16_t>(ComponentKind::Hardware) ||
         kind == static_cast<std::uint16_t>(ComponentKind::Product);
}
bool isSoftware(std::uint16_t kind) { return kind == static_cast<std::uint16_t>(ComponentKind::Software); }

// The component and variant tests shared by range and list requirements.
ImageCode matchIdentifiers(const Requirement& r, const ComponentRecord& d) {
  // The wildcard counts on the requirement's side only. Component is tested first, so a record
  // that differs in both reports ComponentMismatch.
  if (r.component != COMP_ANY && r.component != d.component) return ImageCode::ComponentMismatch;
  if (r.variant != COMP_ANY && r.variant != d.variant) return ImageCode::VariantMismatch;
  return ImageCode::Ok;
}

// Minor decides only between equal majors: 1.9 is below 2.0.
bool below(std::uint16_t major, std::uint16_t minor, std::uint16_t otherMajor, std::uint16_t otherMinor) {
  return major < otherMajor || (major == otherMajor && minor < otherMinor);
}

// Reads the source through a window, so that walking the tree costs few reads.
class SourceCursor {
 public:
  SourceCursor(ImageSource& source, std::uint64_t position) : source_(source), position_(position) {}

  std::uint64_t position() const { return position_; }

  bool be16(std::uint16_t& out) {
    std::array<std::uint8_t, 2> bytes{};
    if (!take(bytes)) return false;
    out = static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
    return true;
  }
  bool record(ComponentRecord& out) {
    std::array<std::uint8_t, ComponentRecord::kSize> bytes{};
    if (!take(bytes)) return false;
    out = ComponentRecord::fromNetwork(bytes);
    return true;
  }
  bool take(std::span<std::uint8_t> out) {
    // The position is compared first so that the unsigned subtraction cannot wrap.
    if (position_ > source_.size() || out.size() > source_.size() - position_) return false;
    // The window starts out empty, so the first read fills it. A request that runs past the
    // window's end loads a new window from the current position instead of joining two.
    if (position_ < windowStart_ || position_ + out.size() > windowStart_ + window_.size()) {
      // Near the end of the source the window shrinks to what is left, because a source read fails
      // unless all the requested bytes are there.
      window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, source_.size() - position_)));
      windowStart_ = position_;
      // A request larger than the window fails here; the largest one in use is a directory entry
      // of 28 bytes.
      if (window_.size() < out.size() || !source_.read(windowStart_, window_)) return false;
    }
    std::memcpy(out.data(), window_.data() + (position_ - windowStart_), out.size());
    position_ += out.size();
    return true;
  }

 private:
  static constexpr std::size_t kWindow = 4096;
  ImageSource& source_;
  std::uint64_t position_;
  std::vector<std::uint8_t> window_;
  std::uint64_t windowStart_ = 0;
};

bool readRequirement(SourceCursor& in, Requirement& requirement) {
  if (!in.be16(requirement.kind)) return false;
  if (requirement.kind == static_cast<std::uint16_t>(Requirement::Kind::List)) {
    std::uint16_t count = 0;
    if (!in.be16(requirement.component) || !in.be16(requirement.variant) || !in.be16(count)) return false;
    for (std::uint16_t i = 0; i < count; ++i) {
      std::uint16_t value = 0;
      if (!in.be16(value)) return false;
      requirement.values.push_back(value);
    }
  } else if (requirement.kind == static_cast<std::uint16_t>(Requirement::Kind::Range)) {
    return in.be16(requirement.component) && in.be16(requirement.variant) && in.be16(requirement.minimumMajor) &&
           in.be16(requirement.minimumMinor) && in.be16(requirement.maximumMajor) &&
           in.be16(requirement.maximumMinor);
  }
  // Other kinds have no fields after the kind, so the child count follows at once.
  return true;
}

class TreeReader {
 public:
  TreeReader(ImageSource& source, std::uint64_t position) : in_(source, position) {}

  // Reads one node in file order (tag, records, requirement, children) and recurses for each
  // child, so the cursor ends just behind the last descendant. The first failure stops the whole
  // walk.
  ImageCode node(TreeNode& node, std::size_t depth) {
    // The root has depth 0, so 32 levels pass and a node at depth 32 is refused.
    if (depth >= kMaxTreeDepth) return ImageCode::TreeTooDeep;
    // The count runs over the whole tree, since the depth limit alone would still allow 65535
    // children in each node. Node 4096 passes, node 4097 does not.
    if (++nodes_ > kMaxTreeNodes) return ImageCode::TreeTooLarge;
    std::uint16_t recordCount = 0;
    if (!in_.be16(node.tag) || !in_.be16(recordCount)) return ImageCode::TreeCutShort;
    for (std::uint16_t i = 0; i < recordCount; ++i) {
      ComponentRecord record;
      if (!in_.record(record)) return ImageCode::TreeCutShort;
      node.records.push_back(record);
    }
    std::uint16_t childCount = 0;
    if (!readRequirement(in_, node.requirement) || !in_.be16(childCount)) return ImageCode::TreeCutShort;
    for (std::uint16_t i = 0; i < childCount; ++i) {
      // The reference to the new child stays valid during the recursion, which adds to the child's
      // own vectors and not to this one.
      node.children.emplace_back();
      if (const ImageCode code = this->node(node.children.back(), depth + 1); code != ImageCode::Ok) return code;
    }
    return ImageCode::Ok;
  }

  std::uint64_t position() const { return in_.position(); }

 private:
  SourceCursor in_;
  std::size_t nodes_ = 0;
};

ImageCode visit(const TreeNode& node, const DeviceRecords& device, std::vector<ComponentRecord>& selected) {
  for (const ComponentRecord& record : node.records) {
    // Tested before adding, so exactly 32 records pass and the 33rd fails.
    if (selected.size() == kMaxSelection) return ImageCode::SelectionTooLarge;
    selected.push_back(record);
  }
  // One matching record out of the device's four is enough to open the children.
  const bool opens = std::any_of(device.begin(), device.end(), [&](const ComponentRecord& record) {
    return matchRequirement(node.requirement, record) == ImageCode::Ok;
  });
  // A closed node is no error: its subtree is skipped and the walk goes on with its siblings.
  if (!opens) return ImageCode::Ok;
  for (const TreeNode& child : node.children) {
    if (const ImageCode code = visit(child, device, selected); code != ImageCode::Ok) return code;
  }
  return ImageCode::Ok;
}

}  // namespace

bool MemoryImageSource::read(std::uint64_t offset, std::span<std::uint8_t> bytes) {
  if (offset > bytes_.size() || bytes.size() > bytes_.size() - offset) return false;
  std::memcpy(bytes.data(), bytes_.data() + offset, bytes.size());
  return true;
}

ImageCode matchRequirement(const Requirement& r, const ComponentRecord& d) {
  switch (static_cast<Requirement::Kind>(r.kind)) {
    case Requirement::Kind::None:
      // This is not Ok, so children below a node without a requirement are never visited.
      return ImageCode::NoRequirement;
    case Requirement::Kind::Range:
      if (isHardwareOrProduct(d.kind)) return ImageCode::WrongKind;
      if (!isSoftware(d.kind)) return ImageCode::Ok;
      if (const ImageCode code = matchIdentifiers(r, d); code != ImageCode::Ok) return code;
      // Both bounds are inclusive: a range from 1.2 to 1.5 accepts 1.2 and 1.5 and refuses 1.1 and
      // 1.6.
      if (below(d.major, d.minor, r.minimumMajor, r.minimumMinor) ||
          below(r.maximumMajor, r.maximumMinor, d.major, d.minor)) {
        return ImageCode::VersionOutOfRange;
      }
      return ImageCode::Ok;
    case Requirement::Kind::List: {
      if (!isHardwareOrProduct(d.kind) && !isSoftware(d.kind)) return ImageCode::Ok;
      if (const ImageCode code = matchIdentifiers(r, d); code != ImageCode::Ok) return code;
      // List values are compared with the major field; minor plays no part.
      const bool listed = std::find(r.values.begin(), r.values.end(), d.major) != r.values.end();
      // The wildcard of hardware and product lists is a listed COMP_ANY; that of software
      // lists is the requirement's own component.
      const bool wildcard = isSoftware(d.kind)
                                ? !r.values.empty() && r.component == COMP_ANY
                                : std::find(r.values.begin(), r.values.end(), COMP_ANY) != r.values.end();
      return listed || wildcard ? ImageCode::Ok : ImageCode::NotListed;
    }
  }
  return ImageCode::Ok;
}

Requirement imageIdentityRequirement() {
  Requirement requirement;
  requirement.kind = static_cast<std::uint16_t>(Requirement::Kind::Range);
  requirement.component = SW_COMP_RMU_FILE;
  requirement.variant = SW_COPT_MAIN_NONE;
  // Both minors keep their default of 0, so a software identity passes at version 1.0 and no
  // other.
  requirement.minimumMajor = 1;
  requirement.maximumMajor = 1;
  return requirement;
}

ImageTree readTree(ImageSource& source, std::uint64_t position) {
  TreeReader reader(source, position);
  ImageTree tree;
  tree.code = reader.node(tree.root, 0);
  // Marks the directory's start only when the code is Ok; after a failure it is merely where
  // reading stopped.
  tree.end = reader.position();
  return tree;
}

std::optional<std::uint32_t> imageChecksum(ImageSource& source, std::uint32_t end) {
  // An end below 28 leaves no whole word and gives the sum 0. An end of 31 gives (31 - 24) / 4 = 1
  // word, and the last 3 bytes are ignored.
  const std::uint64_t words = end < kChecksumStart + 4 ? 0 : (end - kChecksumStart) / 4;
  const std::uint64_t limit = kChecksumStart + words * 4;
  if (limit > source.size()) return std::nullopt;
  // Without words the chunk is empty, but then limit equals the start and the loop, which steps by
  // the chunk size, does not run.
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(kChecksumChunk, words * 4)));
  std::uint32_t sum = 0;
  for (std::uint64_t at = kChecksumStart; at < limit; at += chunk.size()) {
    const auto part = std::span(chunk).first(static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), limit - at)));
    if (!source.read(at, part)) return std::nullopt;
    // Unsigned addition wraps at 32 bits, so the total does not depend on how the range is cut
    // into chunks.
    sum += dataSum(part);
  }
  return sum;
}

bool blockChecksumHolds(std::span<const std::uint8_t, kBlockSize> block) {
  // The sum covers the first 1032 bytes; the word at 1032 holds the expected value.
  return dataSum(block.first(kBlockSize - 4)) == *ByteReader(block).be32(kBlockSize - 4);
}

// Hands the image back with failing codes too, so callers must test the code and not the pointer.
// A null source keeps the default CannotOpen and no image.
FirmwareImage::Opened FirmwareImage::open(std::unique_ptr<ImageSource> source) {
  Opened opened;
  if (!source) return opened;
  opened.image.reset(new FirmwareImage(std::move(source)));
  ImageSource& in = *opened.image->source_;

  std::array<std::uint8_t, kImageHeaderSize> header{};
  // The magic is read on its own, so that a file shorter than the full header can still be told
  // apart as older form or no image.
  if (!in.read(0, std::span(header).first(16))) {
    opened.code = ImageCode::NotAnImage;
    return opened;
  }
  if (std::equal(kOlderMagic.begin(), kOlderMagic.end(), header.begin())) {
    opened.code = ImageCode::OlderForm;
    return opened;
  }
  if (!std::equal(kMagic.begin(), kMagic.end(), header.begin())) {
    opened.code = ImageCode::NotAnImage;
    return opened;
  }
  if (!in.read(16, std::span(header).subspan(16, 8))) {
    opened.code = ImageCode::ChecksumMismatch;
    return opened;
  }
  const ByteReader fields(header);
  // When the stated end lies beyond the source, imageChecksum returns nothing, which is unequal to
  // the stored value and so counts as a mismatch.
  if (imageChecksum(in, *fields.be32(16)) != fields.be32(20)) {
    opened.code = ImageCode::ChecksumMismatch;
    return opened;
  }
  // A matching checksum does not prove that the identity is there: a 24-byte file with end 0 and
  // checksum 0 gets this far.
  if (!in.read(24, std::span(header).subspan(24))) {
    opened.code = ImageCode::NotAnImage;  // no room for the identity
    return opened;
  }
  opened.image->identity_ = ComponentRecord::fromNetwork(std::span(header).subspan<24, ComponentRecord::kSize>());
  // Set before the identity is judged, so tree() also works on an image whose identity does not
  // match.
  opened.image->treePosition_ = kImageHeaderSize;
  opened.code = matchRequirement(imageIdentityRequirement(), opened.image->identity_);
  return opened;
}

ImageTree FirmwareImage::tree() {
  if (!treePosition_) return {ImageCode::NoTreePosition, {}, 0};
  return readTree(*source_, *treePosition_);
}

Selection FirmwareImage::select(const DeviceRecords& device) {
  Selection selection;
  const ImageTree tree = this->tree();
  if (tree.code != ImageCode::Ok) {
    selection.code = tree.code;
    return selection;
  }
  // Kept as soon as the tree has been read, so the directory can be reached even if the selection
  // below fails.
  directoryPosition_ = tree.end;
  selection.code = visit(tree.root, device, selection.components);
  // Callers get a complete selection or none, never the part gathered before a failure.
  if (selection.code != ImageCode::Ok) selection.components.clear();
  return selection;
}

// Needs directoryPosition_ to be set, which both callers test first. A failed load stores nothing,
// so the next call reads again.
ImageCode FirmwareImage::loadDirectory() {
  if (directory_) return ImageCode::Ok;
  SourceCursor in(*source_, *directoryPosition_);
  std::uint16_t count = 0;
  // The count can ask for up to 65535 * 28 = 1834980 bytes of entries.
  if (!in.be16(count)) return ImageCode::DirectoryCutShort;
  // Checked before anything is allocated for the entries.
  if (source_->size() - in.position() < std::uint64_t{count} * kDirectoryEntrySize) {
    return ImageCode::DirectoryCutShort;
  }
  std::vector<DirectoryEntry> entries(count);
  for (DirectoryEntry& entry : entries) {
    std::array<std::uint8_t, kDirectoryEntrySize> bytes{};
    if (!in.take(bytes)) return ImageCode::DirectoryCutShort;
    const ByteReader fields(bytes);
    entry.tag = *fields.be16(0);
    // An entry holds the tag at 0, the record at 4 to 19, the offset at 20 and the length at 24;
    // bytes 2 and 3 are not read.
    entry.record = ComponentRecord::fromNetwork(std::span(bytes).subspan<4, ComponentRecord::kSize>());
    entry.offset = *fields.be32(20);
    entry.length = *fields.be32(24);
  }
  directory_ = std::move(entries);
  return ImageCode::Ok;
}

FirmwareImage::Directory FirmwareImage::directory() {
  Directory result;
  if (!directoryPosition_) return result;
  result.code = loadDirectory();
  if (result.code == ImageCode::Ok) result.entries = *directory_;
  return result;
}

const DirectoryEntry* FirmwareImage::currentEntry() const {
  return directory_ && current_ < directory_->size() ? &(*directory_)[current_] : nullptr;
}

ImageCode FirmwareImage::seek(const ComponentRecord& wanted) {
  current_ = 0;
  if (!directoryPosition_) return ImageCode::NoDirectoryPosition;
  if (const ImageCode code = loadDirectory(); code != ImageCode::Ok) return code;
  const auto& entries = *directory_;
  // Searches from the back, so the last of several matching entries wins.
  const auto last = std::find_if(entries.rbegin(), entries.rend(),
                                 [&](const DirectoryEntry& entry) { return sameComponent(wanted, entry.record); });
  if (last == entries.rend()) return ImageCode::NotInDirectory;
  // Turns the reverse iterator into an index: for a match at index 3 of 5 entries, rend - last is
  // 4, less 1 gives 3.
  current_ = static_cast<std::size_t>(entries.rend() - last) - 1;
  position_ = last->offset;
  return ImageCode::Ok;
}

// Reads the next block of the entry that seek chose; seek must come first, because it sets
// position_ to that entry's offset. The wanted record is compared again, so asking for another
// component fails instead of returning the current one's data.
BlockRead FirmwareImage::readBlock(const ComponentRecord& wanted, std::span<std::uint8_t, kBlockSize> block) {
  BlockRead result;
  const DirectoryEntry* entry = currentEntry();
  if (entry == nullptr || !sameComponent(wanted, entry->record)) {
    result.code = ImageCode::NotCurrentEntry;
    return result;
  }
  const std::uint64_t done = position_ - entry->offset;
  // Also catches a length of 0, which would otherwise be the divisor below.
  if (done >= entry->length) {
    result.percent = 100;
    result.code = ImageCode::ComponentFinished;
    return result;
  }
  // A failed read leaves the position alone, so the next call tries the same block again.
  if (!source_->read(position_, block)) {
    result.code = ImageCode::ShortBlock;
    return result;
  }
  // Moves on before the checksum is tested: after a BlockChecksumMismatch the next call reads the
  // following block, and a repeat needs a new seek.
  position_ += kBlockSize;
  // In 64 bits, so that components of more than 40 MiB still count up to 100.
  result.percent = static_cast<std::uint32_t>((done + kBlockSize) * 100 / entry->length);
  result.code = blockChecksumHolds(block) ? ImageCode::Ok : ImageCode::BlockChecksumMismatch;
  return result;
}

}  // namespace wbu::protocol
