// wbu image build and wbu image info: manifests in, image files out, and what info finds in
// sound and damaged images. No bridge takes part.
#include <nlohmann/json.hpp>

#include "cli/error.h"
#include "cli/image_manifest.h"
#include "cli/image_text.h"
#include "cli_fixture.h"
#include "image_support.h"
#include "test_support.h"

namespace wbu::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Json = nlohmann::json;

// The smallest image: header, a root without records, requirement or children, and an empty
// directory; the checksum ends before the directory.
const Bytes kSmallest{0x51, 0x4C, 0x56, 0x58, 0x72, 0x6D, 0x75, 0x66, 0x51, 0x6C, 0x56, 0x78, 0x52,
                      0x4D, 0x55, 0x32, 0x00, 0x00, 0x00, 0x30, 0x8B, 0x07, 0x98, 0x00, 0x01, 0x02,
                      0x00, 0x00, 0x88, 0x02, 0x98, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00};

// The records of the manifest bridge-upgrade.json.
constexpr protocol::ComponentRecord kHardwareRevC{.kind = 256,
                                                  .aux = 7,
                                                  .component = 0x1002,
                                                  .variant = 0x2002,
                                                  .major = 0x3001,
                                                  .minor = 2,
                                                  .extra = {1, 2}};

// Records are compared by their 16-byte network form, so a difference in whatever field reaches
// the image makes them unequal.
std::vector<std::array<std::uint8_t, 16>> networkForms(
    const std::vector<protocol::ComponentRecord>& records) {
  std::vector<std::array<std::uint8_t, 16>> forms;
  for (const auto& record : records) forms.push_back(record.toNetwork());
  return forms;
}

// Adds no bridges to the segment. The commands under test work only on files, and those a test
// creates live in a temporary directory of its own.
class ImageTool : public CliFixture {
 protected:
  std::filesystem::path path(const std::string& name) const { return directory.path() / name; }

  // Builds a kept manifest into the test's directory.
  std::filesystem::path build(const std::string& manifest) {
    // The image is named after the manifest, so building the same manifest again overwrites the
    // first image. A test that compares two builds has to read the first one before it starts the
    // second.
    const std::filesystem::path image = path(manifest + ".rmu");
    const RunResult result = run({"image", "build", testImage(manifest).string(), "-o", image.string()});
    // An ASSERT macro cannot be used here because the function returns a value. After a failed
    // build the test goes on with a path that may not exist.
    EXPECT_EQ(result.status, 0) << result.err;
    return image;
  }

  // Replaces a file of the same name and returns its path, ready to be passed to a command.
  std::filesystem::path write(const std::string& name, const Bytes& bytes) {
    writeBytes(path(name), bytes);
    return path(name);
  }

  com::test::TempDir directory;
};

TEST_F(ImageTool, SmallestImageComesOutByteForByteAndShowsAsSound) {
  const std::filesystem::path image = path("smallest.rmu");
  const RunResult built = run({"image", "build", testImage("smallest.json").string(), "-o", image.string()});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.out, "wrote " + image.string() + ": 50 bytes, 0 components\n");
  // The bytes are compared with a fixed array and not with the library's own builder, so a change
  // that altered the builder and the reader in the same way would still be noticed.
  EXPECT_EQ(readBytes(image), kSmallest);

  const RunResult info = run({"image", "info", image.string()});
  EXPECT_EQ(info.status, 0) << info.err;
  // The checked range ends at 48 in a file of 50 bytes: the directory's two-byte count lies behind
  // it. The damage cases further down use this to change the directory without upsetting the
  // checksum.
  EXPECT_EQ(info.out, "file          " + image.string() +
                          ", 50 bytes\n"
                          "magic         QLVXrmufQlVxRMU2 (an image)\n"
                          "checksum end  48\n"
                          "checksum      stored 0x8B079800, computed 0x8B079800: holds\n"
                          "identity      software SW_COMP_RMU_FILE/SW_COPT_MAIN_NONE/1.00\n"
                          "opens         yes\n"
                          "tree\n"
                          "  node (tag 0)\n"
                          "    children  never (requirement none)\n"
                          "directory\n"
                          "  no entries\n");
  EXPECT_EQ(info.err, "");
}

TEST_F(ImageTool, ManifestReadsBackThroughTheImageReader) {
  const Bytes bytes = readBytes(build("bridge-upgrade.json"));
  // Opened from memory through the library's reader instead of wbu image info, so that what build
  // wrote is checked without the tool's own display code.
  auto opened = protocol::FirmwareImage::open(std::make_unique<protocol::MemoryImageSource>(bytes));
  ASSERT_EQ(opened.code, protocol::ImageCode::Ok);
  // A reference into `opened`, which has to stay alive for as long as the image is used.
  protocol::FirmwareImage& image = *opened.image;
  EXPECT_EQ(image.identity().toNetwork(), kImageIdentity.toNetwork());  // the default identity

  const protocol::ImageTree tree = image.tree();
  ASSERT_EQ(tree.code, protocol::ImageCode::Ok);
  const protocol::TreeNode& root = tree.root;
  EXPECT_EQ(root.tag, 1);
  EXPECT_EQ(networkForms(root.records), networkForms({kNewBoot}));
  // Requirements appear here as plain numbers: 513 is a range of versions, 512 a list of accepted
  // values and 514 no requirement, which is what a node gets when the manifest says nothing.
  EXPECT_EQ(root.requirement.kind, 513);
  EXPECT_EQ(
      std::tie(root.requirement.component, root.requirement.variant, root.requirement.minimumMajor,
               root.requirement.minimumMinor, root.requirement.maximumMajor, root.requirement.maximumMinor),
      std::make_tuple(0x8805, 0x9800, 1, 0, 1, 99));
  ASSERT_EQ(root.children.size(), 2u);
  const protocol::TreeNode& firmware = root.children[0];
  EXPECT_EQ(networkForms(firmware.records), networkForms({kNewFirmware}));
  EXPECT_EQ(firmware.requirement.kind, 512);
  EXPECT_EQ(std::tie(firmware.requirement.component, firmware.requirement.variant),
            std::make_tuple(0x1002, 0xF000));
  EXPECT_EQ(firmware.requirement.values, std::vector<std::uint16_t>{0xF000});
  ASSERT_EQ(firmware.children.size(), 1u);
  EXPECT_EQ(firmware.children[0].tag, 3);
  EXPECT_EQ(networkForms(firmware.children[0].records), networkForms({kHardwareRevC}));
  EXPECT_EQ(firmware.children[0].requirement.kind, 514);  // the default
  EXPECT_EQ(root.children[1].tag, 0x10);
  // 600 is none of the three kinds that have a name. A manifest may give a kind as a number, and
  // it must reach the image unchanged.
  EXPECT_EQ(root.children[1].requirement.kind, 600);

  const protocol::DeviceRecords revC{kHardwareRevC, kProduct, kBoot, kFirmware};
  // The path through the tree: the root's boot code always applies; the bridge's firmware 1.05
  // lies in the root's range 1.0 to 1.99, which admits the new firmware; and its hardware
  // component 0x1002 meets that node's list, which admits the record below it.
  const protocol::Selection selection = image.select(revC);
  ASSERT_EQ(selection.code, protocol::ImageCode::Ok);
  EXPECT_EQ(networkForms(selection.components), networkForms({kNewBoot, kNewFirmware, kHardwareRevC}));

  // One after the other behind the directory, each a whole number of blocks.
  const auto entries = image.directory().entries;
  ASSERT_EQ(entries.size(), 3u);
  std::vector<std::uint16_t> tags;
  for (const auto& entry : entries) tags.push_back(entry.tag);
  EXPECT_EQ(tags, (std::vector<std::uint16_t>{1, 2, 3}));
  // One block takes 1036 bytes in the file, so the entries hold one, three and one blocks.
  EXPECT_EQ(entries[0].length, 1036u);
  EXPECT_EQ(entries[1].length, 3 * 1036u);
  EXPECT_EQ(entries[2].length, 1036u);
  EXPECT_EQ(entries[1].offset, entries[0].offset + entries[0].length);
  // The last component ends exactly at the end of the file, with nothing behind it.
  EXPECT_EQ(entries[2].offset + entries[2].length, bytes.size());

  // The boot code is the data file next to the manifest, in a block that says how much it holds.
  std::array<std::uint8_t, protocol::kBlockSize> block{};
  const Bytes boot = readBytes(testImage("boot.bin"));
  // seek() goes to the start of a component's data and readBlock() then moves on by one block per
  // call, so the seek has to come first and be repeated for the next component.
  ASSERT_EQ(image.seek(kNewBoot), protocol::ImageCode::Ok);
  ASSERT_EQ(image.readBlock(kNewBoot, block).code, protocol::ImageCode::Ok);
  // The block gives the number of data bytes at offset 4, and the data starts at offset 8.
  // Checking the number matters because boot.bin does not have to fill its block.
  EXPECT_EQ(*protocol::ByteReader(block).be32(4), boot.size());
  EXPECT_EQ(Bytes(block.begin() + 8, block.begin() + 8 + static_cast<std::ptrdiff_t>(boot.size())), boot);

  ASSERT_EQ(image.seek(kNewFirmware), protocol::ImageCode::Ok);
  std::vector<std::uint32_t> percents;
  // Reads until a block no longer comes back Ok, so a component with too many or too few blocks
  // gives a list of the wrong length.
  for (auto read = image.readBlock(kNewFirmware, block); read.code == protocol::ImageCode::Ok;
       read = image.readBlock(kNewFirmware, block)) {
    percents.push_back(read.percent);
  }
  // The share read so far, rounded down: 1 of 3 blocks is 33, 2 of 3 is 66 and the last gives 100.
  EXPECT_EQ(percents, (std::vector<std::uint32_t>{33, 66, 100}));

  // Generated payloads depend on the seed alone.
  EXPECT_EQ(readBytes(build("bridge-upgrade.json")), bytes);
  Json manifest = Json::parse(readBytes(testImage("bridge-upgrade.json")));
  manifest["components"][1]["generate"]["seed"] = 8;
  // A relative file name is looked up next to the manifest. This copy is written to the temporary
  // directory, where there is no boot.bin, so the name has to be absolute.
  manifest["components"][0]["file"] = testImage("boot.bin").string();
  com::test::writeFile(path("reseeded.json"), manifest.dump());
  ASSERT_EQ(
      run({"image", "build", path("reseeded.json").string(), "-o", path("reseeded.rmu").string()}).status, 0);
  const Bytes reseeded = readBytes(path("reseeded.rmu"));
  ASSERT_EQ(reseeded.size(), bytes.size());
  // The new seed changes the firmware's data and with it the checksum in the header, so the
  // comparison starts behind the header at 24 and ends where the firmware begins. Identity, tree,
  // directory and boot code must be the same in both. The offset taken from the first image fits
  // the second because a seed does not alter any length.
  EXPECT_EQ(Bytes(reseeded.begin() + 24, reseeded.begin() + entries[1].offset),
            Bytes(bytes.begin() + 24, bytes.begin() + entries[1].offset));
  EXPECT_NE(reseeded, bytes);
}

TEST_F(ImageTool, InfoJsonGivesTreeAndIdentityInManifestForm) {
  const std::filesystem::path image = build("bridge-upgrade.json");
  const RunResult info = run({"image", "info", image.string(), "--json"});
  ASSERT_EQ(info.status, 0) << info.err;
  const Json report = Json::parse(info.out);
  EXPECT_EQ(report.at("size"), readBytes(image).size());
  EXPECT_EQ(report.at("checksum").at("holds"), true);
  EXPECT_EQ(report.at("open").at("code"), 0);
  EXPECT_EQ(report.at("sound"), true);
  EXPECT_EQ(report.at("faults"), Json::array());
  std::vector<int> blocks;
  for (const Json& entry : report.at("directory").at("entries")) {
    blocks.push_back(entry.at("blocks"));
    EXPECT_EQ(entry.at("badBlocks"), 0);
    EXPECT_TRUE(entry.at("firstBadBlock").is_null());
  }
  EXPECT_EQ(blocks, (std::vector<int>{1, 3, 1}));
  // The record is shown with names where the tables have them and with numbers otherwise. Its two
  // extra values 1 and 2 are joined into one number: 1 * 65536 + 2 = 65538.
  EXPECT_EQ(report.at("tree").at("root").at("children").at(0).at("children").at(0).at("records").at(0),
            Json::parse(R"({"kind": "hardware", "aux": 7, "component": "HW_COMP_HSB_REVC",
                            "variant": "HW_LAYO_VESKAR", "major": "HW_STUF_01", "minor": 2, "extra": 65538})"));

  // Fed back as a manifest, the shown tree and identity make the same image.
  Json manifest = Json::parse(readBytes(testImage("bridge-upgrade.json")));
  // The components still come from the kept manifest, as the report does not contain their data.
  // If the report lost or rounded anything in the tree or the identity, the two images would
  // differ.
  manifest["tree"] = report.at("tree").at("root");
  manifest["identity"] = report.at("identity");
  manifest["components"][0]["file"] = testImage("boot.bin").string();
  com::test::writeFile(path("again.json"), manifest.dump());
  ASSERT_EQ(run({"image", "build", path("again.json").string(), "-o", path("again.rmu").string()}).status, 0);
  EXPECT_EQ(readBytes(path("again.rmu")), readBytes(image));
}

TEST_F(ImageTool, ManifestFaultsArePositioned) {
  struct Case {
    const char* what;
    std::string manifest;
    std::string message;  // the start of what follows "MANIFEST: "
  };
  // A valid record shared by the cases about component data, so that the fault under test is the
  // only one. 38912 is 0x9800 in decimal.
  const std::string record =
      R"({"kind": "software", "component": "SW_COMP_5206_MAIN", "variant": 38912, "version": "2.0"})";
  std::string deep = "{}";
  // Each round wraps the tree in one more parent. Starting from one node, 32 rounds give 33
  // levels, one more than allowed, so the refused node is the innermost and its path has 32 steps.
  for (int level = 0; level < 32; ++level) deep = R"({"children": [)" + deep + "]}";
  std::string deepPath = "tree";
  for (int level = 0; level < 32; ++level) deepPath += ".children[0]";
  // Messages that end in a newline are compared to the end of the line. The others stop early
  // because a parser's or the system's own wording follows. The positions can be worked out: the
  // unclosed {"tree": {} is 11 characters long, so the parser reports column 12. The payload limit
  // is 64 * 1024 * 1024 = 67108864 bytes, and the case asks for one more.
  const std::vector<Case> cases{
      {"not JSON", R"({"tree": {})", "parse error at line 1, column 12"},
      {"unknown key", R"({"tree": {}, "tre": 1})", "unknown key \"tre\"\n"},
      {"no tree", "{}", "\"tree\" is missing\n"},
      {"unknown name",
       R"({"tree": {"children": [{}, {"requirement": {"kind": "list", "component": "SW_COMP_5206_MAIN",
          "variant": "SW_COPT_FOO", "values": []}}]}})",
       "tree.children[1].requirement.variant: unknown name \"SW_COPT_FOO\"\n"},
      {"too large", R"({"tree": {"tag": 70000}})", "tree.tag: 70000 is not a number from 0 to 65535\n"},
      {"negative", R"({"tree": {"tag": -1}})", "tree.tag: -1 is not a number from 0 to 65535\n"},
      {"bad hex", R"({"tree": {"tag": "0x1G"}})", "tree.tag: \"0x1G\" is not a number\n"},
      {"fraction", R"({"tree": {"tag": 1.5}})",
       "tree.tag: expected a whole number, not a number with a fraction\n"},
      {"not an array", R"({"tree": {"records": {}}})", "tree.records: expected an array, not an object\n"},
      {"bad version",
       R"({"identity": {"kind": "software", "component": 1, "variant": 2, "version": "1.x"}, "tree": {}})",
       "identity.version: \"1.x\" is not a version such as \"2.10\"\n"},
      {"no version", R"({"identity": {"kind": "software", "component": 1, "variant": 2}, "tree": {}})",
       "identity: \"version\" is missing\n"},
      {"hardware version",
       R"({"identity": {"kind": "hardware", "component": 1, "variant": 2, "version": "1.0"}, "tree": {}})",
       "identity.version: only software records have a version; give \"major\" and \"minor\"\n"},
      {"unknown kind", R"({"identity": {"kind": "firmware", "component": 1, "variant": 2}, "tree": {}})",
       "identity.kind: expected \"hardware\", \"product\", \"software\" or a number, not \"firmware\"\n"},
      {"unknown requirement", R"({"tree": {"requirement": {"kind": "lists"}}})",
       "tree.requirement.kind: expected \"list\", \"range\", \"none\" or a number, not \"lists\"\n"},
      {"range without maximum",
       R"({"tree": {"requirement": {"kind": "range", "component": "COMP_ANY", "variant": "COMP_ANY",
          "minimum": "1.0"}}})",
       "tree.requirement: \"maximum\" is missing\n"},
      {"fields of none", R"({"tree": {"requirement": {"kind": "none", "component": "COMP_ANY"}}})",
       "tree.requirement: unknown key \"component\"\n"},
      {"file and payload",
       R"({"tree": {}, "components": [{"record": )" + record +
           R"(, "file": "a.bin", "generate": {"bytes": 1}}]})",
       "components[0]: give either \"file\" or \"generate\"\n"},
      {"missing file", R"({"tree": {}, "components": [{"record": )" + record + R"(, "file": "nope.bin"}]})",
       "components[0].file: cannot read \"" + path("nope.bin").string() + "\""},
      {"payload too large",
       R"({"tree": {}, "components": [{"record": )" + record + R"(, "generate": {"bytes": 67108865}}]})",
       "components[0].generate.bytes: 67108865 is not a number from 0 to 67108864\n"},
      {"raw not a flag",
       R"({"tree": {}, "components": [{"record": )" + record +
           R"(, "generate": {"bytes": 1}, "raw": "yes"}]})",
       "components[0].raw: expected true or false, not text\n"},
      {"too deep", R"({"tree": )" + deep + "}",
       deepPath + ": nested deeper than the 32 levels an image may have\n"},
      {"checksum end", R"({"tree": {}, "checksumEnd": "end"})", "checksumEnd: \"end\" is not a number\n"},
  };
  const std::filesystem::path manifest = path("manifest.json");
  const std::filesystem::path image = path("image.rmu");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    com::test::writeFile(manifest, c.manifest);
    const RunResult result = run({"image", "build", manifest.string(), "-o", image.string()});
    EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Image));
    EXPECT_THAT(result.err, oneErrorLine());
    EXPECT_THAT(result.err, StartsWith("wbu: " + manifest.string() + ": " + c.message));
    EXPECT_EQ(result.out, "");
    // A failed build must not leave an image behind, not even a partial one. All cases use the
    // same output path, so a file left by one would fail the following ones too.
    EXPECT_FALSE(std::filesystem::exists(image));
  }
}

TEST_F(ImageTool, InfoFindsWhatIsWrongWithDamagedImages) {
  // openCode is what opening the image reports, and fault is the first thing wrong with it as a
  // whole. They differ on purpose: an image can open with code 0 and still have a bad block or an
  // unreadable tree.
  struct Case {
    const char* what;
    std::function<Bytes()> bytes;
    int openCode;
    std::string fault;  // the first; empty for a sound image
    std::string shown;  // in the text
  };
  // Returns a function that builds the image only when the loop calls it. `change` must be
  // captured by value: the argument is a temporary std::function that is gone by then, and a
  // captured reference would dangle.
  const auto layoutWith = [](const std::function<void(protocol::ImageLayout&)>& change) {
    return [change] {
      protocol::ImageLayout layout = upgradeLayout();
      change(layout);
      return protocol::buildImage(layout);
    };
  };
  // Layouts changed through layoutWith() get their checksum from buildImage() after the change, so
  // the fault under test is not hidden by a failing checksum. In the bad block case the flipped
  // byte is number 100 of the second block, as blocks are 1036 bytes long; only that block's own
  // checksum fails and the image still opens.
  const std::vector<Case> cases{
      {"checksum off by one",
       [] {
         Bytes bytes = kSmallest;
         // Byte 23 is the lowest byte of the stored checksum, so the stored value becomes
         // 0x8B079801 while the computed one stays the same.
         ++bytes[23];
         return bytes;
       },
       5, "code 5: the image's checksum does not hold",
       "checksum      stored 0x8B079801, computed 0x8B079800: does not hold\n"},
      {"older form",
       [] {
         // Keeps 15 characters of the magic and changes the last from 2 to f. The file is only
         // these 16 bytes, so the older form has to be recognised before anything behind the magic
         // is read.
         Bytes bytes(kSmallest.begin(), kSmallest.begin() + 15);
         bytes.push_back('f');
         return bytes;
       },
       4, "code 4: the file is an image of the older form",
       "  QLVXrmufQlVxRMUf (an image of the older form)\n"},
      {"not an image", [] { return Bytes{'h', 'e', 'l', 'l', 'o', '\n'}; }, 3,
       "code 3: the file is not a firmware image", "  hello? (too short for an image)\n"},
      {"identity 1.1", layoutWith([](protocol::ImageLayout& layout) { layout.identity.minor = 1; }), 12,
       "code 12: the identity's version is not 1.00",
       "identity      software SW_COMP_RMU_FILE/SW_COPT_MAIN_NONE/1.01\n"},
      {"identity of the library",
       layoutWith([](protocol::ImageLayout& layout) { layout.identity.component = 0x8804; }), 8,
       "code 8: the identity is not that of an image file",
       "takes     software SW_COMP_5206_MAIN/SW_COPT_MAIN_NONE/2.00\n"},
      {"bad block",
       layoutWith([](protocol::ImageLayout& layout) { layout.components[1].data[1036 + 100] ^= 0xFF; }), 0,
       "directory entry 2 (software SW_COMP_5206_MAIN/SW_COPT_MAIN_NONE/2.00): 1 of 3 blocks fail their "
       "checksum, "
       "the first block 2",
       "  3       1 bad, the first block 2\n"},
      {"tree cut short",
       [] {
         Bytes bytes = kSmallest;
         protocol::putBe16(bytes, 42, 0xFFFF);  // the root claims 65535 records
         // Without a new checksum the image would be refused with code 5 before its tree was
         // looked at.
         return withChecksum(bytes);
       },
       0, "the tree: code 19: the tree runs past the end of the file",
       "tree          unreadable, code 19: the tree runs past the end of the file\n"},
      {"directory cut short",
       [] {
         Bytes bytes = kSmallest;
         // The checksum needs no repair here, since byte 49 lies behind the checked range.
         bytes[49] = 5;  // five entries, none there; the checksum ends before the directory
         return bytes;
       },
       0, "the directory: code 22: the directory runs past the end of the file",
       "directory\n  unreadable, code 22: the directory runs past the end of the file\n"},
      {"component cut short",
       [] {
         protocol::ImageLayout layout = upgradeLayout();
         // Ends the checked range at 40, so that cutting bytes off the end of the file leaves the
         // checksum valid and the image still opens.
         layout.checksumEnd = 40;
         Bytes bytes = protocol::buildImage(layout);
         // The firmware comes last in the file, so the missing 100 bytes belong to the last of its
         // three blocks.
         bytes.resize(bytes.size() - 100);
         return bytes;
       },
       0,
       "directory entry 2 (software SW_COMP_5206_MAIN/SW_COPT_MAIN_NONE/2.00): the file ends in block 3 of 3",
       "  3       the file ends in block 3\n"},
      {"record without data", layoutWith([](protocol::ImageLayout& layout) { layout.components.pop_back(); }),
       0, "software SW_COMP_5206_MAIN/SW_COPT_MAIN_NONE/2.00 is in the tree but has no directory entry",
       "  missing: software SW_COMP_5206_MAIN/SW_COPT_MAIN_NONE/2.00 is in the tree but has no directory "
       "entry\n"},
      {"entry given twice",
       layoutWith([](protocol::ImageLayout& layout) { layout.components.push_back(layout.components[0]); }),
       0, "", "hold; never read: a later entry has the same record\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path image = write("damaged.rmu", c.bytes());
    const RunResult text = run({"image", "info", image.string()});
    // The report is printed for damaged images too, with the fault shown at the part it concerns.
    // The verdict goes to standard error.
    EXPECT_THAT(text.out, HasSubstr(c.shown));
    const RunResult json = run({"image", "info", image.string(), "--json"});
    const Json report = Json::parse(json.out);
    EXPECT_EQ(report.at("open").at("code"), c.openCode);
    // A duplicate entry is only remarked on in the text: the image counts as sound and the command
    // succeeds.
    if (c.fault.empty()) {
      EXPECT_EQ(text.status, 0) << text.err;
      EXPECT_EQ(report.at("sound"), true);
      continue;
    }
    EXPECT_EQ(text.status, static_cast<int>(cli::ExitCode::Image));
    EXPECT_EQ(json.status, static_cast<int>(cli::ExitCode::Image));
    EXPECT_THAT(text.err, oneErrorLine());
    EXPECT_THAT(text.err, StartsWith("wbu: " + image.string() + " is not a sound image: " + c.fault));
    EXPECT_EQ(report.at("sound"), false);
    // The text form's error line and the first element of the JSON list name the same fault, so
    // both forms must find the faults in the same order.
    EXPECT_THAT(report.at("faults").at(0).get<std::string>(), StartsWith(c.fault));
  }

  // A file that cannot be opened leaves nothing to report, so unlike with a damaged image standard
  // output stays empty.
  const RunResult missing = run({"image", "info", path("none.rmu").string()});
  EXPECT_EQ(missing.status, static_cast<int>(cli::ExitCode::Image));
  EXPECT_EQ(missing.err,
            "wbu: " + path("none.rmu").string() + ": code 2: the file cannot be opened (no such file)\n");
  EXPECT_EQ(missing.out, "");
}

TEST_F(ImageTool, DeviceRecordsSelectComponents) {
  const std::filesystem::path image = build("bridge-upgrade.json");
  struct Case {
    const char* what;
    std::string device;
    std::vector<protocol::ComponentRecord> selected;
  };
  const std::string product = "PR_COMP_QUILLMERE/PR_VEND_ORLENTA/PR_OPTN_NONE";
  const std::string boot = "SW_COMP_5206_BOOT/SW_COPT_BOOT_NONE/1.00";
  // Each device is a variation on one bridge. Numbers may replace names, in hexadecimal or
  // decimal: 6145 is 0x1801 and 10240 is 0x2800. Version 1.5 means minor version 5, the same as
  // 1.05. Firmware 1.99 is the last the range admits, so the other hardware still gets the new
  // firmware but not the part for component 0x1002. Firmware 2.10 is outside the range, which
  // leaves only the boot code.
  const std::vector<Case> cases{
      {"revision C with firmware 1.05",
       "HW_COMP_HSB_REVC/HW_LAYO_ORLENTA/HW_STUF_00," + product + "," + boot +
           ",SW_COMP_5206_MAIN/SW_COPT_MAIN_NONE/1.05",
       {kNewBoot, kNewFirmware, kHardwareRevC}},
      {"the same by numbers",
       "0x1002/0x2000/0x3000,0x8002/0x9000/0xA000,6145/10240/1.0,0x8805/0x9800/1.5",
       {kNewBoot, kNewFirmware, kHardwareRevC}},
      {"other hardware",
       "HW_COMP_PCM/HW_LAYO_ORLENTA/HW_STUF_00," + product + "," + boot +
           ",SW_COMP_5206_MAIN/SW_COPT_MAIN_NONE/1.99",
       {kNewBoot, kNewFirmware}},
      {"firmware 2.10",
       "HW_COMP_HSB_REVC/HW_LAYO_ORLENTA/HW_STUF_00," + product + "," + boot +
           ",SW_COMP_5206_MAIN/SW_COPT_MAIN_NONE/2.10",
       {kNewBoot}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult json = run({"image", "info", image.string(), "--device", c.device, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json report = Json::parse(json.out);
    EXPECT_EQ(report.at("selection").at("code"), 0);
    Json selected = Json::array();
    // Dumped and parsed again so that both sides of the comparison are of this test's Json type,
    // whatever type recordJson() returns.
    for (const auto& record : c.selected) selected.push_back(Json::parse(cli::recordJson(record).dump()));
    EXPECT_EQ(report.at("selection").at("components"), selected);
    const RunResult text = run({"image", "info", image.string(), "--device", c.device});
    ASSERT_EQ(text.status, 0) << text.err;
    // One component is announced in the singular, which the firmware 2.10 case covers.
    EXPECT_THAT(text.out, HasSubstr("selects  " + std::to_string(c.selected.size()) +
                                    (c.selected.size() == 1 ? " component\n" : " components\n")));
    for (std::size_t i = 0; i < c.selected.size(); ++i) {
      // The number in front ties a record to its position, so a selection in a different order
      // fails here even though the lines are looked up one at a time.
      EXPECT_THAT(text.out, HasSubstr("  " + std::to_string(i + 1) + "  " + cli::recordText(c.selected[i])));
    }
  }

  // A wrong number of records is reported before any record is read, and after that the message
  // names the faulty record by its position: the third is the boot code, the fourth the firmware.
  // Software records end in a version, which needs a dot, so "2" alone is refused.
  for (const auto& [device, message] : std::vector<std::pair<std::string, std::string>>{
           {"a,b", "--device: expected four records HW,PRODUCT,BOOT,FIRMWARE separated by ',', not 2"},
           {"1/2/3,4/5/6,SW_COMP_FOO/1/1.0,1/2/1.0",
            "--device: the boot code record: unknown name \"SW_COMP_FOO\""},
           {"1/2/3,4/5/6,7/8/1.0,1/2/2",
            "--device: the firmware record: \"2\" is not a version such as \"2.10\""},
           {"1/2/3,4/5,7/8/1.0,1/2/2.0", "--device: the product record is not COMPONENT/VARIANT/VALUE"},
       }) {
    SCOPED_TRACE(device);
    const RunResult result = run({"image", "info", image.string(), "--device", device});
    // The image itself is sound here, so a bad --device is reported as wrong usage and not with
    // the exit code for images.
    EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Usage));
    EXPECT_EQ(result.err, "wbu: " + message + "\n");
  }
}

}  // namespace
}  // namespace wbu::testing
