/*
 * Runs the talk object's calls against simulated bridges on a segment with virtual time, so that
 * waits of many seconds are checked to the microsecond without being slept through. An engine
 * holds the bridges and answers for them, and a bridge added, removed or given faults later
 * changes the answers from then on. The index in a call is a position in the list made by the
 * latest scan, so bridges are added and scanned before they are called. Derived fixtures add one
 * scanned bridge, or a firmware image and the calling order of an upgrade.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "com/ansi.h"
#include "engine/generate.h"
#include "engine_responder.h"
#include "protocol/component_names.h"
#include "protocol/image_builder.h"
#include "protocol/result_codes.h"
#include "sample_image.h"
#include "talk_fixture.h"
#include "test_support.h"

namespace wbu::testing {
namespace {

using transport::Micros;

class SimulatedSegment : public TalkFixture {
 protected:
  // The responder works on this very engine, which is why bridges added after construction still
  // answer. Members are built before the constructor body runs, so engine is ready here.
  SimulatedSegment() { segment.attach(engineResponder(engine)); }

  // Takes the last of position + 1 generated bridges; bridges that share the segment in a test use
  // different positions. The address is then overwritten so that a test can predict the scan
  // order.
  sim::BridgeConfig configAt(std::uint8_t lastByte, int position) {
    sim::BridgeConfig config = sim::generateBridges(position + 1, 7).back();
    config.ip = {10, 0, 0, lastByte};
    return config;
  }
  void scan() {
    // A failed ASSERT leaves just this function, and the caller goes on. Because the session is
    // opened here, a second scan in a test calls talk->Scan() directly, and a loop that comes back
    // here closes the session first.
    ASSERT_EQ(talk->OpenSession(), S_OK);
    ASSERT_EQ(talk->Scan(), S_OK);
  }
  INT count() {
    // No count is -1, so a call that leaves the value unwritten shows up in the comparison.
    INT value = -1;
    talk->GetDeviceCount(&value);
    return value;
  }
  std::string ipOf(INT index) {
    BSTR out = nullptr;
    // The marker lets a failed call be compared like any address, as for an index past the end of
    // the list.
    return talk->GetIpAddressStr(&out, index) == S_OK ? text(out) : "(failed)";
  }
  HRESULT firmwareVersionEx(INT index, const char* password, std::string& version) {
    com::Bstr pw = com::Bstr::adopt(com::bstrFromAnsi(password));
    BSTR out = nullptr;
    const HRESULT result = talk->GetFirmwareVersionEx(&out, pw.get(), index);
    // On failure the caller's text stays as it was, so the result has to be checked before the
    // version.
    if (result == S_OK) version = text(out);
    return result;
  }

  sim::Engine engine{3};
};

TEST_F(SimulatedSegment, ScanListsGeneratedBridgesInAddressOrder) {
  for (const sim::BridgeConfig& config : sim::generateBridges(257, 11)) engine.add(config);
  scan();
  ASSERT_EQ(count(), 257);
  std::vector<std::array<std::uint8_t, 4>> addresses;
  for (const auto& record : state.devices) addresses.push_back(record.ip);
  EXPECT_TRUE(std::is_sorted(addresses.begin(), addresses.end()));
  EXPECT_EQ(segment.now(), Micros{6000000});  // answers arrive at once; three 2-second silences
}

TEST_F(SimulatedSegment, ScanKeepsOnlyGenuineAnsweringBridges) {
  sim::BridgeConfig far = configAt(20, 0);
  sim::BridgeConfig near = configAt(3, 1);
  sim::BridgeConfig shortForm = configAt(7, 2);
  shortForm.form = protocol::AnswerForm::Short;
  sim::BridgeConfig foreign = configAt(9, 3);
  // Starting from the expected product and changing one field shows that a different variant alone
  // shuts a bridge out.
  foreign.faults.answerAsProduct = protocol::kExpectedProduct;
  foreign.faults.answerAsProduct->variant = 0x9002;
  sim::BridgeConfig silent = configAt(11, 4);
  silent.faults.silent = true;
  sim::BridgeConfig forged = configAt(13, 5);
  forged.faults.mismatchedSerial = true;
  // The bridges go in out of address order, so the order checked below comes from the scan and not
  // from the engine.
  for (const auto& config : {far, near, shortForm, foreign, silent, forged}) engine.add(config);

  scan();
  ASSERT_EQ(count(), 3);
  EXPECT_EQ(ipOf(0), "10.0.0.3");
  EXPECT_EQ(ipOf(1), "10.0.0.7");
  EXPECT_EQ(ipOf(2), "10.0.0.20");
  BSTR essid = nullptr;
  ASSERT_EQ(talk->GetESSIDEx(&essid, 1), S_OK);
  EXPECT_EQ(text(essid), "");  // the short form carries none
  ASSERT_EQ(talk->GetESSIDEx(&essid, 0), S_OK);
  EXPECT_EQ(text(essid), near.essid);
}

TEST_F(SimulatedSegment, RescanDropsARemovedBridgeAndRenumbers) {
  const sim::BridgeConfig first = configAt(3, 0);
  engine.add(first);
  engine.add(configAt(4, 1));
  engine.add(configAt(5, 2));
  scan();
  ASSERT_EQ(count(), 3);
  engine.remove(first.id);
  ASSERT_EQ(talk->Scan(), S_OK);
  ASSERT_EQ(count(), 2);
  EXPECT_EQ(ipOf(0), "10.0.0.4");
  EXPECT_EQ(ipOf(1), "10.0.0.5");
  EXPECT_EQ(ipOf(2), "(failed)");
}

TEST_F(SimulatedSegment, FirmwareVersionExReadsTheBridgesFirmwareRecord) {
  sim::BridgeConfig config = configAt(3, 0);
  config.setFirmware({2, 10});
  config.password = "forklift";
  engine.add(config);
  scan();
  std::string version;
  ASSERT_EQ(firmwareVersionEx(0, "forklift", version), S_OK);
  EXPECT_EQ(version, "2.10");
  EXPECT_EQ(firmwareVersionEx(0, "wrong", version), WBU_E_FAILURE);
}

TEST_F(SimulatedSegment, FaultsCostWhatTheExchangeRulesSay) {
  struct Case {
    const char* what;
    sim::Faults faults;
    HRESULT result;
    Micros minimum, maximum;  // virtual time of the call
  };
  sim::Faults slow;
  slow.replyDelay = Micros{50000};
  slow.duplicateReplies = true;
  sim::Faults refusing;
  refusing.refuseControl = true;
  sim::Faults off;
  off.silent = true;
  sim::Faults lossy;
  lossy.dropShare = 0.3;
  // The slow bridge costs one delay for the control request and one for the data request, 2 x
  // 50000, and its duplicates add nothing. A refusal ends the call at once, while silence uses up
  // 150 control attempts of 0.1 s. With lost datagrams the time depends on which ones go missing,
  // so that case has bounds instead of a figure.
  const Case cases[] = {
      {"slow and duplicated", slow, S_OK, Micros{100000}, Micros{100000}},
      {"control refused", refusing, WBU_E_FAILURE, Micros{0}, Micros{0}},
      {"switched off", off, WBU_E_FAILURE, Micros{15000000}, Micros{15000000}},
      {"30 % lost", lossy, S_OK, Micros{0}, Micros{15000000}},
  };
  for (const Case& c : cases) {
    sim::BridgeConfig config = configAt(3, 0);
    engine.add(config);
    scan();
    // Set after the scan: a bridge that was already silent would not be listed, and index 0 would
    // name nothing.
    engine.bridge(config.id)->faults() = c.faults;
    const Micros start = segment.now();
    std::string version;
    EXPECT_EQ(firmwareVersionEx(0, "public", version), c.result) << c.what;
    EXPECT_GE(segment.now() - start, c.minimum) << c.what;
    EXPECT_LE(segment.now() - start, c.maximum) << c.what;
    // Clears the way for the next case, which adds a bridge with the same id and opens a session
    // again in scan().
    engine.remove(config.id);
    talk->CloseSession();
  }
}

class SimulatedBridgeValues : public SimulatedSegment {
 protected:
  void SetUp() override {
    config = configAt(3, 0);
    engine.add(config);
    scan();
  }
  // A temporary from here lives to the end of the full expression, so its get() pointer is good
  // for the call it is passed to but must not be kept.
  com::Bstr bstr(const char* text) { return com::Bstr::adopt(com::bstrFromAnsi(text)); }
  // The call returns S_OK whether or not the password fits; the verdict is in retval, 0 for
  // accepted and 1 for refused. Starting at -1 keeps an unwritten result apart from both.
  INT challenge(const char* password) {
    INT retval = -1;
    EXPECT_EQ(talk->ChallengePassword(0, bstr(password).get(), &retval), S_OK);
    return retval;
  }
  sim::BridgeConfig config;
};

TEST_F(SimulatedBridgeValues, WrittenAddressShowsInTheNextScanAfterARestart) {
  auto password = bstr("public");
  ASSERT_EQ(talk->SetIpAddressStr(bstr("10.0.0.99").get(), password.get(), 0), S_OK);
  BSTR out = nullptr;
  // This call asks the bridge for its stored value, while ipOf reads what the last scan found. A
  // write therefore shows here at once, but in ipOf after a restart and another scan.
  ASSERT_EQ(talk->GetIpAddressStrEx(&out, password.get(), 0), S_OK);
  EXPECT_EQ(text(out), "10.0.0.99");  // stored at once
  ASSERT_EQ(talk->Scan(), S_OK);
  EXPECT_EQ(ipOf(0), "10.0.0.3");  // still running the old address
  ASSERT_EQ(talk->ResetWbu(password.get(), 0), S_OK);
  ASSERT_EQ(talk->Scan(), S_OK);
  EXPECT_EQ(ipOf(0), "10.0.0.99");
}

TEST_F(SimulatedBridgeValues, RefusedValuesAndPasswords) {
  auto password = bstr("public");
  EXPECT_EQ(talk->SetIpAddressStr(bstr("10.0.0").get(), password.get(), 0), WBU_E_FAILURE);
  EXPECT_EQ(talk->SetChannel(bstr("14").get(), password.get(), 0), WBU_E_FAILURE);  // 13 channels
  EXPECT_EQ(talk->SetTransmitRate(bstr("1 3").get(), password.get(), 0), WBU_E_FAILURE);
  // Channel 6 is within the 13 channels, so this failure comes from the password.
  EXPECT_EQ(talk->SetChannel(bstr("6").get(), bstr("wrong").get(), 0), WBU_E_FAILURE);
  EXPECT_EQ(challenge("public"), 0);
  EXPECT_EQ(challenge("wrong"), 1);
  BSTR log = nullptr;
  ASSERT_EQ(talk->ReadEventLog(&log, 0), S_OK);
  EXPECT_NE(text(log).find("password refused"), std::string::npos);
}

TEST_F(SimulatedBridgeValues, PasswordChangeAndFactoryDefaults) {
  // The new password is the first argument and the current one the second.
  ASSERT_EQ(talk->ChangePassword(bstr("s3cret").get(), bstr("public").get(), 0), S_OK);
  EXPECT_EQ(challenge("public"), 1);
  EXPECT_EQ(challenge("s3cret"), 0);
  BSTR out = nullptr;
  ASSERT_EQ(talk->GetPassword(&out, bstr("s3cret").get(), 0), S_OK);
  EXPECT_EQ(text(out), "s3cret");
  EXPECT_EQ(talk->ChangePassword(bstr("x").get(), bstr("public").get(), 0), WBU_E_FAILURE);
  // The manager's reset to defaults: defaults, then a restart with the same password, then the
  // factory password.
  ASSERT_EQ(talk->ResetToDefault(bstr("s3cret").get(), 0), S_OK);
  // The changed password is still the valid one at this point; the factory password takes over
  // with the restart.
  ASSERT_EQ(talk->ResetWbu(bstr("s3cret").get(), 0), S_OK);
  EXPECT_EQ(challenge("s3cret"), 1);
  EXPECT_EQ(challenge("public"), 0);
  ASSERT_EQ(talk->GetPassword(&out, bstr("public").get(), 0), S_OK);
  EXPECT_EQ(text(out), "public");
}

TEST_F(SimulatedBridgeValues, SwitchedOffBridgePassesTheChallengeAfterFifteenSeconds) {
  engine.bridge(config.id)->faults().silent = true;
  const Micros start = segment.now();
  // No answer gives 0 just as an accepted password does, so the elapsed time is what shows the
  // silence: 150 control attempts of 0.1 s.
  EXPECT_EQ(challenge("anything"), 0);
  EXPECT_EQ(segment.now() - start, Micros{15000000});
}

TEST_F(SimulatedBridgeValues, ChannelMapAndSignalStatisticsOverVirtualTime) {
  INT map = 0, retval = -1;
  ASSERT_EQ(talk->GetSupportedChannelMap(0, bstr("public").get(), &map, &retval), S_OK);
  EXPECT_EQ(retval, 0);
  // The 13 low bits are set, one for each channel, which agrees with the refusal of channel 14.
  EXPECT_EQ(map, 0x1FFF);

  ASSERT_EQ(talk->GetRSSI_Enable(0, &retval), S_OK);
  ASSERT_EQ(retval, 0);
  // These are filled by stats() through its reference capture and hold nothing usable before its
  // first call.
  INT last, tcount, tmin, tavg, tmax, wcount, wmin, wavg, wmax;
  const auto stats = [&] {
    EXPECT_EQ(
        talk->GetRSSI_GetStats(0, &last, &tcount, &tmin, &tavg, &tmax, &wcount, &wmin, &wavg, &wmax, &retval),
        S_OK);
    EXPECT_EQ(retval, 0);
  };
  stats();
  const INT firstCount = tcount;
  // Let virtual time pass by waiting on the silent segment.
  ASSERT_EQ(talk->Scan(), S_OK);
  stats();
  EXPECT_GT(tcount, firstCount);
  EXPECT_LE(tmin, tavg);
  EXPECT_LE(tavg, tmax);
  EXPECT_LE(wmin, wavg);
  EXPECT_LE(wavg, wmax);
  ASSERT_EQ(talk->GetRSSI_Disable(0, &retval), S_OK);
  EXPECT_EQ(retval, 0);
}

TEST_F(SimulatedBridgeValues, BridgeWithoutSignalStatisticsRefusesThem) {
  sim::BridgeConfig plain = configAt(4, 1);
  plain.rssi = false;
  engine.add(plain);
  ASSERT_EQ(talk->Scan(), S_OK);
  INT retval = -1;
  ASSERT_EQ(talk->GetRSSI_Enable(1, &retval), S_OK);
  // Missing support shows in retval; the call itself still returns S_OK.
  EXPECT_EQ(retval, 1);
}

class SimulatedUpgrade : public SimulatedSegment {
 protected:
  // Adds no bridge and does not scan, because each case needs a copy of config with its own faults
  // in place first.
  void SetUp() override {
    config = configAt(3, 0);
    config.setFirmware({1, 5});
    const auto bytes = firmwareUpgradeImage(5000);
    com::test::writeFile(imagePath, std::string(bytes.begin(), bytes.end()));
  }
  // The whole calling order; the first result that is not the expected one.
  UpgradeResult upgrade() {
    com::Bstr password = com::Bstr::adopt(com::bstrFromAnsi("public"));
    com::Bstr path = com::Bstr::adopt(com::bstrFromAnsi(imagePath.string()));
    INT count = 0, retval = 0, percent = 0;
    talk->FWUpgPrep(password.get(), 0, path.get(), &count, &retval);
    UpgradeResult result = static_cast<UpgradeResult>(retval);
    // result stays Ready for as long as nothing has gone wrong, so it serves both as loop
    // condition and as the value returned.
    for (INT c = 0; result == UpgradeResult::Ready && c < count; ++c) {
      talk->FWUPGSeekComp(c, 0, password.get(), &retval);
      if (static_cast<UpgradeResult>(retval) != UpgradeResult::AnnouncementAccepted) {
        result = static_cast<UpgradeResult>(retval);
        break;
      }
      // BlockSent asks for another call, ComponentComplete ends the component, and any other
      // result is the failure to report.
      do {
        talk->FWUPGUpload(c, 0, password.get(), &percent, &retval);
      } while (static_cast<UpgradeResult>(retval) == UpgradeResult::BlockSent);
      if (static_cast<UpgradeResult>(retval) != UpgradeResult::ComponentComplete) {
        result = static_cast<UpgradeResult>(retval);
        break;
      }
      // No break is needed after this step: a result other than Ready ends the loop at its
      // condition.
      talk->FWUPGFinalChecksum(0, password.get(), &retval);
      if (static_cast<UpgradeResult>(retval) != UpgradeResult::ChecksumAccepted) {
        result = static_cast<UpgradeResult>(retval);
      }
    }
    // Reached on each path, a failed preparation included, whereas the restart below is for a
    // complete upgrade alone.
    talk->FWUPGCleanUp();
    if (result == UpgradeResult::Ready) {
      EXPECT_EQ(talk->ResetWbu(password.get(), 0), S_OK);
    }
    return result;
  }
  // Reads the version that discovery reports, hence the scan first; without it the list would
  // still show the state before the restart.
  std::string discoveredVersion() {
    EXPECT_EQ(talk->Scan(), S_OK);
    BSTR out = nullptr;
    return talk->GetFirmwareVersion(&out, 0) == S_OK ? text(out) : "(failed)";
  }

  // Has to stay above imagePath, whose initialiser calls directory.path(): members are initialised
  // in the order of their declaration.
  com::test::TempDir directory;
  std::filesystem::path imagePath = directory.path() / "firmware.rmu";
  sim::BridgeConfig config;
};

TEST_F(SimulatedUpgrade, BridgeRunsTheNewFirmwareAfterItsRestart) {
  struct Case {
    const char* what;
    sim::Faults faults;
    UpgradeResult result;
    const char* version;
  };
  sim::Faults dropsOnce;
  dropsOnce.dropBlock = 2;  // the library sends it again
  sim::Faults refusesBlock;
  refusesBlock.refuseBlock = 3;
  sim::Faults refusesTotal;
  refusesTotal.refuseFinalChecksum = true;
  sim::Faults refusesAnnouncement;
  refusesAnnouncement.refuseAnnouncement = true;
  // Version 2.18 takes accepted announcements, blocks and totals, and then the restart. A refusal
  // at any of these stages, even of the total after the blocks have arrived, leaves the old
  // firmware {1, 5}, shown as 1.05 with two digits for the minor number.
  const Case cases[] = {
      {"healthy", {}, UpgradeResult::Ready, "2.18"},
      {"block 2 lost once", dropsOnce, UpgradeResult::Ready, "2.18"},
      {"block 3 refused", refusesBlock, UpgradeResult::BlockRefused, "1.05"},
      {"total refused", refusesTotal, UpgradeResult::ChecksumRefused, "1.05"},
      {"announcement refused", refusesAnnouncement, UpgradeResult::AnnouncementRefused, "1.05"},
  };
  for (const Case& c : cases) {
    // A copy for each case keeps one case's fault out of the next.
    sim::BridgeConfig bridge = config;
    bridge.faults = c.faults;
    engine.add(bridge);
    scan();
    EXPECT_EQ(upgrade(), c.result) << c.what;
    EXPECT_EQ(discoveredVersion(), c.version) << c.what;
    engine.remove(bridge.id);
    talk->CloseSession();
  }
}

}  // namespace
}  // namespace wbu::testing
