// Firmware upgrade through Engine::handle: announcement, blocks, final checksum and the restart
// that puts the new software into effect, with blocks as the library's image tools make them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/requests.h"
#include "engine_fixture.h"
#include "protocol/byte_reader.h"
#include "protocol/firmware_image.h"
#include "protocol/image_builder.h"

namespace wbu::sim {
namespace {

using namespace test;
using protocol::ComponentRecord;
using protocol::kBlockSize;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// The status as the byte that stands in an answer, for comparison with what request() returns.
constexpr std::uint8_t status(DeviceStatus value) { return static_cast<std::uint8_t>(value); }

// The fixture's bridge runs boot code 1.00 and firmware 2.17.
constexpr ComponentRecord kFirmware218{
    .kind = 258, .component = 0x8805, .variant = 0x9800, .major = 2, .minor = 18};
// Same component and variant as the boot code the bridge runs, one minor version up.
constexpr ComponentRecord kBootCode101{
    .kind = 258, .component = 0x1801, .variant = 0x2800, .major = 1, .minor = 1};

// A repeatable pattern, cut to a byte: seed 1 gives 1, 8, 15 and so on. Different seeds give
// different contents of the same length.
Bytes payload(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return bytes;
}

// The blocks of a payload one by one, as makeBlocks lays them out.
std::vector<Bytes> blocksOf(const Bytes& data) {
  const Bytes all = protocol::makeBlocks(data);
  std::vector<Bytes> blocks;
  // Relies on makeBlocks giving whole blocks: with a remainder the iterator would step past the
  // end.
  for (auto at = all.begin(); at != all.end(); at += kBlockSize) blocks.emplace_back(at, at + kBlockSize);
  return blocks;
}

// Reads the last four bytes, most significant first. The block must hold kBlockSize bytes, as the
// result of the read is dereferenced unchecked.
std::uint32_t checksumWord(std::span<const std::uint8_t> block) {
  return *protocol::ByteReader(block).be32(kBlockSize - 4);
}

// What the library sends as the final checksum: the sum of the blocks' checksum words.
std::uint32_t totalOf(const std::vector<Bytes>& blocks) {
  // Unsigned arithmetic wraps modulo 2^32, so a total past the 32 bits is still well defined.
  std::uint32_t total = 0;
  for (const Bytes& block : blocks) total += checksumWord(block);
  return total;
}

Bytes recordBytes(const ComponentRecord& record) {
  const auto bytes = record.toNetwork();
  return {bytes.begin(), bytes.end()};
}

// Major and minor in the form used by the event log, so 2 and 18 read "2.18".
std::string versionOf(const ComponentRecord& record) { return formatFirmware({record.major, record.minor}); }

// The helpers are public so that test cases can drive them.
class Upgrade : public OneBridge {
 public:
  // The one status byte of the answer.
  std::uint8_t request(std::uint8_t code, const Bytes& rest, const std::string& password = "public") {
    // The password is a parameter so that refusals can be provoked with the same helper; the
    // default is the one the fixture's bridge accepts.
    const Bytes data = askWithPassword(code, rest, password);
    EXPECT_EQ(data.size(), 1u);
    // Reached with an empty answer too, as the expectation above does not return; 0xFF stands in
    // so that no missing byte is read.
    return data.empty() ? 0xFF : data[0];
  }
  std::uint8_t announce(const ComponentRecord& record) { return request(81, recordBytes(record)); }
  std::uint8_t upload(const Bytes& block) { return request(82, block); }
  // Sends the total as four bytes in big-endian order, the whole body of request 83.
  std::uint8_t confirm(std::uint32_t total) {
    Bytes body(4);
    protocol::putBe32(body, 0, total);
    return request(83, body);
  }
  // A block sent once: its status, or nothing when the bridge did not answer.
  std::optional<std::uint8_t> uploadOnce(const Bytes& block) {
    // Goes to the engine directly because silence is a valid result here: a block lost to a fault
    // gives no reply, and the caller decides whether to send it again.
    const auto out = engine.handle(dataRequest(id(), 82, passwordBody("public", block)), now);
    if (out.empty()) return std::nullopt;
    const Bytes data = onlyReplyData(out, id());
    EXPECT_EQ(data.size(), 1u);
    return data.empty() ? 0xFF : data[0];
  }

  // Asks for the record behind a selector: 72 hardware, 84 product, 96 boot code, 108 firmware. An
  // answer of the wrong size fails the test and gives an empty record, since decoding it would
  // read past its end.
  ComponentRecord reported(std::uint8_t selector) {
    const Bytes data = askWithPassword(80, {selector});
    EXPECT_EQ(data.size(), ComponentRecord::kSize);
    if (data.size() != ComponentRecord::kSize) return {};
    return ComponentRecord::fromNetwork(std::span(data).first<ComponentRecord::kSize>());
  }
  // The running version as discovery announces it, a second view beside reported(108). Without a
  // record the test fails and the text is empty.
  std::string discoveredFirmware() {
    const auto record = discover();
    EXPECT_TRUE(record);
    return record ? formatFirmware({record->firmwareMajor(), record->firmwareMinor()}) : "";
  }
  // The clock moves on a second, so what follows happens after the restart. A failed assertion
  // leaves this helper only; the calling test continues.
  void restart() {
    ASSERT_THAT(askWithPassword(0), ElementsAre(0));
    now += std::chrono::seconds{1};
  }

  // 3000 bytes at 1024 data bytes a block: two full blocks and a part of a third.
  const std::vector<Bytes> blocks = blocksOf(payload(3000, 1));  // three blocks
};

TEST_F(Upgrade, ComponentsOfAnImageTakeEffectAtTheNextRestart) {
  protocol::ImageLayout layout;
  layout.identity = {.kind = 258, .component = 0x8802, .variant = 0x9800, .major = 1, .minor = 0};
  layout.root.records = {kBootCode101, kFirmware218};
  // 1500 bytes make two blocks and 3100 make four; the four come back in the event log below.
  layout.components = {{.tag = 1, .record = kBootCode101, .data = protocol::makeBlocks(payload(1500, 2))},
                       {.tag = 2, .record = kFirmware218, .data = protocol::makeBlocks(payload(3100, 3))}};
  auto opened = protocol::FirmwareImage::open(
      std::make_unique<protocol::MemoryImageSource>(protocol::buildImage(layout)));
  ASSERT_EQ(opened.code, protocol::ImageCode::Ok);
  protocol::FirmwareImage& image = *opened.image;

  // As the library goes: the bridge's own records choose the components, then each is announced,
  // sent block by block and confirmed by its total.
  const auto selection = image.select({reported(72), reported(84), reported(96), reported(108)});
  // Boot code and firmware both differ in version from what the bridge reports, and both are
  // chosen.
  ASSERT_EQ(selection.components.size(), 2u);
  for (const ComponentRecord& record : selection.components) {
    // Places the image at the component's first block, from which readBlock then goes forward.
    ASSERT_EQ(image.seek(record), protocol::ImageCode::Ok);
    ASSERT_EQ(announce(record), 0);
    std::array<std::uint8_t, kBlockSize> block{};
    // Starts at zero for each component, because an announcement starts a new total on the bridge
    // as well.
    std::uint32_t total = 0;
    // The loop ends with the first code other than Ok, which includes the regular end of the
    // component.
    while (image.readBlock(record, block).code == protocol::ImageCode::Ok) {
      ASSERT_EQ(upload({block.begin(), block.end()}), 0);
      total += checksumWord(block);
    }
    ASSERT_EQ(confirm(total), 0);
  }
  EXPECT_THAT(eventLog(), HasSubstr("firmware 2.18 installed from 4 blocks, runs after the next restart"));

  // Installed is not running.
  EXPECT_EQ(versionOf(reported(96)), "1.00");
  // The installed version waits: component request and discovery both still give the old one until
  // the restart.
  EXPECT_EQ(versionOf(reported(108)), "2.17");
  EXPECT_EQ(discoveredFirmware(), "2.17");

  restart();
  // Compares the whole record and not just the version, so kind, component and variant must have
  // been taken over too.
  EXPECT_THAT(reported(96).toNetwork(), ElementsAreArray(recordBytes(kBootCode101)));
  EXPECT_THAT(reported(108).toNetwork(), ElementsAreArray(recordBytes(kFirmware218)));
  EXPECT_EQ(discoveredFirmware(), "2.18");
  EXPECT_THAT(eventLog(), AllOf(HasSubstr("boot code 1.01 running"), HasSubstr("firmware 2.18 running")));

  // Factory defaults are settings: the software stays.
  ASSERT_THAT(askWithPassword(20), ElementsAre(0));
  // Request 20 resets settings; were software among them, this would read 2.17 again.
  EXPECT_EQ(versionOf(reported(108)), "2.18");
  EXPECT_EQ(discoveredFirmware(), "2.18");
}

TEST_F(Upgrade, TotalCoversTheBlocksSinceTheLatestAnnouncementAndResendsCountOnce) {
  ASSERT_EQ(announce(kFirmware218), 0);
  // A block from another payload. Were it still counted after the second announcement, the total
  // confirmed at the end would not match.
  ASSERT_EQ(upload(blocksOf(payload(1000, 9)).front()), 0);
  // A new announcement drops the unfinished upload and its total.
  ASSERT_EQ(announce(kFirmware218), 0);
  EXPECT_THAT(bridge().state().eventLog.back(), HasSubstr("in place of an unfinished firmware 2.18"));
  for (const Bytes& block : blocks) {
    ASSERT_EQ(upload(block), 0);
    // No other request lies between the two, so the second is a resend: it is answered with 0 like
    // the first but adds nothing to the total.
    ASSERT_EQ(upload(block), 0) << "sent again, as after a lost answer";
  }
  EXPECT_EQ(confirm(totalOf(blocks)), 0);
  // The finished upload still recognises its own total, so a client that missed the answer gets
  // the same success. A different total finds no upload, as the next line shows.
  EXPECT_EQ(confirm(totalOf(blocks)), 0) << "sent again, as after a lost answer";
  EXPECT_EQ(confirm(totalOf(blocks) + 1), status(DeviceStatus::NoUpload));
  restart();
  EXPECT_EQ(versionOf(reported(108)), "2.18");
}

TEST_F(Upgrade, WrongTotalIsRefusedAndEndsTheUpload) {
  ASSERT_EQ(announce(kFirmware218), 0);
  for (const Bytes& block : blocks) ASSERT_EQ(upload(block), 0);
  // One more than the true sum is enough for a mismatch.
  EXPECT_EQ(confirm(totalOf(blocks) + 1), status(DeviceStatus::ChecksumMismatch));
  EXPECT_EQ(confirm(totalOf(blocks)), status(DeviceStatus::NoUpload))
      << "the total was reset with the upload";
  restart();
  // Nothing was installed, so the restart brings back the firmware that ran before.
  EXPECT_EQ(versionOf(reported(108)), "2.17");
}

TEST_F(Upgrade, DamagedBlockIsRefusedAndAbandonsTheUpload) {
  // A header word, data words at both ends, and the checksum word itself.
  for (const std::size_t offset : {std::size_t{0}, std::size_t{8}, std::size_t{1031}, kBlockSize - 1}) {
    SCOPED_TRACE("byte " + std::to_string(offset));
    // Needed in each round, because the damaged block of the round before ended its upload.
    ASSERT_EQ(announce(kFirmware218), 0);
    ASSERT_EQ(upload(blocks[0]), 0);
    Bytes damaged = blocks[1];
    // Flipping one bit changes its word by a power of two, which cannot vanish modulo 2^32, so the
    // sum and the checksum word disagree wherever the bit lies. Bytes 0 to 7 are the header, 8 to
    // 1031 the data and 1032 to 1035 the checksum.
    damaged[offset] ^= 0x01;
    EXPECT_EQ(upload(damaged), status(DeviceStatus::BlockChecksum));
    // Blocks are counted from one in the log, so blocks[1] is block 2.
    EXPECT_EQ(bridge().state().eventLog.back(),
              "0000:00:01 firmware 2.18 upload abandoned: block 2: checksum mismatch");
    // A component with a hole is never installed.
    EXPECT_EQ(upload(blocks[1]), status(DeviceStatus::NoUpload));
    // This is the correct total of the one good block, so the refusal comes from the ended upload
    // and not from a wrong sum.
    EXPECT_EQ(confirm(checksumWord(blocks[0])), status(DeviceStatus::NoUpload));
  }
}

// Requests that change nothing: the upload under way goes on as if they had not been sent.

struct Untaken {
  const char* name;
  std::uint8_t code;
  // The body after the password: a record, a block or a total, depending on the code.
  Bytes rest;
  std::string password;
  DeviceStatus expected;
  friend void PrintTo(const Untaken& c, std::ostream* os) { *os << c.name; }
};

class UntakenRequest : public Upgrade, public ::testing::WithParamInterface<Untaken> {};

TEST_P(UntakenRequest, IsRefusedAndTheUploadGoesOn) {
  ASSERT_EQ(announce(kFirmware218), 0);
  ASSERT_EQ(upload(blocks[0]), 0);
  // Sent between the first and the second block, so there is an upload that it could disturb.
  EXPECT_EQ(request(GetParam().code, GetParam().rest, GetParam().password), status(GetParam().expected));
  // For BlockWithWrongPassword this is the very block just refused. Had the bridge remembered it,
  // this sending would pass for a resend and the total below would come out short.
  ASSERT_EQ(upload(blocks[1]), 0);
  ASSERT_EQ(upload(blocks[2]), 0);
  // Succeeds only if the request in between neither ended the upload nor changed its total.
  EXPECT_EQ(confirm(totalOf(blocks)), 0);
}

// The same bytes as blocks[1] of the fixture, which the parameter list cannot reach because it is
// evaluated outside a fixture.
const Bytes kBlock = blocksOf(payload(3000, 1))[1];

// Works in both directions: a smaller size drops the tail, a larger one appends zero bytes, so 17
// for a record gives 16 valid bytes and one too many.
Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// "Public" differs from the accepted password in the case of one letter, so letter case counts.
// The bodies sent with it have the right length, and the bodies of wrong length go with the right
// password, so each case has one reason for its refusal.
INSTANTIATE_TEST_SUITE_P(
    Requests, UntakenRequest,
    ::testing::Values(
        Untaken{"AnnouncementWithWrongPassword", 81, recordBytes(kBootCode101), "Public",
                DeviceStatus::PasswordRefused},
        Untaken{"BlockWithWrongPassword", 82, kBlock, "Public", DeviceStatus::PasswordRefused},
        Untaken{"TotalWithWrongPassword", 83, {0, 0, 0, 0}, "Public", DeviceStatus::PasswordRefused},
        Untaken{"ShortRecord", 81, cut(recordBytes(kBootCode101), 15), "public", DeviceStatus::BadRequest},
        Untaken{"LongRecord", 81, cut(recordBytes(kBootCode101), 17), "public", DeviceStatus::BadRequest},
        Untaken{"ShortBlock", 82, cut(kBlock, kBlockSize - 1), "public", DeviceStatus::BadRequest},
        Untaken{"LongBlock", 82, cut(kBlock, kBlockSize + 1), "public", DeviceStatus::BadRequest},
        Untaken{"ShortTotal", 83, {0, 0, 0}, "public", DeviceStatus::BadRequest},
        Untaken{"LongTotal", 83, {0, 0, 0, 0, 0}, "public", DeviceStatus::BadRequest}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Upgrade, WrongPasswordIsLoggedForEachUploadRequest) {
  // Shows up as 0000:00:05 at the head of each log line checked below.
  now = std::chrono::seconds{5};
  // The first pair names its type so that the list has one to deduce; the others convert to it.
  for (const auto& [code, name] : {std::pair<std::uint8_t, std::string>{81, "REQ_SEEK_COMPONENT"},
                                   {82, "REQ_UPLOAD_BLOCK"},
                                   {83, "REQ_FINAL_CHECKSUM"}}) {
    // The body is empty, yet the answer is the password refusal and not BadRequest: the password
    // is looked at before the length.
    EXPECT_EQ(request(code, {}, "guess"), status(DeviceStatus::PasswordRefused));
    EXPECT_EQ(bridge().state().eventLog.back(), "0000:00:05 password refused for " + name);
  }
}

// Blocks and totals with no upload under way.

struct NoUploadCase {
  const char* name;
  // Brings the bridge into the state of the case. It works on the fixture from outside the class,
  // which is why the helpers are public.
  std::function<void(Upgrade&)> before;
  friend void PrintTo(const NoUploadCase& c, std::ostream* os) { *os << c.name; }
};

class WithoutUpload : public Upgrade, public ::testing::WithParamInterface<NoUploadCase> {};

TEST_P(WithoutUpload, BlocksAndTotalsAreRefused) {
  // An assertion failing inside the function returns from that function, not from this test; the
  // expectations below still run.
  GetParam().before(*this);
  EXPECT_EQ(upload(blocks[0]), status(DeviceStatus::NoUpload));
  EXPECT_EQ(confirm(checksumWord(blocks[0])), status(DeviceStatus::NoUpload));
  // Shows that no half-done component was left waiting to take effect.
  restart();
  EXPECT_EQ(versionOf(reported(108)), "2.17");
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutUpload,
                         ::testing::Values(NoUploadCase{"NeverAnnounced", [](Upgrade&) {}},
                                           NoUploadCase{"AnnouncementRefused",
                                                        [](Upgrade& fixture) {
                                                          // Component 0x8801 is not what the bridge runs, so
                                                          // its refusal must not open an upload.
                                                          ASSERT_EQ(fixture.announce({.kind = 258,
                                                                                      .component = 0x8801,
                                                                                      .variant = 0x9800}),
                                                                    status(DeviceStatus::ComponentRefused));
                                                        }},
                                           NoUploadCase{"AnnouncedWithoutBlocks",
                                                        [](Upgrade& fixture) {
                                                          // The sum over no blocks is 0, so the total itself
                                                          // is right; the refusal comes from the missing
                                                          // blocks.
                                                          ASSERT_EQ(fixture.announce(kFirmware218), 0);
                                                          // A total with no block is no component: it ends
                                                          // the upload.
                                                          ASSERT_EQ(fixture.confirm(0),
                                                                    status(DeviceStatus::NoUpload));
                                                        }},
                                           NoUploadCase{"RestartedDuringTheUpload",
                                                        [](Upgrade& fixture) {
                                                          ASSERT_EQ(fixture.announce(kFirmware218), 0);
                                                          ASSERT_EQ(fixture.upload(fixture.blocks[0]), 0);
                                                          // An upload does not survive the restart, although a
                                                          // block had already been accepted.
                                                          fixture.restart();
                                                        }}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Announcements: only a software record of a component the bridge runs, at any version.

struct AnnouncementCase {
  const char* name;
  ComponentRecord record;
  DeviceStatus expected;
  friend void PrintTo(const AnnouncementCase& c, std::ostream* os) { *os << c.name; }
};

class Announcement : public Upgrade, public ::testing::WithParamInterface<AnnouncementCase> {};

TEST_P(Announcement, IsTakenOnlyForAComponentOfTheBridge) {
  EXPECT_EQ(announce(GetParam().record), status(GetParam().expected));
  // The state and the answer must agree: an accepted record opens an upload, a refused one leaves
  // none. Each case has a fresh bridge, so no earlier upload can hide a fault here.
  EXPECT_EQ(bridge().state().upload.has_value(), GetParam().expected == DeviceStatus::Ok);
}

// Kind, component and variant must match together, while the version is free: 1.00 is taken just
// like 2.18. BootCodeWithTheFirmwaresOption pairs two values that are each valid alone. Most
// refused records carry major 3, newer than what runs, so an old version cannot be the reason.
INSTANTIATE_TEST_SUITE_P(
    Records, Announcement,
    ::testing::Values(
        AnnouncementCase{"NewerFirmware", kFirmware218, DeviceStatus::Ok},
        AnnouncementCase{"SameFirmware",
                         {.kind = 258, .component = 0x8805, .variant = 0x9800, .major = 2, .minor = 17},
                         DeviceStatus::Ok},
        AnnouncementCase{"OlderFirmware",
                         {.kind = 258, .component = 0x8805, .variant = 0x9800, .major = 1},
                         DeviceStatus::Ok},
        AnnouncementCase{"BootCode", kBootCode101, DeviceStatus::Ok},
        AnnouncementCase{"OtherSoftware",
                         {.kind = 258, .component = 0x8801, .variant = 0x9800, .major = 3},
                         DeviceStatus::ComponentRefused},
        AnnouncementCase{"FirmwareOfAnotherOption",
                         {.kind = 258, .component = 0x8805, .variant = 0x9801, .major = 3},
                         DeviceStatus::ComponentRefused},
        AnnouncementCase{"BootCodeWithTheFirmwaresOption",
                         {.kind = 258, .component = 0x1801, .variant = 0x9800, .major = 3},
                         DeviceStatus::ComponentRefused},
        AnnouncementCase{"HardwareKind",
                         {.kind = 256, .component = 0x8805, .variant = 0x9800, .major = 3},
                         DeviceStatus::ComponentRefused},
        AnnouncementCase{"ProductRecord", protocol::kExpectedProduct, DeviceStatus::ComponentRefused},
        AnnouncementCase{"UnknownKind",
                         {.kind = 7, .component = 0x8805, .variant = 0x9800, .major = 3},
                         DeviceStatus::ComponentRefused}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Faults: a three-block firmware upgrade as the library runs it, each unanswered block sent
// again up to 30 times, the total sent after the blocks or the first refused one.

struct FaultCase {
  const char* name;
  Faults faults;
  std::string trace;  // the answers; "-" for none
  // Whether firmware 2.18 runs after the restart; otherwise it must still be 2.17.
  bool installed;
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class UpgradeFault : public Upgrade, public ::testing::WithParamInterface<FaultCase> {
 public:
  // Carries out one upgrade and writes down each status as a number. A refused announcement ends
  // it at once, as in "seek 11", with no blocks and no total sent.
  std::string run() {
    std::string trace = "seek " + std::to_string(announce(kFirmware218));
    if (trace != "seek 0") return trace;
    std::vector<Bytes> taken;
    for (const Bytes& block : blocks) {
      std::optional<std::uint8_t> answer;
      // Sends the block again only while there is no answer; a refusal is an answer and is not
      // retried.
      for (int attempt = 0; attempt < 30 && !answer; ++attempt) {
        answer = uploadOnce(block);
        trace += answer ? "; block " + std::to_string(*answer) : "; block -";
      }
      // An empty optional is unequal to 0 as well, so this leaves the loop both after a refusal
      // and after 30 sendings without an answer.
      if (answer != 0) break;
      taken.push_back(block);
    }
    // The total covers the accepted blocks alone and is sent even when there are none; it is then
    // 0.
    return trace + "; final " + std::to_string(confirm(totalOf(taken)));
  }
};

TEST_P(UpgradeFault, ShowsInTheAnswersAndDecidesTheInstallation) {
  // Set before the first request, so that a fault in the announcement takes effect too.
  bridge().faults() = GetParam().faults;
  EXPECT_EQ(run(), GetParam().trace);
  restart();
  EXPECT_EQ(versionOf(reported(108)), GetParam().installed ? "2.18" : "2.17");
}

// Must repeat as often as run() tries a block, or the expected trace of DropEveryBlock no longer
// fits.
std::string thirtyTimes(const std::string& entry) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += entry;
  return text;
}

// A dropBlock of 2 loses that block once: the trace shows one "-" and then 0 for its retry. A
// dropBlock of 4 has no effect on three blocks. A refused block ends the upload, so the total
// after it gets 8, the same answer as when no block ever arrived.
INSTANTIATE_TEST_SUITE_P(
    Faults, UpgradeFault,
    ::testing::Values(
        FaultCase{"None", {}, "seek 0; block 0; block 0; block 0; final 0", true},
        FaultCase{"RefuseAnnouncement", {.refuseAnnouncement = true}, "seek 11", false},
        FaultCase{
            "DropSecondBlock", {.dropBlock = 2}, "seek 0; block 0; block -; block 0; block 0; final 0", true},
        FaultCase{"DropBlockBeyondTheComponent",
                  {.dropBlock = 4},
                  "seek 0; block 0; block 0; block 0; final 0",
                  true},
        FaultCase{"DropEveryBlock",
                  {.dropBlockShare = 1.0},
                  "seek 0" + thirtyTimes("; block -") + "; final 8",
                  false},
        FaultCase{"RefuseSecondBlock", {.refuseBlock = 2}, "seek 0; block 0; block 11; final 8", false},
        FaultCase{"RefuseFinalChecksum",
                  {.refuseFinalChecksum = true},
                  "seek 0; block 0; block 0; block 0; final 10",
                  false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Upgrade, BlocksLostByChanceGetThroughOnTheRetries) {
  std::vector<std::string> lines;
  // The line arrives as a view, so it is copied into a string that can be kept until the count
  // below.
  engine.setRequestLog([&lines](std::string_view line) { lines.emplace_back(line); });
  bridge().faults().dropBlockShare = 0.5;
  // Twelve full blocks, enough sendings for the chance to show in both directions.
  const std::vector<Bytes> many = blocksOf(payload(12 * 1024, 4));
  ASSERT_EQ(announce(kFirmware218), 0);
  int unanswered = 0;
  for (const Bytes& block : many) {
    std::optional<std::uint8_t> answer;
    for (int attempt = 0; attempt < 30 && !answer; ++attempt) {
      answer = uploadOnce(block);
      unanswered += answer ? 0 : 1;
    }
    // Fails for a refusal and also when 30 sendings stayed without an answer, as an empty optional
    // is not 0.
    ASSERT_EQ(answer, 0);
  }
  // Without a single loss the retries would not have been tried out at all.
  EXPECT_GT(unanswered, 0);
  // Each silence must have its own log line naming the fault, so none of them has another cause.
  EXPECT_EQ(std::count_if(
                lines.begin(), lines.end(),
                [](const std::string& line) { return line.find("lost on the way in (fault)") != line.npos; }),
            unanswered);
  // The total counts each block once, however often it had to be sent.
  EXPECT_EQ(confirm(totalOf(many)), 0);
}

}  // namespace
}  // namespace wbu::sim
