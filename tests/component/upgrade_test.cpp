// The upgrade methods against a bridge whose answers each test decides.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <numeric>

#include "com/ansi.h"
#include "protocol/byte_reader.h"
#include "protocol/component_names.h"
#include "protocol/image_builder.h"
#include "protocol/result_codes.h"
#include "talk_fixture.h"
#include "test_support.h"

namespace wbu::testing {
namespace {

using protocol::ComponentRecord;
using protocol::ImageLayout;
using transport::Micros;
using Bytes = std::vector<std::uint8_t>;

constexpr ComponentRecord kIdentity{
    .kind = 258, .component = protocol::SW_COMP_RMU_FILE, .variant = protocol::SW_COPT_MAIN_NONE, .major = 1};
// kHardware, kProduct, kBoot and kFirmware are what the bridge reports about itself; kNewBoot and
// kNewFirmware are what the image carries. Boot code goes from 1 to 1.1 and firmware from 1.5 to
// 2.
constexpr ComponentRecord kHardware{.kind = 256, .component = 0x1000, .variant = 0x2000, .major = 0x3000};
constexpr ComponentRecord kProduct{.kind = 257, .component = 0x8002, .variant = 0x9000, .major = 0xA000};
constexpr ComponentRecord kBoot{.kind = 258, .component = 0x1801, .variant = 0x2800, .major = 1};
constexpr ComponentRecord kFirmware{
    .kind = 258, .component = 0x8805, .variant = 0x9800, .major = 1, .minor = 5};
constexpr ComponentRecord kNewBoot{
    .kind = 258, .component = 0x1801, .variant = 0x2800, .major = 1, .minor = 1};
constexpr ComponentRecord kNewFirmware{.kind = 258, .component = 0x8805, .variant = 0x9800, .major = 2};

// The methods hand their result back through an INT, so the enumerators are converted for
// comparison.
constexpr auto code(UpgradeResult result) { return static_cast<INT>(result); }

// Counts 1, 2, 3 and on, wrapping from 255 to 0, so that shifted or swapped data would not compare
// equal by chance as constant bytes would.
Bytes payload(std::size_t size) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  return bytes;
}

// Boot code of one block always; new firmware of three blocks for firmware 1.x.
ImageLayout layout() {
  ImageLayout image;
  image.identity = kIdentity;
  image.root.records = {kNewBoot};
  // The range covers major version 1 up to minor 99, and the bridge's 1.5 lies inside it. That is
  // why the child's firmware is selected beside the root's boot code and preparation counts two
  // components.
  image.root.requirement.kind = static_cast<std::uint16_t>(protocol::Requirement::Kind::Range);
  image.root.requirement.component = 0x8805;
  image.root.requirement.variant = 0x9800;
  image.root.requirement.minimumMajor = 1;
  image.root.requirement.maximumMajor = 1;
  image.root.requirement.maximumMinor = 99;
  image.root.children.resize(1);
  image.root.children[0].records = {kNewFirmware};
  // 500 bytes fit into one block, and 3 * 1024 fill three.
  image.components = {{1, kNewBoot, protocol::makeBlocks(payload(500))},
                      {2, kNewFirmware, protocol::makeBlocks(payload(3 * 1024))}};
  return image;
}

// The iterator's own descriptor is counted too. It is there at each call, so only differences
// between two counts mean anything.
std::size_t openDescriptors() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

class Upgrade : public TalkFixture {
 protected:
  // The answers are installed before the scan. Afterwards the bridge is the only device, at index
  // 0, which the helpers below pass; 1 and -1 are out of range.
  void SetUp() override {
    bridge = bridgeAt({10, 0, 0, 3}, "0000007", 7);
    bridge.answer = [this](std::uint8_t request, std::span<const std::uint8_t> body) {
      return answer(request, body);
    };
    scanWith({&bridge});
    imagePath = directory.path() / "image.rmu";
    com::test::writeFile(imagePath, toString(protocol::buildImage(layout())));
  }

  static std::string toString(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

  // A bridge with the records above that accepts everything unless told otherwise.
  Bytes answer(std::uint8_t request, std::span<const std::uint8_t> body) {
    // Requests are logged before they are answered, so refused ones are recorded too.
    requests.push_back(request);
    // The password leads the body and ends with a zero byte, which must be present; what follows
    // it is the request's own data.
    const auto afterPassword = std::find(body.begin(), body.end(), std::uint8_t{0}) + 1;
    const Bytes rest(afterPassword, body.end());
    switch (request) {
      case 80: {
        selectors.push_back(rest.at(0));
        if (rest.at(0) == refusedSelector) return {1};
        const ComponentRecord records[] = {kHardware, kProduct, kBoot, kFirmware};
        // Selectors are 12 apart from 72 on: 72 gives index 0, kHardware, 84 kProduct, 96 kBoot
        // and 108 kFirmware.
        const auto bytes = records[(rest.at(0) - 72) / 12].toNetwork();
        return {bytes.begin(), bytes.end()};
      }
      case 82:
        // Kept as received, so a test can compare it with the image and read its checksum word.
        blocks.push_back(rest);
        return {blockAnswer};
      case 83:
        totals.push_back(*protocol::ByteReader(rest).be32(0));
        return {finalAnswer};
      // Accepts the remaining requests, the announcement of a component among them.
      default:
        return {0};
    }
  }

  // The call itself succeeds even when the upgrade step fails; the outcome is in retval. count
  // stays with the caller, who can then see whether it was written.
  INT prepare(INT* count) {
    com::Bstr path = com::Bstr::adopt(com::bstrFromAnsi(imagePath.string()));
    INT retval = 0;
    EXPECT_EQ(talk->FWUpgPrep(password.get(), 0, path.get(), count, &retval), S_OK);
    return retval;
  }
  INT announce(INT component) {
    INT retval = 0;
    EXPECT_EQ(talk->FWUPGSeekComp(component, 0, password.get(), &retval), S_OK);
    return retval;
  }
  std::pair<INT, INT> upload(INT component) {
    // -1 is no percentage, so it shows when a call left percent alone.
    INT percent = -1, retval = 0;
    EXPECT_EQ(talk->FWUPGUpload(component, 0, password.get(), &percent, &retval), S_OK);
    return {retval, percent};
  }
  INT confirm() {
    INT retval = 0;
    EXPECT_EQ(talk->FWUPGFinalChecksum(0, password.get(), &retval), S_OK);
    return retval;
  }

  ScriptedBridge bridge;
  com::test::TempDir directory;
  std::filesystem::path imagePath;
  com::Bstr password = com::Bstr::adopt(com::bstrFromAnsi("public"));
  std::vector<std::uint8_t> requests, selectors;
  std::vector<Bytes> blocks;
  std::vector<std::uint32_t> totals;
  // 0 is none of the queried selectors and so refuses nothing. For the two answers below, 0 means
  // accepted and another value refused.
  std::uint8_t refusedSelector = 0;
  std::uint8_t blockAnswer = 0;
  std::uint8_t finalAnswer = 0;
};

TEST_F(Upgrade, RunsEveryComponentInTheCallingOrder) {
  INT count = -1;
  ASSERT_EQ(prepare(&count), code(UpgradeResult::Ready));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(selectors, (std::vector<std::uint8_t>{72, 84, 96, 108}));

  std::vector<std::vector<INT>> percents(2);
  for (INT c = 0; c < count; ++c) {
    ASSERT_EQ(announce(c), code(UpgradeResult::AnnouncementAccepted));
    // The end of a component is reported by a call of its own: after the last block, at 100
    // percent, one more upload sends nothing and returns ComponentComplete. Only then is the
    // checksum confirmed.
    for (auto [retval, percent] = upload(c); retval != code(UpgradeResult::ComponentComplete);
         std::tie(retval, percent) = upload(c)) {
      ASSERT_EQ(retval, code(UpgradeResult::BlockSent));
      percents[static_cast<std::size_t>(c)].push_back(percent);
    }
    ASSERT_EQ(confirm(), code(UpgradeResult::ChecksumAccepted));
  }
  EXPECT_EQ(percents[0], (std::vector<INT>{100}));
  // The share of blocks sent, rounded down: 100 / 3 is 33 and 200 / 3 is 66.
  EXPECT_EQ(percents[1], (std::vector<INT>{33, 66, 100}));

  // Each total is the sum of the checksum words of that component's blocks, sent as they lie.
  ASSERT_EQ(blocks.size(), 4u);
  std::uint32_t firmwareTotal = 0;
  // Block 0 is the boot code, 1 to 3 are the firmware. A block is 1036 bytes and its checksum word
  // the last four, at 1032. The sum is 32 bits wide and wraps.
  for (std::size_t b = 1; b < 4; ++b) firmwareTotal += *protocol::ByteReader(blocks[b]).be32(1032);
  EXPECT_EQ(totals, (std::vector<std::uint32_t>{*protocol::ByteReader(blocks[0]).be32(1032), firmwareTotal}));
  const Bytes firmwareData = layout().components[1].data;
  EXPECT_EQ(blocks[1], Bytes(firmwareData.begin(), firmwareData.begin() + 1036));  // byte for byte
  EXPECT_EQ(talk->FWUPGCleanUp(), S_OK);
}

TEST_F(Upgrade, PreparationFailures) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    UpgradeResult result;
  };
  // Both changes are needed: without records the root offers no boot code, and a range of major 3
  // only shuts out the bridge's firmware 1.5.
  ImageLayout nothing = layout();
  nothing.root.records.clear();
  nothing.root.requirement.minimumMajor = 3;
  nothing.root.requirement.maximumMajor = 3;
  ImageLayout damagedTree = layout();
  const Case cases[] = {
      {"missing file", [&] { std::filesystem::remove(imagePath); }, UpgradeResult::ImageUnusable},
      {"not an image", [&] { com::test::writeFile(imagePath, "hello"); }, UpgradeResult::ImageUnusable},
      {"hardware refused", [&] { refusedSelector = 72; }, UpgradeResult::HardwareQueryFailed},
      {"boot code refused", [&] { refusedSelector = 96; }, UpgradeResult::BootCodeQueryFailed},
      {"firmware refused", [&] { refusedSelector = 108; }, UpgradeResult::FirmwareQueryFailed},
      {"nothing applies", [&] { com::test::writeFile(imagePath, toString(protocol::buildImage(nothing))); },
       UpgradeResult::NothingToUpdate},
      {"tree cut short",
       [&] {
         Bytes bytes = protocol::buildImage(damagedTree);
         protocol::putBe16(bytes, 42, 0xFFFF);  // the root claims 65535 records
         std::uint32_t sum = 0;                 // the whole-file checksum over the changed bytes
         // The sum runs over the big-endian words from offset 24 and is stored at 20. Renewing it
         // makes the false record count, not a wrong checksum, the thing preparation trips over.
         for (std::size_t i = 24; i + 4 <= bytes.size(); i += 4) sum += *protocol::ByteReader(bytes).be32(i);
         protocol::putBe32(bytes, 20, sum);
         com::test::writeFile(imagePath, toString(bytes));
       },
       UpgradeResult::SelectionFailed},
  };
  for (const Case& c : cases) {
    // Undoes what the previous case did to the file and the bridge, so the cases do not depend on
    // their order.
    com::test::writeFile(imagePath, toString(protocol::buildImage(layout())));
    refusedSelector = 0;
    selectors.clear();
    c.arrange();
    INT count = -5;
    EXPECT_EQ(prepare(&count), code(c.result)) << c.what;
    EXPECT_EQ(count, -5) << c.what;  // written only when ready
  }
  refusedSelector = 96;
  selectors.clear();
  com::test::writeFile(imagePath, toString(protocol::buildImage(layout())));
  INT count = 0;
  prepare(&count);
  // The refusal at 96 ends the queries; 108 is never asked.
  EXPECT_EQ(selectors, (std::vector<std::uint8_t>{72, 84, 96}));
}

TEST_F(Upgrade, ComponentAndBlockFailures) {
  INT count = 0;
  ASSERT_EQ(prepare(&count), code(UpgradeResult::Ready));
  // Components are numbered from 0, so with two of them count itself is the first number past the
  // end.
  EXPECT_EQ(announce(count), code(UpgradeResult::NotInImage));
  EXPECT_EQ(announce(-1), code(UpgradeResult::NotInImage));
  EXPECT_EQ(upload(0).first, code(UpgradeResult::BlockUnreadable));  // not announced yet

  ASSERT_EQ(announce(1), code(UpgradeResult::AnnouncementAccepted));
  blockAnswer = 7;
  auto [refused, untouched] = upload(1);
  EXPECT_EQ(refused, code(UpgradeResult::BlockRefused));
  EXPECT_EQ(untouched, -1);  // percent only with a sent block
  blockAnswer = 0;
  // From here the bridge stays silent. The wait is measured on the segment's clock and must be
  // exactly 15 seconds, 15000000 microseconds.
  bridge.answersControl = false;
  const Micros start = segment.now();
  EXPECT_EQ(upload(1).first, code(UpgradeResult::BlockUnanswered));
  EXPECT_EQ(segment.now() - start, Micros{15000000});
  bridge.answersControl = true;
  finalAnswer = 1;
  // The total can be sent although no block was accepted; the verdict is the bridge's answer
  // alone.
  EXPECT_EQ(confirm(), code(UpgradeResult::ChecksumRefused));
}

TEST_F(Upgrade, DamagedBlockIsNotSent) {
  ImageLayout damaged = layout();
  // With blocks of 1036 bytes, offset 2000 lies in the second one, which spans 1036 to 2071.
  damaged.components[1].data[2000] ^= 0xFF;
  com::test::writeFile(imagePath, toString(protocol::buildImage(damaged)));
  INT count = 0;
  // Preparation still succeeds, so the damage only comes to light when the block's turn comes: the
  // first goes out, and the second is stopped before it reaches the bridge.
  ASSERT_EQ(prepare(&count), code(UpgradeResult::Ready));
  ASSERT_EQ(announce(1), code(UpgradeResult::AnnouncementAccepted));
  EXPECT_EQ(upload(1).first, code(UpgradeResult::BlockSent));
  EXPECT_EQ(upload(1).first, code(UpgradeResult::BlockUnreadable));
  EXPECT_EQ(blocks.size(), 1u);
}

TEST_F(Upgrade, ImageFilesAreClosedByCleanUpASecondPreparationAndRelease) {
  const std::size_t base = openDescriptors();
  EXPECT_EQ(talk->FWUPGCleanUp(), S_OK);  // nothing prepared
  INT count = 0;
  prepare(&count);
  EXPECT_EQ(openDescriptors(), base + 1);
  prepare(&count);
  EXPECT_EQ(openDescriptors(), base + 1);  // the first image was closed
  EXPECT_EQ(talk->FWUPGCleanUp(), S_OK);
  // Cleaning up twice is allowed and closes nothing a second time.
  EXPECT_EQ(talk->FWUPGCleanUp(), S_OK);
  EXPECT_EQ(openDescriptors(), base);

  // An empty selection keeps the image until clean-up.
  ImageLayout nothing = layout();
  nothing.root.records.clear();
  nothing.root.requirement.minimumMajor = 3;
  nothing.root.requirement.maximumMajor = 3;
  com::test::writeFile(imagePath, toString(protocol::buildImage(nothing)));
  EXPECT_EQ(prepare(&count), code(UpgradeResult::NothingToUpdate));
  EXPECT_EQ(openDescriptors(), base + 1);
  talk->FWUPGCleanUp();

  // A second object on the same state can use the scanned bridge without a scan of its own, but
  // holds its image itself.
  IWbuTalk* other = new component::WbuTalk(state, lifetime);
  com::Bstr path = com::Bstr::adopt(com::bstrFromAnsi(imagePath.string()));
  INT retval = 0;
  other->FWUpgPrep(password.get(), 0, path.get(), &count, &retval);
  EXPECT_EQ(openDescriptors(), base + 1);
  other->Release();  // an upgrade left open ends with its object
  EXPECT_EQ(openDescriptors(), base);
}

// Caps the process's open files for one scope.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_NOFILE, &previous_);
    // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
    // limit again without special rights.
    rlimit lowered = previous_;
    lowered.rlim_cur = limit;
    ok_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  // A copy would restore the limit a second time, and possibly too early.
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &previous_); }
  bool ok() const { return ok_; }

 private:
  rlimit previous_{};
  bool ok_ = false;
};

// With room for a single image file, a second preparation still opens its image: the first one
// is closed before the new one is opened, not after.
TEST_F(Upgrade, SecondPreparationClosesTheFirstImageBeforeOpeningTheNext) {
  INT count = 0;
  ASSERT_EQ(prepare(&count), code(UpgradeResult::Ready));
  // Every descriptor below the lowest free one is taken, the first image's among them.
  const int lowestFree = ::open("/dev/null", O_RDONLY);
  // open hands out the lowest unused number. If that is 8, then 0 to 7 are in use, and a limit of
  // 8 permits no number above 7, so another open fails until one of them is closed.
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  DescriptorLimit limit(static_cast<rlim_t>(lowestFree));
  ASSERT_TRUE(limit.ok());
  ASSERT_LT(::open("/dev/null", O_RDONLY), 0);  // no room for a second file
  count = 0;
  // This can only succeed by reusing the number that closing the first image sets free.
  EXPECT_EQ(prepare(&count), code(UpgradeResult::Ready));
  EXPECT_EQ(count, 2);
}

TEST_F(Upgrade, InvalidIndexLeavesRetvalUntouched) {
  com::Bstr path = com::Bstr::adopt(com::bstrFromAnsi(imagePath.string()));
  INT count = 9, retval = 9, percent = 9;
  // Taken after the fixture's scan, so the comparison at the end shows that a bad index is
  // rejected before anything is sent.
  const std::size_t before = segment.sent().size();
  EXPECT_EQ(talk->FWUpgPrep(password.get(), 1, path.get(), &count, &retval), WBU_E_FAILURE);
  EXPECT_EQ(talk->FWUPGSeekComp(0, 1, password.get(), &retval), WBU_E_FAILURE);
  EXPECT_EQ(talk->FWUPGUpload(0, -1, password.get(), &percent, &retval), WBU_E_FAILURE);
  EXPECT_EQ(talk->FWUPGFinalChecksum(1, password.get(), &retval), WBU_E_FAILURE);
  // Three times 9, so the sum stands for all three outputs being left as they were.
  EXPECT_EQ(count + retval + percent, 27);
  EXPECT_EQ(segment.sent().size(), before);
}

}  // namespace
}  // namespace wbu::testing
