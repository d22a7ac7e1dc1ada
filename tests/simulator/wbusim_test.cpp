// The real wbusim program on the loopback segment. It is always given WBU_ENDPOINT: nothing here
// may reach the protocol's own broadcast address.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "control_client.h"
#include "engine/generate.h"
#include "engine/text_forms.h"
#include "protocol/component_record.h"
#include "protocol/discovery.h"
#include "protocol/packet.h"
#include "test_support.h"

// POSIX leaves it to the program to declare this; Wbusim copies the environment from it for the
// child.
extern char** environ;

namespace wbu::sim {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::uint32_t kLoopbackBroadcast = 0x7FFFFFFF;  // 127.255.255.255
constexpr std::uint32_t kHostId = 0x7F000001;

// Never negative, because poll() takes a negative timeout as leave to wait forever. Parts of a
// millisecond are cut off, so 0.9 ms left gives 0 and poll() only looks once.
int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The workstation's end: bound to the host port, sending to the bridge port.
class LoopbackHost {
 public:
  explicit LoopbackHost(std::uint16_t hostPort) : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    // Without this option the system refuses to send to a broadcast address.
    const int enable = 1;
    ::setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &enable, sizeof enable);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Bound to any address, the socket takes datagrams sent to the broadcast address as well as
    // those sent to 127.0.0.1.
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(hostPort);
    // A failed bind is recorded, not thrown: the port search below relies on trying ports that may
    // be taken.
    bound_ = ::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
  }
  ~LoopbackHost() { ::close(socket_); }
  LoopbackHost(const LoopbackHost&) = delete;
  LoopbackHost& operator=(const LoopbackHost&) = delete;

  bool bound() const { return bound_; }

  // Returns void because ASSERT_EQ needs it. A failed send marks the test as failed but returns
  // only from this method; the test itself goes on.
  void send(std::span<const std::uint8_t> datagram, std::uint16_t bridgePort) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(kLoopbackBroadcast);
    to.sin_port = htons(bridgePort);
    ASSERT_EQ(::sendto(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                       sizeof to),
              static_cast<ssize_t>(datagram.size()));
  }

  // Gives nothing when the deadline passes or the receive fails. An empty datagram is still a
  // datagram and comes back as an empty vector.
  std::optional<std::vector<std::uint8_t>> receive(Clock::time_point deadline) {
    pollfd descriptor{socket_, POLLIN, 0};
    if (::poll(&descriptor, 1, remainingMs(deadline)) != 1) return std::nullopt;
    std::vector<std::uint8_t> buffer(protocol::kMaxDatagram);
    const ssize_t length = ::recv(socket_, buffer.data(), buffer.size(), 0);
    if (length < 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
  }

 private:
  int socket_;
  bool bound_ = false;
};

// Tries the port by binding it. The probe closes on return, which leaves the port for wbusim to
// bind.
bool portIsFree(std::uint16_t port) {
  LoopbackHost probe(port);
  return probe.bound();
}

// The host end bound to a free port whose next port, the bridge port, is free too. Ports come
// from the process id, so that parallel test runs keep apart; `base` keeps the tests of one run
// apart.
struct HostEnd {
  // Null when no free pair was found; tests check it before they use the ports.
  std::unique_ptr<LoopbackHost> host;
  std::uint16_t hostPort = 0;
  std::uint16_t bridgePort() const { return static_cast<std::uint16_t>(hostPort + 1); }
};

HostEnd bindHostEnd(int base) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    // With base 20000 and process id 12345 the first try is 20000 + 345 * 40 = 33800, with 33801
    // for the bridges. The largest result for the bases used here is about 60100, which still fits
    // a port number. Steps of two keep the pairs from overlapping.
    const auto hostPort = static_cast<std::uint16_t>(base + (::getpid() % 1000) * 40 + attempt * 2);
    if (!portIsFree(static_cast<std::uint16_t>(hostPort + 1))) continue;
    // The host port stays bound from here on, unlike the bridge port, which was only probed.
    auto host = std::make_unique<LoopbackHost>(hostPort);
    if (host->bound()) return {std::move(host), hostPort};
  }
  return {};
}

// wbusim as a child process with its output on pipes.
class Wbusim {
 public:
  Wbusim(const std::vector<std::string>& arguments, const std::string& endpoint) {
    int out[2], err[2];
    // The pipe ends close by themselves when the child starts its program. Only the copies made
    // onto its standard output and error stay open, since dup2 does not carry the close-on-exec
    // flag over.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    out_ = out[0];
    err_ = err[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

    std::vector<std::string> argv{WBUSIM_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The test's endpoint goes in first and an inherited one is skipped below, so the child sees
    // exactly one WBU_ENDPOINT, whatever the caller's environment holds.
    std::vector<std::string> env{"WBU_ENDPOINT=" + endpoint};
    for (char** variable = environ; *variable != nullptr; ++variable) {
      if (!std::string_view(*variable).starts_with("WBU_ENDPOINT=")) env.emplace_back(*variable);
    }
    // The pointer arrays are temporaries that last until the call returns, and the strings they
    // point into live in `argv` and `env`.
    const int spawned =
        posix_spawn(&pid_, WBUSIM_PATH, &actions, nullptr, pointers(argv).data(), pointers(env).data());
    // The parent gives up its write ends after the spawn. If it kept them, the pipes would never
    // report their end, and allOutput() would sit out its whole deadline after the child is gone.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // posix_spawn returns the error number itself, so the clean-up calls above cannot disturb it.
    if (spawned != 0) throw std::runtime_error("posix_spawn");
  }

  ~Wbusim() {
    // No stored status means the child has not been waited for: it is killed and reaped here, so a
    // failed test leaves no process behind. After a successful wait the process id may belong to
    // another process and must not be signalled.
    if (!exitStatus_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }
  Wbusim(const Wbusim&) = delete;
  Wbusim& operator=(const Wbusim&) = delete;

  // The first line of standard output that starts with prefix, read within the limit.
  std::optional<std::string> lineStartingWith(std::string_view prefix, std::chrono::milliseconds limit) {
    // One deadline covers the whole search, however many reads it takes.
    const auto deadline = Clock::now() + limit;
    for (;;) {
      // Lines are consumed as they are looked at, matching or not, so the next call goes on after
      // the last one returned. With "a\nwbusim: x\n0x" buffered and the prefix "wbusim", "a" is
      // dropped, the second line is returned and "0x" waits for its line end.
      for (std::size_t end; (end = output_.find('\n')) != std::string::npos;) {
        std::string line = output_.substr(0, end);
        output_.erase(0, end + 1);
        if (line.starts_with(prefix)) return line;
      }
      // Text without a line end is not returned, even when the output is over.
      if (!readSome(out_, output_, deadline)) return std::nullopt;
    }
  }

  void signal(int number) { ::kill(pid_, number); }

  // The exit code, or nothing when the process did not end normally within the limit.
  std::optional<int> exitCode(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs, so the loop looks every 10 ms and can
    // give up at the deadline. Then exitStatus_ stays empty and the destructor still kills the
    // child.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(10ms);
    }
    // Stored before the check below, so that a child ended by a signal also counts as reaped.
    exitStatus_ = status;
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
  }

  // Everything written to standard output and standard error; the process must have ended.
  std::string allOutput() {
    // Both pipes share these 5 s. Lines that lineStartingWith() has already consumed are missing
    // from the result.
    const auto deadline = Clock::now() + 5s;
    while (readSome(out_, output_, deadline)) {
    }
    while (readSome(err_, errors_, deadline)) {
    }
    return output_ + errors_;
  }

 private:
  // The result points into the strings, so the vector must outlive it unchanged. The closing null
  // marks the end of the list for posix_spawn.
  static std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
  }

  // Appends what arrives on the descriptor before the deadline; false at its end or the deadline.
  static bool readSome(int descriptor, std::string& into, Clock::time_point deadline) {
    pollfd wait{descriptor, POLLIN, 0};
    // poll() also reports a closed pipe as ready; the read then returns 0, which is how the end of
    // the output shows.
    if (::poll(&wait, 1, remainingMs(deadline)) != 1) return false;
    char buffer[4096];
    const ssize_t length = ::read(descriptor, buffer, sizeof buffer);
    if (length <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(length));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  // Standard output read so far and not yet consumed; it may end in the middle of a line.
  std::string output_;
  std::string errors_;
  // The raw status from waitpid, not the exit code. Empty until the child has been reaped.
  std::optional<int> exitStatus_;
};

std::string loopbackEndpoint(std::uint16_t hostPort, std::uint16_t bridgePort) {
  return "127.255.255.255:" + std::to_string(hostPort) + ":" + std::to_string(bridgePort);
}

TEST(WbusimProgram, ServesGeneratedBridgesOnTheLoopbackSegmentUntilSigterm) {
  const HostEnd end = bindHostEnd(20000);
  ASSERT_TRUE(end.host) << "no free pair of loopback ports";
  LoopbackHost* const host = end.host.get();
  const std::uint16_t hostPort = end.hostPort;
  const std::uint16_t bridgePort = end.bridgePort();

  Wbusim wbusim({"--count", "3", "--seed", "9", "--quiet"}, loopbackEndpoint(hostPort, bridgePort));
  // Requests go out only after this line; a datagram sent before the program listens would be
  // lost.
  const auto serving = wbusim.lineStartingWith("wbusim: serving", 10s);
  ASSERT_TRUE(serving) << wbusim.allOutput();
  EXPECT_THAT(*serving, HasSubstr("3 bridges on 127.255.255.255:" + std::to_string(bridgePort)));

  std::set<std::uint32_t> expected;
  // The same count and seed as on the command line yield the same bridges, so their ids are known
  // in advance.
  for (const auto& bridge : generateBridges(3, 9)) expected.insert(bridge.id);

  host->send(protocol::buildDiscoveryRequest(kHostId, 1), bridgePort);
  std::set<std::uint32_t> answered;
  const auto deadline = Clock::now() + 5s;
  // The set ignores a repeated answer, so the loop ends when three different ids are in or the
  // shared deadline passes. The comparison below then shows which id is missing or foreign.
  while (answered.size() < expected.size()) {
    const auto datagram = host->receive(deadline);
    if (!datagram) break;
    const auto record = protocol::parseDiscoveryAnswer(*datagram);
    ASSERT_TRUE(record);
    EXPECT_EQ(protocol::PacketView::read(*datagram)->destId, kHostId);
    answered.insert(record->id);
  }
  EXPECT_EQ(answered, expected);

  // A data request travels the same way: the firmware record of the first bridge.
  const std::uint32_t id = *expected.begin();
  // The password, its zero byte, then the one byte of the request itself.
  const std::vector<std::uint8_t> body{'p', 'u', 'b', 'l', 'i', 'c', 0, 108};
  // This goes to the broadcast address too; the id in the packet picks the one bridge that
  // replies.
  host->send(protocol::buildDataRequest(id, kHostId, 2, protocol::RequestCode::REQ_GET_COMPONENT, body),
             bridgePort);
  const auto reply = host->receive(Clock::now() + 5s);
  ASSERT_TRUE(reply);
  const auto packet = protocol::PacketView::read(*reply);
  ASSERT_TRUE(packet && protocol::isDataReplyFrom(*packet, id));
  const auto data = protocol::dataReplyData(*reply);
  // Checked first, since taking a fixed-size part of shorter data is undefined.
  ASSERT_EQ(data.size(), protocol::ComponentRecord::kSize);
  const auto record = protocol::ComponentRecord::fromNetwork(data.first<protocol::ComponentRecord::kSize>());
  EXPECT_EQ(record.major, kDefaultFirmware.major);
  EXPECT_EQ(record.minor, kDefaultFirmware.minor);

  wbusim.signal(SIGTERM);
  // Code 0 shows that the program handled the signal and ended by itself; death by the signal
  // would give no exit code.
  EXPECT_EQ(wbusim.exitCode(5s), 0);
}

TEST(WbusimProgram, BridgesKeepAnsweringWhileAControlClientSendsItsCommandSlowly) {
  // Another base than the test before, so that the two start their port search at different pairs.
  const HostEnd end = bindHostEnd(20004);
  ASSERT_TRUE(end.host) << "no free pair of loopback ports";
  const com::test::TempDir directory;
  const std::string controlPath = (directory.path() / "wbusim.ctl").string();
  Wbusim wbusim({"--count", "1", "--quiet", "--control", controlPath},
                loopbackEndpoint(end.hostPort, end.bridgePort()));
  ASSERT_TRUE(wbusim.lineStartingWith("wbusim: serving", 10s)) << wbusim.allOutput();

  test::ControlClient slow(controlPath);
  ASSERT_TRUE(slow.connected());
  ASSERT_TRUE(slow.send("{\"command\": \"li"));
  // More requests than wbusim takes without stopping to look at its control socket: it has
  // seen the half-sent command before the last of them is answered.
  for (std::uint16_t sequence = 1; sequence <= 80; ++sequence) {
    // One request at a time: each must be answered before the next is sent, so a bridge held up by
    // the slow client fails at that request.
    end.host->send(protocol::buildDiscoveryRequest(kHostId, sequence), end.bridgePort());
    const auto answer = end.host->receive(Clock::now() + 5s);
    ASSERT_TRUE(answer && protocol::parseDiscoveryAnswer(*answer)) << "request " << sequence;
  }
  // Does not wait: an early answer or a closed connection would show here.
  slow.take();
  EXPECT_FALSE(slow.closed());
  EXPECT_EQ(slow.received(), "") << "the half-sent command was answered";

  ASSERT_TRUE(slow.send("st\"}\n"));
  // wbusim runs on its own clock, so unlike the take() above this has to wait for the answer.
  slow.takeLine(Clock::now() + 5s);
  EXPECT_THAT(slow.received(), HasSubstr("\"ok\":true"));
  // No seed is given on the command line, so this holds only while the program's default seed is
  // 1.
  EXPECT_THAT(slow.received(), HasSubstr(formatId(generateBridges(1, 1)[0].id)));

  wbusim.signal(SIGTERM);
  EXPECT_EQ(wbusim.exitCode(5s), 0);
}

TEST(WbusimProgram, UpgradeFaultOptionsHoldForEveryBridge) {
  std::uint16_t bridgePort = 0;
  for (int attempt = 0; attempt < 50 && bridgePort == 0; ++attempt) {
    // Only the bridge port has to be free: this test sends no datagrams and just names the port
    // below it as the host port.
    const auto candidate = static_cast<std::uint16_t>(20021 + (::getpid() % 1000) * 40 + attempt * 2);
    if (portIsFree(candidate)) bridgePort = candidate;
  }
  ASSERT_NE(bridgePort, 0) << "no free loopback port";

  Wbusim wbusim({"--count", "2", "--refuse-announcement", "--drop-block", "3", "--drop-block-share", "0.25",
                 "--refuse-block", "5", "--refuse-final-checksum"},
                loopbackEndpoint(static_cast<std::uint16_t>(bridgePort - 1), bridgePort));
  // The table lists each bridge with its faults.
  for (int row = 0; row < 2; ++row) {
    // Each call consumes the row it returns, so the two rounds see two different rows. The rows
    // must be read before the serving line, as the search for that line drops whatever precedes
    // it.
    const auto line = wbusim.lineStartingWith("0x", 10s);
    ASSERT_TRUE(line) << wbusim.allOutput();
    // The share 0.25 is shown as 25%, and the faults appear in the order of the options above.
    EXPECT_THAT(*line,
                HasSubstr("refuses announcements, drops block 3 once, drops 25% of blocks, refuses block 5, "
                          "refuses final checksums"));
  }
  ASSERT_TRUE(wbusim.lineStartingWith("wbusim: serving", 10s));
  wbusim.signal(SIGTERM);
  EXPECT_EQ(wbusim.exitCode(5s), 0);
}

TEST(WbusimProgram, BlockNumbersCountFromOne) {
  // Fixed ports are enough, as the program should end on the bad option before it serves anything.
  Wbusim wbusim({"--count", "1", "--refuse-block", "0"}, "127.255.255.255:20035:20036");
  const auto code = wbusim.exitCode(10s);
  // Separates a program that is still running or was killed from one that ended with a code.
  ASSERT_TRUE(code);
  EXPECT_NE(*code, 0);
  const auto output = wbusim.allOutput();
  EXPECT_THAT(output, HasSubstr("--refuse-block"));
  EXPECT_THAT(output, Not(HasSubstr("serving")));
}

TEST(WbusimProgram, MalformedEndpointIsRefusedBeforeAnythingIsServed) {
  // The endpoint has one port where address, host port and bridge port are expected.
  Wbusim wbusim({"--count", "1"}, "127.255.255.255:20035");
  EXPECT_EQ(wbusim.exitCode(10s), 2);
  const auto output = wbusim.allOutput();
  EXPECT_THAT(output, HasSubstr("WBU_ENDPOINT"));
  EXPECT_THAT(output, Not(HasSubstr("serving")));
}

}  // namespace
}  // namespace wbu::sim
