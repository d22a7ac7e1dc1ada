/*
 * Drives a Session over a virtual segment and checks what an exchange sends, how long it waits and
 * how it ends. An exchange first sends control requests, each waiting 0.1 s, until one is
 * accepted, and then data requests, each waiting the caller's time-out; either phase has 15 s.
 * Scripted bridges supply replies and record the data requests that reach them, while further
 * responders and timed deliveries add foreign, damaged or failing traffic. Responders look at
 * their bridge's state as datagrams arrive, so a bridge must outlive its attachment and can be
 * changed while a test runs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "protocol/byte_reader.h"
#include "scripted_bridge.h"
#include "segment_fixture.h"

namespace wbu::session {
namespace {

using protocol::PacketView;
using protocol::RequestCode;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using transport::Micros;
using transport::ReceiveResult;
using transport::TimedDatagram;
using wbu::testing::ScriptedBridge;

// The id that the serial number tests derive from HNM0123456: 1 << 26 plus 123456, which is
// 0x1E240.
constexpr std::uint32_t kDevice = 0x0401E240;
constexpr std::uint32_t kHostId = 0x40A8010A;

class Exchange : public SegmentFixture {
 protected:
  Session::Exchanged exchange(Micros timeout = Micros{1000000}, std::size_t capacity = 100) {
    // The size of reply is the capacity the session may fill, and 0xEE marks bytes that no reply
    // has written.
    reply.assign(capacity, 0xEE);
    // The same shape as passwordBody makes: the password, its zero, then the rest.
    const std::vector<std::uint8_t> body{'p', 0, 108};
    return session.exchange(kDevice, RequestCode::REQ_GET_COMPONENT, body, timeout, reply);
  }
  // Not attached by the fixture. A test sets the flags it needs and attaches the bridge itself;
  // without that the segment stays silent.
  ScriptedBridge device = [] {
    ScriptedBridge bridge;
    bridge.discovery.device.id = kDevice;
    return bridge;
  }();
  std::vector<std::uint8_t> reply;
};

TEST_F(Exchange, OpenSetsTheHostIdWithTheTopBitCleared) { EXPECT_EQ(session.hostId(), kHostId); }

TEST_F(Exchange, AnsweredRequestCopiesTheReplyData) {
  device.data = {1, 2, 3, 4, 5};
  segment.attach(device.responder());
  const auto result = exchange();
  ASSERT_TRUE(result.answered());
  EXPECT_EQ(result.length, 5u);
  EXPECT_THAT(std::span(reply).first(5), ElementsAre(1, 2, 3, 4, 5));
  // One control request and one data request, with consecutive sequence numbers.
  ASSERT_EQ(segment.sent().size(), 2u);
  EXPECT_EQ(PacketView::read(segment.sent()[0])->sequence + 1, PacketView::read(segment.sent()[1])->sequence);
  EXPECT_EQ(PacketView::read(segment.sent()[0])->srcId, kHostId);
}

TEST_F(Exchange, ReplyIsCutToTheCapacity) {
  device.data = {1, 2, 3, 4, 5};
  segment.attach(device.responder());
  const auto result = exchange(Micros{1000000}, 3);
  ASSERT_TRUE(result.answered());
  // A cut is not a failure: the exchange counts as answered, and length gives the three bytes
  // kept, not the five sent.
  EXPECT_EQ(result.length, 3u);
}

// No bridge is attached, so each control attempt runs out its 0.1 s: 150 x 0.1 s = 15 s. The
// datagrams sent are all control requests, which shows that no data request leaves before control
// is accepted. A repeated attempt takes a new sequence number instead of reusing the old one.
TEST_F(Exchange, SilentDeviceCostsFifteenSecondsOfControlAttempts) {
  const auto result = exchange();
  EXPECT_EQ(result.outcome, Session::Exchanged::Outcome::NoAnswer);
  EXPECT_EQ(segment.now(), Micros{15000000});
  EXPECT_EQ(sentOfKind(2), 150u);
  EXPECT_EQ(segment.sent().size(), 150u);
  for (std::size_t i = 1; i < segment.sent().size(); ++i) {
    EXPECT_EQ(PacketView::read(segment.sent()[i])->sequence,
              PacketView::read(segment.sent()[i - 1])->sequence + 1);
  }
}

TEST_F(Exchange, DataAttemptsComeFromTheFifteenSecondBudget) {
  struct Case {
    long timeout;
    int attempts;
  };
  // The number of attempts is the budget divided by the time-out, rounded down: 15 / 7 gives 2, so
  // that case ends after 14 s and leaves the last second unused.
  for (const Case c : {Case{1000000, 15}, Case{500000, 30}, Case{7000000, 2}}) {
    ScriptedBridge silentAfterControl = device;
    silentAfterControl.answersData = false;
    const auto id = segment.attach(silentAfterControl.responder());
    const Micros start = segment.now();
    const auto result = exchange(Micros{c.timeout});
    // The responder refers to silentAfterControl, so it has to go before the bridge leaves scope,
    // and before the next case attaches its own.
    segment.detach(id);
    EXPECT_EQ(result.outcome, Session::Exchanged::Outcome::NoAnswer);
    EXPECT_EQ(silentAfterControl.dataRequestBodies.size(), static_cast<std::size_t>(c.attempts)) << c.timeout;
    // The 1000 is the control round trip, answered at the first attempt.
    EXPECT_EQ(segment.now() - start, Micros{1000} + Micros{c.timeout} * c.attempts) << c.timeout;
  }
}

TEST_F(Exchange, RefusedControlFailsAtOnce) {
  // Refusal is an answer, unlike silence, so there is no further control attempt and no data
  // request.
  device.acceptsControl = false;
  segment.attach(device.responder());
  const auto result = exchange();
  EXPECT_EQ(result.outcome, Session::Exchanged::Outcome::ControlRefused);
  EXPECT_EQ(segment.sent().size(), 1u);
  EXPECT_TRUE(device.dataRequestBodies.empty());
}

TEST_F(Exchange, ForeignDatagramsAreIgnoredAndDoNotEndTheWait) {
  // The real control reply comes at 80 ms, inside the 0.1 s wait but after the three strays.
  device.delay = Micros{80000};
  segment.attach(device.responder());
  // Within the first 0.1 s wait: a control reply from another device, a data reply, a runt.
  const auto fromOther = protocol::buildControlReply(kHostId, 0x999, 1, false);
  segment.deliverAt(Micros{20000}, {fromOther.begin(), fromOther.end()});
  segment.deliverAt(Micros{40000},
                    protocol::buildDataReply(kHostId, kDevice, 1, std::vector<std::uint8_t>{9}));
  segment.deliverAt(Micros{60000}, std::vector<std::uint8_t>(5, 0xFF));
  const auto result = exchange();
  ASSERT_TRUE(result.answered());
  EXPECT_EQ(sentOfKind(2), 1u);  // the first control attempt was not ended by the foreign traffic
  // The stray data reply carried a 9, so a 0 here shows that the data came from the reply to the
  // data request.
  EXPECT_EQ(reply[0], 0);
}

// Another device chatters every 50 ms, more often than any time-out: without a deadline per
// attempt each ignored datagram would start a new wait and a silent bridge would hold the
// exchange open for ever.
TEST_F(Exchange, IgnoredDatagramsDoNotStretchAnAttemptPastItsTimeOut) {
  const auto chatter = protocol::buildControlReply(kHostId, 0x999, 1, true);
  // The chatter has to outlast both cases, which take 15 s and 15.001 s one after the other on the
  // same clock; 40 s covers them.
  for (Micros at{0}; at < Micros{40000000}; at += Micros{50000}) {
    segment.deliverAt(at, {chatter.begin(), chatter.end()});
  }
  struct Case {
    const char* what;
    bool answersControl;
    Micros end;        // of the exchange
    std::size_t sent;  // control and data requests
  };
  // Silent: 150 control attempts of 0.1 s. Silent after control: one control attempt
  // (1 ms), then 15 data attempts of 1 s.
  for (const Case c : {Case{"silent", false, Micros{15000000}, 150},
                       Case{"silent after control", true, Micros{15001000}, 16}}) {
    const Micros start = segment.now();
    const std::size_t sentBefore = segment.sent().size();
    ScriptedBridge bridge = device;
    bridge.answersControl = c.answersControl;
    bridge.answersData = false;
    const auto id = segment.attach(bridge.responder());
    EXPECT_EQ(exchange().outcome, Session::Exchanged::Outcome::NoAnswer) << c.what;
    segment.detach(id);
    EXPECT_EQ(segment.now() - start, c.end) << c.what;
    EXPECT_EQ(segment.sent().size() - sentBefore, c.sent) << c.what;
  }
}

TEST_F(Exchange, MalformedDatagramsAreNeverReadPastWhatArrived) {
  const std::vector<std::uint8_t> data{1, 2, 3, 4, 5, 6, 7, 8};
  // 32 bytes of header and sums plus 8 of data make 40, the base that the cases cut or alter.
  const auto valid = protocol::buildDataReply(kHostId, kDevice, 9, data);
  auto cut = [&](std::size_t size) { return std::vector<std::uint8_t>(valid.begin(), valid.begin() + size); };
  // Offset 24 is the big-endian data length, so a case can claim any length whatever the datagram
  // really holds.
  auto claiming = [&](std::uint16_t dataLength, std::size_t size) {
    auto datagram = cut(size);
    protocol::putBe16(datagram, 24, dataLength);
    return datagram;
  };
  // In the cases below, offset 20 is the kind, 21 the extension size class, 11 the last byte of
  // the sender's id (0x40 for kDevice) and 26 the first byte of the header sum.
  auto withByte = [&](std::size_t offset, std::uint8_t value) {
    auto datagram = valid;
    datagram[offset] = value;
    return datagram;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> datagram;
    bool taken;          // matches as the reply
    std::size_t length;  // reply data kept
  };
  // A datagram matches from 28 bytes on, while data starts at 32: 28 and 31 bytes are taken with
  // no data, and 34 bytes give 2. Beyond that the smaller of claimed and arrived length counts, so
  // a claim of 65535 yields the 8 bytes present and a claim of 0 yields none.
  const Case cases[] = {
      {"one byte", cut(1), false, 0},
      {"27 bytes", cut(27), false, 0},
      {"28 bytes, claims 8", cut(28), true, 0},
      {"31 bytes, claims 8", cut(31), true, 0},
      {"34 bytes, claims 8", cut(34), true, 2},
      {"claims 65535", claiming(0xFFFF, 40), true, 8},
      {"claims 0 with data after it", claiming(0, 40), true, 0},
      {"kind 3", withByte(20, 3), false, 0},
      {"extLength 0", withByte(21, 0), false, 0},
      {"another sender", withByte(11, 0x41), false, 0},
      {"bad checksums are not checked", withByte(26, 0xFF), true, 8},
  };
  for (const Case& c : cases) {
    ScriptedBridge bridge = device;
    // The bridge answers the control phase and leaves data requests to the second responder below.
    bridge.answersData = false;
    const auto id = segment.attach(bridge.responder());
    segment.attach([&](std::span<const std::uint8_t> datagram, Micros) {
      std::vector<TimedDatagram> replies;
      // Byte 20 is 2 in a control request, so this answers data requests alone; the size test
      // keeps the read inside a short datagram.
      if (datagram.size() > 20 && datagram[20] != 2) replies.push_back({c.datagram, Micros{10}});
      return replies;
    });
    const auto result = exchange(Micros{1000000}, 100);
    segment.detach(id);
    // The second responder's id was not kept; this relies on attach handing out consecutive ids.
    segment.detach(id + 1);
    EXPECT_EQ(result.answered(), c.taken) << c.what;
    // A datagram that is not taken leaves the exchange waiting until its budget is spent, so there
    // is no length to compare.
    if (c.taken) {
      EXPECT_EQ(result.length, c.length) << c.what;
    }
  }
}

TEST_F(Exchange, SendFailureIsReportedAndFails) {
  // Sending is not retried: one failed send is reported and ends the exchange.
  segment.failSends(ENETUNREACH);
  const auto result = exchange();
  EXPECT_EQ(result.outcome, Session::Exchanged::Outcome::SendFailed);
  EXPECT_THAT(diagnostics.standardError, HasSubstr("sendto: "));
}

TEST_F(Exchange, ReceiveFailureInTheDataPhaseFailsAtOnce) {
  device.answersData = false;
  auto answer = device.responder();
  // The wait after the first data request fails.
  segment.attach([&](std::span<const std::uint8_t> datagram, Micros now) {
    // Armed from inside the responder, because a failure armed before the exchange would hit the
    // control wait instead of the data wait.
    if (datagram.size() > 20 && datagram[20] != 2)
      segment.failNextReceives(1, ReceiveResult::Outcome::WaitFailed, EINTR);
    return answer(datagram, now);
  });
  EXPECT_EQ(exchange().outcome, Session::Exchanged::Outcome::ReceiveFailed);
  // A failed wait ends the exchange after one data request, unlike a failed read, after which the
  // session goes back to waiting.
  EXPECT_EQ(device.dataRequestBodies.size(), 1u);
  EXPECT_THAT(diagnostics.standardError, HasSubstr("select: "));
}

TEST_F(Exchange, ZeroLengthDatagramsAndReadErrorsAreSkippedTenPassesAtMost) {
  std::array<std::uint8_t, protocol::kMaxDatagram> buffer{};
  // Ten is the exact limit, so the receive uses up the armed results and none is left for the next
  // part. Ten empty datagrams end as a time-out, ten read errors as a failure.
  segment.failNextReceives(10, ReceiveResult::Outcome::Datagram, 0);
  EXPECT_EQ(session.receive(Micros{100}, buffer).outcome, Session::Received::Outcome::TimedOut);
  EXPECT_THAT(diagnostics.standardError, HasSubstr("recvfrom: zero length read\n"));

  segment.failNextReceives(10, ReceiveResult::Outcome::ReadFailed, ECONNREFUSED);
  EXPECT_EQ(session.receive(Micros{100}, buffer).outcome, Session::Received::Outcome::Failed);
  EXPECT_THAT(diagnostics.standardError, HasSubstr("recvfrom: "));

  // Nine bad passes, then a datagram: it is returned.
  segment.failNextReceives(9, ReceiveResult::Outcome::ReadFailed, ECONNREFUSED);
  segment.deliverAt(segment.now(), {1, 2, 3});
  const auto received = session.receive(Micros{100}, buffer);
  EXPECT_EQ(received.outcome, Session::Received::Outcome::Datagram);
  EXPECT_EQ(received.length, 3u);
}

// The segment's socket, but its next reads can be made to fail only as their wait runs out, as
// when an error (a refused port, say) reaches the socket just at the end of the time-out.
class ReadErrorsAtTheDeadline final : public transport::Network {
 public:
  explicit ReadErrorsAtTheDeadline(transport::VirtualSegment& segment)
      : segment_(segment), network_(segment.network()) {}

  // The count lives in the network and not in the port, so a test can arm failures after the
  // session has opened and taken the port.
  void failNextReads(int count) { failing_ += count; }

  transport::OpenResult open(transport::Diagnostics& diagnostics) override {
    transport::OpenResult opened = network_->open(diagnostics);
    // A failed open carries no transport and is passed on unchanged.
    if (opened.transport) opened.transport = std::make_unique<Port>(*this, std::move(opened.transport));
    return opened;
  }

 private:
  class Port final : public transport::Transport {
   public:
    Port(ReadErrorsAtTheDeadline& owner, std::unique_ptr<transport::Transport> inner)
        : owner_(owner), inner_(std::move(inner)) {}
    int send(std::span<const std::uint8_t> datagram) override { return inner_->send(datagram); }
    ReceiveResult receive(Micros timeout, std::span<std::uint8_t> buffer) override {
      // Without an armed failure this behaves exactly like the segment's own port.
      if (owner_.failing_ == 0) return inner_->receive(timeout, buffer);
      --owner_.failing_;
      // Moves the clock to the end of the wait before failing, so that the caller finds no time
      // left. The inner port is not asked, so a datagram waiting there is not consumed.
      owner_.segment_.clock().advanceTo(now() + timeout);
      return {ReceiveResult::Outcome::ReadFailed, 0, ECONNREFUSED};
    }
    Micros now() const override { return inner_->now(); }

   private:
    // The port calls back into its network, which must therefore outlive the session that holds
    // the port.
    ReadErrorsAtTheDeadline& owner_;
    std::unique_ptr<transport::Transport> inner_;
  };

  transport::VirtualSegment& segment_;
  std::unique_ptr<transport::Network> network_;
  int failing_ = 0;
};

// A read error is no datagram: the receive goes back to waiting, so one that comes as the time-out
// runs out leaves a time-out, not a failure. Only ten bad passes in a row make the receive fail.
TEST_F(Exchange, ReadErrorAsTheWaitRunsOutIsATimeOut) {
  session.close();  // the port is this session's now
  ReadErrorsAtTheDeadline faulty(segment);
  // Declared after faulty and so destroyed before it, as the port inside needs.
  Session late(faulty, diagnostics);
  ASSERT_EQ(late.open(), Session::OpenOutcome::Opened);

  std::array<std::uint8_t, protocol::kMaxDatagram> buffer{};
  faulty.failNextReads(1);
  const Micros start = segment.now();
  // The error is reported, yet the outcome is a time-out at exactly 0.1 s: with the time used up
  // there is no wait left to go back to.
  EXPECT_EQ(late.receive(Micros{100000}, buffer).outcome, Session::Received::Outcome::TimedOut);
  EXPECT_EQ(segment.now() - start, Micros{100000});
  EXPECT_THAT(diagnostics.standardError, HasSubstr("recvfrom: "));

  // The wait for the first data reply ends that way; the second data attempt is answered.
  device.answersData = false;
  auto answer = device.responder();
  segment.attach([&](std::span<const std::uint8_t> datagram, Micros now) {
    const bool data = datagram.size() > 20 && datagram[20] != 2;
    // The first data request is recognised by the empty record, which is why this test comes
    // before answer(), where the bridge records the body.
    if (data && device.dataRequestBodies.empty()) faulty.failNextReads(1);
    auto replies = answer(datagram, now);
    // Switched on after the first data request has gone unanswered, so the second one gets its
    // reply.
    if (data) device.answersData = true;
    return replies;
  });
  reply.assign(100, 0xEE);
  const std::vector<std::uint8_t> body{'p', 0, 108};
  const Micros exchangeStart = segment.now();
  const auto result = late.exchange(kDevice, RequestCode::REQ_GET_COMPONENT, body, Micros{1000000}, reply);
  EXPECT_EQ(result.outcome, Session::Exchanged::Outcome::Answered);
  EXPECT_EQ(device.dataRequestBodies.size(), 2u);
  // Control round trip, the first data attempt's whole second, the second data round trip.
  EXPECT_EQ(segment.now() - exchangeStart, Micros{1000} + Micros{1000000} + Micros{1000});
}

// Closing and opening again does not reset the counter, so the first datagram after reopening
// carries the next number.
TEST_F(Exchange, SequenceNumbersRunOnAcrossSessions) {
  session.sendDiscovery();
  const auto first = PacketView::read(segment.sent().back())->sequence;
  session.close();
  ASSERT_EQ(session.open(), Session::OpenOutcome::Opened);
  session.sendDiscovery();
  EXPECT_EQ(PacketView::read(segment.sent().back())->sequence, first + 1);
}

TEST_F(Exchange, ClosedSessionOrOverlongBodySendsNothing) {
  // One byte over the limit is turned down before the control phase, so the bridge is not
  // contacted for a request that cannot be sent.
  std::vector<std::uint8_t> tooLong(protocol::kMaxBody + 1, 'x');
  reply.assign(100, 0);
  EXPECT_EQ(session.exchange(kDevice, RequestCode::REQ_RESET, tooLong, Micros{1000000}, reply).outcome,
            Session::Exchanged::Outcome::BodyTooLong);
  session.close();
  EXPECT_EQ(exchange().outcome, Session::Exchanged::Outcome::NotOpen);
  EXPECT_TRUE(segment.sent().empty());
}

// Without a session there is no socket to send on: every request fails at its first send, and
// that failure is reported like any other.
TEST_F(Exchange, ClosedSessionFailsAtTheFirstSendWithItsReport) {
  session.close();
  // The comparison below is for equality, so a second report line, as from a retry, would fail the
  // test.
  const std::string report = std::string("sendto: ") + std::strerror(EBADF) + "\n";
  struct Case {
    const char* what;
    std::function<bool()> fails;
  };
  // The three ways in show the same failure differently: exchange says NotOpen, request turns it
  // into the status NoAnswer, and sendDiscovery returns false.
  const Case cases[] = {
      {"exchange", [&] { return exchange().outcome == Session::Exchanged::Outcome::NotOpen; }},
      {"request",
       [&] {
         return request(session, kDevice, RequestCode::REQ_RESET, passwordBody("pw")).status ==
                protocol::Status::NoAnswer;
       }},
      {"discovery", [&] { return !session.sendDiscovery(); }},
  };
  for (const Case& c : cases) {
    // Reports pile up in this text, so each case starts with it empty.
    diagnostics.standardError.clear();
    EXPECT_TRUE(c.fails()) << c.what;
    EXPECT_EQ(diagnostics.standardError, report) << c.what;
  }
  EXPECT_TRUE(segment.sent().empty());
}

TEST_F(Exchange, RequestAppliesTheStatusRule) {
  struct Case {
    RequestCode code;
    std::vector<std::uint8_t> data;
    protocol::Status status;
  };
  // The catalogue gives REQ_GET_COMPONENT the OneByteReply rule and REQ_RESET the FirstDataByte
  // rule. A 1 followed by a 2 is therefore data for the first, while a 3 followed by a 0 is status
  // 3 for the second.
  const Case cases[] = {
      {RequestCode::REQ_GET_COMPONENT, {0}, protocol::Status::Success},  // one zero byte: success with data
      {RequestCode::REQ_GET_COMPONENT, {1}, protocol::Status::PasswordRefused},
      {RequestCode::REQ_GET_COMPONENT, {1, 2}, protocol::Status::Success},
      {RequestCode::REQ_RESET, {}, protocol::Status::Success},
      {RequestCode::REQ_RESET, {3, 0}, static_cast<protocol::Status>(3)},
  };
  for (const Case& c : cases) {
    ScriptedBridge answering = device;
    answering.data = c.data;
    const auto id = segment.attach(answering.responder());
    const Reply result = request(session, kDevice, c.code, passwordBody("pw"));
    segment.detach(id);
    EXPECT_EQ(result.status, c.status);
    // The data is handed over with a refusal as well, so callers have to look at the status before
    // using it.
    EXPECT_EQ(result.data, c.data);
  }
  // With the bridges of the cases detached nothing answers, so the status comes from the failed
  // exchange and not from a reply.
  EXPECT_EQ(request(session, kDevice, RequestCode::REQ_RESET, passwordBody("pw")).status,
            protocol::Status::NoAnswer);
}

TEST(PasswordBody, IsTheTextItsZeroAndTheRest) {
  const std::vector<std::uint8_t> rest{108};
  EXPECT_THAT(passwordBody("ab", rest), ElementsAre('a', 'b', 0, 108));
  // An empty password still sends its closing zero, so the body is one byte and not empty.
  EXPECT_THAT(passwordBody(""), ElementsAre(0));
}

TEST(SessionOpen, FailuresLeaveItClosed) {
  struct Case {
    transport::OpenResult::Outcome outcome;
    Session::OpenOutcome expected;
  };
  for (const Case c : {Case{transport::OpenResult::Outcome::SocketFailed, Session::OpenOutcome::SocketFailed},
                       Case{transport::OpenResult::Outcome::HostAddressUnavailable,
                            Session::OpenOutcome::HostAddressUnavailable}}) {
    // A new segment for each case, so the failure set for one open does not reach the other.
    transport::VirtualSegment segment;
    segment.failOpen(c.outcome);
    auto network = segment.network();
    CapturedDiagnostics diagnostics;
    Session session(*network, diagnostics);
    EXPECT_EQ(session.open(), c.expected);
    EXPECT_FALSE(session.isOpen());
  }
}

TEST(SessionOpen, SecondOpenWhileOpenFailsToBind) {
  transport::VirtualSegment segment;
  auto network = segment.network();
  CapturedDiagnostics diagnostics;
  // Both sessions use one network and so want the same port; the first keeps it for as long as it
  // is open.
  Session first(*network, diagnostics);
  Session second(*network, diagnostics);
  ASSERT_EQ(first.open(), Session::OpenOutcome::Opened);
  EXPECT_EQ(second.open(), Session::OpenOutcome::SocketFailed);
  EXPECT_THAT(diagnostics.standardError, HasSubstr("bind: "));
}

}  // namespace
}  // namespace wbu::session
