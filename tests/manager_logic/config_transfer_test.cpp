// Between the configuration dialog and a configuration file: what the Write tool collects, what a
// loaded file puts in the pages and the key store, and the two tools' steps around the file
// dialog.
#include "core/config_transfer.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>

#include "core/texts.h"
#include "scripted_session.h"
#include "test_support.h"

namespace wbu::manager {
namespace {

using com::test::TempDir;
using test::ScriptedManager;

using test::builtIn;

// Both key sizes are filled and their transmit keys differ, 2 and 4, so a test can tell which set
// was read. A 40-bit key has 10 hexadecimal digits after "0x" and a 128-bit key has 26.
ManagerState keyStore() {
  ManagerState state;
  state.WepKeys40 = {"0x0102030405", "0x0A0B0C0D0E", "0x1112131415", "0x2122232425"};
  state.CurrentKey40 = "2";
  state.WepKeys128 = {"0x000102030405060708090A0B0C", "0x101112131415161718191A1B1C",
                      "0x202122232425262728292A2B2C", "0x303132333435363738393A3B3C"};
  state.CurrentKey128 = "4";
  return state;
}

// A complete, valid set of pages. Tests copy it and change single fields, so what differs in the
// result comes from those fields.
ConfigControls typicalControls() {
  ConfigControls controls;
  controls.essid = "plant";
  controls.stationName = "Boiler House";
  controls.ipAddress = {"10", "0", "0", "7"};
  controls.subnetMask = {"255", "255", "255", "0"};
  controls.gateway = {"10", "0", "0", "1"};
  controls.rates = {true, true, false, true};  // boxes 0, 1 and 3: 11, 5.5 and 1 Mbps
  // The leading zero is deliberate input: the saved value is expected to be "500".
  controls.reservation = {true, "0500"};
  controls.channel = "6";
  controls.security = SecurityEntry::Wep40;
  return controls;
}

// The first part follows one full set of pages into the file's values. Boxes 0, 1 and 3 become "1
// 5 11", lowest rate first and with 5.5 written as 5, and Wep40 picks the 40-bit keys with
// transmit key 2.
TEST(ConfigTransfer, WriteCollectsThePagesAsTheyStandWithTheKeysOfTheSecurityEntry) {
  const ConfigFileValues values = configValuesFromControls(typicalControls(), keyStore());
  // Compared as the file's text, which shows a difference readably.
  EXPECT_EQ(configFileText(values),
            configFileText({"10.0.0.7", "255.255.255.0", "10.0.0.1", "plant", "Boiler House", "500", "6", "1 5 11",
                            "yes", keyStore().WepKeys40, "2"}));

  ConfigControls edge = typicalControls();
  // Four empty boxes are still joined by their three dots, giving "...", whereas an empty gateway
  // is written as "none".
  edge.ipAddress = {};
  edge.gateway = {};
  edge.rates = {};
  // The threshold text stays in its box while the switch is off, so the result must follow the
  // switch and not the text.
  edge.reservation = {false, "500"};
  edge.channel.reset();
  // Switching the entry alone must bring in the other key set together with its own transmit key,
  // 4.
  edge.security = SecurityEntry::Wep128;
  const ConfigFileValues edges = configValuesFromControls(edge, keyStore());
  EXPECT_EQ(edges.IpAddress, "...") << "empty boxes are saved without a check";
  EXPECT_EQ(edges.Gateway, "none");
  EXPECT_EQ(edges.TransmitRate, "");
  EXPECT_EQ(edges.MediumReservation, "none");
  EXPECT_EQ(edges.Channel, "") << "no channel selected";
  EXPECT_EQ(edges.WepKey, keyStore().WepKeys128);
  EXPECT_EQ(edges.CurrentTransmitKey, "4");

  ConfigControls open = typicalControls();
  // Without security the stored keys stay out of the file: each slot is a bare "0x" and the
  // transmit key is "1", although the key store is full.
  open.security = SecurityEntry::Open;
  const ConfigFileValues openValues = configValuesFromControls(open, keyStore());
  EXPECT_EQ(openValues.EncryptionStatus, "no");
  EXPECT_EQ(openValues.WepKey, (WepKeySlots{"0x", "0x", "0x", "0x"}));
  EXPECT_EQ(openValues.CurrentTransmitKey, "1");
}

// Values taken from a record and put back must not alter its keys, and an edited set must change
// only what it names.
TEST(ConfigTransfer, ValuesOfARecordGoBackIntoItAndAnEmptyKeyLineKeepsTheKey) {
  DeviceSettings record;
  record.IpAddress = "10.0.0.7";
  record.StationName = "Boiler House";
  record.WepKey = {"0x0102030405", "0x0A0B0C0D0E", "0x1112131415", "0x2122232425"};
  record.ChannelMap = 0x7FF;
  EXPECT_EQ(withConfigValues(record, configValuesOf(record)).WepKey, record.WepKey);

  ConfigFileValues values = configValuesOf(record);
  values.StationName = "Pump Room";
  // Only the second line holds a key. The three empty ones mean "no change", so they don't erase
  // keys 1, 3 and 4.
  values.WepKey = {"", "0xFFFFFFFFFF", "", ""};
  const DeviceSettings loaded = withConfigValues(record, values);
  EXPECT_EQ(loaded.StationName, "Pump Room");
  EXPECT_EQ(loaded.WepKey, (WepKeySlots{"0x0102030405", "0xFFFFFFFFFF", "0x1112131415", "0x2122232425"}));
  EXPECT_EQ(loaded.ChannelMap, 0x7FF) << "what the file does not hold stays the bridge's";
}

// The same controls are filled twice, first from the bridge and then from a file. The second
// filling shows which old contents are replaced and which survive.
TEST(ConfigTransfer, FillingControlsFollowsThePages) {
  DeviceSettings bridge;
  bridge.IpAddress = "10.0.0.7";
  bridge.Netmask = "255.255.255.0";
  bridge.Gateway = "10.0.0.1";
  bridge.TransmitRate = "1 2 5 11";
  bridge.MediumReservation = "none";
  bridge.Channel = "6";
  bridge.ChannelMap = 0x7FF;  // 1 to 11
  bridge.EncryptionStatus = "no";
  ConfigControls controls;
  // Gives the boxes known contents. Without this step the third address box would have no "0" to
  // keep when 300 is refused.
  fillControls(controls, bridge);

  DeviceSettings file = bridge;
  file.IpAddress = "10.0.300.9";  // 300 fits no box: that box keeps what it held
  file.Gateway = "none";
  // The boxes stand for 11, 5.5, 2 and 1 Mbps in that order, so "2 11" sets the first and third
  // and clears the two others that the first filling had set.
  file.TransmitRate = "2 11";
  file.MediumReservation = "1200";
  file.Channel = "13";  // above the map: the highest channel below it
  file.EncryptionStatus = "yes";
  // The 26 digits are the 128-bit size, and it is the key's length that leads to Wep128, since the
  // status says only "yes".
  file.WepKey[0] = "0x0102030405060708090A0B0C0D";
  fillControls(controls, file);
  EXPECT_EQ(controls.ipAddress, (AddressBoxes{"10", "0", "0", "9"}));
  EXPECT_EQ(controls.gateway, AddressBoxes{});
  EXPECT_EQ(controls.rates, (TxRateBoxes{true, false, true, false}));
  EXPECT_EQ(controls.reservation.on, true);
  EXPECT_EQ(controls.reservation.threshold, "1200");
  EXPECT_EQ(controls.channel, std::optional<std::string>("11"));
  EXPECT_EQ(controls.security, SecurityEntry::Wep128);
}

// The first fields are what the file held; taken, stored40 and transmit40 are the expected answer
// and the 40-bit part of the key store afterwards.
struct LoadedKeysCase {
  const char* name;
  std::string status;
  WepKeySlots keys;
  std::string transmitKey;
  bool taken;
  WepKeySlots stored40;
  std::string transmit40;
};

class LoadedKeysTest : public testing::TestWithParam<LoadedKeysCase> {};

// Each case starts from a fresh keyStore with transmit key 2, so an unchanged store is told from
// an updated one by both the keys and that number.
TEST_P(LoadedKeysTest, ReachTheKeyStoreOnlyWhenAllFourAreKeysOfOneSize) {
  const LoadedKeysCase& c = GetParam();
  ManagerState store = keyStore();
  DeviceSettings loaded;
  loaded.EncryptionStatus = c.status;
  loaded.WepKey = c.keys;
  loaded.CurrentTransmitKey = c.transmitKey;
  EXPECT_EQ(takeLoadedKeys(store, loaded), c.taken);
  EXPECT_EQ(store.WepKeys40, c.stored40);
  EXPECT_EQ(store.CurrentKey40, c.transmit40);
  EXPECT_EQ(store.WepKeys128, keyStore().WepKeys128) << "the other size is never touched";
}

const WepKeySlots kOld40 = keyStore().WepKeys40;
// Written in capitals, as this is also what the lower-case keys must look like once stored.
const WepKeySlots kNew40{"0xA1B2C3D4E5", "0xB1B2B3B4B5", "0xC1C2C3C4C5", "0xD1D2D3D4D5"};

// The four keys are taken together or not at all: a single key with a "Z", with only zeros or with
// no digits leaves the old four and their transmit key in place. The transmit key alone can't
// cause a refusal; "9" is outside 1 to 4, so the new keys are stored and the old "2" stays. With
// status "no" even four good keys are ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadedKeysTest,
    testing::Values(
        LoadedKeysCase{"FourKeysAndATransmitKey", "yes", kNew40, "3", true, kNew40, "3"},
        LoadedKeysCase{"LowerCaseDigitsAreStoredInCapitals", "yes",
                       {"0xa1b2c3d4e5", "0xb1b2b3b4b5", "0xc1c2c3c4c5", "0xd1d2d3d4d5"}, "1", true, kNew40, "1"},
        LoadedKeysCase{"ATransmitKeyOutsideOneToFourKeepsTheStoredOne", "yes", kNew40, "9", true, kNew40, "2"},
        LoadedKeysCase{"OneKeyNotHexadecimal", "yes", {"0xA1B2C3D4E5", "0xB1B2B3B4BZ", "0xC1C2C3C4C5", "0xD1D2D3D4D5"},
                       "1", false, kOld40, "2"},
        LoadedKeysCase{"OneKeyAllZero", "yes", {"0xA1B2C3D4E5", "0x0000000000", "0xC1C2C3C4C5", "0xD1D2D3D4D5"}, "1",
                       false, kOld40, "2"},
        LoadedKeysCase{"AKeyLeftOut", "yes", {"0xA1B2C3D4E5", "0xB1B2B3B4B5", "0xC1C2C3C4C5", "0x"}, "1", false, kOld40,
                       "2"},
        LoadedKeysCase{"NoSecurity", "no", kNew40, "3", false, kOld40, "2"}),
    [](const testing::TestParamInfo<LoadedKeysCase>& param) { return std::string(param.param.name); });

// The file dialog's answers, in order; nothing is Cancel.
class ScriptedChooser final : public ConfigFileChooser {
 public:
  // Saving and opening draw on the same queue, so a test lists the answers in the order in which
  // the dialogs appear.
  std::deque<std::optional<std::filesystem::path>> answers;
  // Counts showings of the dialog, those answered by Cancel included.
  int asked = 0;

  std::optional<std::filesystem::path> chooseSavePath() override { return next(); }
  std::optional<std::filesystem::path> chooseOpenPath() override { return next(); }

 private:
  std::optional<std::filesystem::path> next() {
    ++asked;
    // Must come before front(), which has no defined result on an empty queue. A test therefore
    // gets Cancel by running out of answers.
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// Read in binary mode so that line ends are compared as they were written. A file that can't be
// opened gives an empty string.
std::string contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

const std::string kOverwrite = test::yesNoQuestion("Do you want to overwrite the existing file?",
                                                   "Save Configuration File", "question");
// The overwrite question answered No.
test::Step declined(const std::string& question) {
  test::Step step = test::event(question);
  // This flag turns the answer into No; the same question passed through test::event alone is
  // answered Yes.
  step.cancel = true;
  return step;
}

const std::string kSaved =
    test::messageEvent("Configuration is saved successfully.", "Save configuration", "information");

// Three runs share one chooser and one script: No and then another file, Yes, and No followed by
// Cancel.
TEST(ConfigTransfer, WriteAsksBeforeOverwritingAndNoShowsTheDialogAgain) {
  TempDir dir;
  const std::filesystem::path existing = dir.path() / "plant.cfg";
  // The temporary stream is closed at the end of this statement, so the old text is on disk before
  // the tool looks for the file.
  std::ofstream(existing) << "old";
  const std::filesystem::path other = dir.path() / "plant-copy";  // no suffix is added
  const ConfigFileValues values = configValuesFromControls(typicalControls(), keyStore());

  ScriptedManager run;
  SystemFileCalls files;
  ScriptedChooser chooser;
  chooser.answers = {existing, other};
  // One question is expected for two chosen paths, because plant-copy doesn't exist yet and needs
  // no confirmation.
  run.script.expect({declined(kOverwrite), test::event(kSaved)});
  EXPECT_EQ(WriteConfigTool(chooser, run.user, builtIn, files, values), ConfigToolOutcome::Done);
  EXPECT_EQ(chooser.asked, 2);
  // The refused file must still hold its old text; a tool that opened it for writing before asking
  // would have emptied it.
  EXPECT_EQ(contents(existing), "old");
  EXPECT_EQ(contents(other), configFileText(values));

  chooser.answers = {existing};
  // The earlier answers are used up, so this run starts with the same existing file and now
  // confirms the overwrite.
  run.script.expect({test::event(kOverwrite), test::event(kSaved)});
  EXPECT_EQ(WriteConfigTool(chooser, run.user, builtIn, files, values), ConfigToolOutcome::Done);
  EXPECT_EQ(contents(existing), configFileText(values));

  chooser.answers = {existing};  // then Cancel at the second showing
  run.script.expect({declined(kOverwrite)});
  EXPECT_EQ(WriteConfigTool(chooser, run.user, builtIn, files, values), ConfigToolOutcome::Cancelled);
}

// LoadConfigTool writes into the values it is given, so the copy named before shows whether an
// unsuccessful load changed them.
TEST(ConfigTransfer, LoadCancelledSaysNothingAndAVanishedFileKeepsTheValues) {
  TempDir dir;
  ScriptedManager run;
  SystemFileCalls files;
  ScriptedChooser chooser;
  ConfigFileValues values = configValuesFromControls(typicalControls(), keyStore());
  const ConfigFileValues before = values;
  // The chooser has no answers, which counts as Cancel, and no message is scripted, so one would
  // fail the test.
  EXPECT_EQ(LoadConfigTool(chooser, run.user, files, values), ConfigToolOutcome::Cancelled);

  chooser.answers = {dir.path() / "gone.cfg"};
  run.script.expect({test::event(test::messageEvent(
      "The following error occurred when loading configuration from a file: \r\n\r\nNo such file or directory",
      "Load configuration error", "exclamation"))});
  EXPECT_EQ(LoadConfigTool(chooser, run.user, files, values), ConfigToolOutcome::Failed);
  EXPECT_EQ(values, before);

  const std::filesystem::path file = dir.path() / "pump.cfg";
  // The names differ in case and the line ends differ too, and both lines must still be read. Only
  // the name and the bracket are matched loosely: the space before 3 belongs to the value and is
  // kept. Values the file doesn't name, such as Essid, stay as they were.
  std::ofstream(file, std::ios::binary) << "[STATION NAME]=Pump Room\r\n[channel]= 3\n";
  chooser.answers = {file};
  run.script.expect({test::event(
      test::messageEvent("Configuration is loaded successfully.", "Load configuration", "information"))});
  EXPECT_EQ(LoadConfigTool(chooser, run.user, files, values), ConfigToolOutcome::Done);
  EXPECT_EQ(values.StationName, "Pump Room");
  EXPECT_EQ(values.Channel, " 3");
  EXPECT_EQ(values.Essid, before.Essid);
}

TEST(ConfigTransfer, FiltersOfferConfigurationFilesAndEveryName) {
  const ConfigFileFilters filters = configFileFilters(builtIn);
  EXPECT_EQ(filters.configFiles, "B2B Configuration Files (*.cfg)");
  EXPECT_EQ(filters.allFiles, "All Files (*)");
}

}  // namespace
}  // namespace wbu::manager
