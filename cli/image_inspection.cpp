/*
 * Examines a firmware image file, stores what it finds together with a code for each stage, and
 * turns the findings into a list of faults. Raw header fields are read first, because opening the
 * image takes the source over; tree, identity, selection and directory follow, and the work stops
 * at a stage that leaves nothing to go on. Separately, the tree is walked to enumerate the
 * selections it can give, which shows what a mere component count reveals about a bridge's choice.
 */
#include "cli/image_inspection.h"

#include <algorithm>
#include <set>

#include "cli/image_text.h"
#include "firmware/image_file.h"
#include "protocol/byte_reader.h"

namespace wbu::cli {
namespace {

using protocol::ComponentRecord;
using protocol::ImageCode;
using protocol::TreeNode;

// Outcomes multiply across siblings, so this bounds time and memory. Eight siblings with two
// outcomes each give at most 256 and still fit; nine could give 512.
constexpr std::size_t kMaxOutcomes = 256;

// Called once opening has failed, to find a reason for the message. The status call takes an error
// code and so does not throw, and the last answer is what remains for an ordinary file.
std::string whyNotOpened(const std::filesystem::path& file) {
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  if (!std::filesystem::exists(status)) return "no such file";
  if (std::filesystem::is_directory(status)) return "a directory";
  if (!std::filesystem::is_regular_file(status)) return "not a regular file";
  return "not readable";
}

// Takes the fields straight from the file, so they can be shown even if the image is refused
// later. A 10-byte file gives a 10-character magic and no checksums. From 24 bytes on, checksumEnd
// and storedChecksum are set together, which the report writers depend on.
void readHeader(protocol::ImageSource& source, ImageInspection& inspection) {
  std::array<std::uint8_t, 24> header{};
  const std::size_t available =
      static_cast<std::size_t>(std::min<std::uint64_t>(source.size(), header.size()));
  if (!source.read(0, std::span(header).first(available))) return;
  inspection.magic.assign(header.begin(),
                          header.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(available, 16)));
  if (available < header.size()) return;
  const protocol::ByteReader fields(header);
  inspection.checksumEnd = fields.be32(16);
  inspection.storedChecksum = fields.be32(20);
  inspection.computedChecksum = protocol::imageChecksum(source, *inspection.checksumEnd);
}

EntryReport checkBlocks(protocol::ImageSource& source, const protocol::DirectoryEntry& entry) {
  EntryReport report;
  report.entry = entry;
  // Rounds up in 64 bits, since a length near the 32-bit limit would overflow in the addition.
  // With 1036-byte blocks, a length of 1037 gives (1037 + 1035) / 1036 = 2, and a length of 0
  // gives no blocks.
  report.blocks = static_cast<std::uint32_t>((std::uint64_t{entry.length} + protocol::kBlockSize - 1) /
                                             protocol::kBlockSize);
  std::array<std::uint8_t, protocol::kBlockSize> block{};
  for (std::uint32_t b = 0; b < report.blocks; ++b) {
    // Reads whole blocks even if the length ends inside the last one. A failed read ends the loop,
    // as the blocks after it lie further on still.
    if (!source.read(entry.offset + std::uint64_t{b} * protocol::kBlockSize, block)) {
      report.cutShortAt = b + 1;
      break;
    }
    if (!protocol::blockChecksumHolds(block)) {
      if (report.badBlocks++ == 0) report.firstBadBlock = b + 1;
    }
  }
  return report;
}

void collectRecords(const TreeNode& node, std::vector<ComponentRecord>& records) {
  records.insert(records.end(), node.records.begin(), node.records.end());
  for (const TreeNode& child : node.children) collectRecords(child, records);
}

// Needs a tree that was read without error and a selection made beforehand. It checks the entries
// against the file, then the tree against the entries.
void checkDirectory(protocol::FirmwareImage& image, ImageInspection& inspection) {
  const protocol::FirmwareImage::Directory directory = image.directory();
  inspection.directoryCode = directory.code;
  if (directory.code != ImageCode::Ok) return;
  for (std::size_t i = 0; i < directory.entries.size(); ++i) {
    EntryReport report = checkBlocks(image.source(), directory.entries[i]);
    // Looks only at entries after this one, so the last of several equal records is not marked.
    report.shadowed = std::any_of(directory.entries.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                  directory.entries.end(), [&](const protocol::DirectoryEntry& later) {
                                    return protocol::sameComponent(later.record, directory.entries[i].record);
                                  });
    inspection.directory.push_back(report);
  }
  std::vector<ComponentRecord> records;
  collectRecords(inspection.tree->root, records);
  for (const ComponentRecord& record : records) {
    const auto equal = [&record](const ComponentRecord& other) {
      return protocol::sameComponent(record, other);
    };
    const bool listed = std::ranges::any_of(directory.entries, equal, &protocol::DirectoryEntry::record);
    // A record that several nodes name is reported once.
    if (!listed && std::ranges::none_of(inspection.missing, equal)) inspection.missing.push_back(record);
  }
}

using Outcome = std::vector<std::array<std::uint8_t, ComponentRecord::kSize>>;

// The selections a subtree can give, one per outcome of its requirements; nothing when there are
// too many to walk. Outcomes longer than a selection may be are left out: they fail.
std::optional<std::set<Outcome>> outcomes(const TreeNode& node) {
  using Kind = protocol::Requirement::Kind;
  Outcome own;
  // As byte arrays the records can be ordered and compared, which std::set needs.
  for (const ComponentRecord& record : node.records) own.push_back(record.toNetwork());
  // An empty set says that no outcome succeeds; nullopt says that there were too many.
  if (own.size() > protocol::kMaxSelection) return std::set<Outcome>{};
  const auto kind = static_cast<Kind>(node.requirement.kind);
  if (kind == Kind::None) return std::set<Outcome>{own};

  // Grows child by child, joining each sequence so far with each one the child can give. A node
  // taking A under a range, with leaves taking B and C, goes from {A} to {AB} to {ABC}; the
  // refused case then adds {A}.
  std::set<Outcome> opened{own};
  for (const TreeNode& child : node.children) {
    const auto tails = outcomes(child);
    if (!tails) return std::nullopt;
    std::set<Outcome> longer;
    for (const Outcome& head : opened) {
      for (const Outcome& tail : *tails) {
        if (head.size() + tail.size() > protocol::kMaxSelection) continue;
        Outcome joined = head;
        joined.insert(joined.end(), tail.begin(), tail.end());
        longer.insert(std::move(joined));
        if (longer.size() > kMaxOutcomes) return std::nullopt;
      }
    }
    opened = std::move(longer);
  }
  // Range and list requirements test the bridge's records; any other kind admits every bridge.
  if (kind == Kind::Range || kind == Kind::List) opened.insert(own);
  // The refused case can bring a full set of 256 to 257.
  if (opened.size() > kMaxOutcomes) return std::nullopt;
  return opened;
}

}  // namespace

// The order follows the stages of reading, and callers show the first entry as the main fault.
// Being shadowed does not make an entry a fault.
std::vector<std::string> ImageInspection::faults() const {
  std::vector<std::string> faults;
  if (code != ImageCode::Ok)
    faults.push_back(code == ImageCode::CannotOpen ? codeText(code) + " (" + cannotOpen + ")"
                                                   : codeText(code));
  if (tree && tree->code != ImageCode::Ok) faults.push_back("the tree: " + codeText(tree->code));
  // directoryCode starts out as an error, so it counts only if the tree was good enough for the
  // directory to be tried.
  if (tree && tree->code == ImageCode::Ok && directoryCode != ImageCode::Ok) {
    faults.push_back("the directory: " + codeText(directoryCode));
  }
  for (std::size_t i = 0; i < directory.size(); ++i) {
    const EntryReport& report = directory[i];
    const std::string entry =
        "directory entry " + std::to_string(i + 1) + " (" + recordText(report.entry.record) + ")";
    if (report.badBlocks > 0) {
      faults.push_back(entry + ": " + std::to_string(report.badBlocks) + " of " +
                       std::to_string(report.blocks) + " blocks fail their checksum, the first block " +
                       std::to_string(*report.firstBadBlock));
    }
    if (report.cutShortAt) {
      faults.push_back(entry + ": the file ends in block " + std::to_string(*report.cutShortAt) + " of " +
                       std::to_string(report.blocks));
    }
  }
  for (const ComponentRecord& record : missing) {
    faults.push_back(recordText(record) + " is in the tree but has no directory entry");
  }
  return faults;
}

ImageInspection inspectImage(const std::filesystem::path& file,
                             const std::optional<protocol::DeviceRecords>& device) {
  ImageInspection inspection;
  std::unique_ptr<protocol::ImageSource> source = firmware::openImageFile(file);
  if (!source) {
    // The code keeps its initial value, CannotOpen.
    inspection.cannotOpen = whyNotOpened(file);
    return inspection;
  }
  inspection.size = source->size();
  // Has to run before open, which takes ownership of the source.
  readHeader(*source, inspection);

  protocol::FirmwareImage::Opened opened = protocol::FirmwareImage::open(std::move(source));
  inspection.code = opened.code;
  protocol::FirmwareImage& image = *opened.image;
  protocol::ImageTree tree = image.tree();
  if (tree.code == ImageCode::NoTreePosition) return inspection;  // the header does not hold
  inspection.identity = image.identity();
  inspection.tree = std::move(tree);
  if (inspection.tree->code != ImageCode::Ok) return inspection;

  // Selecting is what finds where the directory starts; without device records to ask about,
  // records of no known kind serve.
  protocol::Selection selection = image.select(device.value_or(protocol::DeviceRecords{}));
  if (device) inspection.selection = std::move(selection);
  checkDirectory(image, inspection);
  return inspection;
}

// Compares the outcomes of the right length place by place. If AB and AC are the candidates for a
// count of 2, the first place is known to be A and the second stays empty. Without a candidate,
// all places stay empty.
std::vector<std::optional<ComponentRecord>> knownComponents(const TreeNode& root, std::size_t count) {
  std::vector<std::optional<ComponentRecord>> known(count);
  const auto all = outcomes(root);
  if (!all) return known;
  std::vector<const Outcome*> candidates;
  for (const Outcome& outcome : *all) {
    // Points into the set, which stays unchanged until the function returns.
    if (outcome.size() == count) candidates.push_back(&outcome);
  }
  if (candidates.empty()) return known;
  for (std::size_t place = 0; place < count; ++place) {
    const auto& first = (*candidates.front())[place];
    if (std::ranges::all_of(candidates, [&](const Outcome* outcome) { return (*outcome)[place] == first; })) {
      known[place] = ComponentRecord::fromNetwork(first);
    }
  }
  return known;
}

}  // namespace wbu::cli
