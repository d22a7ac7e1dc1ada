#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>

#include "com/ansi.h"
#include "engine/generate.h"
#include "engine_responder.h"
#include "faulty_link.h"
#include "protocol/component_names.h"
#include "protocol/image_builder.h"
#include "protocol/result_codes.h"
#include "sample_image.h"
#include "talk_fixture.h"
#include "test_support.h"

namespace wbu::testing {
namespace {

using transport::Micros;

constexpr Micros kControlBudget{15000000};  // 150 attempts of 0.1 s
constexpr Micros kDataBudget{15000000};
constexpr Micros kSilence{2000000};  // ends a discovery pass
constexpr int kPasses = 3;
constexpr std::uint8_t kDataReplyKind = static_cast<std::uint8_t>(protocol::PacketKind::KIND_DATA_REPLY);

// What an operation showed its caller.
struct Outcome {
  HRESULT result = E_FAIL;
  INT retval = 0;
  std::string value;
  bool operator==(const Outcome&) const = default;
};
void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "{result " << std::hex << outcome.result << std::dec << ", retval " << outcome.retval
       << ", value \"" << outcome.value << "\"}";
}

// Two simulated bridges behind a faulty link, and the library on the
// workstation's side.
class Bench {
 public:
  explicit Bench(std::uint32_t seed) : link(engineResponder(engine), seed) {
    std::uint8_t lastByte = 3;
    for (sim::BridgeConfig config : sim::generateBridges(2, 7)) {
      config.ip = {10, 0, 0, lastByte++};
      config.setFirmware({1, 5});
      engine.add(config);
    }
    segment.attach(link.responder());
    const auto bytes = firmwareUpgradeImage(3000);
    com::test::writeFile(imagePath, std::string(bytes.begin(), bytes.end()));
  }
  ~Bench() { talk->Release(); }

  static com::Bstr bstr(std::string_view text) {
    return com::Bstr::adopt(com::bstrFromAnsi(std::string(text)));
  }
  static std::string text(BSTR value) {
    const com::Bstr owned = com::Bstr::adopt(value);
    return std::string(owned.view().begin(), owned.view().end());
  }
  const sim::Bridge& target() const { return *engine.bridge(state.devices.at(0).id); }

  sim::Engine engine{5};
  FaultyLink link;
  transport::VirtualSegment segment;
  std::string standardError;
  component::LibraryState state{segment.network(), std::make_unique<CapturedDiagnostics>(standardError)};
  component::ModuleLifetime lifetime;
  IWbuTalk* talk = new component::WbuTalk(state, lifetime);
  com::test::TempDir directory;
  std::filesystem::path imagePath = directory.path() / "firmware.rmu";
};

// An operation of the library on bridge 0, with what it showed.
struct Operation {
  const char* name;
  bool scans;  // the faults act on the scan itself
  std::function<Outcome(Bench&)> run;
};

Outcome scanOutcome(Bench& bench) {
  Outcome outcome{bench.talk->Scan(), 0, {}};
  bench.talk->GetDeviceCount(&outcome.retval);
  for (const auto& record : bench.state.devices) outcome.value += std::to_string(record.id) + " ";
  return outcome;
}

Outcome getChannel(Bench& bench) {
  BSTR out = nullptr;
  Outcome outcome{bench.talk->GetChannel(&out, Bench::bstr("public").get(), 0), 0, {}};
  if (outcome.result == S_OK) outcome.value = Bench::text(out);
  return outcome;
}

// value tells whether the bridge stored the new channel.
Outcome setChannelAndRestart(Bench& bench) {
  constexpr std::string_view kPath = "lan0/hardware/channel";
  const auto stored = [&] {
    const auto& settings = bench.target().state().settings;
    const auto found = settings.find(kPath);
    return found == settings.end() ? std::string() : found->second;
  };
  const std::string channel = stored() == "1" ? "2" : "1";
  const auto password = Bench::bstr("public");
  Outcome outcome{bench.talk->SetChannel(Bench::bstr(channel).get(), password.get(), 0), 0, {}};
  outcome.retval = bench.talk->ResetWbu(password.get(), 0);
  outcome.value = stored() == channel ? "stored" : "not stored";
  return outcome;
}

// A wrong password, so that a refusal (retval 1) tells an answer from silence.
Outcome challengePassword(Bench& bench) {
  Outcome outcome;
  outcome.result = bench.talk->ChallengePassword(0, Bench::bstr("wrong").get(), &outcome.retval);
  return outcome;
}

Outcome signalStatistics(Bench& bench) {
  INT v[9] = {};
  Outcome outcome;
  outcome.result = bench.talk->GetRSSI_GetStats(0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                                                &v[8], &outcome.retval);
  for (const INT value : v) outcome.value += std::to_string(value) + " ";
  return outcome;
}

Outcome channelMap(Bench& bench) {
  INT map = -1;
  Outcome outcome;
  outcome.result = bench.talk->GetSupportedChannelMap(0, Bench::bstr("public").get(), &map, &outcome.retval);
  outcome.value = std::to_string(map);
  return outcome;
}

Outcome firmwareVersion(Bench& bench) {
  BSTR out = nullptr;
  Outcome outcome{bench.talk->GetFirmwareVersionEx(&out, Bench::bstr("public").get(), 0), 0, {}};
  if (outcome.result == S_OK) outcome.value = Bench::text(out);
  return outcome;
}

// The whole calling order; retval is the first result that is not the expected
// one, value the firmware the bridge runs afterwards.
Outcome firmwareUpgrade(Bench& bench) {
  const auto password = Bench::bstr("public");
  const auto path = Bench::bstr(bench.imagePath.string());
  INT count = 0, retval = 0, percent = 0;
  bench.talk->FWUpgPrep(password.get(), 0, path.get(), &count, &retval);
  auto result = static_cast<UpgradeResult>(retval);
  for (INT c = 0; result == UpgradeResult::Ready && c < count; ++c) {
    bench.talk->FWUPGSeekComp(c, 0, password.get(), &retval);
    if (static_cast<UpgradeResult>(retval) != UpgradeResult::AnnouncementAccepted) {
      result = static_cast<UpgradeResult>(retval);
      break;
    }
    do {
      bench.talk->FWUPGUpload(c, 0, password.get(), &percent, &retval);
    } while (static_cast<UpgradeResult>(retval) == UpgradeResult::BlockSent);
    if (static_cast<UpgradeResult>(retval) != UpgradeResult::ComponentComplete) {
      result = static_cast<UpgradeResult>(retval);
      break;
    }
    bench.talk->FWUPGFinalChecksum(0, password.get(), &retval);
    if (static_cast<UpgradeResult>(retval) != UpgradeResult::ChecksumAccepted)
      result = static_cast<UpgradeResult>(retval);
  }
  bench.talk->FWUPGCleanUp();
  Outcome outcome{S_OK, static_cast<INT>(result), {}};
  if (result == UpgradeResult::Ready) outcome.result = bench.talk->ResetWbu(password.get(), 0);
  const auto& firmware = bench.target().state().software[sim::kFirmwareSlot].record;
  outcome.value = std::to_string(firmware.major) + "." + std::to_string(firmware.minor);
  return outcome;
}

const Operation kOperations[] = {
    {"scan", true, scanOutcome},
    {"GetChannel", false, getChannel},
    {"SetChannel+ResetWbu", false, setChannelAndRestart},
    {"ChallengePassword", false, challengePassword},
    {"GetRSSI_GetStats", false, signalStatistics},
    {"GetSupportedChannelMap", false, channelMap},
    {"GetFirmwareVersionEx", false, firmwareVersion},
    {"firmware upgrade", false, firmwareUpgrade},
};

const Operation& operationNamed(std::string_view name) {
  const auto found = std::find_if(std::begin(kOperations), std::end(kOperations),
                                  [&](const Operation& o) { return o.name == name; });
  if (found == std::end(kOperations)) throw std::invalid_argument("no operation " + std::string(name));
  return *found;
}

// One exchange as the link saw the workstation's requests.
struct ExchangeSpan {
  std::uint8_t code = 0;
  Micros controlStart{0}, dataStart{-1}, end{0};
  int controlRequests = 0, dataRequests = 0;
};

std::vector<ExchangeSpan> exchangesOf(const std::vector<SentRequest>& requests, Micros callEnd) {
  constexpr auto kControl = static_cast<std::uint8_t>(protocol::PacketKind::KIND_CONTROL);
  constexpr auto kDiscovery = static_cast<std::uint8_t>(protocol::PacketKind::KIND_DISCOVERY);
  std::vector<ExchangeSpan> spans;
  bool inData = true;
  for (const SentRequest& request : requests) {
    if (request.kind == kDiscovery) continue;
    if (request.kind == kControl) {
      if (inData || spans.back().code != request.code) {
        if (!spans.empty()) spans.back().end = request.at;
        spans.push_back({request.code, request.at});
        inData = false;
      }
      ++spans.back().controlRequests;
    } else {
      if (!inData) spans.back().dataStart = request.at;
      inData = true;
      ++spans.back().dataRequests;
    }
  }
  if (!spans.empty()) spans.back().end = callEnd;
  return spans;
}

// Each exchange stays within its budgets: 150 control attempts over at most 15
// s, then data attempts of the request's time-out over at most 15 s.
void expectWithinBudgets(const Bench& bench, Micros callEnd, bool scans, const std::string& what) {
  const auto spans = exchangesOf(bench.link.requests(), callEnd);
  EXPECT_EQ(spans.empty(), scans) << what;  // a scan makes no exchange, every other call does
  for (const ExchangeSpan& span : spans) {
    const auto name =
        what + " " + std::string(protocol::requestName(static_cast<protocol::RequestCode>(span.code)));
    EXPECT_LE(span.controlRequests, 150) << name;
    if (span.dataStart < Micros{0}) {
      EXPECT_LE(span.end - span.controlStart, kControlBudget) << name;
      continue;
    }
    EXPECT_LE(span.dataStart - span.controlStart, kControlBudget) << name;
    EXPECT_LE(span.end - span.dataStart, kDataBudget) << name;
    const Micros timeout = protocol::requestSpec(static_cast<protocol::RequestCode>(span.code)).timeout;
    EXPECT_LE(span.dataRequests, kDataBudget / timeout) << name;
  }
}

struct Measured {
  Outcome outcome;
  Micros elapsed{0};
};

// Scans cleanly unless the operation is the scan, then runs it with the faults
// on, on a fresh bench; checks the budgets of every exchange it made.
Measured runUnder(const Operation& operation, const LinkFaults& faults, Bench& bench) {
  EXPECT_EQ(bench.talk->OpenSession(), S_OK);
  if (!operation.scans) {
    EXPECT_EQ(bench.talk->Scan(), S_OK);
  }
  bench.link.forget();
  bench.link.faults = faults;
  const Micros start = bench.segment.now();
  Measured run{operation.run(bench), Micros{0}};
  run.elapsed = bench.segment.now() - start;
  expectWithinBudgets(bench, bench.segment.now(), operation.scans, operation.name);
  return run;
}

Measured runUnder(const Operation& operation, const LinkFaults& faults) {
  Bench bench(11);
  return runUnder(operation, faults, bench);
}

LinkFaults silentLink() {
  LinkFaults faults;
  faults.dropReplies = 1.0;
  return faults;
}

// What each operation shows when the bridge never answers, and what that costs.
TEST(FaultMatrix, SilentPathGivesEachOperationsNoAnswerResult) {
  struct Case {
    const char* operation;
    Outcome outcome;
    Micros elapsed;
  };
  const Case cases[] = {
      {"scan", {S_OK, 0, ""}, kPasses * kSilence},
      {"GetChannel", {WBU_E_FAILURE, 0, ""}, kControlBudget},
      // Both fail after their control phases; nothing reached the bridge's
      // settings.
      {"SetChannel+ResetWbu", {WBU_E_FAILURE, WBU_E_FAILURE, "not stored"}, 2 * kControlBudget},
      // A silent bridge cannot refuse the wrong password: retval 0, as for a
      // right one.
      {"ChallengePassword", {S_OK, 0, ""}, kControlBudget},
      {"GetRSSI_GetStats", {S_OK, 2, "0 0 0 0 0 0 0 0 0 "}, kControlBudget},
      {"GetSupportedChannelMap", {S_OK, 130, "-1"}, kControlBudget},
      {"GetFirmwareVersionEx", {WBU_E_FAILURE, 0, ""}, kControlBudget},
      {"firmware upgrade",
       {S_OK, static_cast<INT>(UpgradeResult::HardwareQueryFailed), "1.5"},
       kControlBudget},
  };
  for (const Case& c : cases) {
    const Operation& operation = operationNamed(c.operation);
    Bench bench(11);
    const Measured run = runUnder(operation, silentLink(), bench);
    EXPECT_EQ(run.outcome, c.outcome) << c.operation;
    EXPECT_EQ(run.elapsed, c.elapsed) << c.operation;
    // Every exchange spent its whole control budget and never reached its data
    // phase.
    const auto spans = exchangesOf(bench.link.requests(), bench.segment.now());
    EXPECT_EQ(spans.size(), static_cast<std::size_t>(operation.scans ? 0 : c.elapsed / kControlBudget))
        << c.operation;
    for (const ExchangeSpan& span : spans) {
      EXPECT_EQ(span.controlRequests, 150) << c.operation;
      EXPECT_EQ(span.dataRequests, 0) << c.operation;
    }
  }
}

enum class Expect {
  AsClean,  // what the same call shows on a clean link
  // As on a clean link, unless the last exchange spent every attempt of its
  // budget unanswered: retries win most of the time, not always (an
  // announcement has only two data attempts).
  AsCleanUnlessSpent,
  AsSilent,     // what it shows when the bridge never answers
  AsDelivered,  // a scan: exactly the bridges whose answers got through at least
                // once
};

LinkFaults make(const std::function<void(LinkFaults&)>& set) {
  LinkFaults faults;
  set(faults);
  return faults;
}

struct Row {
  const char* fault;
  LinkFaults faults;
  Expect expect;
  Expect scan;  // of the scan operation
};

const Row kRows[] = {
    {"30 % of requests lost", make([](LinkFaults& f) { f.dropRequests = 0.3; }), Expect::AsCleanUnlessSpent,
     Expect::AsDelivered},
    {"30 % of replies lost", make([](LinkFaults& f) { f.dropReplies = 0.3; }), Expect::AsCleanUnlessSpent,
     Expect::AsDelivered},
    {"30 % lost each way", make([](LinkFaults& f) { f.dropRequests = f.dropReplies = 0.3; }),
     Expect::AsCleanUnlessSpent, Expect::AsDelivered},
    {"every request lost", make([](LinkFaults& f) { f.dropRequests = 1.0; }), Expect::AsSilent,
     Expect::AsSilent},
    {"every reply lost", silentLink(), Expect::AsSilent, Expect::AsSilent},
    {"replies 50 ms late", make([](LinkFaults& f) { f.delay = Micros{50000}; }), Expect::AsClean,
     Expect::AsClean},
    // Past the control time-out: the answer to an earlier attempt is taken, as
    // replies are not matched by sequence number.
    {"replies 150 ms late", make([](LinkFaults& f) { f.delay = Micros{150000}; }), Expect::AsClean,
     Expect::AsClean},
    {"replies 1.5 s late", make([](LinkFaults& f) { f.delay = Micros{1500000}; }), Expect::AsClean,
     Expect::AsClean},
    {"every reply twice", make([](LinkFaults& f) { f.duplicate = true; }), Expect::AsClean, Expect::AsClean},
    {"half the replies after the next request's", make([](LinkFaults& f) { f.holdBack = 0.5; }),
     Expect::AsClean, Expect::AsDelivered},
    {"replies cut to 23 bytes", make([](LinkFaults& f) { f.truncateTo = 23; }), Expect::AsSilent,
     Expect::AsSilent},
    {"replies cut to 27 bytes", make([](LinkFaults& f) { f.truncateTo = 27; }), Expect::AsSilent,
     Expect::AsSilent},
    {"sender id flipped", make([](LinkFaults& f) { f.flipByte = 8; }), Expect::AsSilent, Expect::AsSilent},
    // Discovery answers are known by their length and product record, not by
    // their kind.
    {"packet kind flipped", make([](LinkFaults& f) { f.flipByte = 20; }), Expect::AsSilent, Expect::AsClean},
    {"another device's copy first", make([](LinkFaults& f) { f.foreignDevice = true; }), Expect::AsClean,
     Expect::AsClean},
    {"copies of every other kind first", make([](LinkFaults& f) { f.otherKinds = true; }), Expect::AsClean,
     Expect::AsClean},
    {"runts first", make([](LinkFaults& f) { f.runts = true; }), Expect::AsClean, Expect::AsClean},
    {"30 % lost, with runts and foreign copies", make([](LinkFaults& f) {
       f.dropRequests = f.dropReplies = 0.3;
       f.runts = f.foreignDevice = f.otherKinds = true;
     }),
     Expect::AsCleanUnlessSpent, Expect::AsDelivered},
};

bool lastExchangeSpent(const Bench& bench) {
  const auto spans = exchangesOf(bench.link.requests(), bench.segment.now());
  if (spans.empty()) return false;
  const ExchangeSpan& last = spans.back();
  if (last.dataRequests == 0) return last.controlRequests == 150;
  return last.dataRequests ==
         kDataBudget / protocol::requestSpec(static_cast<protocol::RequestCode>(last.code)).timeout;
}

std::set<std::uint32_t> listed(const Bench& bench) {
  std::set<std::uint32_t> ids;
  for (const auto& record : bench.state.devices) ids.insert(record.id);
  return ids;
}

TEST(FaultMatrix, EveryFaultOnEveryOperationEndsAsTheExchangeRulesSay) {
  std::map<std::string, Outcome> clean, silent;
  for (const Operation& operation : kOperations) {
    clean[operation.name] = runUnder(operation, {}).outcome;
    silent[operation.name] = runUnder(operation, silentLink()).outcome;
    ASSERT_NE(clean[operation.name], silent[operation.name]) << operation.name;
  }
  int spent = 0;
  for (const std::uint32_t seed : {11u, 12u, 13u}) {
    for (const Row& row : kRows) {
      int lost = 0, injected = 0;
      for (const Operation& operation : kOperations) {
        const std::string what =
            std::string(row.fault) + " / " + operation.name + " / seed " + std::to_string(seed);
        Bench bench(seed);
        const Measured run = runUnder(operation, row.faults, bench);
        switch (operation.scans ? row.scan : row.expect) {
          case Expect::AsClean:
            EXPECT_EQ(run.outcome, clean[operation.name]) << what;
            break;
          case Expect::AsCleanUnlessSpent:
            if (run.outcome != clean[operation.name]) {
              EXPECT_TRUE(lastExchangeSpent(bench)) << what;
              ++spent;
            }
            break;
          case Expect::AsSilent:
            EXPECT_EQ(run.outcome, silent[operation.name]) << what;
            break;
          case Expect::AsDelivered:
            EXPECT_EQ(run.outcome.result, S_OK) << what;
            EXPECT_EQ(listed(bench), bench.link.discoveryAnswersDelivered()) << what;
            break;
        }
        if (operation.scans) {
          EXPECT_GE(run.elapsed, kPasses * kSilence) << what;
          EXPECT_LE(run.elapsed, kPasses * (kSilence + row.faults.delay)) << what;
        }
        // An upgrade reports success exactly when the bridge runs the new
        // firmware.
        if (std::string_view(operation.name) == "firmware upgrade") {
          EXPECT_EQ(run.outcome.retval == static_cast<INT>(UpgradeResult::Ready),
                    run.outcome.value == clean[operation.name].value)
              << what;
        }
        lost += bench.link.lost();
        injected += bench.link.injected();
      }
      // The faults did strike.
      const LinkFaults& f = row.faults;
      EXPECT_EQ(lost > 0, f.dropRequests > 0 || f.dropReplies > 0) << row.fault;
      EXPECT_EQ(injected > 0, f.foreignDevice || f.otherKinds || f.runts) << row.fault;
    }
  }
  // 4 lossy rows x 7 exchanging operations x 3 seeds: retries win in at least
  // nine cells of ten.
  RecordProperty("budgets_spent_under_loss", spent);
  EXPECT_LT(spent * 10, 4 * 7 * 3);
}

// Replies are judged by their header alone: a data reply from the right bridge
// is the answer, whatever its data bytes hold and whichever request it
// answered. These cases pin down what the caller then sees, including the ones
// where broken data passes for a success.
TEST(FaultMatrix, DataRepliesAreTakenAsTheyArriveEvenBrokenOrStale) {
  const LinkFaults cutToHeader = make([](LinkFaults& f) {
    f.kind = kDataReplyKind;
    f.truncateTo = protocol::kDataOffset;
  });
  const LinkFaults firstByteFlipped = make([](LinkFaults& f) {
    f.kind = kDataReplyKind;
    f.flipByte = protocol::kDataOffset;
  });
  const LinkFaults staleFirst = make([](LinkFaults& f) { f.staleData = true; });
  const auto upgradeStopped = [](UpgradeResult result) {
    return Outcome{S_OK, static_cast<INT>(result), "1.5"};
  };
  enum class Kind { Exact, AsClean, FirstValueByteFlipped, OtherValueAsSuccess };
  struct Case {
    const char* what;
    LinkFaults faults;
    const char* operation;
    Kind kind;
    Outcome outcome{};  // when Exact
  };
  const Case cases[] = {
      // No data bytes: the one-byte and first-byte rules read an empty reply as
      // a success.
      {"empty reply reads as an empty channel", cutToHeader, "GetChannel", Kind::Exact, {S_OK, 0, ""}},
      {"empty reply is a stored write, as it was", cutToHeader, "SetChannel+ResetWbu", Kind::AsClean},
      {"empty reply lets a wrong password pass",
       cutToHeader,
       "ChallengePassword",
       Kind::Exact,
       {S_OK, 0, ""}},
      {"empty reply is a refusal of statistics",
       cutToHeader,
       "GetRSSI_GetStats",
       Kind::Exact,
       {S_OK, 1, "0 0 0 0 0 0 0 0 0 "}},
      {"empty reply holds no channel map",
       cutToHeader,
       "GetSupportedChannelMap",
       Kind::Exact,
       {S_OK, 130, "-1"}},
      {"empty reply holds no firmware record",
       cutToHeader,
       "GetFirmwareVersionEx",
       Kind::Exact,
       {WBU_E_FAILURE, 0, ""}},
      {"empty reply holds no hardware record", cutToHeader, "firmware upgrade", Kind::Exact,
       upgradeStopped(UpgradeResult::HardwareQueryFailed)},
      // The first data byte inverted.
      {"flipped value byte is returned as the channel", firstByteFlipped, "GetChannel",
       Kind::FirstValueByteFlipped},
      {"flipped status fails a write the bridge stored",
       firstByteFlipped,
       "SetChannel+ResetWbu",
       Kind::Exact,
       {WBU_E_FAILURE, WBU_E_FAILURE, "stored"}},
      {"flipped refusal lets a wrong password pass",
       firstByteFlipped,
       "ChallengePassword",
       Kind::Exact,
       {S_OK, 0, ""}},
      {"flipped text byte leaves the channel map", firstByteFlipped, "GetSupportedChannelMap", Kind::AsClean},
      {"flipped record is returned as a version", firstByteFlipped, "GetFirmwareVersionEx",
       Kind::OtherValueAsSuccess},
      {"flipped status refuses the announcement", firstByteFlipped, "firmware upgrade", Kind::Exact,
       upgradeStopped(UpgradeResult::AnnouncementRefused)},
      // The previous exchange's data reply arrives first and is taken.
      {"first exchange has no stale reply", staleFirst, "GetChannel", Kind::AsClean},
      {"restart takes the write's reply, and still happens", staleFirst, "SetChannel+ResetWbu",
       Kind::AsClean},
      {"firmware query takes the boot code's record", staleFirst, "firmware upgrade", Kind::Exact,
       upgradeStopped(UpgradeResult::NothingToUpdate)},
  };
  for (const Case& c : cases) {
    const Operation& operation = operationNamed(c.operation);
    const Outcome clean = runUnder(operation, {}).outcome;
    const Outcome broken = runUnder(operation, c.faults).outcome;
    switch (c.kind) {
      case Kind::Exact:
        EXPECT_EQ(broken, c.outcome) << c.what;
        break;
      case Kind::AsClean:
        EXPECT_EQ(broken, clean) << c.what;
        break;
      case Kind::FirstValueByteFlipped: {
        Outcome flipped = clean;
        ASSERT_FALSE(flipped.value.empty()) << c.what;
        flipped.value[0] = static_cast<char>(flipped.value[0] ^ 0xFF);
        EXPECT_EQ(broken, flipped) << c.what;
        break;
      }
      case Kind::OtherValueAsSuccess:
        EXPECT_EQ(broken.result, S_OK) << c.what;
        EXPECT_NE(broken.value, clean.value) << c.what;
        break;
    }
  }
}

// A wait goes on while datagrams it ignores keep arriving, each restarting its
// time-out. Replies 16 s late miss the write's whole control phase; then the
// write's late control replies, 0.1 s apart, let the restart through and hold
// its single data attempt open until the bridge's answer to it arrives, 16 s
// on: past the 15 s data budget, yet within the rules.
// Late replies of one exchange arrive during the next as ignored datagrams, more often than
// its time-outs; they must not keep its attempts open past their time-outs.
TEST(FaultMatrix, LateRepliesOfAnEarlierExchangeDoNotStretchTheNextOnesBudget) {
  const LinkFaults late = make([](LinkFaults& f) { f.delay = Micros{16000000}; });
  const Outcome silentRead = runUnder(operationNamed("GetChannel"), silentLink()).outcome;
  EXPECT_EQ(runUnder(operationNamed("GetChannel"), late).outcome, silentRead);

  Bench bench(11);
  EXPECT_EQ(bench.talk->OpenSession(), S_OK);
  EXPECT_EQ(bench.talk->Scan(), S_OK);
  bench.link.forget();
  bench.link.faults = late;
  EXPECT_EQ(setChannelAndRestart(bench), (Outcome{WBU_E_FAILURE, static_cast<INT>(WBU_E_FAILURE), "not stored"}));
  const auto spans = exchangesOf(bench.link.requests(), bench.segment.now());
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].controlRequests, 150);
  EXPECT_EQ(spans[0].dataRequests, 0);
  EXPECT_EQ(spans[1].code, static_cast<std::uint8_t>(protocol::RequestCode::REQ_RESET));
  // The restart's control phase takes the write's first late control reply...
  EXPECT_EQ(spans[1].dataStart - spans[0].controlStart, late.delay);
  // ...then its data attempts end on time although its own late control replies keep arriving.
  const Micros timeout = protocol::requestSpec(protocol::RequestCode::REQ_RESET).timeout;
  EXPECT_EQ(spans[1].dataRequests, kDataBudget / timeout);
  EXPECT_EQ(spans[1].end - spans[1].dataStart, kDataBudget);
}

}  // namespace
}  // namespace wbu::testing
