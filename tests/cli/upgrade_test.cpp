// wbu upgrade and wbu image info --bridge against a bridge that answers the component queries,
// announcements, blocks and totals as each test decides.
#include "cli/error.h"
#include "cli/image_inspection.h"
#include "cli/image_text.h"
#include "cli_fixture.h"
#include "image_support.h"
#include "test_support.h"

namespace wbu::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Both ways of addressing this bridge in the tests lead to this text: `upgrade` picks it by its
// number 1, `image info` by its serial.
const std::string kRoof = "bridge 1 (10.0.0.20, serial HNM0123456)";

// `first` is taken by value, so a shared prefix such as `prepared` stays unchanged while the cases
// below extend it.
Bytes then(Bytes first, const Bytes& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// The password test, the four component queries, boot code (one block) and firmware (three),
// each announced and confirmed, then the restart.
const Bytes kWholeUpgrade{16, 80, 80, 80, 80, 81, 82, 83, 81, 82, 82, 82, 83, 0};

// Drives the command against one scripted bridge, `roof`. A test sets the answer fields or
// `onRequest`, runs the command, then compares the request codes the bridge received with the
// expected order.
class UpgradeCommand : public CliFixture {
 protected:
  void SetUp() override {
    addTwoBridges();
    // The lambda captures the fixture, not the values, so a field changed in the middle of a run
    // counts from the next answer on.
    roof->answer = [this](std::uint8_t code, std::span<const std::uint8_t> body) {
      return answer(code, body);
    };
    image = (directory.path() / "firmware.rmu").string();
    writeBytes(image, protocol::buildImage(upgradeLayout()));
    confirmation.answer = true;
  }

  // Plays the bridge's side. A one-byte answer of 0 accepts a request and another value refuses
  // it; the tests use 1 and 7 for refusals.
  Bytes answer(std::uint8_t code, std::span<const std::uint8_t> body) {
    // A body starts with the password and its closing zero; what the request itself carries comes
    // after. This relies on the zero being there, since the step of one goes past the position
    // found.
    const auto afterPassword = std::find(body.begin(), body.end(), std::uint8_t{0}) + 1;
    const Bytes rest(afterPassword, body.end());
    // Runs before the answer is chosen, so a hook can still influence the reply to the request
    // that triggered it, as well as what the command finds when it goes on.
    if (onRequest) onRequest(code, rest);
    switch (code) {
      case 16:
        return {'6', 0};  // the channel, which the password test reads
      case 80: {
        // The first byte after the password selects the component that is asked for. Refusing one
        // selector lets a test end the queries at a chosen point: 72 stops after one query, 96
        // after three.
        if (rest.at(0) == refusedSelector) return {1};
        const protocol::ComponentRecord records[] = {kHardware, kProduct, kBoot, firmware};
        // Selectors are 12 apart, starting at 72: 72 gives index 0 (hardware), 84 gives 1
        // (product), 96 gives 2 (boot code) and 108 gives 3 (firmware). The order of `records`
        // must therefore match the order of the selectors.
        const auto bytes = records[(rest.at(0) - 72) / 12].toNetwork();
        return {bytes.begin(), bytes.end()};
      }
      case 81:
        return {announcementAnswer};
      case 82:
        return {blockAnswer};
      case 83:
        return {finalAnswer};
      default:
        return {0};
    }
  }

  // Without `--yes` in `extra` the command asks its question, which SetUp has arranged to be
  // answered with yes.
  RunResult upgrade(std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments{"upgrade", "1", image};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run(arguments);
  }

  // No run in this class passes a password as an argument; it comes from the environment, so this
  // member has to live as long as the fixture. Its length also fixes the offset 7 used when
  // request bodies are read.
  com::test::ScopedEnv password{"WBU_PASSWORD", "s3cret"};
  com::test::TempDir directory;
  std::string image;
  // What the bridge reports as its installed firmware. The image offers its own firmware only to
  // version 1.x, so changing this changes how many components apply.
  protocol::ComponentRecord firmware = kFirmware;
  // Optional hook, called with the code and the bytes after the password. Tests use it to change
  // the image file, silence the bridge or raise the stop flag at an exact point of the upgrade.
  std::function<void(std::uint8_t code, const Bytes& rest)> onRequest;
  // 0 refuses nothing, because the selectors start at 72.
  std::uint8_t refusedSelector = 0;
  std::uint8_t announcementAnswer = 0;
  std::uint8_t blockAnswer = 0;
  std::uint8_t finalAnswer = 0;
};

TEST_F(UpgradeCommand, RunsTheCallingOrderAndRestartsTheBridge) {
  // Taken before the run and compared at the end, so that a file or socket left open by the
  // command shows up as a difference.
  const std::size_t descriptors = openDescriptors();
  const RunResult result = upgrade();
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(roof->dataRequestCodes, kWholeUpgrade);
  EXPECT_EQ(result.out, "Do not switch " + kRoof + " off until its upgrade has finished.\n" + kRoof +
                            " takes 2 components\n"
                            "component 1/2 SW_COMP_5206_BOOT 1.01: 100%\n"
                            "component 2/2 SW_COMP_5206_MAIN 2.00: 33%\n"
                            "component 2/2 SW_COMP_5206_MAIN 2.00: 66%\n"
                            "component 2/2 SW_COMP_5206_MAIN 2.00: 100%\n" +
                            kRoof + " restarts now with the new firmware\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(confirmation.questions,
            std::vector<std::string>{"Upgrade the firmware of " + kRoof + " from " + image + "? [y/N] "});
  // The blocks as the image holds them, and each component's total of their checksums.
  const Bytes data = upgradeLayout().components[1].data;
  // Index 9 follows from `kWholeUpgrade`: the password test is 0, the queries 1 to 4, the boot
  // code 5 to 7, the firmware's announcement 8, its blocks 9 to 11 and its total 12. A change to
  // the calling order moves these indexes.
  const Bytes& firstFirmwareBlock = roof->dataRequestBodies[9];
  EXPECT_EQ(Bytes(firstFirmwareBlock.end() - 1036, firstFirmwareBlock.end()),
            Bytes(data.begin(), data.begin() + 1036));
  // A block is 1036 bytes, with its checksum in the four bytes from offset 1032. The password and
  // its zero take 7 bytes, so the checksum is read at 7 + 1032. The sum is kept in 32 bits and
  // wraps on overflow, and request 12 must carry the same value right after the password.
  std::uint32_t total = 0;
  for (std::size_t request : {9, 10, 11})
    total += *protocol::ByteReader(roof->dataRequestBodies[request]).be32(7 + 1032);
  EXPECT_EQ(*protocol::ByteReader(roof->dataRequestBodies[12]).be32(7), total);
  EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(UpgradeCommand, ProgressBarsOnATerminalShowAtMostAHundred) {
  // The firmware's directory entry claims 2200 bytes, so that its last block reads as 141%.
  Bytes bytes = protocol::buildImage(upgradeLayout());
  protocol::MemoryImageSource source(bytes);
  // The firmware is the second component, so the patch below has to land in the second directory
  // entry, not the first. The position is worked out from where the tree ends, so it follows a
  // change in the size of the tree.
  const std::uint64_t entries = protocol::readTree(source, 40).end + 2;
  protocol::putBe32(bytes, static_cast<std::size_t>(entries + 28 + 24), 2200);
  // The checksum is applied after the patch so that it covers the altered size; the command checks
  // the image before it sends anything.
  writeBytes(image, withChecksum(bytes));
  // Selects bars that are redrawn in place with a carriage return, instead of one line per step.
  terminal = true;

  const RunResult result = upgrade({"--yes"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Builds one drawing of a bar 40 characters wide. `filled` must not exceed 40, or the unsigned
  // subtraction would wrap.
  const auto bar = [](const std::string& label, std::size_t filled, int percent) {
    return "\r" + label + " [" + std::string(filled, '#') + std::string(40 - filled, '-') + "] " +
           std::to_string(percent) + "%";
  };
  const std::string label = "component 2/2 SW_COMP_5206_MAIN 2.00";
  // With 1036 bytes a block and 2200 claimed, the first block gives 47% and 18 of 40 marks (18.8
  // rounded down), the second 94% and 37 marks (37.7 rounded down). The third reaches 3108 bytes
  // and is held at 100% and 40 marks. The line ends only after the last drawing.
  EXPECT_THAT(result.out,
              HasSubstr(bar("component 1/2 SW_COMP_5206_BOOT 1.01", 40, 100) + "\n" + bar(label, 18, 47) +
                        bar(label, 37, 94) + bar(label, 40, 100) + "\n" + kRoof + " restarts now"));
  EXPECT_EQ(result.out.find("141"), std::string::npos);
  EXPECT_TRUE(confirmation.questions.empty());
}

// Each case breaks the upgrade at a different stage. The expected request codes show how far it
// got, and none of them contains the restart, code 0.
TEST_F(UpgradeCommand, EveryFailureCleansUpAndLeavesTheBridgeRunning) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    cli::ExitCode code;
    std::string message;  // what follows "upgrade of BRIDGE stopped"
    Bytes requests;
  };
  const Bytes prepared{16, 80, 80, 80, 80};
  // Rewrites the image file at the first request with code `when`, which is after the command's
  // initial check of the file. `done` limits it to one rewrite, which matters for code 80, as it
  // arrives up to four times.
  const auto replaceImage = [this](std::uint8_t when, std::function<Bytes()> bytes) {
    // `bytes` is captured by value because the hook runs during the upgrade, after the call that
    // installed it has returned.
    onRequest = [this, when, bytes, done = false](std::uint8_t code, const Bytes&) mutable {
      if (code == when && !done) writeBytes(image, bytes());
      done = done || code == when;
    };
  };
  // The second announcement is that of the firmware, so the action strikes once the boot code is
  // completely uploaded and confirmed. `count` advances only on code 81, since the left side of
  // the condition is tested first.
  const auto secondAnnouncement = [this](std::function<void()> action) {
    onRequest = [action, count = 0](std::uint8_t code, const Bytes&) mutable {
      if (code == 81 && ++count == 2) action();
    };
  };
  // The cases follow the course of an upgrade, from the queries to the total. Messages are
  // compared as prefixes, so some stop before the closing advice that the command adds.
  const std::vector<Case> cases{
      {"hardware not reported",
       [this] { refusedSelector = 72; },
       cli::ExitCode::Device,
       ": the bridge did not report its hardware; nothing was uploaded and it was not restarted",
       {16, 80}},
      {"boot code not reported",
       [this] { refusedSelector = 96; },
       cli::ExitCode::Device,
       ": the bridge did not report its boot code; nothing was uploaded",
       {16, 80, 80, 80}},
      {"nothing applies",
       [this] {
         // Two changes are needed for an empty selection: clearing the root's records removes the
         // boot code, and firmware 3.x falls outside the 1.x that the image's firmware requires.
         protocol::ImageLayout layout = upgradeLayout();
         layout.root.records.clear();
         writeBytes(image, protocol::buildImage(layout));
         firmware.major = 3;
       },
       cli::ExitCode::NotApplicable, ": nothing in the image applies to this bridge; nothing was uploaded",
       prepared},
      {"more than a selection holds",
       [this] {
         // The root lists 33 records, all of which apply. The failure comes after the four queries
         // and before an announcement, and it is blamed on the image, not on the bridge.
         protocol::ImageLayout layout = upgradeLayout();
         layout.root.records.assign(33, kNewBoot);
         writeBytes(image, protocol::buildImage(layout));
       },
       cli::ExitCode::Image, ": the image's component tree is damaged", prepared},
      {"image replaced by another file",
       [&] { replaceImage(16, [] { return Bytes{'x'}; }); },
       cli::ExitCode::Image,
       ": the image file cannot be used",
       {16}},
      {"component gone from the directory",
       [&] {
         // Only the directory's record changes to 1.02. The tree still selects boot code 1.01, so
         // the selection succeeds and the lookup of that component then fails.
         replaceImage(80, [] {
           protocol::ImageLayout layout = upgradeLayout();
           layout.components[0].record.minor = 2;  // the same size, another record
           return protocol::buildImage(layout);
         });
       },
       cli::ExitCode::Image,
       " at component 1/2 SW_COMP_5206_BOOT 1.01: the component is missing from the image", prepared},
      {"announcement refused", [this] { announcementAnswer = 1; }, cli::ExitCode::Refused,
       " at component 1/2 SW_COMP_5206_BOOT 1.01: the bridge refused the component or did not answer; "
       "nothing was "
       "uploaded",
       then(prepared, {81})},
      {"block refused", [this] { blockAnswer = 7; }, cli::ExitCode::Refused,
       " at component 1/2 SW_COMP_5206_BOOT 1.01: the bridge refused a block; it was not restarted and may "
       "hold an "
       "incomplete upgrade",
       then(prepared, {81, 82})},
      {"block unanswered", [&] { secondAnnouncement([this] { roof->answersControl = false; }); },
       cli::ExitCode::Device, " at component 2/2 SW_COMP_5206_MAIN 2.00: the bridge did not answer a block",
       then(prepared, {81, 82, 83, 81})},
      {"image cut short during the upload",
       [&] { secondAnnouncement([this] { std::filesystem::resize_file(image, 1300); }); },
       cli::ExitCode::Image,
       " at component 2/2 SW_COMP_5206_MAIN 2.00: a block of the image cannot be read or is damaged",
       then(prepared, {81, 82, 83, 81})},
      {"total refused", [this] { finalAnswer = 1; }, cli::ExitCode::Refused,
       " at component 1/2 SW_COMP_5206_BOOT 1.01: the bridge refused the component's checksum",
       then(prepared, {81, 82, 83})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so whatever an earlier case may have changed is put back first:
    // the file, the answers, the firmware, the hook and the bridge's readiness to reply. A new
    // knob used by a case has to be reset in this block too.
    writeBytes(image, protocol::buildImage(upgradeLayout()));
    refusedSelector = announcementAnswer = blockAnswer = finalAnswer = 0;
    firmware = kFirmware;
    onRequest = nullptr;
    roof->answersControl = true;
    roof->dataRequestCodes.clear();
    const std::size_t descriptors = openDescriptors();
    c.arrange();

    const RunResult result = upgrade();
    EXPECT_EQ(result.status, static_cast<int>(c.code));
    EXPECT_THAT(result.err, oneErrorLine());
    EXPECT_THAT(result.err, StartsWith("wbu: upgrade of " + kRoof + " stopped" + c.message));
    EXPECT_EQ(roof->dataRequestCodes, c.requests);
    EXPECT_EQ(openDescriptors(), descriptors);
  }
}

TEST_F(UpgradeCommand, ImageIsCheckedBeforeAnythingIsSent) {
  protocol::ImageLayout damaged = upgradeLayout();
  // Blocks are 1036 bytes long, so byte 2000 lies in the second one (1036 to 2071). That gives the
  // expected "1 of 3 blocks" and "first block 2".
  damaged.components[1].data[2000] ^= 0xFF;
  const std::string missing = (directory.path() / "missing.rmu").string();
  for (const auto& [bytes, file, message] : std::vector<std::tuple<Bytes, std::string, std::string>>{
           {protocol::buildImage(damaged), image,
            image + " cannot be used: directory entry 2 (software SW_COMP_5206_MAIN/SW_COPT_MAIN_NONE/2.00): "
                    "1 of 3 "
                    "blocks fail their checksum, the first block 2; nothing was sent"},
           {Bytes{}, missing,
            missing + " cannot be used: code 2: the file cannot be opened (no such file); nothing was sent"},
       }) {
    // Written to `image` in both rounds. In the second round the command is given another path, at
    // which no file was created.
    writeBytes(image, bytes);
    const RunResult result = run({"upgrade", file, "1", "--yes"});
    EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Image));
    EXPECT_EQ(result.err, "wbu: " + message + "\n");
    // Covers all traffic, not just requests to one bridge: a bad image ends the command before it
    // sends anything.
    EXPECT_TRUE(segment.sent().empty());
  }
}

TEST_F(UpgradeCommand, CtrlCStopsBetweenCallsAndCleansUp) {
  // The flag is raised while the first block is being handled, and stays raised. That block still
  // gets its answer; the command then stops before sending the total, so the codes end with 82 and
  // contain neither 83 nor the restart.
  onRequest = [this](std::uint8_t code, const Bytes&) { pacing.stop = pacing.stop || code == 82; };
  const std::size_t descriptors = openDescriptors();
  const RunResult result = upgrade();
  EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Cancelled));
  EXPECT_EQ(result.err,
            "wbu: upgrade of " + kRoof +
                " interrupted during component 1/2 SW_COMP_5206_BOOT 1.01; it was not restarted and may "
                "hold an incomplete upgrade: run the upgrade again\n");
  EXPECT_EQ(roof->dataRequestCodes, (Bytes{16, 80, 80, 80, 80, 81, 82}));
  EXPECT_EQ(pacing.pacers, 1);
  EXPECT_EQ(openDescriptors(), descriptors);
}

// Separates a refusal from the lack of a terminal: both leave the bridge as it was, but they end
// with different exit codes and messages.
TEST_F(UpgradeCommand, StartsOnlyOnAnExplicitYes) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    std::optional<bool> answer;  // nothing: no terminal
    cli::ExitCode code;
    std::string message;
  };
  for (const Case& c : {
           // The missing terminal is deliberate: with `--yes` the upgrade must go through although
           // nobody could answer a question.
           Case{"--yes", {"--yes"}, std::nullopt, cli::ExitCode::Success, ""},
           Case{"declined",
                {},
                false,
                cli::ExitCode::Cancelled,
                "cancelled: " + kRoof + " keeps its firmware"},
           Case{"no terminal",
                {},
                std::nullopt,
                cli::ExitCode::Usage,
                "no terminal to confirm on: give --yes to upgrade " + kRoof},
       }) {
    SCOPED_TRACE(c.what);
    roof->dataRequestCodes.clear();
    confirmation.answer = c.answer;
    const RunResult result = upgrade(c.extra);
    EXPECT_EQ(result.status, static_cast<int>(c.code));
    // The warning is expected in all three cases, so it has to be printed even when the upgrade is
    // then declined.
    EXPECT_THAT(result.out, StartsWith("Do not switch " + kRoof + " off until its upgrade has finished.\n"));
    if (c.code == cli::ExitCode::Success) {
      EXPECT_EQ(roof->dataRequestCodes, kWholeUpgrade);
    } else {
      EXPECT_EQ(result.err, "wbu: " + c.message + "\n");
      EXPECT_EQ(roof->dataRequestCodes, Bytes{16});  // the password test alone
    }
  }
}

// The bridge's answers yield only a number of components; the names listed below it are deduced
// from the image's tree. The rows vary the reported firmware to change that number.
TEST_F(UpgradeCommand, ImageInfoAsksTheBridgeHowManyComponentsItTakes) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    int status;
    std::string shown;  // on standard output, or the end of the error line
  };
  for (const Case& c : {
           Case{"firmware 1.05", [] {}, 0,
                "takes   2 components (the bridge's own selection: the interface tells only how many)\n"
                "  1  software SW_COMP_5206_BOOT/SW_COPT_BOOT_NONE/1.01\n"
                "  2  software SW_COMP_5206_MAIN/SW_COPT_MAIN_NONE/2.00\n"},
           Case{"firmware 2.10",
                [this] {
                  // Version 2.10 is outside the 1.x that the image's firmware requires, so the
                  // boot code alone remains and the count drops from 2 to 1.
                  firmware = {.kind = 258, .component = 0x8805, .variant = 0x9800, .major = 2, .minor = 10};
                },
                0,
                "takes   1 component (the bridge's own selection: the interface tells only how many)\n"
                "  1  software SW_COMP_5206_BOOT/SW_COPT_BOOT_NONE/1.01\n"},
           Case{"product not reported", [this] { refusedSelector = 84; },
                static_cast<int>(cli::ExitCode::Device), kRoof + ": the bridge did not report its product\n"},
       }) {
    SCOPED_TRACE(c.what);
    firmware = kFirmware;
    refusedSelector = 0;
    roof->dataRequestCodes.clear();
    c.arrange();
    const std::size_t descriptors = openDescriptors();
    // Picks the bridge by its serial, where the upgrade tests use its number.
    const RunResult result = run({"image", "info", image, "--bridge", "HNM0123456"});
    EXPECT_EQ(result.status, c.status);
    if (c.status == 0) {
      EXPECT_THAT(result.out, HasSubstr("bridge  " + kRoof + "\n" + c.shown));
      EXPECT_EQ(roof->dataRequestCodes, (Bytes{16, 80, 80, 80, 80}));  // nothing is announced or sent
    } else {
      EXPECT_EQ(result.err, "wbu: " + c.shown);
    }
    EXPECT_EQ(openDescriptors(), descriptors);
  }
}

// What a count of components tells about which they are.
TEST(KnownComponents, NamesAPlaceOnlyWhenEverySelectionOfThatLengthAgrees) {
  using Kind = protocol::Requirement::Kind;
  // Builds a tree node with only the kind of its requirement set; the other fields of the
  // requirement keep their defaults.
  const auto node = [](std::vector<protocol::ComponentRecord> records, Kind kind,
                       std::vector<protocol::TreeNode> children = {}) {
    protocol::TreeNode result;
    result.records = std::move(records);
    result.requirement.kind = static_cast<std::uint16_t>(kind);
    result.children = std::move(children);
    return result;
  };
  // Shows the result as text, with "?" for a place whose component cannot be told from the count.
  const auto names = [](const protocol::TreeNode& root, std::size_t count) {
    std::vector<std::string> texts;
    for (const auto& record : cli::knownComponents(root, count))
      texts.push_back(record ? cli::recordText(*record) : "?");
    return texts;
  };
  const protocol::ComponentRecord a = kNewBoot, b = kNewFirmware, c = kHardware;
  const std::string aText = cli::recordText(a), bText = cli::recordText(b), cText = cli::recordText(c);

  const protocol::TreeNode chain = upgradeLayout().root;  // [a], then [b] for firmware 1.x
  EXPECT_EQ(names(chain, 1), std::vector<std::string>{aText});
  EXPECT_EQ(names(chain, 2), (std::vector<std::string>{aText, bText}));

  // Either of two alternatives: one component could be b or c; two are both.
  const protocol::TreeNode either =
      node({a}, static_cast<Kind>(600),
           {node({}, Kind::List, {node({b}, Kind::None)}), node({}, Kind::Range, {node({c}, Kind::None)})});
  // Two selections have length 2: a with b, and a with c. They agree on the first place and differ
  // on the second.
  EXPECT_EQ(names(either, 2), (std::vector<std::string>{aText, "?"}));
  // Only taking both alternatives gives three components, so all places are known, in the order of
  // the tree.
  EXPECT_EQ(names(either, 3), (std::vector<std::string>{aText, bText, cText}));
  // The longest selection has three components. The result still has as many places as were asked
  // for, all unknown.
  EXPECT_EQ(names(either, 4), (std::vector<std::string>{"?", "?", "?", "?"}));  // no selection is that long

  // Nine independent choices are too many outcomes to walk.
  protocol::TreeNode wide = node({}, static_cast<Kind>(600));
  // Nine children that may each apply or not give 2^9 = 512 outcomes. The differing minor numbers
  // keep the nine records distinct.
  for (std::uint16_t minor = 0; minor < 9; ++minor) {
    protocol::ComponentRecord record = b;
    record.minor = minor;
    wide.children.push_back(node({}, Kind::List, {node({record}, Kind::None)}));
  }
  // Just one outcome has all nine components, so a full walk could name them. The question marks
  // show that the search gives up and reports unknown places instead.
  EXPECT_EQ(names(wide, 9), std::vector<std::string>(9, "?"));
}

}  // namespace
}  // namespace wbu::testing
