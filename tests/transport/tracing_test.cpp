// The trace decorator on a virtual segment: what reaches the file, when, with which rights, and
// what happens when the file cannot be had.
#include "transport/tracing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "protocol/packet.h"
#include "test_support.h"
#include "trace_text.h"
#include "transport/virtual_segment.h"

namespace wbu::transport {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono;

constexpr std::uint32_t kDevice = 0x0401E240;
constexpr std::uint32_t kHost = 0x40A8010A;  // the virtual segment's 192.168.1.10, as a session takes it

// Text is appended, so a message reported twice shows up twice, and an equality check also proves
// how often it came.
class Captured final : public Diagnostics {
 public:
  void toStandardError(std::string_view text) override { standardError += text; }
  void toStandardOutput(std::string_view) override {}
  std::string standardError;
};

// Opens the file afresh on each call, so it sees only what has left the tracer's own buffers.
// Binary mode keeps the line ends as written, and a file that cannot be opened reads as an empty
// string.
std::string contentsOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// A bridge that accepts every control request and answers every data request with success.
std::vector<TimedDatagram> answer(std::span<const std::uint8_t> datagram, Micros) {
  const auto packet = protocol::PacketView::read(datagram);
  // A broadcast to ffffffff, such as a discovery request, is not addressed to this device and gets
  // no reply.
  if (!packet || packet->destId != kDevice) return {};
  if (packet->kind == static_cast<std::uint8_t>(protocol::PacketKind::KIND_CONTROL)) {
    const auto reply = protocol::buildControlReply(packet->srcId, kDevice, 1, true);
    return {{{reply.begin(), reply.end()}, Micros{500}}};
  }
  // The reply's body is this one status byte; with the 32 bytes around it the datagram is 33 long.
  const std::array<std::uint8_t, 1> success{0};
  return {{protocol::buildDataReply(packet->srcId, kDevice, 2, success), Micros{700}}};
}

class Tracing : public ::testing::Test {
 protected:
  Tracing() { segment.attach(&answer); }

  std::unique_ptr<TracingNetwork> tracing(const std::filesystem::path& path) {
    // The clock stands still, so each entry carries the same time and whole headers can be
    // compared as text.
    return std::make_unique<TracingNetwork>(segment.network(), path.string(), [] {
      return system_clock::time_point{sys_days{2024y / May / 17} + 9h + 30min + 2s + 125us};
    });
  }

  // One exchange as a session runs it, on the transport itself.
  void exchange(Transport& transport) {
    std::array<std::uint8_t, protocol::kMaxDatagram> buffer{};
    // An ASSERT in this helper leaves only the helper; the calling test still runs on to its own
    // checks.
    ASSERT_EQ(
        transport.send(protocol::buildControlRequest(kDevice, kHost, 0, protocol::RequestCode::REQ_RESET)),
        0);
    ASSERT_EQ(transport.receive(Micros{100000}, buffer).outcome, ReceiveResult::Outcome::Datagram);
    // Seven bytes with the closing zero, which makes the request 32 + 7 = 39 bytes long. The trace
    // is searched for this word, so no path or label in it may contain the word for another
    // reason.
    const Bytes body{'s', 'e', 'c', 'r', 'e', 't', 0};
    ASSERT_EQ(
        transport.send(protocol::buildDataRequest(kDevice, kHost, 1, protocol::RequestCode::REQ_RESET, body)),
        0);
    const ReceiveResult reply = transport.receive(Micros{1000000}, buffer);
    ASSERT_EQ(reply.outcome, ReceiveResult::Outcome::Datagram);
    EXPECT_EQ(reply.length, 33u);
  }

  // Must stay declared before file, whose initializer asks it for the path.
  com::test::TempDir directory;
  const std::filesystem::path file = directory.path() / "trace.txt";
  VirtualSegment segment;
  Captured diagnostics;
};

TEST_F(Tracing, TracesBothDirectionsOfAnExchangeInTheirOrder) {
  auto network = tracing(file);
  OpenResult opened = network->open(diagnostics);
  ASSERT_EQ(opened.outcome, OpenResult::Outcome::Opened);
  exchange(*opened.transport);

  const std::string trace = contentsOf(file);
  const auto datagrams = testing::readTrace(trace);
  // One entry for the opened session, then two requests and two replies.
  ASSERT_EQ(datagrams.size(), 5u) << trace;
  EXPECT_EQ(datagrams[0].header, "2024-05-17T09:30:02.000125Z session opened, host address 192.168.1.10");
  EXPECT_EQ(datagrams[1].header,
            "2024-05-17T09:30:02.000125Z send 32 bytes: control request for REQ_RESET, to 0401e240 from "
            "40a8010a, sequence 0");
  EXPECT_EQ(datagrams[2].header,
            "2024-05-17T09:30:02.000125Z recv 28 bytes: control reply, accepted, to 40a8010a from 0401e240, "
            "sequence 1");
  EXPECT_THAT(datagrams[3].header,
              StartsWith("2024-05-17T09:30:02.000125Z send 39 bytes: data request REQ_RESET"));
  // The password could show in the decoded body and in the listed bytes, so both are checked, and
  // the raw text of the trace after them.
  EXPECT_EQ(datagrams[3].body, "password ******");
  EXPECT_FALSE(testing::shows(datagrams[3].bytes, "secret"));
  EXPECT_THAT(datagrams[4].header, StartsWith("2024-05-17T09:30:02.000125Z recv 33 bytes: data reply"));
  EXPECT_EQ(datagrams[4].body, "answer to REQ_RESET: success");
  EXPECT_EQ(datagrams[4].bytes.size(), 33u);
  EXPECT_THAT(trace, ::testing::Not(HasSubstr("secret")));
  EXPECT_EQ(diagnostics.standardError, "");
}

TEST_F(Tracing, EachDatagramIsInTheFileAsSoonAsItIsTraced) {
  auto network = tracing(file);
  OpenResult opened = network->open(diagnostics);
  ASSERT_EQ(opened.outcome, OpenResult::Outcome::Opened);
  // One send is enough here: the entry must be written by the send itself, with no receive or
  // close to push it out.
  ASSERT_EQ(opened.transport->send(protocol::buildDiscoveryRequest(kHost, 0)), 0);
  // The transport and its network are still open: nothing waits in a buffer of the process.
  EXPECT_THAT(contentsOf(file), HasSubstr("send 192 bytes: discovery request"));
}

TEST_F(Tracing, AppendsToWhatTheFileHeldAndGoesOnAcrossSessions) {
  { std::ofstream(file, std::ios::binary) << "earlier trace\n"; }
  auto network = tracing(file);
  for (int session = 0; session < 2; ++session) {
    OpenResult opened = network->open(diagnostics);
    ASSERT_EQ(opened.outcome, OpenResult::Outcome::Opened);
    exchange(*opened.transport);
  }
  const std::string trace = contentsOf(file);
  EXPECT_THAT(trace, StartsWith("earlier trace\n"));
  // The earlier line counts as one entry and each session adds its own five, the opening included:
  // 1 + 2 * 5 = 11.
  EXPECT_EQ(testing::readTrace(trace).size(), 1u + 2u * 5u);
}

TEST_F(Tracing, AFailedSendIsTracedWithItsError) {
  auto network = tracing(file);
  OpenResult opened = network->open(diagnostics);
  ASSERT_EQ(opened.outcome, OpenResult::Outcome::Opened);
  // Set after the open, so the failure meets a transport already in use; the decorator must hand
  // the error number back unchanged.
  segment.failSends(ENETUNREACH);
  EXPECT_EQ(opened.transport->send(protocol::buildDiscoveryRequest(kHost, 0)), ENETUNREACH);
  // The newline straight after the system's text proves that the error ends the header line.
  EXPECT_THAT(contentsOf(file),
              HasSubstr("discovery request, to ffffffff from 40a8010a, sequence 0, sendto failed: " +
                        std::string(std::strerror(ENETUNREACH)) + "\n"));
}

TEST_F(Tracing, AFileThatCannotBeOpenedIsReportedOnceAndTheTrafficGoesOn) {
  // The parent folder is missing, which makes the open fail with ENOENT; the tracer is not to
  // create folders.
  const auto missing = directory.path() / "no such folder" / "trace.txt";
  auto network = tracing(missing);
  for (int session = 0; session < 2; ++session) {
    OpenResult opened = network->open(diagnostics);
    ASSERT_EQ(opened.outcome, OpenResult::Outcome::Opened);
    exchange(*opened.transport);
  }
  // Both sessions report into the same diagnostics, so equality with a single message proves that
  // the second open kept quiet.
  EXPECT_EQ(diagnostics.standardError, "WBU_TRACE: " + missing.string() + ": " + std::strerror(ENOENT) +
                                           "; the traffic goes untraced\n");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(Tracing, NothingIsOpenedWhenTheNetworkDoesNotOpen) {
  // The inner network's outcome must come through as it is, and the trace file must not be created
  // ahead of a successful open.
  segment.failOpen(OpenResult::Outcome::HostAddressUnavailable);
  auto network = tracing(file);
  EXPECT_EQ(network->open(diagnostics).outcome, OpenResult::Outcome::HostAddressUnavailable);
  EXPECT_FALSE(std::filesystem::exists(file));
}

#ifndef _WIN32
// With a umask of 0 the mode seen is the mode the tracer asked for. Under 077 even a request for
// 0666 would come out as 0600 and the test would prove nothing.
TEST_F(Tracing, ANewFileIsTheOwnersAlone) {
  const mode_t previous = ::umask(0);  // even where the user lets everyone read new files
  auto network = tracing(file);
  const OpenResult opened = network->open(diagnostics);
  ::umask(previous);
  // The umask belongs to the whole process, so it is restored before any assertion can leave the
  // test.
  ASSERT_EQ(opened.outcome, OpenResult::Outcome::Opened);
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(Tracing, RefusesASymbolicLinkAndWhatIsNoRegularFile) {
  const auto victim = directory.path() / "someone else's file";
  { std::ofstream(victim) << "kept\n"; }
  const auto link = directory.path() / "trace.txt";
  std::filesystem::create_symlink(victim, link);
  const auto pipe = directory.path() / "pipe";
  // ENXIO is what POSIX gives a non-blocking open for writing when the pipe has no reader; a
  // blocking open would hang the test here.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // A named pipe without a reader does not hold the program up.
  const std::vector<std::pair<std::filesystem::path, std::string>> refusals{
      {link, "is a symbolic link"},
      {"/dev/null", "is not a regular file"},
      {pipe, std::strerror(ENXIO)},
      {directory.path(), std::strerror(EISDIR)}};
  for (const auto& [path, problem] : refusals) {
    // A network reports its file problem only once, so each path gets a network and a capture of
    // its own.
    Captured refused;
    auto network = tracing(path);
    const OpenResult opened = network->open(refused);
    // A refused trace file costs only the trace: the network itself still opens.
    ASSERT_EQ(opened.outcome, OpenResult::Outcome::Opened) << path;
    EXPECT_EQ(refused.standardError,
              "WBU_TRACE: " + path.string() + ": " + problem + "; the traffic goes untraced\n");
  }
  // Nothing was appended through the link, nor was its target truncated.
  EXPECT_EQ(contentsOf(victim), "kept\n");
}
#endif

TEST(TraceEnvironment, TracesOnlyWhenTheVariableNamesAFile) {
  VirtualSegment segment;
  // No setting and an empty one must both leave the network untraced.
  for (const std::optional<std::string>& setting :
       {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    com::test::ScopedEnv variable(kTraceVariable, setting);
    auto network = segment.network();
    // Taken before the move, so that getting the same pointer back proves no decorator was put
    // around the network.
    const Network* plain = network.get();
    EXPECT_EQ(tracedFromEnvironment(std::move(network)).get(), plain);
  }
  com::test::ScopedEnv variable(kTraceVariable, "trace.txt");
  // The network is never opened, so the relative path leaves no trace.txt in the working
  // directory.
  EXPECT_NE(dynamic_cast<TracingNetwork*>(tracedFromEnvironment(segment.network()).get()), nullptr);
}

TEST(TraceTimestamp, IsUtcToTheMicrosecond) {
  EXPECT_EQ(traceTimestamp(system_clock::time_point{sys_days{2024y / May / 17} + 9h + 30min + 2s + 125us}),
            "2024-05-17T09:30:02.000125Z");
  // The last microsecond of a year must be cut to six digits and not rounded up into 2000; the
  // case above checks the leading zeros, 125 becoming 000125.
  EXPECT_EQ(traceTimestamp(
                system_clock::time_point{sys_days{1999y / December / 31} + 23h + 59min + 59s + 999999us}),
            "1999-12-31T23:59:59.999999Z");
}

}  // namespace
}  // namespace wbu::transport
