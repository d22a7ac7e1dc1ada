/*
 * Checks the complete read of a bridge's settings into its table entry, using scripted calls. A
 * read opens the session, checks the password with prompts and retries, asks for the channel map,
 * reads the identity values, repairs a zero channel, reads the radio values and keys, and closes
 * the session. The tests vary one stage at a time and use helpers such as valueReads for the rest.
 * Values land in the entry as they arrive, so a failure midway leaves new and old values side by
 * side. The WEP keys also update the key sets shared in the manager's state.
 */
#include "core/read_device_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge_reads.h"
#include "named_case.h"
#include "scripted_session.h"
#include "test_support.h"

namespace wbu::manager {
namespace {

using com::test::CaseName;
using test::call;
using test::callWithOuts;
using test::challenge;
using test::failingCall;
using test::failingChallenge;
using test::identityReads;
using test::join;
using test::Keys;
using test::kPlain40BitKeys;
using test::mapRequest;
using test::PrintTo;
using test::quoted;
using test::radioAndKeyReads;
using test::read;
using test::ScriptedManager;
using test::Step;
using test::valueReads;

// A manager whose bridge at `index` is the selected one, as it is when the windows read it.
void select(ScriptedManager& manager, int16_t index, const std::string& cachedPassword) {
  // Makes the chosen bridge the last scanned entry, the smallest count that still includes it.
  manager.state.DeviceCount = index + 1;
  manager.state.SelectedDevice = index;
  manager.state.Devices[static_cast<std::size_t>(index)].Index = index;
  manager.state.Devices[static_cast<std::size_t>(index)].Password = cachedPassword;
}

TEST(ReadDeviceSettingsTest, ReadsEveryValueInOrderIntoTheEntry) {
  ScriptedManager manager;
  select(manager, 2, "secret");
  // Every call is written out here, while other tests build theirs from helpers. The argument
  // order differs by call: ChallengePassword and GetSupportedChannelMap take the index first, the
  // password calls after them take it last, and GetEncryptionKeyValue has the key number, counted
  // from 1, in between.
  manager.script.expect({
      call("OpenSession()"),
      callWithOuts("ChallengePassword(2, \"secret\")", {0}),
      callWithOuts("GetSupportedChannelMap(2, \"secret\")", {0x0024, 0}),
      call("GetStationNameEx(\"secret\", 2)", "Boiler House"),
      call("GetMacAddressStr(2)", "00:40:96:A1:B2:C3"),
      call("GetESSID(\"secret\", 2)", "plant"),
      call("GetDeviceSerialNumber(2)", "SN-00412"),
      call("GetFirmwareVersionEx(\"secret\", 2)", "2.05"),
      call("GetIpAddressStrEx(\"secret\", 2)", "10.0.0.7"),
      call("GetNetmask(\"secret\", 2)", "255.255.255.0"),
      call("GetGateway(\"secret\", 2)", "none"),
      call("GetChannel(\"secret\", 2)", "6"),
      call("GetTransmitRate(\"secret\", 2)", "1 2 5 11"),
      call("GetMediaReservation(\"secret\", 2)", "1528"),
      call("GetEnableEncryptionStatus(\"secret\", 2)", "yes"),
      call("GetEncryptionKeyValue(\"secret\", 1, 2)", "0x0102030405"),
      call("GetEncryptionKeyValue(\"secret\", 2, 2)", "0x0A0B0C0D0E"),
      call("GetEncryptionKeyValue(\"secret\", 3, 2)", "0x1112131415"),
      call("GetEncryptionKeyValue(\"secret\", 4, 2)", "0x2122232425"),
      call("GetCurrentTransmitKey(\"secret\", 2)", "2"),
      call("CloseSession()"),
  });

  EXPECT_EQ(ReadDeviceSettings(manager.access(), 2), ReadResult::Read);

  const DeviceSettings& entry = manager.state.Devices[2];
  EXPECT_EQ(entry.ChannelMap, 0x0024);
  EXPECT_EQ(entry.StationName, "Boiler House");
  EXPECT_EQ(entry.MacAddress, "00:40:96:A1:B2:C3");
  EXPECT_EQ(entry.Essid, "plant");
  EXPECT_EQ(entry.SerialNumber, "SN-00412");
  EXPECT_EQ(entry.FirmwareVersion, "2.05");
  EXPECT_EQ(entry.IpAddress, "10.0.0.7");
  EXPECT_EQ(entry.Netmask, "255.255.255.0");
  EXPECT_EQ(entry.Gateway, "none");
  EXPECT_EQ(entry.Channel, "6");
  EXPECT_EQ(entry.TransmitRate, "1 2 5 11");
  EXPECT_EQ(entry.MediumReservation, "1528");
  EXPECT_EQ(entry.EncryptionStatus, "yes");
  // The keys go both into the entry and, being 40-bit keys, into WepKeys40, with the transmit key
  // in CurrentKey40.
  EXPECT_EQ(entry.WepKey, kPlain40BitKeys);
  EXPECT_EQ(entry.CurrentTransmitKey, "2");
  EXPECT_EQ(entry.Password, "secret");
  EXPECT_EQ(manager.state.WepKeys40, kPlain40BitKeys);
  EXPECT_EQ(manager.state.CurrentKey40, "2");
  EXPECT_FALSE(manager.state.PasswordCancelled);
}

// The scan sets Index to the entry's own index; these two reads rely on it.
TEST(ReadDeviceSettingsTest, TransmitRateAndMediumReservationAreReadByTheEntrysIndex) {
  ScriptedManager manager;
  select(manager, 0, "pw");
  // Index normally equals the position in the table. Setting it to 9 at position 0 makes visible
  // which calls use the field and which use the argument.
  manager.state.Devices[0].Index = 9;
  manager.script.expect(
      join({{call("OpenSession()"), challenge(0, "pw", 0), callWithOuts(mapRequest(0, "pw"), {1, 0})},
            identityReads(0, "pw", "6"),
            {read("GetTransmitRate", "pw", 9, "11"), read("GetMediaReservation", "pw", 9, "none")}}));
  // The first two steps of radioAndKeyReads are the rate and the reservation for index 0. They are
  // skipped because the script above already expects both calls with index 9.
  std::vector<Step> rest = radioAndKeyReads(0, "pw");
  manager.script.expect({rest.begin() + 2, rest.end()});
  manager.script.expect({call("CloseSession()")});

  EXPECT_EQ(ReadDeviceSettings(manager.access(), 0), ReadResult::Read);
  EXPECT_EQ(manager.state.Devices[0].TransmitRate, "11");
}

TEST(ReadDeviceSettingsTest, FailingOpenSessionEndsTheProgramBeforeAnythingElse) {
  ScriptedManager manager;
  select(manager, 0, "secret");
  manager.script.expect({failingCall("OpenSession()"), test::event("FatalNetworkError()")});

  EXPECT_THROW(ReadDeviceSettings(manager.access(), 0), test::ProgramEnded);
  // The two entries are the failed OpenSession() and the fatal error: no CloseSession() follows a
  // session that never opened.
  EXPECT_EQ(manager.script.journal().size(), 2u);
}

TEST(ReadDeviceSettingsTest, AnIndexOutsideTheTableIsRefusedWithoutACall) {
  ScriptedManager manager;
  // The range check comes before the session, so a bad index, too high or negative, throws without
  // leaving anything open.
  EXPECT_THROW(ReadDeviceSettings(manager.access(), 257), std::out_of_range);
  EXPECT_THROW(ReadDeviceSettings(manager.access(), -1), std::out_of_range);
  EXPECT_TRUE(manager.script.journal().empty());
}

// ---- the password check

const std::string kPasswordError =
    test::retryQuestion("You have entered an invalid password.", "Password Error", "exclamation");

struct PasswordCase {
  std::string name;
  std::string cached;
  std::vector<Step> check;               // from the first ChallengePassword to the end of the loop
  // Empty when the check ends the read; then the script goes straight from the check to
  // CloseSession().
  std::optional<std::string> readsWith;  // the password of the reads, when the check passes
  ReadResult result;
  // Can differ from the cached password even when the read fails, since a typed password is stored
  // before it is tried.
  std::string passwordAfter;
  bool cancelledAfter;
};

class PasswordCheckTest : public testing::TestWithParam<PasswordCase> {};

TEST_P(PasswordCheckTest, FollowsTheDialogue) {
  const PasswordCase& c = GetParam();
  ScriptedManager manager;
  select(manager, 0, c.cached);
  // Starting from true shows that each read resets the flag; otherwise an old cancel would be
  // reported after a successful read.
  manager.state.PasswordCancelled = true;  // left over from an earlier read
  manager.script.expect({call("OpenSession()")});
  manager.script.expect(c.check);
  // The reads must carry the password that passed the check, which after a prompt is not the one
  // cached at the start.
  if (c.readsWith) manager.script.expect(valueReads(0, *c.readsWith));
  manager.script.expect({call("CloseSession()")});

  EXPECT_EQ(ReadDeviceSettings(manager.access(), 0), c.result);
  EXPECT_EQ(manager.state.Devices[0].Password, c.passwordAfter);
  EXPECT_EQ(manager.state.PasswordCancelled, c.cancelledAfter);
}

// A challenge answer of 0 accepts the password and 1 refuses it. A refused cached password opens
// the prompt directly, while a refused typed one first raises the retry question. Cancelling that
// question keeps the typed "first" in the entry, whereas cancelling the prompt keeps "old". Of the
// 17 characters typed in the long case, the first 15 are both stored and sent. A failing challenge
// is a device error, not a refusal, so it asks nothing and leaves PasswordCancelled false.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordCheckTest,
    testing::Values(
        PasswordCase{"EmptyPasswordAccepted", "", {challenge(0, "", 0)}, "", ReadResult::Read, "", false},
        PasswordCase{"CachedPasswordAccepted",
                     "secret",
                     {challenge(0, "secret", 0)},
                     "secret",
                     ReadResult::Read,
                     "secret",
                     false},
        PasswordCase{"WrongCachedPasswordPromptsOnce",
                     "old",
                     {challenge(0, "old", 1), test::passwordTyped("new"), challenge(0, "new", 0)},
                     "new",
                     ReadResult::Read,
                     "new",
                     false},
        PasswordCase{"WrongTypedPasswordRetried",
                     "old",
                     {challenge(0, "old", 1), test::passwordTyped("first"), challenge(0, "first", 1),
                      test::retry(kPasswordError), test::passwordTyped("second"), challenge(0, "second", 0)},
                     "second",
                     ReadResult::Read,
                     "second",
                     false},
        PasswordCase{"WrongTypedPasswordCancelled",
                     "old",
                     {challenge(0, "old", 1), test::passwordTyped("first"), challenge(0, "first", 1),
                      test::cancel(kPasswordError)},
                     std::nullopt,
                     ReadResult::Cancelled,
                     "first",
                     true},
        PasswordCase{"PromptCancelled",
                     "old",
                     {challenge(0, "old", 1), test::passwordCancelled()},
                     std::nullopt,
                     ReadResult::Cancelled,
                     "old",
                     true},
        PasswordCase{"TypedPasswordKeepsItsFirst15Characters",
                     "old",
                     {challenge(0, "old", 1), test::passwordTyped("0123456789ABCDEFG"),
                      challenge(0, "0123456789ABCDE", 0)},
                     "0123456789ABCDE",
                     ReadResult::Read,
                     "0123456789ABCDE",
                     false},
        PasswordCase{"FailingChallengeIsADeviceError",
                     "old",
                     {failingChallenge(0, "old")},
                     std::nullopt,
                     ReadResult::DeviceError,
                     "old",
                     false},
        PasswordCase{"FailingChallengeOfTheTypedPasswordIsADeviceError",
                     "old",
                     {challenge(0, "old", 1), test::passwordTyped("new"), failingChallenge(0, "new")},
                     std::nullopt,
                     ReadResult::DeviceError,
                     "new",
                     false}),
    CaseName{});

// ---- the channel map and the channel repair

struct ChannelCase {
  std::string name;
  // The map held by the entry before the read; it matters when the request fails or is refused,
  // because the repair then falls back on it.
  int32_t mapBefore;
  Step mapAnswer;
  // The channel text as the bridge reports it, before any repair.
  std::string channelRead;
  std::optional<std::string> channelSent;  // nothing: no repair
  // The answer to the second GetChannel after a repair, or the untouched first answer when there
  // is none.
  std::string channelAfter;
  int32_t mapAfter;
};

// The first value is the map and the second the status, where 0 means the map was delivered.
Step mapOffered(INT map) { return callWithOuts(mapRequest(0, "pw"), {map, 0}); }
// The library writes the status but leaves the map alone when the bridge refuses.
Step mapRefused() { return callWithOuts(mapRequest(0, "pw"), {std::nullopt, 5}); }
// The call itself fails here, while in mapRefused it succeeds and reports a nonzero status. In
// both cases the read goes on with the map the entry already had.
Step mapFailed() { return failingCall(mapRequest(0, "pw")); }

class ChannelRepairTest : public testing::TestWithParam<ChannelCase> {};

// The repair belongs between the identity reads, which end with the channel, and the radio reads.
// It sends the channel and then reads it back, and the entry takes the value read back.
TEST_P(ChannelRepairTest, SetsTheFirstSupportedChannelWhenTheChannelIsZero) {
  const ChannelCase& c = GetParam();
  ScriptedManager manager;
  select(manager, 0, "pw");
  // Set before the read, so the cases with a failed or refused request can tell a kept map from a
  // cleared one.
  manager.state.Devices[0].ChannelMap = c.mapBefore;
  manager.script.expect({call("OpenSession()"), challenge(0, "pw", 0), c.mapAnswer});
  manager.script.expect(identityReads(0, "pw", c.channelRead));
  // Without a repair neither SetChannel nor a second GetChannel is expected, so a needless write
  // to the bridge breaks the script.
  if (c.channelSent) {
    manager.script.expect({call("SetChannel(" + quoted(*c.channelSent) + ", \"pw\", 0)"),
                           read("GetChannel", "pw", 0, c.channelAfter)});
  }
  manager.script.expect(radioAndKeyReads(0, "pw"));
  manager.script.expect({call("CloseSession()")});

  EXPECT_EQ(ReadDeviceSettings(manager.access(), 0), ReadResult::Read);
  EXPECT_EQ(manager.state.Devices[0].Channel, c.channelAfter);
  EXPECT_EQ(manager.state.Devices[0].ChannelMap, c.mapAfter);
}

// Bit n of the map stands for channel n + 1: 0x0004 gives "3" and 0x2000 gives "14". With no
// channel on offer, "0" is still sent. A map with bit 31 set offers nothing, even though its bit 0
// would mean channel 1. The channel is judged by its numeric value, so "" and "auto" count as zero
// and are repaired, while " 11" is a valid channel and is kept with its leading space.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelRepairTest,
    testing::Values(
        ChannelCase{"ZeroChannelGetsTheLowestOfTheMap", 0, mapOffered(0x0004), "0", "3", "3", 0x0004},
        ChannelCase{"EmptyMapSendsZero", 0, mapOffered(0), "0", "0", "0", 0},
        ChannelCase{"FailedMapOnAFreshEntrySendsZero", 0, mapFailed(), "0", "0", "0", 0},
        ChannelCase{"FailedMapKeepsTheEarlierMap", 0x2000, mapFailed(), "0", "14", "14", 0x2000},
        ChannelCase{"RefusedMapKeepsTheEarlierMap", 0x0004, mapRefused(), "0", "3", "3", 0x0004},
        ChannelCase{"MapWithBit31OffersNoChannel", 0, mapOffered(std::numeric_limits<INT>::min() | 1), "0",
                    "0", "0", std::numeric_limits<INT>::min() | 1},
        ChannelCase{"EmptyChannelCountsAsZero", 0, mapOffered(0x0002), "", "2", "2", 0x0002},
        ChannelCase{"NonNumericChannelCountsAsZero", 0, mapOffered(0x0001), "auto", "1", "1", 0x0001},
        ChannelCase{"ValidChannelIsKept", 0, mapOffered(0x0001), " 11", std::nullopt, " 11", 0x0001}),
    CaseName{});

struct FirstChannelCase {
  std::string name;
  int32_t map;
  int16_t channel;
};

class FirstSupportedChannelTest : public testing::TestWithParam<FirstChannelCase> {};

TEST_P(FirstSupportedChannelTest, TakesTheLowestOfChannels1To14OfTheSelectedDevice) {
  ManagerState state;
  // The function takes no index, so it must find the bridge through SelectedDevice.
  state.SelectedDevice = 4;
  state.Devices[4].ChannelMap = GetParam().map;
  state.Devices[0].ChannelMap = 0x0001;  // another bridge's map plays no part
  EXPECT_EQ(FirstSupportedChannel(state), GetParam().channel);
}

// In 0x0006 bits 1 and 2 are set, and the lower one gives channel 2. 0x4000 has only bit 14, which
// would be channel 15 and is out of range. -1 has all bits set, but bit 31 alone empties the map,
// so the result is 0 and not 1.
INSTANTIATE_TEST_SUITE_P(Cases, FirstSupportedChannelTest,
                         testing::Values(FirstChannelCase{"NoChannel", 0, 0},
                                         FirstChannelCase{"Channel1", 0x0001, 1},
                                         FirstChannelCase{"LowestBitWins", 0x0006, 2},
                                         FirstChannelCase{"Channel14", 0x2000, 14},
                                         FirstChannelCase{"BitsAbove13AreIgnored", 0x4000, 0},
                                         FirstChannelCase{"Bit31MakesTheMapEmpty", -1, 0}),
                         CaseName{});

// ---- the WEP keys

struct KeyCase {
  std::string name;
  // The four keys as the bridge returns them, in any letter case and possibly malformed.
  Keys answers;
  std::string transmitKey;
  // What the entry must hold: all four keys normalised, whether or not they fit one of the key
  // sets.
  Keys wepKey;
  // The two shared sets after the read. A slot that received no key of the matching length keeps
  // its old value.
  Keys keys40;
  Keys keys128;
  // One of these two takes the transmit key, or neither does; the first key decides.
  std::string currentKey40;
  std::string currentKey128;
};

// Every slot has its own text, so a key written to the wrong slot or the wrong set can be told
// from an untouched one.
const Keys kOld40{"old40-1", "old40-2", "old40-3", "old40-4"};
const Keys kOld128{"old128-1", "old128-2", "old128-3", "old128-4"};
// Thirteen bytes in hex, 26 digits after the prefix, against the ten digits of a 40-bit key.
const std::string k128Lower = "0x0102030405060708090a0b0c0d";
const std::string k128Upper = "0x0102030405060708090A0B0C0D";

class KeyNormalisationTest : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyNormalisationTest, StoresKeysInUpperCaseAndSortsThemIntoTheKeySets) {
  const KeyCase& c = GetParam();
  ScriptedManager manager;
  select(manager, 0, "pw");
  // Both sets and both current keys start with old values, because a read must change just the
  // parts its keys belong to.
  manager.state.WepKeys40 = kOld40;
  manager.state.WepKeys128 = kOld128;
  manager.state.CurrentKey40 = "old";
  manager.state.CurrentKey128 = "old";
  manager.script.expect({call("OpenSession()"), challenge(0, "pw", 0)});
  manager.script.expect(valueReads(0, "pw", c.answers, c.transmitKey));
  manager.script.expect({call("CloseSession()")});

  EXPECT_EQ(ReadDeviceSettings(manager.access(), 0), ReadResult::Read);
  EXPECT_EQ(manager.state.Devices[0].WepKey, c.wepKey);
  EXPECT_EQ(manager.state.WepKeys40, c.keys40);
  EXPECT_EQ(manager.state.WepKeys128, c.keys128);
  EXPECT_EQ(manager.state.CurrentKey40, c.currentKey40);
  EXPECT_EQ(manager.state.CurrentKey128, c.currentKey128);
}

// The first two characters are replaced by "0x" and the rest is put in upper case, so
// "zz0102030405" becomes "0x0102030405", and "" and "ab" both become "0x". The length then picks
// the set: ten digits go to the 40-bit set, 26 to the 128-bit set, and "0x123" to neither, though
// the entry still stores it. Keys keep their slot number: in Key1Decides40BitWhenKey2Is128Bit,
// keys 1 and 4 change WepKeys40 and key 2 changes WepKeys128. Key 1 alone chooses which current
// key takes the transmit key; when it is empty, both stay "old".
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyNormalisationTest,
    testing::Values(KeyCase{"LowerCase40BitKeys",
                            {"0x0a0b0c0d0e", "0xabcdef0123", "0x1112131415", "0xfffffffffe"},
                            "2",
                            {"0x0A0B0C0D0E", "0xABCDEF0123", "0x1112131415", "0xFFFFFFFFFE"},
                            {"0x0A0B0C0D0E", "0xABCDEF0123", "0x1112131415", "0xFFFFFFFFFE"},
                            kOld128,
                            "2",
                            "old"},
                    KeyCase{"Keys128BitWithAnUpperCasePrefix",
                            {"0X" + k128Lower.substr(2), k128Lower, k128Upper, k128Lower},
                            "3",
                            {k128Upper, k128Upper, k128Upper, k128Upper},
                            kOld40,
                            {k128Upper, k128Upper, k128Upper, k128Upper},
                            "old",
                            "3"},
                    KeyCase{"EmptyKeysChangeNeitherSet",
                            {"", "", "", ""},
                            "1",
                            {"0x", "0x", "0x", "0x"},
                            kOld40,
                            kOld128,
                            "old",
                            "old"},
                    KeyCase{"Key1Decides40BitWhenKey2Is128Bit",
                            {"0x0a0b0c0d0e", k128Lower, "ab", "zz0102030405"},
                            "4",
                            {"0x0A0B0C0D0E", k128Upper, "0x", "0x0102030405"},
                            {"0x0A0B0C0D0E", "old40-2", "old40-3", "0x0102030405"},
                            {"old128-1", k128Upper, "old128-3", "old128-4"},
                            "4",
                            "old"},
                    KeyCase{"Key1Decides128BitWhenKey2Is40Bit",
                            {k128Lower, "0x0a0b0c0d0e", "0x123", "0x0a0b0c0d0e"},
                            "1",
                            {k128Upper, "0x0A0B0C0D0E", "0x123", "0x0A0B0C0D0E"},
                            {"old40-1", "0x0A0B0C0D0E", "old40-3", "0x0A0B0C0D0E"},
                            {k128Upper, "old128-2", "old128-3", "old128-4"},
                            "old",
                            "1"}),
    CaseName{});

// ---- failures after the session is open

void fillWithOldValues(DeviceSettings& entry) {
  // "old" is a value no scripted answer gives, so any field still holding it was not written by
  // the read.
  entry.StationName = entry.MacAddress = entry.Essid = entry.SerialNumber = entry.FirmwareVersion = "old";
  entry.IpAddress = entry.Netmask = entry.Gateway = entry.Channel = entry.TransmitRate = "old";
  entry.MediumReservation = entry.EncryptionStatus = entry.CurrentTransmitKey = "old";
  entry.WepKey = {"old", "old", "old", "old"};
  // Differs from the map 0x0001 offered in the tests that use this helper, so an updated map is
  // recognisable.
  entry.ChannelMap = 0x0010;
}

TEST(ReadDeviceSettingsTest, NetworkDropAfterThePasswordCheckKeepsWhatWasReadAndClosesTheSession) {
  ScriptedManager manager;
  select(manager, 0, "pw");
  fillWithOldValues(manager.state.Devices[0]);
  const std::vector<Step> identity = identityReads(0, "pw", "6");
  manager.script.expect({call("OpenSession()"), challenge(0, "pw", 0), mapOffered(0x0001)});
  // The first five identity steps are the station name, MAC address, ESSID, serial number and
  // firmware version. The IP address would be the sixth.
  manager.script.expect({identity.begin(), identity.begin() + 5});  // up to the firmware version
  manager.script.expect({failingCall("GetIpAddressStrEx(\"pw\", 0)"), call("CloseSession()")});

  EXPECT_EQ(ReadDeviceSettings(manager.access(), 0), ReadResult::DeviceError);

  const DeviceSettings& entry = manager.state.Devices[0];
  // Values that arrived before the failure stay in the entry; there is no rollback to the earlier
  // state.
  EXPECT_EQ(entry.ChannelMap, 0x0001);
  EXPECT_EQ(entry.StationName, "Boiler House");
  EXPECT_EQ(entry.MacAddress, "00:40:96:A1:B2:C3");
  EXPECT_EQ(entry.Essid, "plant");
  EXPECT_EQ(entry.SerialNumber, "SN-00412");
  EXPECT_EQ(entry.FirmwareVersion, "2.05");
  // The values after the failure point are neither cleared nor replaced. The entry therefore mixes
  // two reads, and a caller has to go by ReadResult::DeviceError.
  for (const std::string* kept : {&entry.IpAddress, &entry.Netmask, &entry.Gateway, &entry.Channel,
                                  &entry.TransmitRate, &entry.EncryptionStatus, &entry.CurrentTransmitKey}) {
    EXPECT_EQ(*kept, "old");
  }
}

TEST(ReadDeviceSettingsTest, NetworkDropAmongTheKeysKeepsTheKeysReadSoFar) {
  ScriptedManager manager;
  select(manager, 0, "pw");
  fillWithOldValues(manager.state.Devices[0]);
  manager.state.WepKeys40 = kOld40;
  // Keys 3 and 4 are left empty because their steps are never used: the script takes over with a
  // failure at key 3.
  const std::vector<Step> rest = radioAndKeyReads(0, "pw", {"0x0a0b0c0d0e", "0x0102030405", "", ""});
  manager.script.expect({call("OpenSession()"), challenge(0, "pw", 0), mapOffered(0x0001)});
  manager.script.expect(identityReads(0, "pw", "6"));
  manager.script.expect({rest.begin(), rest.begin() + 5});  // rate, reservation, status, keys 1 and 2
  manager.script.expect({failingCall("GetEncryptionKeyValue(\"pw\", 3, 0)"), call("CloseSession()")});

  EXPECT_EQ(ReadDeviceSettings(manager.access(), 0), ReadResult::DeviceError);
  // Key 1 is already in upper case, so each key is normalised and stored as it arrives and not
  // after the fourth.
  EXPECT_EQ(manager.state.Devices[0].WepKey, (Keys{"0x0A0B0C0D0E", "0x0102030405", "old", "old"}));
  // The shared set is updated key by key as well, leaving slots 3 and 4 with their earlier keys.
  EXPECT_EQ(manager.state.WepKeys40, (Keys{"0x0A0B0C0D0E", "0x0102030405", "old40-3", "old40-4"}));
  // The transmit key is read after the four keys, so the failure at key 3 leaves it untouched.
  EXPECT_EQ(manager.state.Devices[0].CurrentTransmitKey, "old");
}

TEST(ReadDeviceSettingsTest, SilentBridgeIsNotRefusingAndFailsOnTheFirstRead) {
  ScriptedManager manager;
  select(manager, 0, "pw");
  manager.state.Devices[0].ChannelMap = 0x0010;
  // The challenge answers 0 although the bridge is silent, and the failed map request is passed
  // over. The missing bridge is noticed at GetStationNameEx, the first call after these whose
  // failure counts.
  manager.script.expect({call("OpenSession()"), challenge(0, "pw", 0), mapFailed(),
                         failingCall("GetStationNameEx(\"pw\", 0)"), call("CloseSession()")});

  EXPECT_EQ(ReadDeviceSettings(manager.access(), 0), ReadResult::DeviceError);
  // The failed request must not wipe the map known from an earlier read.
  EXPECT_EQ(manager.state.Devices[0].ChannelMap, 0x0010);
}

// Every call of a read that repairs the channel, from the password check to the transmit key,
// failing in turn; the map request is the one call whose failure does not count.
TEST(ReadDeviceSettingsTest, AnyFailingCallAfterOpenSessionClosesTheSessionAndReportsADeviceError) {
  // The channel "0" together with the map 0x0004 brings the repair into the sequence, so
  // SetChannel and the second GetChannel take their turn at failing too.
  const std::vector<Step> complete =
      join({{call("OpenSession()"), challenge(0, "pw", 0), mapOffered(0x0004)},
            identityReads(0, "pw", "0"),
            {call("SetChannel(\"3\", \"pw\", 0)"), read("GetChannel", "pw", 0, "3")},
            radioAndKeyReads(0, "pw")});
  // Starts at 1 because a failing OpenSession() ends the program and returns no result.
  // CloseSession() is not in the list, so it is not made to fail.
  for (std::size_t failing = 1; failing < complete.size(); ++failing) {
    // A failed map request lets the read continue, so the expectation below would not hold for it.
    if (complete[failing].event == mapRequest(0, "pw")) continue;
    SCOPED_TRACE("failing: " + complete[failing].event);
    ScriptedManager manager;
    select(manager, 0, "pw");
    // The steps before the failing one succeed. After it nothing but CloseSession() may come, so
    // the script also catches a read that carries on past an error.
    manager.script.expect({complete.begin(), complete.begin() + static_cast<std::ptrdiff_t>(failing)});
    manager.script.expect({failingCall(complete[failing].event), call("CloseSession()")});

    EXPECT_EQ(ReadDeviceSettings(manager.access(), 0), ReadResult::DeviceError);
    // A device error must not look like a cancelled prompt, whichever call failed.
    EXPECT_FALSE(manager.state.PasswordCancelled);
  }
}

}  // namespace
}  // namespace wbu::manager
