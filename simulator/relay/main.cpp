// wbufault: a UDP relay between wbu and wbusim on the loopback segment that loses, delays,
// duplicates, cuts and corrupts the datagrams it carries, for fault runs over real sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Which faults carry applies. An empty optional switches its fault off, which a 0 does not:
// cutting to 0 bytes leaves an empty datagram, and offset 0 is the first byte.
struct Faults {
  double dropShare = 0.0;  // each direction
  int delayMs = 0;         // bridges to workstation
  bool duplicate = false;
  std::optional<std::size_t> truncateTo;
  std::optional<std::size_t> flipByte;
};

// A signal handler may write a volatile sig_atomic_t, so the handler only sets this flag and the
// main loop does the stopping.
volatile sig_atomic_t stopRequested = 0;
void requestStop(int) { stopRequested = 1; }

int boundSocket(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  const int enable = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  // Without SO_BROADCAST the system refuses to send to a broadcast address.
  if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &enable, sizeof enable) != 0 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // close may overwrite errno, so the cause is saved first.
    const int error = errno;
    ::close(fd);
    throw std::runtime_error(std::string("bind: ") + std::strerror(error));
  }
  return fd;
}

// A datagram waiting for its time. It owns its bytes, since the receive buffer is reused at once,
// but only borrows the socket, which main closes.
struct Pending {
  int fd;
  std::uint16_t port;
  std::vector<std::uint8_t> bytes;
};

// Holds datagrams between arrival and sending. carry applies the faults and queues without
// sending; sendDue sends and says how long the caller may wait, so it has to be called again after
// each round of carry. The queue is ordered by due time, and equal times keep their order of
// arrival.
class Relay {
 public:
  Relay(std::uint32_t broadcast, Faults faults, std::uint32_t seed)
      : broadcast_(broadcast), faults_(faults), random_(seed) {}

  // Carries one datagram to `port` through the faults; replies are those going to the workstation.
  void carry(int fd, std::uint16_t port, std::vector<std::uint8_t> bytes, bool reply) {
    // The draw is at least 0 and below 1, so a share of 0 loses nothing and a share of 1 loses
    // everything. There is one draw per datagram in either direction, so the same seed and order
    // of arrival give the same losses.
    if (std::uniform_real_distribution<double>(0.0, 1.0)(random_) < faults_.dropShare) return;
    // Cutting comes before flipping, so an offset beyond the cut has no effect: with both set to
    // 8, the last byte left is at offset 7 and nothing is inverted.
    if (reply && faults_.truncateTo && bytes.size() > *faults_.truncateTo) bytes.resize(*faults_.truncateTo);
    if (reply && faults_.flipByte && *faults_.flipByte < bytes.size()) bytes[*faults_.flipByte] ^= 0xFF;
    const auto due = Clock::now() + std::chrono::milliseconds(reply ? faults_.delayMs : 0);
    // Both copies get the same due time and so leave one right after the other.
    for (int copy = 0; copy < (reply && faults_.duplicate ? 2 : 1); ++copy)
      queue_.insert({due, {fd, port, bytes}});
  }

  // Sends what is due; the time until the next datagram is, in milliseconds, or -1.
  int sendDue() {
    // The time is read once for the whole call, so whatever is still queued after the loop is due
    // later than it and the wait below is positive.
    const auto now = Clock::now();
    while (!queue_.empty() && queue_.begin()->first <= now) {
      const Pending& pending = queue_.begin()->second;
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(broadcast_);
      address.sin_port = htons(pending.port);
      if (::sendto(pending.fd, pending.bytes.data(), pending.bytes.size(), 0,
                   reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        std::perror("wbufault: sendto");
      }
      // A datagram is removed even when sending failed. Otherwise the loop would try the same one
      // again without end. The reference taken above is invalid from here on.
      queue_.erase(queue_.begin());
    }
    if (queue_.empty()) return -1;
    // Rounded up: 0.4 ms becomes 1. Rounded down it would be 0, and the caller's poll would return
    // at once, over and over, until the datagram is due.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(queue_.begin()->first - now);
    return static_cast<int>(wait.count());
  }

 private:
  std::uint32_t broadcast_;
  Faults faults_;
  std::mt19937 random_;
  std::multimap<Clock::time_point, Pending> queue_;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"wbufault - a faulty UDP relay between wbu and wbusim on the loopback segment"};
  app.footer(
      "wbu's bridge port and wbusim's host port are the relay's two ports:\n"
      "  WBU_ENDPOINT=127.255.255.255:21002:21000 wbusim --count 3          (bridges on 21000)\n"
      "  wbufault --broadcast 127.255.255.255 --host-port 21001 --bridge-port 21000 \\\n"
      "           --from-host 21003 --from-bridges 21002 --drop-share 0.3\n"
      "  WBU_ENDPOINT=127.255.255.255:21001:21003 wbu scan                  (workstation on 21001)");
  std::string broadcastText;
  std::uint16_t hostPort = 0, bridgePort = 0, fromHost = 0, fromBridges = 0;
  std::uint32_t seed = 1;
  Faults faults;
  std::size_t truncateTo = 0, flipByte = 0;
  app.add_option("--broadcast", broadcastText, "Loopback broadcast address to relay on")->required();
  app.add_option("--host-port", hostPort, "Port the workstation listens on")->required();
  app.add_option("--bridge-port", bridgePort, "Port the bridges listen on")->required();
  app.add_option("--from-host", fromHost, "Port the workstation sends to")->required();
  app.add_option("--from-bridges", fromBridges, "Port the bridges send to")->required();
  app.add_option("--seed", seed, "Seed of the losses (default 1)");
  app.add_option("--drop-share", faults.dropShare, "Share of datagrams lost, each way")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--delay-ms", faults.delayMs, "Delay of the bridges' datagrams")
      ->check(CLI::NonNegativeNumber);
  app.add_flag("--duplicate", faults.duplicate, "The bridges' datagrams arrive twice");
  auto* truncate = app.add_option("--truncate", truncateTo, "Cut the bridges' datagrams to N bytes");
  auto* flip =
      app.add_option("--flip-byte", flipByte, "Invert the byte at this offset of the bridges' datagrams");
  // Returns from main by itself on bad arguments or after printing the help.
  CLI11_PARSE(app, argc, argv);
  // Asks whether the option was given, not for its value, because 0 is a meaningful length and
  // offset.
  if (*truncate) faults.truncateTo = truncateTo;
  if (*flip) faults.flipByte = flipByte;

  // Only the loopback network: this program must never put traffic on a real segment.
  in_addr parsed{};
  // inet_pton returns 1 only for a well-formed address. The address is in network order, so it is
  // converted before its top byte is compared with 127.
  if (::inet_pton(AF_INET, broadcastText.c_str(), &parsed) != 1 || (ntohl(parsed.s_addr) >> 24) != 127) {
    std::fprintf(stderr, "wbufault: --broadcast must be an address of 127.0.0.0/8\n");
    return 2;
  }
  try {
    // Each socket is bound to the port that one side sends to, so the socket a datagram arrives on
    // tells its direction.
    const int workstationSide = boundSocket(fromHost);
    const int bridgeSide = boundSocket(fromBridges);
    struct sigaction stop {};
    stop.sa_handler = requestStop;
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);
    Relay relay(ntohl(parsed.s_addr), faults, seed);
    std::printf("wbufault: relaying\n");
    // Output to a pipe or file is buffered in blocks, so without the flush a script waiting for
    // this line would not see it.
    std::fflush(stdout);
    std::array<pollfd, 2> sockets{{{workstationSide, POLLIN, 0}, {bridgeSide, POLLIN, 0}}};
    std::array<std::uint8_t, 65536> buffer{};
    while (!stopRequested) {
      // At most 100 ms, so that a stop request just before the wait is seen soon.
      const int due = relay.sendDue();
      // An empty queue (-1) waits 100 ms, a datagram due in 40 ms waits 40, and one due in 2500 ms
      // waits 100 and is looked at again.
      const int ready = ::poll(sockets.data(), sockets.size(), due < 0 ? 100 : std::min(due, 100));
      // EINTR only means that a signal came in. The sockets are then skipped, as ready is
      // negative, and the loop condition sees the stop request.
      if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
      for (const pollfd& socket : sockets) {
        if (ready <= 0 || !(socket.revents & POLLIN)) continue;
        // The buffer is larger than any UDP datagram over IPv4, so none is cut here. One datagram
        // per socket is read in a round; if more wait, the next poll returns at once.
        const ssize_t length = ::recv(socket.fd, buffer.data(), buffer.size(), 0);
        // A length of 0 is a valid empty datagram and is carried on; only errors are skipped.
        if (length < 0) continue;
        const bool fromWorkstation = socket.fd == workstationSide;
        // The datagram leaves through the socket it came in on, so its receiver sees as source
        // port the one the sender had addressed.
        relay.carry(socket.fd, fromWorkstation ? bridgePort : hostPort,
                    {buffer.begin(), buffer.begin() + length}, !fromWorkstation);
      }
    }
    ::close(workstationSide);
    ::close(bridgeSide);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "wbufault: %s\n", error.what());
    return 1;
  }
  return 0;
}
