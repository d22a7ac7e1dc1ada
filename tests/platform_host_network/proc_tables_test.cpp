/*
 * Checks how the holders of a UDP port and the default route are worked out from /proc, with an
 * in-memory /proc in place of the kernel's. Each case fills a fresh FakeProcFiles, whose maps
 * answer by full path, and compares what the search returns with the expected values. A port
 * holder is joined from two sources: a socket table row gives the inode and uid, and a descriptor
 * link "socket:[inode]" leads to the pid and program name. The route test needs a single file,
 * /proc/net/route.
 */
#include "host_network/proc_tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace wbu::platform {
namespace {

// /proc as a test describes it: files, folders and links; anything else cannot be read.
class FakeProcFiles final : public ProcFiles {
 public:
  std::optional<std::string> read(const std::string& path) override {
    const auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second;
  }
  // A folder that was not described gives an empty list, so here, unlike in read and link, "cannot
  // be listed" and "empty" look the same.
  std::vector<std::string> entries(const std::string& folder) override {
    const auto found = folders.find(folder);
    return found == folders.end() ? std::vector<std::string>{} : found->second;
  }
  std::optional<std::string> link(const std::string& path) override {
    const auto found = links.find(path);
    if (found == links.end()) return std::nullopt;
    return found->second;
  }

  // A process with its name and the link targets of its descriptors 0, 1, ...
  void process(const std::string& pid, const std::string& name, const std::vector<std::string>& targets) {
    // Appending keeps the processes in the order a case adds them, and the expected holders are
    // compared by index. The name gets a newline, as the kernel ends comm with one; the expected
    // program names have none.
    folders["/proc"].push_back(pid);
    files["/proc/" + pid + "/comm"] = name + "\n";
    auto& fds = folders["/proc/" + pid + "/fd"];
    for (std::size_t fd = 0; fd < targets.size(); ++fd) {
      fds.push_back(std::to_string(fd));
      links["/proc/" + pid + "/fd/" + std::to_string(fd)] = targets[fd];
    }
  }

  std::map<std::string, std::string> files;
  std::map<std::string, std::vector<std::string>> folders;
  std::map<std::string, std::string> links;
};

constexpr const char* kUdpHeading =
    "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref "
    "pointer drops\n";
constexpr const char* kUdp6Heading =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue "
    "tr "
    "tm->when retrnsmt   uid  timeout inode ref pointer drops\n";

// A row of /proc/net/udp: port 32000 is 7D00.
std::string udpRow(const std::string& local, unsigned uid, std::uint64_t inode) {
  // The row joins tx_queue and rx_queue with a colon, and likewise tr and tm->when, so it has
  // fewer columns than the heading has names: split at blanks, the uid is the eighth and the inode
  // the tenth.
  return "  123: " + local + " 00000000:0000 07 00000000:00000000 00:00000000 00000000 " +
         std::to_string(uid) + "        0 " + std::to_string(inode) + " 2 0000000000000000 0\n";
}

TEST(ProcTables, PortHoldersFromTheSocketTablesAndTheDescriptors) {
  struct Case {
    const char* what;
    std::function<void(FakeProcFiles&)> describe;
    std::vector<PortHolder> holders;
  };
  const auto holder = [](std::uint64_t inode, unsigned uid, std::optional<int> pid, std::string program) {
    return PortHolder{inode, uid, pid, std::move(program)};
  };
  const Case cases[] = {
      {"nothing on the port",
       [](FakeProcFiles& proc) {
         // 7D01 is port 32001, one above the port searched for, so wbusim must not be reported
         // although it holds the socket with this inode.
         proc.files["/proc/net/udp"] = kUdpHeading + udpRow("00000000:7D01", 0, 4242);
         proc.process("1234", "wbusim", {"/dev/null", "socket:[4242]"});
       },
       {}},
      {"a process of this user's",
       [](FakeProcFiles& proc) {
         // Both rows have a process behind them, but only the second is on 7D00: inode 17 and bash
         // must drop out, and 4242 must lead past the null device and the pipe to process 1234.
         proc.files["/proc/net/udp"] =
             kUdpHeading + udpRow("0100007F:7D01", 0, 17) + udpRow("00000000:7D00", 1000, 4242);
         proc.process("88", "bash", {"/dev/pts/0", "socket:[17]"});
         proc.process("1234", "wbusim", {"/dev/null", "pipe:[5]", "socket:[4242]"});
       },
       {holder(4242, 1000, 1234, "wbusim")}},
      {"an IPv6 socket, shared by a parent and its child",
       [](FakeProcFiles& proc) {
         // The IPv4 table has no rows, so the holders can come only from udp6, where the address
         // before the port has 32 digits instead of 8. One inode open in two processes gives two
         // holders.
         proc.files["/proc/net/udp"] = kUdpHeading;
         proc.files["/proc/net/udp6"] = kUdp6Heading + udpRow("00000000000000000000000000000000:7D00", 0, 99);
         proc.process("500", "python3", {"socket:[99]"});
         proc.process("501", "python3", {"/dev/null", "socket:[99]"});
         proc.folders["/proc"].push_back("self");  // not a process folder of its own
       },
       {holder(99, 0, 500, "python3"), holder(99, 0, 501, "python3")}},
      {"another user's process, whose descriptors cannot be read",
       [](FakeProcFiles& proc) {
         // The uid and inode come from the table alone, so the socket is still reported when no
         // descriptor leads to it, with no pid and an empty program name.
         proc.files["/proc/net/udp"] = kUdpHeading + udpRow("00000000:7D00", 1001, 777);
         proc.folders["/proc"].push_back("900");  // /proc/900/fd cannot be listed
       },
       {holder(777, 1001, std::nullopt, "")}},
      {"rows that are cut or malformed",
       [](FakeProcFiles& proc) {
         // The first row ends after the state and the second has a port that is not hexadecimal;
         // both are skipped without losing the good row after them. The heading is made a string
         // first because two character pointers cannot be added.
         proc.files["/proc/net/udp"] = std::string(kUdpHeading) + "  1: 00000000:7D00 00000000:0000 07\n" +
                                       "  2: 00000000:XYZ 00000000:0000 07 0:0 0:0 0 0 0 55 2 0 0\n" +
                                       udpRow("00000000:7D00", 0, 66);
         proc.process("10", "wbu", {"socket:[66]"});
       },
       {holder(66, 0, 10, "wbu")}},
      {"no socket tables at all", [](FakeProcFiles&) {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeProcFiles proc;
    c.describe(proc);
    const auto holders = findUdpPortHolders(32000, proc);
    // Stops the case on a different count, since the loop below indexes the expected holders by
    // the size of the found ones.
    ASSERT_EQ(holders.size(), c.holders.size());
    for (std::size_t i = 0; i < holders.size(); ++i) {
      EXPECT_EQ(holders[i].inode, c.holders[i].inode);
      EXPECT_EQ(holders[i].uid, c.holders[i].uid);
      EXPECT_EQ(holders[i].pid, c.holders[i].pid);
      EXPECT_EQ(holders[i].program, c.holders[i].program);
    }
  }
}

// The kernel prints each network-order address as the host reads the word: on this (little-endian)
// machine 10.0.2.2 is 0202000A.
TEST(ProcTables, DefaultRouteIsTheFirstUpRouteToEverywhere) {
  const std::string heading =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  struct Case {
    const char* what;
    std::optional<std::string> table;
    std::optional<std::string> interfaceName;
    std::uint32_t gateway;
  };
  const Case cases[] = {
      {"a gateway",
       heading + "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n" +
           "eth0\t00000000\t0202000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
       "eth0", 0x0A000202},
      {"the route that is down is passed over",
       heading + "wlan0\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n" +
           "veth1\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n",
       "veth1", 0},
      {"only a network route", heading + "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n",
       std::nullopt, 0},
      {"a malformed row", heading + "eth0\t00000000\tzz\t0003\t0\t0\t0\t00000000\t0\t0\t0\neth0\t0\n",
       std::nullopt, 0},
      {"no table", std::nullopt, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeProcFiles proc;
    if (c.table) proc.files["/proc/net/route"] = *c.table;
    const auto route = findDefaultRoute(proc);
    // Once this holds, a found route implies an expected name, so the dereference below is valid.
    // The gateway is not compared in the cases without a route.
    ASSERT_EQ(route.has_value(), c.interfaceName.has_value());
    if (route) {
      EXPECT_EQ(route->interfaceName, *c.interfaceName);
      EXPECT_EQ(route->gateway, c.gateway);
    }
  }
}

}  // namespace
}  // namespace wbu::platform
