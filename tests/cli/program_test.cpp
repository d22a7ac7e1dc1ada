// The built wbu program, run as a user runs it. Nothing here opens a session: no test of this
// file sends a datagram.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/error.h"
#include "process.h"

namespace wbu::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

struct ProgramResult {
  int status;
  std::string out;
  std::string err;
};

// Starts the real executable in a child process, with its own temporary directory and registry, so
// the tests depend on neither the user's registry nor a password in the environment.
class Program : public ::testing::Test {
 protected:
  // The arguments are taken by value because the program path is put in front: {"scan"} becomes
  // {WBU_PROGRAM, "scan"}. Output is collected only after wait() has returned, so it belongs to a
  // finished run.
  ProgramResult runWbu(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), WBU_PROGRAM);
    Process process(arguments, environment, directory.path(), "wbu");
    const int status = process.wait();
    return {status, process.output(), process.errors()};
  }

  com::test::TempDir directory;
  // Must stay below directory, because members are initialised in declaration order and the
  // registry path is built from it.
  EnvironmentChanges environment{
      // Should a run ever get as far as a session, it stays on the loopback segment.
      {"WBU_ENDPOINT", "127.255.255.255:20035:20036"},
      {"WBU_REGISTRY", (directory.path() / "registry.txt").string()},

      {"WBU_PASSWORD", std::nullopt},
  };
};

TEST_F(Program, HelpListsTheCommandsAndExitCodes) {
  const ProgramResult result = runWbu({"--help"});
  EXPECT_EQ(result.status, 0);
  for (const char* text : {"scan", "info", "version", "get", "set", "passwd", "reset", "defaults", "channels",
                           "log", "roamlog", "fwdtable", "rssi", "upgrade", "image", "Exit codes:",
                           "8 bridge refused the password", "10 image or manifest", "scans first"}) {
    EXPECT_THAT(result.out, HasSubstr(text));
  }
  // A command has its own help text, which lists options such as --password-file.
  const ProgramResult command = runWbu({"version", "--help"});
  EXPECT_EQ(command.status, 0);
  EXPECT_THAT(command.out, HasSubstr("--password-file"));
}

TEST_F(Program, UnregisteredComponentSaysHowToRegisterIt) {
  // The registry file exists but is empty, so no class can be found in it.
  com::test::writeFile(directory.path() / "registry.txt", "");
  // Only the first element names its type, and the second is converted to match. Both a scan and a
  // command aimed at one bridge must fail in the same way.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"scan"}, {"version", "0"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ProgramResult result = runWbu(arguments);
    EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Component));
    // MatchesRegex has to match the whole text, so this allows one line and nothing after it.
    EXPECT_THAT(result.err, MatchesRegex("wbu: cannot create the WbuTalk component [^\n]+\n"));
    EXPECT_THAT(result.err, HasSubstr("class not registered"));
    EXPECT_THAT(result.err, HasSubstr("wbu-regsvr PATH/libWbuCore.so"));
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(Program, UsageErrorsAreOneLineWithTheUsageCode) {
  // In turn: no command at all, an unknown command, a missing bridge, an empty bridge name and an
  // unknown option. The vector type is written out because a leading {} gives the compiler nothing
  // to deduce it from.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {}, {"frobnicate"}, {"info"}, {"info", ""}, {"scan", "--verbose"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ProgramResult result = runWbu(arguments);
    EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Usage));
    EXPECT_THAT(result.err, MatchesRegex("wbu: [^\n]+\n"));
  }
}

}  // namespace
}  // namespace wbu::testing
