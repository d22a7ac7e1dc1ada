/*
 * Checks the path a firmware image takes from raw bytes to data blocks. Opening verifies the
 * magic, checksum and identity; select walks a tree of requirements against the device's records
 * and collects the components to load; seek finds one of them in the directory; readBlock then
 * returns its blocks in turn. The order matters, because the directory starts where the tree ends
 * and only select establishes that position. Most tests build an image from a layout, damage or
 * vary one part, and expect a particular code.
 */
#include "protocol/firmware_image.h"

#include <gtest/gtest.h>

#include <numeric>

#include "protocol/byte_reader.h"
#include "protocol/component_names.h"
#include "protocol/image_builder.h"

namespace wbu::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The identity an image must carry to be opened; the tests for open change one field of it at a
// time.
constexpr ComponentRecord kIdentity{.kind = 258, .component = SW_COMP_RMU_FILE,
                                    .variant = SW_COPT_MAIN_NONE, .major = 1, .minor = 0};
constexpr ComponentRecord kHardware{.kind = 256, .component = 0x1000, .variant = 0x2000, .major = 0x3000};
constexpr ComponentRecord kProduct{.kind = 257, .component = 0x8002, .variant = 0x9000, .major = 0xA000};
constexpr ComponentRecord kBoot{.kind = 258, .component = 0x1801, .variant = 0x2800, .major = 1, .minor = 0};
constexpr ComponentRecord kFirmware{.kind = 258, .component = 0x8805, .variant = 0x9800, .major = 1, .minor = 5};
// The order is fixed: hardware, product, boot code, firmware. Tests replace single entries by
// index, such as 3 for the firmware.
constexpr DeviceRecords kDevice{kHardware, kProduct, kBoot, kFirmware};

// What the sample image offers: firmware 2.0 for a device at 1.5, and boot code 1.1 for one at
// 1.0.
constexpr ComponentRecord kNewFirmware{.kind = 258, .component = 0x8805, .variant = 0x9800, .major = 2, .minor = 0};
constexpr ComponentRecord kNewBoot{.kind = 258, .component = 0x1801, .variant = 0x2800, .major = 1, .minor = 1};

Bytes payload(std::size_t size) {
  Bytes bytes(size);
  // The bytes count up from 7 and wrap from 255 to 0, so the pattern repeats every 256 bytes.
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{7});
  return bytes;
}

// The image takes ownership of its source, and the bytes arrive by value, so a test can go on
// using its own copy.
FirmwareImage::Opened open(Bytes bytes) { return FirmwareImage::open(std::make_unique<MemoryImageSource>(std::move(bytes))); }

Requirement range(std::uint16_t component, std::uint16_t variant, std::uint16_t minMajor, std::uint16_t minMinor,
                  std::uint16_t maxMajor, std::uint16_t maxMinor) {
  Requirement r;
  r.kind = static_cast<std::uint16_t>(Requirement::Kind::Range);
  r.component = component;
  r.variant = variant;
  r.minimumMajor = minMajor;
  r.minimumMinor = minMinor;
  r.maximumMajor = maxMajor;
  r.maximumMinor = maxMinor;
  return r;
}

// The values are compared with the major of the device record: 0x3000 in the list matches hardware
// whose major is 0x3000.
Requirement list(std::uint16_t component, std::uint16_t variant, std::vector<std::uint16_t> values) {
  Requirement r;
  r.kind = static_cast<std::uint16_t>(Requirement::Kind::List);
  r.component = component;
  r.variant = variant;
  r.values = std::move(values);
  return r;
}

// An image whose root always contributes the boot code and opens, for firmware 1.x devices, a
// child that contributes the new firmware.
ImageLayout sampleLayout(std::size_t firmwareBytes = 3 * 1036) {
  ImageLayout layout;
  layout.identity = kIdentity;
  layout.root.records = {kNewBoot};
  // Firmware 1.0 to 1.99 opens the child. The root's own records are selected whether or not this
  // matches.
  layout.root.requirement = range(0x8805, 0x9800, 1, 0, 1, 99);
  TreeNode child;
  child.records = {kNewFirmware};
  layout.root.children.push_back(child);
  // The firmware data are plain zeros, not built blocks; tests that read blocks put makeBlocks
  // output in their place.
  layout.components = {{1, kNewBoot, makeBlocks(payload(100))}, {2, kNewFirmware, Bytes(firmwareBytes)}};
  return layout;
}

TEST(FirmwareImage, TheSmallestImageOpensAndSelectsNothing) {
  // The 16 magic bytes are followed by the checksum end, 0x30 = 48, and the checksum at offset 20.
  // The identity fills 24 to 39, then comes a root without records or children, and the last two
  // bytes are a directory count of zero. The checksum adds the big-endian words from 24 to 47:
  // 0x01020000 + 0x88029800 + 0x00010000 + 0x02020000 = 0x8B079800.
  const Bytes image{0x51, 0x4C, 0x56, 0x58, 0x72, 0x6D, 0x75, 0x66, 0x51, 0x6C, 0x56, 0x78, 0x52, 0x4D, 0x55, 0x32, 0x00,
                    0x00, 0x00, 0x30, 0x8B, 0x07, 0x98, 0x00, 0x01, 0x02, 0x00, 0x00, 0x88, 0x02, 0x98, 0x00, 0x00, 0x01,
                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00};
  auto opened = open(image);
  ASSERT_EQ(opened.code, ImageCode::Ok);
  const Selection selection = opened.image->select(kDevice);
  EXPECT_EQ(selection.code, ImageCode::Ok);
  EXPECT_TRUE(selection.components.empty());
  EXPECT_EQ(opened.image->seek(kFirmware), ImageCode::NotInDirectory);

  // The builder writes the same bytes from the same layout.
  ImageLayout layout;
  layout.identity = kIdentity;
  // The directory count at 48 and 49 stays outside the sum, which runs over whole words.
  layout.checksumEnd = 48;
  EXPECT_EQ(buildImage(layout), image);
}

TEST(FirmwareImage, OpenRefusesWhatIsNoUsableImage) {
  const Bytes valid = buildImage(sampleLayout());
  auto with = [&](std::size_t offset, std::uint8_t value) {
    Bytes bytes = valid;
    bytes[offset] = value;
    return bytes;
  };
  // The image is built anew rather than patched, so its checksum is right and only the identity
  // can cause the refusal.
  auto withIdentity = [&](ComponentRecord identity) {
    ImageLayout layout = sampleLayout();
    layout.identity = identity;
    return buildImage(layout);
  };
  ComponentRecord newerIdentity = kIdentity;
  newerIdentity.minor = 1;
  ComponentRecord libraryIdentity = kIdentity;
  libraryIdentity.component = 0x8804;  // SW_COMP_RMULIB
  ComponentRecord otherVariant = kIdentity;
  otherVariant.variant = 0x9801;
  // Kinds without matching rules satisfy any range or list, so this identity is accepted.
  ComponentRecord unknownKind = kIdentity;
  unknownKind.kind = 9;
  struct Case {
    const char* what;
    Bytes bytes;
    ImageCode code;
  };
  // Offset 15 is the last magic byte and offset 23 the last checksum byte. A file that is cut
  // inside its header but has the right magic counts as a checksum mismatch, not as a foreign
  // file.
  const Case cases[] = {
      {"older form", Bytes{'Q', 'L', 'V', 'X', 'r', 'm', 'u', 'f', 'Q', 'l', 'V', 'x', 'R', 'M', 'U', 'f'},
       ImageCode::OlderForm},
      {"other magic", with(15, '3'), ImageCode::NotAnImage},
      {"shorter than the magic", Bytes(valid.begin(), valid.begin() + 15), ImageCode::NotAnImage},
      {"checksum changed by one", with(23, static_cast<std::uint8_t>(valid[23] + 1)), ImageCode::ChecksumMismatch},
      {"a byte inside the checksum", with(60, static_cast<std::uint8_t>(valid[60] ^ 1)), ImageCode::ChecksumMismatch},
      {"ends before the checksum end", Bytes(valid.begin(), valid.end() - 4), ImageCode::ChecksumMismatch},
      {"ends inside the header", Bytes(valid.begin(), valid.begin() + 20), ImageCode::ChecksumMismatch},
      {"identity 1.1", withIdentity(newerIdentity), ImageCode::VersionOutOfRange},
      {"identity of another component", withIdentity(libraryIdentity), ImageCode::ComponentMismatch},
      {"identity of another variant", withIdentity(otherVariant), ImageCode::VariantMismatch},
      {"hardware identity", withIdentity(kHardware), ImageCode::WrongKind},
      {"identity of an unknown kind", withIdentity(unknownKind), ImageCode::Ok},
  };
  for (const Case& c : cases) EXPECT_EQ(open(c.bytes).code, c.code) << c.what;
  EXPECT_EQ(FirmwareImage::open(nullptr).code, ImageCode::CannotOpen);
}

TEST(FirmwareImage, SelectionFollowsTheRequirements) {
  auto opened = open(buildImage(sampleLayout()));
  ASSERT_EQ(opened.code, ImageCode::Ok);
  Selection selection = opened.image->select(kDevice);
  ASSERT_EQ(selection.code, ImageCode::Ok);
  // Records come in tree order, the root's before the child's.
  ASSERT_EQ(selection.components.size(), 2u);
  EXPECT_TRUE(sameComponent(selection.components[0], kNewBoot));
  EXPECT_TRUE(sameComponent(selection.components[1], kNewFirmware));

  DeviceRecords upToDate = kDevice;
  upToDate[3] = kNewFirmware;  // 2.0 is outside 1.0 to 1.99: the child stays closed
  selection = opened.image->select(upToDate);
  ASSERT_EQ(selection.components.size(), 1u);
  EXPECT_TRUE(sameComponent(selection.components[0], kNewBoot));
}

TEST(FirmwareImage, WildcardListOpensTheChildrenForAnyHardware) {
  ImageLayout layout = sampleLayout();
  layout.root.records = {kNewBoot, kNewFirmware};
  // COMP_ANY as a list value is a wildcard for hardware and product records but not for software,
  // as the matching cases show.
  layout.root.requirement = list(COMP_ANY, COMP_ANY, {COMP_ANY});
  TreeNode child;
  child.records = {kHardware};
  layout.root.children = {child};
  auto opened = open(buildImage(layout));
  DeviceRecords device = kDevice;
  device[0].component = 0x1002;
  device[0].major = 0x3008;
  EXPECT_EQ(opened.image->select(device).components.size(), 3u);

  // With no requirement the children stay closed: None does not mean that everything matches.
  layout.root.requirement.kind = static_cast<std::uint16_t>(Requirement::Kind::None);
  auto closed = open(buildImage(layout));
  const Selection rootOnly = closed.image->select(device);
  ASSERT_EQ(rootOnly.components.size(), 2u);  // exactly the root's records
}

TEST(FirmwareImage, MatchingRules) {
  const ComponentRecord software = kFirmware;  // 1.5
  const ComponentRecord other{.kind = 7, .component = 1};
  struct Case {
    const char* what;
    Requirement requirement;
    ComponentRecord device;
    ImageCode code;
  };
  // A default requirement is of kind None, which gives NoRequirement whatever the device record
  // is. An unknown requirement kind such as 600 counts as met.
  Requirement none;
  Requirement unknown;
  unknown.kind = 600;
  // Ranges apply to software only, so hardware and product give WrongKind even with wildcards. For
  // software lists, a wildcard component accepts any list that has at least one value: {7} matches
  // firmware with major 1, while the empty list does not.
  const Case cases[] = {
      {"none", none, software, ImageCode::NoRequirement},
      {"none, any kind", none, other, ImageCode::NoRequirement},
      {"range in", range(0x8805, 0x9800, 1, 5, 1, 5), software, ImageCode::Ok},
      {"range below", range(0x8805, 0x9800, 1, 6, 2, 0), software, ImageCode::VersionOutOfRange},
      {"range above", range(0x8805, 0x9800, 0, 0, 1, 4), software, ImageCode::VersionOutOfRange},
      {"range by major", range(0x8805, 0x9800, 0, 9, 2, 0), software, ImageCode::Ok},
      {"range component", range(0x8801, 0x9800, 0, 0, 9, 9), software, ImageCode::ComponentMismatch},
      {"range variant", range(0x8805, 0x9801, 0, 0, 9, 9), software, ImageCode::VariantMismatch},
      {"range wildcards", range(COMP_ANY, COMP_ANY, 0, 0, 9, 9), software, ImageCode::Ok},
      {"range on hardware", range(COMP_ANY, COMP_ANY, 0, 0, 9, 9), kHardware, ImageCode::WrongKind},
      {"range on product", range(COMP_ANY, COMP_ANY, 0, 0, 9, 9), kProduct, ImageCode::WrongKind},
      {"range on another kind", range(1, 1, 9, 9, 9, 9), other, ImageCode::Ok},
      {"hardware listed", list(0x1000, 0x2000, {0x3001, 0x3000}), kHardware, ImageCode::Ok},
      {"hardware not listed", list(0x1000, 0x2000, {0x3001}), kHardware, ImageCode::NotListed},
      {"hardware wildcard entry", list(0x1000, 0x2000, {COMP_ANY}), kHardware, ImageCode::Ok},
      {"hardware component", list(0x1001, 0x2000, {COMP_ANY}), kHardware, ImageCode::ComponentMismatch},
      {"product variant", list(0x8002, 0x9001, {COMP_ANY}), kProduct, ImageCode::VariantMismatch},
      {"software listed", list(0x8805, 0x9800, {1}), software, ImageCode::Ok},
      {"software: a COMP_ANY entry is no wildcard", list(0x8805, 0x9800, {COMP_ANY}), software, ImageCode::NotListed},
      {"software: the component is", list(COMP_ANY, 0x9800, {7}), software, ImageCode::Ok},
      {"software: empty list with wildcard", list(COMP_ANY, 0x9800, {}), software, ImageCode::NotListed},
      {"list on another kind", list(1, 1, {}), other, ImageCode::Ok},
      {"unknown kind", unknown, software, ImageCode::Ok},
  };
  for (const Case& c : cases) EXPECT_EQ(matchRequirement(c.requirement, c.device), c.code) << c.what;
}

// The percentage is the part of the component read so far, rounded down: with three blocks, 1036
// of 3108 bytes gives 33 and 2072 gives 66.
TEST(FirmwareImage, BlocksCountUpToTheEndOfTheComponent) {
  struct Case {
    std::size_t bytes;
    std::vector<std::uint32_t> percents;
  };
  for (const Case& c : {Case{2072, {50, 100}}, Case{3108, {33, 66, 100}}}) {
    ImageLayout layout = sampleLayout();
    // A block of 1036 bytes carries 1024 bytes of payload, so 3108 bytes need 3 * 1024 = 3072
    // bytes of payload.
    layout.components[1].data = makeBlocks(payload(c.bytes / 1036 * 1024));
    ASSERT_EQ(layout.components[1].data.size(), c.bytes);
    auto opened = open(buildImage(layout));
    ASSERT_EQ(opened.image->select(kDevice).code, ImageCode::Ok);
    ASSERT_EQ(opened.image->seek(kNewFirmware), ImageCode::Ok);
    std::array<std::uint8_t, kBlockSize> block{};
    std::vector<std::uint32_t> percents;
    // The loop ends at the first code other than Ok; the read after it shows that the end is
    // reported again, still with 100 percent.
    for (BlockRead read = opened.image->readBlock(kNewFirmware, block); read.code == ImageCode::Ok;
         read = opened.image->readBlock(kNewFirmware, block)) {
      percents.push_back(read.percent);
    }
    EXPECT_EQ(percents, c.percents) << c.bytes;
    const BlockRead finished = opened.image->readBlock(kNewFirmware, block);
    EXPECT_EQ(finished.code, ImageCode::ComponentFinished);
    EXPECT_EQ(finished.percent, 100u);
  }
}

TEST(FirmwareImage, SeekAndReadRules) {
  ImageLayout layout = sampleLayout();
  // Both payloads start with the same bytes, but their lengths, 10 and 20, make the blocks differ,
  // so the comparison below can tell which entry was found.
  Bytes earlier = makeBlocks(payload(10));
  Bytes later = makeBlocks(payload(20));
  layout.components = {{1, kNewFirmware, earlier}, {2, kNewFirmware, later}, {3, kNewBoot, makeBlocks(payload(5))}};
  auto opened = open(buildImage(layout));
  std::array<std::uint8_t, kBlockSize> block{};
  // Nothing has walked the tree yet, so the place of the directory is unknown, and without a seek
  // no entry is current.
  EXPECT_EQ(opened.image->seek(kNewFirmware), ImageCode::NoDirectoryPosition);
  EXPECT_EQ(opened.image->readBlock(kNewFirmware, block).code, ImageCode::NotCurrentEntry);
  ASSERT_EQ(opened.image->select(kDevice).code, ImageCode::Ok);
  ASSERT_EQ(opened.image->seek(kNewFirmware), ImageCode::Ok);
  // Asking for another component fails but leaves the current entry in place: the next read of the
  // firmware succeeds without a new seek.
  EXPECT_EQ(opened.image->readBlock(kNewBoot, block).code, ImageCode::NotCurrentEntry);
  ASSERT_EQ(opened.image->readBlock(kNewFirmware, block).code, ImageCode::Ok);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), later.begin()));  // the later equal entry
  EXPECT_EQ(opened.image->seek(kHardware), ImageCode::NotInDirectory);
}

TEST(FirmwareImage, DamagedBlocksAreReported) {
  ImageLayout layout = sampleLayout();
  layout.components[1].data = makeBlocks(payload(2048));
  // The damage is done before the image is built, so the checksum of the whole image includes it
  // and open succeeds; only the block's own checksum can reveal it.
  layout.components[1].data[100] ^= 0x40;  // first block
  Bytes image = buildImage(layout);
  auto opened = open(image);
  ASSERT_EQ(opened.code, ImageCode::Ok);
  ASSERT_EQ(opened.image->select(kDevice).code, ImageCode::Ok);
  ASSERT_EQ(opened.image->seek(kNewFirmware), ImageCode::Ok);
  std::array<std::uint8_t, kBlockSize> block{};
  EXPECT_EQ(opened.image->readBlock(kNewFirmware, block).code, ImageCode::BlockChecksumMismatch);
  EXPECT_EQ(opened.image->readBlock(kNewFirmware, block).code, ImageCode::Ok);  // moved past the bad one

  // A directory entry longer than the data the file holds.
  ImageLayout shortData = sampleLayout();
  shortData.components[1].data = makeBlocks(payload(1024));
  Bytes cut = buildImage(shortData);
  cut.resize(cut.size() - 10);
  ImageLayout unchecked = shortData;
  // The checksum has to end where the shortened file ends, or open would refuse the file. The
  // directory still claims 1036 bytes for the firmware while 1026 are left, so the first read
  // finds a short block.
  unchecked.checksumEnd = static_cast<std::uint32_t>(cut.size());
  Bytes rebuilt = buildImage(unchecked);
  rebuilt.resize(cut.size());
  auto shortOpened = open(rebuilt);
  ASSERT_EQ(shortOpened.code, ImageCode::Ok);
  ASSERT_EQ(shortOpened.image->select(kDevice).code, ImageCode::Ok);
  ASSERT_EQ(shortOpened.image->seek(kNewFirmware), ImageCode::Ok);
  EXPECT_EQ(shortOpened.image->readBlock(kNewFirmware, block).code, ImageCode::ShortBlock);
}

// Images whose tree or directory claim more than the file holds fail with a code of their own.
TEST(FirmwareImage, TruncatedAndOversizedStructuresFailCleanly) {
  const ImageLayout layout = sampleLayout();
  const Bytes valid = buildImage(layout);
  // The end of the tree is also the offset of the directory count, and the two bytes before it are
  // the child count of the last node.
  const std::size_t treeEnd = readTree(*std::make_unique<MemoryImageSource>(valid), kImageHeaderSize).end;
  // Writes a new checksum end and sum, so that open accepts the altered bytes and the fault is met
  // later. The input must have at least 24 bytes, or the unsigned subtraction wraps. One to three
  // bytes left over after the last whole word are not added; 44 bytes give (44 - 24) / 4 = 5
  // words.
  auto rechecked = [](Bytes bytes) {
    putBe32(bytes, 16, static_cast<std::uint32_t>(bytes.size()));
    const std::size_t words = (bytes.size() - 24) / 4;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < words; ++i) sum += *ByteReader(bytes).be32(24 + 4 * i);
    putBe32(bytes, 20, sum);
    return bytes;
  };
  auto cutAt = [&](std::size_t size) { return rechecked(Bytes(valid.begin(), valid.begin() + size)); };
  auto withBe16 = [&](std::size_t offset, std::uint16_t value) {
    Bytes bytes = valid;
    putBe16(bytes, offset, value);
    return rechecked(bytes);
  };
  ImageLayout deep = sampleLayout();
  TreeNode* node = &deep.root;
  for (std::size_t depth = 0; depth < kMaxTreeDepth; ++depth) {
    node->children.resize(1);
    // Each level repeats the root's requirement, which the device meets, so the walk goes down the
    // whole chain. The pointer stays valid because a resize touches only the vector of the node
    // below it.
    node->children[0].requirement = node->requirement;
    node = &node->children[0];
  }
  ImageLayout wide = sampleLayout();
  wide.root.records.assign(kMaxSelection + 1, kNewBoot);
  ImageLayout crowded = sampleLayout();
  // With the root this makes one node more than kMaxTreeNodes.
  crowded.root.children.assign(kMaxTreeNodes, TreeNode{});

  struct Case {
    const char* what;
    Bytes bytes;
    ImageCode select;
    ImageCode seek;
  };
  // Offset 42 holds the root's record count. A selection that is too large still leaves the
  // directory position known, so seek works afterwards; a tree that is cut short, too deep or too
  // large leaves none.
  const Case cases[] = {
      {"tree cut inside the root", cutAt(44), ImageCode::TreeCutShort, ImageCode::NoDirectoryPosition},
      {"record count past the end", withBe16(42, 0xFFFF), ImageCode::TreeCutShort, ImageCode::NoDirectoryPosition},
      {"child count past the end", withBe16(treeEnd - 2, 0xFFFF), ImageCode::TreeCutShort,
       ImageCode::NoDirectoryPosition},
      {"directory missing", cutAt(treeEnd), ImageCode::Ok, ImageCode::DirectoryCutShort},
      {"directory count past the end", withBe16(treeEnd, 0xFFFF), ImageCode::Ok, ImageCode::DirectoryCutShort},
      {"tree too deep", buildImage(deep), ImageCode::TreeTooDeep, ImageCode::NoDirectoryPosition},
      {"selection too large", buildImage(wide), ImageCode::SelectionTooLarge, ImageCode::Ok},
      {"too many nodes", buildImage(crowded), ImageCode::TreeTooLarge, ImageCode::NoDirectoryPosition},
  };
  for (const Case& c : cases) {
    auto opened = open(c.bytes);
    ASSERT_EQ(opened.code, ImageCode::Ok) << c.what;
    const Selection selection = opened.image->select(kDevice);
    EXPECT_EQ(selection.code, c.select) << c.what;
    // A failed selection must be empty, so that a caller cannot load part of it by mistake.
    if (c.select != ImageCode::Ok) {
      EXPECT_TRUE(selection.components.empty()) << c.what;
    }
    EXPECT_EQ(opened.image->seek(kNewFirmware), c.seek) << c.what;
  }
}

TEST(FirmwareImage, BlockChecksumRule) {
  Bytes blocks = makeBlocks(payload(1500));
  ASSERT_EQ(blocks.size(), 2 * kBlockSize);
  EXPECT_TRUE(blockChecksumHolds(std::span<const std::uint8_t, kBlockSize>(blocks.data(), kBlockSize)));
  // Offset 4 of a block holds its payload length: 1500 bytes fill the first block with 1024 and
  // leave 476 for the second.
  EXPECT_EQ(*ByteReader(blocks).be32(kBlockSize + 4), 1500u - 1024u);
  // The last byte of the block counts in its checksum too, so one flipped bit there must be
  // noticed.
  blocks[kBlockSize - 1] ^= 1;
  EXPECT_FALSE(blockChecksumHolds(std::span<const std::uint8_t, kBlockSize>(blocks.data(), kBlockSize)));
}

}  // namespace
}  // namespace wbu::protocol
