// Two real copies of tarnwell on one X display: the second one ends without a window and brings
// the first to the front; a killed first copy leaves nothing that keeps the next one out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "process.h"

namespace wbu::testing {
namespace {

using namespace std::chrono_literals;

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    // Xvfb picks a free display itself and names it on its standard output: a number of our own
    // choosing could be another suite's server.
    xvfb = std::make_unique<Process>(
        std::vector<std::string>{XVFB_PROGRAM, "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
        EnvironmentChanges{}, directory.path(), "xvfb");
    ASSERT_TRUE(xvfb->waitForOutput("\n")) << "Xvfb did not start: " << xvfb->errors();
    display = ":" + xvfb->output().substr(0, xvfb->output().find('\n'));
    const auto runtime = directory.path() / "runtime";
    std::filesystem::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    const std::string port = std::to_string(24000 + (::getpid() % 3000) * 2);
    const std::string bridgePort = std::to_string(24001 + (::getpid() % 3000) * 2);
    environment = {{"DISPLAY", display},
                   {"XDG_RUNTIME_DIR", runtime.string()},
                   {"WBU_REGISTRY", (directory.path() / "registry.txt").string()},
                   {"WBU_ENDPOINT", "127.255.255.255:" + port + ":" + bridgePort},
                   {"QT_QPA_PLATFORM", "xcb"}};
    Process registration({REGSVR_PROGRAM, WBU_CORE_MODULE}, environment, directory.path(), "regsvr");
    ASSERT_EQ(registration.wait(), 0) << registration.errors();
    ASSERT_TRUE(waitFor([&] { return xdotool({"getmouselocation"}).exitCode == 0; })) << "Xvfb did not start";
  }

  // Xvfb cleans up its display lock when asked to end.
  void TearDown() override {
    if (xvfb) xvfb->stop();
  }

  struct Result {
    int exitCode;
    std::string output;
  };
  Result xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), XDOTOOL_PROGRAM);
    Process process(arguments, environment, directory.path(), "xdotool");
    const int exitCode = process.wait();
    return {exitCode, process.output()};
  }
  // The ids of the visible top-level windows with this name.
  std::vector<std::string> windowsNamed(const std::string& name) {
    std::vector<std::string> ids;
    std::istringstream lines(xdotool({"search", "--onlyvisible", "--name", "^" + name + "$"}).output);
    for (std::string line; std::getline(lines, line);) ids.push_back(line);
    return ids;
  }
  // The top-level windows, top of the stack first, as decimal ids.
  std::vector<std::string> stackingOrder() {
    Process process({XWININFO_PROGRAM, "-root", "-children"}, environment, directory.path(), "xwininfo");
    process.wait();
    std::vector<std::string> ids;
    std::istringstream lines(process.output());
    for (std::string line; std::getline(lines, line);) {
      const auto start = line.find("0x");
      if (start == std::string::npos || line.find("children") != std::string::npos) continue;
      ids.push_back(std::to_string(std::stoul(line.substr(start), nullptr, 16)));
    }
    return ids;
  }
  // Whether a is stacked above b.
  bool above(const std::string& a, const std::string& b) {
    const auto order = stackingOrder();
    const auto at = [&](const std::string& id) {
      return std::find(order.begin(), order.end(), id) - order.begin();
    };
    return at(b) < static_cast<std::ptrdiff_t>(order.size()) && at(a) < at(b);
  }

  template <typename Condition>
  static bool waitFor(Condition condition, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // The windows of tarnwell in the stack (its progress window among them while it scans).
  std::vector<std::string> programWindows() {
    Process process({XWININFO_PROGRAM, "-root", "-children"}, environment, directory.path(), "xwininfo");
    process.wait();
    std::vector<std::string> ids;
    std::istringstream lines(process.output());
    for (std::string line; std::getline(lines, line);) {
      if (line.find("(\"tarnwell\" \"tarnwell\")") == std::string::npos) continue;
      ids.push_back(std::to_string(std::stoul(line.substr(line.find("0x")), nullptr, 16)));
    }
    return ids;
  }
  // The main window of the one running copy, once its first scan (no bridge answers: 6 s) is
  // over and the progress window gone.
  std::string mainWindowAfterTheScan(Process& copy) {
    EXPECT_TRUE(waitFor([&] { return programWindows().size() == 2; })) << "no progress window" << copy.errors();
    EXPECT_TRUE(waitFor([&] { return programWindows().size() == 1; })) << copy.errors();
    const auto windows = programWindows();
    return windows.size() == 1 ? windows.front() : std::string();
  }

  std::unique_ptr<Process> tarnwell(const std::string& name) {
    return std::make_unique<Process>(std::vector<std::string>{TARNWELL_PROGRAM}, environment,
                                     directory.path(), name);
  }

  com::test::TempDir directory;
  std::string display;
  EnvironmentChanges environment;
  std::unique_ptr<Process> xvfb;
};

TEST_F(SingleInstance, TheSecondCopyEndsUnseenAndRaisesTheFirst) {
  auto first = tarnwell("first");
  const std::string firstWindow = mainWindowAfterTheScan(*first);
  ASSERT_FALSE(firstWindow.empty());

  // Another program's window comes over it.
  Process other({XLOGO_PROGRAM, "-name", "other"}, environment, directory.path(), "other");
  ASSERT_TRUE(waitFor([&] { return windowsNamed("other").size() == 1; }));
  const std::string otherWindow = windowsNamed("other").front();
  ASSERT_TRUE(above(otherWindow, firstWindow));

  auto second = tarnwell("second");
  ASSERT_TRUE(second->waitForExit(20s)) << "the second copy keeps running";
  EXPECT_EQ(second->wait(), 0) << second->errors();
  EXPECT_EQ(programWindows(), std::vector<std::string>{firstWindow}) << "the second copy showed no window";
  EXPECT_TRUE(waitFor([&] { return above(firstWindow, otherWindow); }, 5s))
      << "the first copy came to the front";
  EXPECT_FALSE(first->waitForExit(0ms)) << "the first copy runs on";
}

TEST_F(SingleInstance, AKilledFirstCopyLeavesNothingThatKeepsTheNextOneOut) {
  auto first = tarnwell("first");
  ASSERT_TRUE(waitFor([&] { return !windowsNamed("Tarnwell").empty(); })) << first->errors();
  first->kill(SIGKILL);
  first->wait();
  ASSERT_TRUE(waitFor([&] { return windowsNamed("Tarnwell").empty(); }));

  auto next = tarnwell("next");
  EXPECT_TRUE(waitFor([&] { return !windowsNamed("Tarnwell").empty(); })) << next->errors();
  EXPECT_FALSE(next->waitForExit(0ms)) << "it runs as the first copy";
}

// The two ways the program ends on its own, each after its box: the network layer fails (here: the
// host port is taken), or the component is not registered. Either way the marker goes with it.
TEST_F(SingleInstance, AFailingNetworkAndAMissingComponentEndTheProgramAfterTheirBox) {
  struct Case {
    const char* title;
    EnvironmentChanges change;
    int exitCode;
  };
  const std::string hostPort =
      environment.at("WBU_ENDPOINT")->substr(std::string("127.255.255.255:").size(), 5);
  // A simulator with no bridges, bound to the program's host port.
  Process holder({WBUSIM_PROGRAM, "--count", "0"}, {{"WBU_ENDPOINT", "127.255.255.255:1:" + hostPort}},
                 directory.path(), "holder");
  ASSERT_TRUE(holder.waitForOutput("wbusim: serving")) << holder.errors();
  for (const Case& c :
       {Case{"System Error", {}, 3},
        Case{"DLL not registered", {{"WBU_REGISTRY", (directory.path() / "empty.txt").string()}}, 2}}) {
    SCOPED_TRACE(c.title);
    EnvironmentChanges changed = environment;
    for (const auto& [name, value] : c.change) changed[name] = value;
    Process copy({TARNWELL_PROGRAM}, changed, directory.path(), "ending");
    ASSERT_TRUE(waitFor([&] { return !windowsNamed(std::string(c.title) + ".*").empty(); })) << copy.errors();
    xdotool({"key", "--window", windowsNamed(std::string(c.title) + ".*").front(), "Return"});
    ASSERT_TRUE(copy.waitForExit(10s));
    EXPECT_EQ(copy.wait(), c.exitCode);
  }
  holder.kill(SIGKILL);
  auto next = tarnwell("next");
  EXPECT_TRUE(waitFor([&] { return !windowsNamed("Tarnwell").empty(); }))
      << "no marker was left" << next->errors();
}

}  // namespace
}  // namespace wbu::testing
