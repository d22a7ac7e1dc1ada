#include "core/config_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "named_case.h"
#include "test_support.h"

namespace wbu::manager {
namespace {

using com::test::CaseName;
using com::test::readFile;
using com::test::TempDir;
using com::test::writeFile;
using test::PrintTo;
namespace fs = std::filesystem;

ConfigFileValues sample() {
  ConfigFileValues v;
  v.IpAddress = "10.0.0.2";
  v.Netmask = "255.255.255.0";
  v.Gateway = "none";
  v.Essid = "Caf\u00e9 \u20ac";  // é and the euro sign, 0xE9 and 0x80 in the file
  v.StationName = "roof-east";
  v.MediumReservation = "1528";
  v.Channel = "6";
  v.TransmitRate = "1 5 11";
  v.EncryptionStatus = "yes";
  v.WepKey = {"0x0A0B0C0D0E", "0x0102030405", "0x1112131415", "0x2122232425"};
  v.CurrentTransmitKey = "2";
  return v;
}

const std::string kSampleFile =
    "******* This file was automatically generated. DO NOT EDIT ********\r\n"
    "\r\n"
    "[ip address]=10.0.0.2\r\n"
    "[netmask]=255.255.255.0\r\n"
    "[gateway]=none\r\n"
    "[ESSID]=Caf\xE9 \x80\r\n"
    "[station name]=roof-east\r\n"
    "[medium reservation]=1528\r\n"
    "[channel]=6\r\n"
    "[transmit rate]=1 5 11\r\n"
    "[encryption status]=yes\r\n"
    "[wepkey 1]=0x0A0B0C0D0E\r\n"
    "[wepkey 2]=0x0102030405\r\n"
    "[wepkey 3]=0x1112131415\r\n"
    "[wepkey 4]=0x2122232425\r\n"
    "[current transmit key]=2\r\n";

// What the caller had before a load: every value different from anything a case's file gives.
ConfigFileValues before() {
  ConfigFileValues v;
  for (const ConfigField field : kConfigFields) {
    configValue(v, field) = "before " + std::string(configTag(field));
  }
  return v;
}

mode_t modeOf(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST(ConfigFileSave, WritesTheSixteenLinesInWindows1252WithCrLf) {
  TempDir dir;
  const fs::path file = dir.path() / "bridge.cfg";
  const ConfigFileResult result = SaveConfigFile(file, sample());
  ASSERT_TRUE(result.ok()) << result.description;
  EXPECT_EQ(readFile(file), kSampleFile);
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"bridge.cfg"});
}

struct AnsiCase {
  const char* name;
  std::string value;
  std::string written;
};

class ConfigFileAnsiTest : public testing::TestWithParam<AnsiCase> {};

TEST_P(ConfigFileAnsiTest, WritesEachCharacterAsItsWindows1252Byte) {
  ConfigFileValues values;
  values.StationName = GetParam().value;
  const std::string text = configFileText(values);
  EXPECT_NE(text.find("\r\n[station name]=" + GetParam().written + "\r\n[medium reservation]=\r\n"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Characters, ConfigFileAnsiTest,
                         testing::Values(AnsiCase{"ascii", "roof east", "roof east"},
                                         AnsiCase{"latin1", "\u00c5sa \u00fc\u00df", "\xC5sa \xFC\xDF"},
                                         AnsiCase{"typographic", "\u201cA\u201d \u2013 \u0160",
                                                  "\x93"
                                                  "A\x94 \x96 \x8A"},
                                         AnsiCase{"undefinedBytesRoundTrip", "\u0081\u009d", "\x81\x9D"},
                                         AnsiCase{"outsideTheCodePage", "\u6771\u4eac", "??"},
                                         AnsiCase{"outsideTheBasicPlaneIsOneCharacter", "a\U0001F600b",
                                                  "a?b"},
                                         AnsiCase{"notUtf8",
                                                  "a\xFF"
                                                  "b",
                                                  "a?b"}),
                         CaseName());

TEST(ConfigFileSave, OverwritingGivesTheNewTextOwnerOnly) {
  TempDir dir;
  const fs::path file = dir.path() / "bridge.cfg";
  writeFile(file, "an older file, readable by all\r\n");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);

  ASSERT_TRUE(SaveConfigFile(file, sample()).ok());
  EXPECT_EQ(readFile(file), kSampleFile);
  EXPECT_EQ(modeOf(file), 0600u);

  ConfigFileValues second = sample();
  second.Channel = "11";
  ASSERT_TRUE(SaveConfigFile(file, second).ok());
  EXPECT_EQ(modeOf(file), 0600u);
  ConfigFileValues loaded;
  ASSERT_TRUE(LoadConfigFile(file, loaded).ok());
  EXPECT_EQ(loaded, second);
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"bridge.cfg"});
}

TEST(ConfigFileSave, ValueWithLineBreakWritesNothing) {
  TempDir dir;
  const fs::path file = dir.path() / "bridge.cfg";
  writeFile(file, "old");
  for (const char* broken : {"roof\r\n[ip address]=10.9.9.9", "roof\nx", "roof\r"}) {
    ConfigFileValues values = sample();
    values.StationName = broken;
    const ConfigFileResult result = SaveConfigFile(file, values);
    EXPECT_EQ(result.status, ConfigFileStatus::LineBreakInValue) << broken;
    EXPECT_NE(result.description.find("[station name]="), std::string::npos) << result.description;
  }
  EXPECT_EQ(readFile(file), "old");
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"bridge.cfg"});
}

// The real calls, except that one step fails the way the disk or the system would make it fail.
enum class Step { None, Create, Write, Flush, Close, Replace };

class FailingFiles : public FileCalls {
 public:
  FailingFiles(Step failing, int error) : failing_(failing), error_(error) {}

  int readAtMost(const fs::path& path, std::size_t limit, std::string& bytes, bool& longer) override {
    return real_.readAtMost(path, limit, bytes, longer);
  }
  int createBeside(const fs::path& target, fs::path& created, FileHandle& handle) override {
    if (failing_ == Step::Create) return error_;
    return real_.createBeside(target, created, handle);
  }
  int writeAll(FileHandle handle, std::string_view bytes) override {
    if (failing_ != Step::Write) return real_.writeAll(handle, bytes);
    real_.writeAll(handle, bytes.substr(0, bytes.size() / 2));  // the disk filled up half-way
    return error_;
  }
  int flush(FileHandle handle) override { return failing_ == Step::Flush ? error_ : real_.flush(handle); }
  int close(FileHandle handle) override {
    const int error = real_.close(handle);
    return failing_ == Step::Close ? error_ : error;
  }
  int replace(const fs::path& from, const fs::path& to) override {
    replacedFrom = from;
    modeBeforeReplace = modeOf(from);
    textBeforeReplace = readFile(from);
    if (failing_ == Step::Replace) return error_;
    return real_.replace(from, to);
  }
  void remove(const fs::path& path) override { real_.remove(path); }
  std::string describe(int error) override { return real_.describe(error); }

  fs::path replacedFrom;
  mode_t modeBeforeReplace = 0;
  std::string textBeforeReplace;

 private:
  SystemFileCalls real_;
  Step failing_;
  int error_;
};

TEST(ConfigFileSave, TheNewFileIsWholeAndPrivateBesideTheOldBeforeItTakesItsPlace) {
  TempDir dir;
  const fs::path file = dir.path() / "bridge.cfg";
  writeFile(file, "old");
  FailingFiles files(Step::None, 0);
  ASSERT_TRUE(SaveConfigFile(file, sample(), files).ok());
  EXPECT_EQ(files.replacedFrom.parent_path(), dir.path());
  EXPECT_NE(files.replacedFrom, file);
  EXPECT_EQ(files.modeBeforeReplace, 0600u);
  EXPECT_EQ(files.textBeforeReplace, kSampleFile);
  EXPECT_EQ(readFile(file), kSampleFile);
}

struct FailureCase {
  const char* name;
  Step step;
  int error;
  ConfigFileStatus status;
};

class ConfigFileSaveFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(ConfigFileSaveFailureTest, LeavesTheOldFileAsItWasAndNoTemporaryFile) {
  const FailureCase& c = GetParam();
  TempDir dir;
  const fs::path file = dir.path() / "bridge.cfg";
  const std::string old = "[channel]=3\r\nthe old file, byte for byte\n";
  writeFile(file, old);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

  FailingFiles files(c.step, c.error);
  const ConfigFileResult result = SaveConfigFile(file, sample(), files);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.systemError, c.error);
  EXPECT_EQ(result.description, std::system_category().message(c.error));
  EXPECT_EQ(readFile(file), old);
  EXPECT_EQ(modeOf(file), 0640u);
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"bridge.cfg"});
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ConfigFileSaveFailureTest,
    testing::Values(FailureCase{"create", Step::Create, EACCES, ConfigFileStatus::CreateFailed},
                    FailureCase{"diskFullMidWrite", Step::Write, ENOSPC, ConfigFileStatus::WriteFailed},
                    FailureCase{"flush", Step::Flush, EIO, ConfigFileStatus::FlushFailed},
                    FailureCase{"close", Step::Close, EIO, ConfigFileStatus::CloseFailed},
                    FailureCase{"replace", Step::Replace, EXDEV, ConfigFileStatus::ReplaceFailed}),
    CaseName());

// Real failures of the system, no stand-in calls.

// Saves the sample with files limited to `bytes`; 0 when the write failed as a full disk would.
int saveWithFileSizeLimit(const fs::path& file, rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
  const ConfigFileResult result = SaveConfigFile(file, sample());
  return result.status == ConfigFileStatus::WriteFailed && result.systemError == EFBIG ? 0 : 1;
}

TEST(ConfigFileSave, FileSizeLimitHitMidWriteLeavesTheOldFile) {
  TempDir dir;
  const fs::path file = dir.path() / "bridge.cfg";
  const std::string old = "the old file";
  writeFile(file, old);
  // In a child, so that the limit binds only there. Root is held to it too.
  EXPECT_EXIT(std::_Exit(saveWithFileSizeLimit(file, 100)), testing::ExitedWithCode(0), "");
  EXPECT_EQ(readFile(file), old);
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"bridge.cfg"});
}

TEST(ConfigFileSave, TargetThatIsAFolderStaysAndNothingIsLeft) {
  TempDir dir;
  const fs::path target = dir.path() / "bridge.cfg";
  fs::create_directory(target);
  writeFile(target / "inside", "kept");
  const ConfigFileResult result = SaveConfigFile(target, sample());
  EXPECT_EQ(result.status, ConfigFileStatus::ReplaceFailed);
  EXPECT_EQ(result.systemError, EISDIR);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(readFile(target / "inside"), "kept");
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"bridge.cfg"});
}

TEST(ConfigFileSave, ReadOnlyFolderLeavesTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  const fs::path file = dir.path() / "bridge.cfg";
  writeFile(file, "the old file");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
  const ConfigFileResult result = SaveConfigFile(file, sample());
  ::chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(result.status, ConfigFileStatus::CreateFailed);
  EXPECT_EQ(result.systemError, EACCES);
  EXPECT_EQ(readFile(file), "the old file");
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"bridge.cfg"});
}

TEST(ConfigFileSave, FolderThatDoesNotExistIsReported) {
  TempDir dir;
  const ConfigFileResult result = SaveConfigFile(dir.path() / "gone" / "bridge.cfg", sample());
  EXPECT_EQ(result.status, ConfigFileStatus::CreateFailed);
  EXPECT_EQ(result.systemError, ENOENT);
  EXPECT_EQ(result.description, std::system_category().message(ENOENT));
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

// ---------------------------------------------------------------------------------------------
// Reading

struct ReadCase {
  const char* name;
  std::string file;
  std::vector<std::pair<ConfigField, std::string>> taken;  // every other value keeps its own
};

class ConfigFileReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ConfigFileReadTest, TakesTheValuesOfTheLinesWithTagsOnly) {
  const ReadCase& c = GetParam();
  ConfigFileValues expected = before();
  for (const auto& [field, value] : c.taken) configValue(expected, field) = value;
  ConfigFileValues values = before();
  readConfigText(c.file, values);
  EXPECT_EQ(values, expected);
  for (const ConfigField field : kConfigFields) {
    EXPECT_EQ(configValue(values, field), configValue(expected, field)) << configTag(field);
  }
}

using F = ConfigField;

INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigFileReadTest,
    testing::Values(
        ReadCase{"writtenFile",
                 kSampleFile,
                 {{F::IpAddress, "10.0.0.2"},
                  {F::Netmask, "255.255.255.0"},
                  {F::Gateway, "none"},
                  {F::Essid, "Caf\u00e9 \u20ac"},
                  {F::StationName, "roof-east"},
                  {F::MediumReservation, "1528"},
                  {F::Channel, "6"},
                  {F::TransmitRate, "1 5 11"},
                  {F::EncryptionStatus, "yes"},
                  {F::WepKey1, "0x0A0B0C0D0E"},
                  {F::WepKey2, "0x0102030405"},
                  {F::WepKey3, "0x1112131415"},
                  {F::WepKey4, "0x2122232425"},
                  {F::CurrentTransmitKey, "2"}}},
        ReadCase{"tagsInCapitalsAndMixedCase",
                 "[IP ADDRESS]=10.0.0.9\r\n[essid]=Lab\r\n[WepKey 3]=0xAB\r\n[CURRENT Transmit KEY]=4\r\n",
                 {{F::IpAddress, "10.0.0.9"},
                  {F::Essid, "Lab"},
                  {F::WepKey3, "0xAB"},
                  {F::CurrentTransmitKey, "4"}}},
        ReadCase{"valueKeepsItsCase", "[station name]=Roof EAST\r\n", {{F::StationName, "Roof EAST"}}},
        ReadCase{"laterLineWins", "[channel]=1\r\n[channel]=6\r\n[CHANNEL]=11\r\n", {{F::Channel, "11"}}},
        ReadCase{"spacesKeptBothEnds",
                 "[channel]= 6\r\n[station name]=  a b  \r\n",
                 {{F::Channel, " 6"}, {F::StationName, "  a b  "}}},
        ReadCase{"emptyValue",
                 "[transmit rate]=\r\n[encryption status]=\r\n",
                 {{F::TransmitRate, ""}, {F::EncryptionStatus, ""}}},
        ReadCase{"missingLinesKeepTheirValues", "[netmask]=255.0.0.0\r\n", {{F::Netmask, "255.0.0.0"}}},
        ReadCase{"lfOnly",
                 "header\n\n[ip address]=10.0.0.2\n[channel]=6\n",
                 {{F::IpAddress, "10.0.0.2"}, {F::Channel, "6"}}},
        ReadCase{"loneCrEndsALine",
                 "[ip address]=10.0.0.2\r[channel]=6\r\r\n",
                 {{F::IpAddress, "10.0.0.2"}, {F::Channel, "6"}}},
        ReadCase{"lastLineWithoutLineEnd",
                 "[channel]=6\r\n[gateway]=10.0.0.254",
                 {{F::Channel, "6"}, {F::Gateway, "10.0.0.254"}}},
        ReadCase{"tagInTheMiddle",
                 "gw: [gateway]=10.0.0.254 (office)\r\n",
                 {{F::Gateway, "gw: 10.0.0.254 (office)"}}},
        ReadCase{
            "everyOccurrenceOfTheTagRemoved", "[channel]=1[CHANNEL]=2[channel]=\r\n", {{F::Channel, "12"}}},
        ReadCase{"firstTagInTheFixedOrderWins",
                 "[channel]=6 [ip address]=10.0.0.1\r\n",
                 {{F::IpAddress, "[channel]=6 10.0.0.1"}}},
        ReadCase{
            "keyLinesInOrderOfTheirTags", "[wepkey 4]=x [wepkey 2]=y\r\n", {{F::WepKey2, "[wepkey 4]=x y"}}},
        ReadCase{"oneRemovalPass", "[chan[channel]=nel]=7\r\n", {{F::Channel, "[channel]=7"}}},
        ReadCase{"linesWithoutATagSkipped",
                 "channel=6\r\n[channel] =6\r\n[channel=6\r\nchannel]=6\r\n[ip address]\r\n\r\n",
                 {}},
        ReadCase{"windows1252Bytes", "[ESSID]=caf\xE9\x80\x81\r\n", {{F::Essid, "caf\u00e9\u20ac\u0081"}}},
        ReadCase{
            "zeroByteTakenAsItIs", std::string("[ESSID]=a\0b\r\n", 13), {{F::Essid, std::string("a\0b", 3)}}},
        ReadCase{"emptyFile", "", {}}),
    CaseName());

TEST(ConfigFileLoad, RoundTripsWhatItWrote) {
  TempDir dir;
  const fs::path file = dir.path() / "bridge.cfg";
  ConfigFileValues written = sample();
  written.Gateway = "...";
  written.TransmitRate = "";
  written.StationName = " leading and trailing ";
  ASSERT_TRUE(SaveConfigFile(file, written).ok());
  ConfigFileValues loaded = before();
  const ConfigFileResult result = LoadConfigFile(file, loaded);
  ASSERT_TRUE(result.ok()) << result.description;
  EXPECT_EQ(loaded, written);
}

TEST(ConfigFileLoad, MissingFileChangesNothingAndSaysWhy) {
  TempDir dir;
  ConfigFileValues values = before();
  const ConfigFileResult result = LoadConfigFile(dir.path() / "deleted.cfg", values);
  EXPECT_EQ(result.status, ConfigFileStatus::ReadFailed);
  EXPECT_EQ(result.systemError, ENOENT);
  EXPECT_EQ(result.description, std::system_category().message(ENOENT));
  EXPECT_EQ(values, before());
}

TEST(ConfigFileLoad, FolderIsNoFile) {
  TempDir dir;
  ConfigFileValues values = before();
  const ConfigFileResult result = LoadConfigFile(dir.path(), values);
  EXPECT_EQ(result.status, ConfigFileStatus::ReadFailed);
  EXPECT_EQ(result.systemError, EISDIR);
  EXPECT_EQ(values, before());
}

TEST(ConfigFileLoad, UnreadableFileChangesNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files of mode 000";
  TempDir dir;
  const fs::path file = dir.path() / "bridge.cfg";
  writeFile(file, kSampleFile);
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  ConfigFileValues values = before();
  const ConfigFileResult result = LoadConfigFile(file, values);
  EXPECT_EQ(result.status, ConfigFileStatus::ReadFailed);
  EXPECT_EQ(result.systemError, EACCES);
  EXPECT_EQ(values, before());
}

// A file of exactly the limit is read to its last line; one byte more and none of it is taken.
TEST(ConfigFileLoad, LongestFileIsReadOneByteMoreIsRefused) {
  TempDir dir;
  const fs::path file = dir.path() / "bridge.cfg";
  const std::string lastLine = "[channel]=9";
  std::string text = "[netmask]=255.0.0.0\r\n";
  text += std::string(kConfigFileLimit - text.size() - lastLine.size() - 2, 'x') + "\r\n" + lastLine;
  ASSERT_EQ(text.size(), kConfigFileLimit);
  writeFile(file, text);
  ConfigFileValues values = before();
  ASSERT_TRUE(LoadConfigFile(file, values).ok());
  EXPECT_EQ(values.Netmask, "255.0.0.0");
  EXPECT_EQ(values.Channel, "9");

  writeFile(file, text + "0");
  values = before();
  const ConfigFileResult result = LoadConfigFile(file, values);
  EXPECT_EQ(result.status, ConfigFileStatus::TooLarge);
  EXPECT_EQ(result.systemError, 0);
  EXPECT_EQ(values, before());
}

TEST(ConfigFileLoad, EndlessDeviceIsRefusedNotReadForever) {
  ConfigFileValues values = before();
  EXPECT_EQ(LoadConfigFile("/dev/zero", values).status, ConfigFileStatus::TooLarge);
  EXPECT_EQ(values, before());
}

// ---------------------------------------------------------------------------------------------
// Telling the user

TEST(ConfigFileMessages, SayTheOutcomeInTheProgramsOwnWords) {
  const ConfigFileResult done;
  const ConfigFileResult failed{ConfigFileStatus::ReadFailed, ENOENT, "No such file or directory"};
  const ConfigFileMessage saved = saveOutcomeMessage(done);
  EXPECT_EQ(saved.text, "Configuration is saved successfully.");
  EXPECT_EQ(saved.title, "Save configuration");
  EXPECT_EQ(saved.icon, MessageIcon::Information);
  const ConfigFileMessage notSaved = saveOutcomeMessage(failed);
  EXPECT_EQ(
      notSaved.text,
      "The following error occurred when saving configuration to a file: \r\n\r\nNo such file or directory");
  EXPECT_EQ(notSaved.title, "Save configuration error");
  EXPECT_EQ(notSaved.icon, MessageIcon::Exclamation);
  const ConfigFileMessage loaded = loadOutcomeMessage(done);
  EXPECT_EQ(loaded.text, "Configuration is loaded successfully.");
  EXPECT_EQ(loaded.title, "Load configuration");
  EXPECT_EQ(loaded.icon, MessageIcon::Information);
  const ConfigFileMessage notLoaded = loadOutcomeMessage(failed);
  EXPECT_EQ(notLoaded.text,
            "The following error occurred when loading configuration from a file: \r\n\r\nNo such file or "
            "directory");
  EXPECT_EQ(notLoaded.title, "Load configuration error");
  EXPECT_EQ(notLoaded.icon, MessageIcon::Exclamation);
}

}  // namespace
}  // namespace wbu::manager
