// The WbuTalk component on a traced network, against simulated bridges on virtual time: what
// every method sends and receives reaches the trace, and no password or key does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "com/ansi.h"
#include "com/bstr.h"
#include "component/wbu_talk.h"
#include "engine/generate.h"
#include "engine_responder.h"
#include "protocol/codes.h"
#include "protocol/result_codes.h"
#include "sample_image.h"
#include "test_support.h"
#include "trace_text.h"
#include "transport/tracing.h"

namespace wbu::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class Silent final : public transport::Diagnostics {
 public:
  void toStandardError(std::string_view) override {}
  void toStandardOutput(std::string_view) override {}
};

class TracedSegment : public ::testing::Test {
 protected:
  TracedSegment()
      : state(std::make_unique<transport::TracingNetwork>(segment.network(), file.string()),
              std::make_unique<Silent>()),
        talk(new component::WbuTalk(state, lifetime)) {
    segment.attach(engineResponder(engine));
  }
  ~TracedSegment() override { talk->Release(); }

  void addBridge(sim::Faults faults = {}) {
    sim::BridgeConfig config = sim::generateBridges(1, 7).back();
    config.ip = {10, 0, 0, 20};
    config.station = "north tower";
    config.password = "forklift";
    config.setFirmware({1, 5});
    config.settings["lan0/encryption/encryption key 1"] = "0xC0FFEE1234";
    config.faults = faults;
    engine.add(config);
    ASSERT_EQ(talk->OpenSession(), S_OK);
    ASSERT_EQ(talk->Scan(), S_OK);
  }

  static com::Bstr bstr(std::string_view text) {
    return com::Bstr::adopt(com::bstrFromAnsi(std::string(text)));
  }
  static std::string text(BSTR value) {
    com::Bstr owned = com::Bstr::adopt(value);
    return std::string(owned.view().begin(), owned.view().end());
  }
  std::string read(HRESULT (IWbuTalk::*method)(BSTR*, BSTR, INT), std::string_view password) {
    BSTR out = nullptr;
    EXPECT_EQ((talk->*method)(&out, bstr(password).get(), 0), S_OK);
    return text(out);
  }
  std::string readKey(INT key, std::string_view password) {
    BSTR out = nullptr;
    EXPECT_EQ(talk->GetEncryptionKeyValue(&out, bstr(password).get(), key, 0), S_OK);
    return text(out);
  }

  std::string trace() const {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
  }

  // The trace must show none of these, neither as text nor as bytes.
  void expectHidden(std::initializer_list<std::string_view> secrets) {
    const std::string all = trace();
    const auto datagrams = readTrace(all);
    for (const std::string_view secret : secrets) {
      EXPECT_THAT(all, Not(HasSubstr(secret))) << secret;
      for (std::size_t i = 0; i < datagrams.size(); ++i) {
        EXPECT_FALSE(shows(datagrams[i].bytes, secret)) << secret << " in " << datagrams[i].header;
      }
    }
  }

  com::test::TempDir directory;
  const std::filesystem::path file = directory.path() / "trace.txt";
  transport::VirtualSegment segment;
  sim::Engine engine{3};
  component::LibraryState state;
  component::ModuleLifetime lifetime;
  IWbuTalk* talk;
};

TEST_F(TracedSegment, TracesBothPhasesOfAReadEachWayInOrder) {
  addBridge();
  EXPECT_EQ(read(&IWbuTalk::GetStationNameEx, "forklift"), "north tower");
  const auto datagrams = readTrace(trace());
  ASSERT_GE(datagrams.size(), 4u);
  const auto last = datagrams.end() - 4;
  EXPECT_THAT(last[0].header, HasSubstr(" send 32 bytes: control request for REQ_GET_VALUES, to "));
  EXPECT_THAT(last[1].header, HasSubstr(" recv 28 bytes: control reply, accepted, to "));
  EXPECT_THAT(last[2].header, HasSubstr(" send 68 bytes: data request REQ_GET_VALUES, to "));
  EXPECT_EQ(last[2].body, "password ********; reads \"lan0/hardware/station name\"");
  EXPECT_THAT(last[3].header, HasSubstr(" recv 44 bytes: data reply, to "));
  EXPECT_EQ(last[3].body, "answer to REQ_GET_VALUES: success; values \"north tower\"");
  expectHidden({"forklift"});
}

// Every request kind that carries the password, as the component really sends it, and the
// values that are secrets: a key read and written, the password read and changed.
TEST_F(TracedSegment, NoMethodLetsThePasswordOrAKeyIntoTheTrace) {
  addBridge();
  INT retval = 0;
  ASSERT_EQ(talk->ChallengePassword(0, bstr("forklift").get(), &retval), S_OK);
  EXPECT_EQ(read(&IWbuTalk::GetStationNameEx, "forklift"), "north tower");
  EXPECT_EQ(readKey(1, "forklift"), "0xC0FFEE1234");
  EXPECT_EQ(talk->SetEncryptionKeyValue(bstr("0xBADC0DE987").get(), bstr("forklift").get(), 2, 0), S_OK);
  EXPECT_EQ(readKey(2, "forklift"), "0xBADC0DE987");
  EXPECT_EQ(read(&IWbuTalk::GetPassword, "forklift"), "forklift");
  EXPECT_EQ(talk->SetChannel(bstr("6").get(), bstr("forklift").get(), 0), S_OK);
  INT map = 0;
  ASSERT_EQ(talk->GetSupportedChannelMap(0, bstr("forklift").get(), &map, &retval), S_OK);
  EXPECT_FALSE(read(&IWbuTalk::GetFirmwareVersionEx, "forklift").empty());

  const auto image = directory.path() / "firmware.rmu";
  const auto bytes = firmwareUpgradeImage(600);
  com::test::writeFile(image, std::string(bytes.begin(), bytes.end()));
  INT count = 0, percent = 0;
  ASSERT_EQ(talk->FWUpgPrep(bstr("forklift").get(), 0, bstr(image.string()).get(), &count, &retval), S_OK);
  ASSERT_EQ(static_cast<UpgradeResult>(retval), UpgradeResult::Ready);
  ASSERT_EQ(talk->FWUPGSeekComp(0, 0, bstr("forklift").get(), &retval), S_OK);
  do {
    ASSERT_EQ(talk->FWUPGUpload(0, 0, bstr("forklift").get(), &percent, &retval), S_OK);
  } while (static_cast<UpgradeResult>(retval) == UpgradeResult::BlockSent);
  ASSERT_EQ(talk->FWUPGFinalChecksum(0, bstr("forklift").get(), &retval), S_OK);
  EXPECT_EQ(static_cast<UpgradeResult>(retval), UpgradeResult::ChecksumAccepted);
  talk->FWUPGCleanUp();

  EXPECT_EQ(talk->ChangePassword(bstr("quartz-mole").get(), bstr("forklift").get(), 0), S_OK);
  EXPECT_EQ(talk->ResetToDefault(bstr("quartz-mole").get(), 0), S_OK);
  EXPECT_EQ(talk->ResetWbu(bstr("quartz-mole").get(), 0), S_OK);

  expectHidden({"forklift", "quartz-mole", "0xC0FFEE1234", "C0FFEE", "0xBADC0DE987", "BADC0DE"});
  // Each kind was traced with its password read and hidden.
  std::map<std::string, int> withPassword;
  for (const auto& datagram : readTrace(trace())) {
    const auto at = datagram.header.find("data request ");
    if (at == std::string::npos) continue;
    const std::string kind = datagram.header.substr(at + 13, datagram.header.find(',', at) - at - 13);
    if (datagram.body.starts_with("password ")) ++withPassword[kind];
  }
  for (const auto code : {protocol::RequestCode::REQ_RESET, protocol::RequestCode::REQ_GET_VALUES,
                          protocol::RequestCode::REQ_SET_VALUES, protocol::RequestCode::REQ_RESET_DEFAULTS,
                          protocol::RequestCode::REQ_CHANNEL_MAP, protocol::RequestCode::REQ_GET_COMPONENT,
                          protocol::RequestCode::REQ_SEEK_COMPONENT, protocol::RequestCode::REQ_UPLOAD_BLOCK,
                          protocol::RequestCode::REQ_FINAL_CHECKSUM}) {
    EXPECT_GT(withPassword[std::string(protocol::requestName(code))], 0) << protocol::requestName(code);
  }
}

// Late and doubled answers come in the place of later ones: a key's answer stays hidden wherever
// it lands.
TEST_F(TracedSegment, AKeysAnswerStaysHiddenOnALinkThatDelaysAndDoublesIt) {
  sim::Faults faults;
  faults.replyDelay = transport::Micros{1500000};  // past the data phase's 1 s: every request goes twice
  faults.duplicateReplies = true;
  addBridge(faults);
  EXPECT_EQ(readKey(1, "forklift"), "0xC0FFEE1234");
  EXPECT_EQ(read(&IWbuTalk::GetStationNameEx, "forklift"), "north tower");
  EXPECT_EQ(readKey(1, "forklift"), "0xC0FFEE1234");
  EXPECT_EQ(read(&IWbuTalk::GetStationNameEx, "forklift"), "north tower");
  expectHidden({"forklift", "0xC0FFEE1234", "C0FFEE"});
  EXPECT_THAT(trace(), HasSubstr("answer to no request of ours: data hidden"));
}

}  // namespace
}  // namespace wbu::testing
