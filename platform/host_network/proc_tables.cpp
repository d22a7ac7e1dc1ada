/*
 * Parses the kernel's text tables under /proc into port holders and the default route, with all
 * input coming through the ProcFiles it is given. Both look-ups split a table into rows of words
 * and convert the words strictly, so a row that is short or malformed is skipped rather than
 * failing the whole look-up. Finding a port's holders takes two stages: the socket tables give
 * inodes and users, then the descriptor links of each process tie those inodes to process ids.
 */
#include "host_network/proc_tables.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <sstream>

namespace wbu::platform {
namespace {

std::vector<std::vector<std::string>> rowsAfterHeading(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(std::move(word));
    if (!row.empty()) rows.push_back(std::move(row));
  }
  return rows;
}

// The whole text must be a number that fits T: empty text, trailing characters and overflow all
// give nothing. In base 16, "0035" is 53, while "10000" is too large for a 16-bit port.
template <typename T>
std::optional<T> number(std::string_view text, int base) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

struct Socket {
  std::uint64_t inode;
  unsigned uid;
};

// Rows "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...", the local
// address ADDRESS:PORT in hexadecimal.
void collectSockets(const std::string& table, std::uint16_t port, std::vector<Socket>& sockets) {
  for (const auto& row : rowsAfterHeading(table)) {
    // The inode is the tenth word, row[9].
    if (row.size() < 10) continue;
    const std::string& local = row[1];
    const auto colon = local.rfind(':');
    if (colon == std::string::npos) continue;
    const auto localPort = number<std::uint16_t>(std::string_view(local).substr(colon + 1), 16);
    const auto uid = number<unsigned>(row[7], 10);
    const auto inode = number<std::uint64_t>(row[9], 10);
    // A port that did not parse is an empty optional, which never equals `port`, so such a row
    // drops out here.
    if (localPort == port && uid && inode) sockets.push_back({*inode, *uid});
  }
}

// Picks the process folders out of /proc, which also holds names such as "net" and "self".
bool allDigits(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string programName(ProcFiles& files, const std::string& pid) {
  std::string name = files.read("/proc/" + pid + "/comm").value_or("");
  // The kernel ends comm with a newline. A process that has ended meanwhile gives an empty name.
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

}  // namespace

std::vector<PortHolder> findUdpPortHolders(std::uint16_t port, ProcFiles& files) {
  std::vector<Socket> sockets;
  for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
    if (const auto text = files.read(table)) collectSockets(*text, port, sockets);
  }
  std::vector<PortHolder> holders;
  // Without a socket to look for, the costly walk through every process is spared.
  if (sockets.empty()) return holders;
  for (const std::string& pid : files.entries("/proc")) {
    if (!allDigits(pid)) continue;
    const std::string folder = "/proc/" + pid + "/fd";
    for (const std::string& fd : files.entries(folder)) {
      const auto target = files.link(folder + "/" + fd);
      if (!target) continue;
      for (const Socket& socket : sockets) {
        if (*target != "socket:[" + std::to_string(socket.inode) + "]") continue;
        // A process can hold one socket through several descriptors, and is listed once for it.
        // Another process sharing the socket, such as a forked child, gets an entry of its own.
        const bool listed = std::any_of(holders.begin(), holders.end(), [&](const PortHolder& holder) {
          return holder.inode == socket.inode && holder.pid == number<int>(pid, 10);
        });
        if (!listed)
          holders.push_back({socket.inode, socket.uid, number<int>(pid, 10), programName(files, pid)});
      }
    }
  }
  // Runs after the whole scan, when a socket still without an entry is known to have no visible
  // holder. It is reported with its user but no pid.
  for (const Socket& socket : sockets) {
    const bool seen = std::any_of(holders.begin(), holders.end(),
                                  [&](const PortHolder& holder) { return holder.inode == socket.inode; });
    if (!seen) holders.push_back({socket.inode, socket.uid, std::nullopt, {}});
  }
  return holders;
}

// Rows "Iface Destination Gateway Flags RefCnt Use Metric Mask ...", addresses as the kernel
// prints the network-order word: in hexadecimal, as the host reads it from memory.
std::optional<DefaultRoute> findDefaultRoute(ProcFiles& files) {
  constexpr unsigned kRouteUp = 0x1;  // RTF_UP
  const auto text = files.read("/proc/net/route");
  if (!text) return std::nullopt;
  for (const auto& row : rowsAfterHeading(*text)) {
    if (row.size() < 8) continue;
    const auto destination = number<std::uint32_t>(row[1], 16);
    const auto gateway = number<std::uint32_t>(row[2], 16);
    const auto flags = number<unsigned>(row[3], 16);
    const auto mask = number<std::uint32_t>(row[7], 16);
    if (destination == 0u && mask == 0u && gateway && flags && (*flags & kRouteUp) != 0) {
      return DefaultRoute{row[0], ntohl(*gateway)};
    }
  }
  return std::nullopt;
}

}  // namespace wbu::platform
