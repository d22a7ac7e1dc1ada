// The unit-wide commands: reset, defaults, the logs and forward table, channels and rssi; and how
// every command that needs the password tells a wrong one from a silent bridge.
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "cli/error.h"
#include "cli_fixture.h"
#include "test_support.h"

namespace wbu::testing {
namespace {

using ::testing::Each;
using ::testing::HasSubstr;
using transport::Micros;
using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;

// The password of the fixture's environment with a closing zero byte: the entire body of a restart
// and of a restore request.
const Bytes kPasswordBody{'s', '3', 'c', 'r', 'e', 't', 0};

// An RSSI answer: accepted; long-term min 10, max 30, average 20; window min 11, max 31,
// average 21; last packet 25; counts 100 and 7.
const Bytes kStatistics{1, 10, 30, 20, 11, 31, 21, 25, 0, 0, 0, 100, 0, 0, 0, 7};
// The display puts the window before the long-term values and the average in the middle, while the
// answer has long-term first and the average last of its three. The numbers all differ, so a
// mix-up would show.
const std::string kStatisticsLine =
    "last 25  window min/avg/max 11/21/31 count 7  long-term min/avg/max 10/20/30 count 100\n";

// Both bridges are there, but the commands go to index 1, which is roof. Its recorded request
// codes and bodies show what a command sent and in which order.
class UnitCommands : public CliFixture {
 protected:
  void SetUp() override { addTwoBridges(); }

  std::string bridgeOne() const { return "bridge 1 (10.0.0.20, serial HNM0123456)"; }

  // Gives the commands their password without a prompt. A test that must show that none is needed
  // removes the variable for itself.
  com::test::ScopedEnv password{"WBU_PASSWORD", "s3cret"};
};

// Code 16 is the get that tests the password, code 0 the restart. The test comes first so that a
// wrong password is reported before anything happens to the bridge.
TEST_F(UnitCommands, ResetRestartsAfterThePasswordTest) {
  const RunResult result = run({"reset", "1"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(roof->dataRequestCodes, (Bytes{16, 0}));
  EXPECT_EQ(roof->dataRequestBodies[1], kPasswordBody);
  EXPECT_EQ(result.out, bridgeOne() + " restarts now; new network settings take effect once it is back\n");
}

TEST_F(UnitCommands, DefaultsOnlyOnAnExplicitYes) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    std::optional<bool> answer;  // nothing: no terminal
    bool asked;
    cli::ExitCode code;
    const char* message;
  };
  // With --yes no question may be asked. Without it, a "no" and a missing terminal both leave the
  // bridge as it was, but have different exit codes.
  for (const Case& c : {
           Case{"--yes", {"--yes"}, std::nullopt, false, cli::ExitCode::Success, ""},
           Case{"confirmed", {}, true, true, cli::ExitCode::Success, ""},
           Case{"declined", {}, false, true, cli::ExitCode::Cancelled, "cancelled: bridge 1"},
           Case{"no terminal",
                {},
                std::nullopt,
                true,
                cli::ExitCode::Usage,
                "no terminal to confirm on: give --yes"},
       }) {
    SCOPED_TRACE(c.what);
    // Codes and questions are cleared for each row because the fixture serves all four. The bodies
    // are not cleared, which is why they are read from the end below.
    roof->dataRequestCodes.clear();
    confirmation.questions.clear();
    confirmation.answer = c.answer;
    std::vector<std::string> arguments{"defaults", "1"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const RunResult result = run(arguments);

    EXPECT_EQ(result.status, static_cast<int>(c.code));
    const bool restored = c.code == cli::ExitCode::Success;
    // The password is tested before the question, so a declined restore has sent code 16 too.
    // Codes 20 and 0, the restore and then the restart, follow a yes.
    EXPECT_EQ(roof->dataRequestCodes, (restored ? Bytes{16, 20, 0} : Bytes{16}));
    if (restored) {
      const auto& bodies = roof->dataRequestBodies;
      EXPECT_EQ(bodies[bodies.size() - 2], kPasswordBody);
      EXPECT_EQ(bodies.back(), kPasswordBody) << "the restart carries the same password";
      EXPECT_EQ(result.out,
                bridgeOne() + " restores its factory settings, password included, and restarts now\n");
    } else {
      EXPECT_THAT(result.err, oneErrorLine());
      EXPECT_THAT(result.err, HasSubstr(c.message));
    }
    EXPECT_EQ(confirmation.questions,
              c.asked ? std::vector<std::string>{"Restore the factory settings of " + bridgeOne() +
                                                 "? Its configuration and password are lost. [y/N] "}
                      : std::vector<std::string>{});
  }
}

TEST_F(UnitCommands, TextsArePrintedAsTheBridgeWroteThemWithoutThePassword) {
  struct Case {
    std::vector<std::string> arguments;
    Bytes codes;
    const char* notice;
  };
  // Line ends become the terminal's, control characters '?', and nothing after the zero byte.
  const std::string text = "boot\r\npassword refused\x1b[2J\rtab\there\0stale"s;
  // Code 30, the clearing, gets a plain success status; the other codes get the text. The text is
  // captured by reference and lives until the end of the test, longer than the runs.
  roof->answer = [&text](std::uint8_t code, std::span<const std::uint8_t>) {
    return code == 30 ? Bytes{0} : Bytes(text.begin(), text.end());
  };
  for (const Case& c : {
           Case{{"log", "1"}, {28}, ""},
           Case{{"log", "1", "--clear"},
                {28, 30},
                "cleared the event log of bridge 1 (10.0.0.20, serial HNM0123456)\n"},
           Case{{"roamlog", "1"}, {50}, ""},
           Case{{"fwdtable", "1"}, {51}, ""},
       }) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    roof->dataRequestCodes.clear();
    roof->dataRequestBodies.clear();
    // With the variable gone and no question asked, the command cannot have had a password, which
    // matches the empty request body below.
    const com::test::ScopedEnv noPassword("WBU_PASSWORD", std::nullopt);
    const RunResult result = run(c.arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    // The carriage return with line feed and the lone carriage return each become one line feed,
    // the escape becomes "?", the tab stays, and "stale" after the zero byte is gone.
    EXPECT_EQ(result.out, "boot\npassword refused?[2J\ntab\there\n");
    // The notice about the clearing goes to the error output, so the output holds the log text
    // alone and can be redirected.
    EXPECT_EQ(result.err, c.notice);
    EXPECT_EQ(roof->dataRequestCodes, c.codes);
    EXPECT_EQ(roof->dataRequestBodies[0], Bytes{});
    EXPECT_TRUE(prompt.questions.empty());
  }
}

TEST_F(UnitCommands, ChannelsFromTheMap) {
  struct Case {
    const char* what;
    Bytes answer;
    cli::ExitCode code;
    std::string out;  // or the end of the error line
  };
  // The map is the last two bytes, high byte first, and bit 0 stands for channel 1: 0x07FF has
  // bits 0 to 10 set, which gives channels 1 to 11. With 0xFFFF the bits 14 and 15 are dropped,
  // leaving 14 channels. The second row has text before the map, so its place is not fixed. A lone
  // nonzero byte is a refusal, with 1 meaning the password, and two zero bytes are too short to
  // hold a map.
  for (const Case& c : {
           Case{"eleven", {0, 0, 0, 0x07, 0xFF}, cli::ExitCode::Success, "1 2 3 4 5 6 7 8 9 10 11\n"},
           Case{"fourteen, upper bits ignored",
                {'a', 0, 'b', 0, 0, 0xFF, 0xFF},
                cli::ExitCode::Success,
                "1 2 3 4 5 6 7 8 9 10 11 12 13 14\n"},
           Case{"none", {0, 0, 0, 0, 0}, cli::ExitCode::Success, "none\n"},
           Case{"password refused", {1}, cli::ExitCode::Password, "refused the password\n"},
           Case{"other refusal",
                {5},
                cli::ExitCode::Refused,
                "refused the request for its channels (status 5)\n"},
           Case{"answer without a map",
                {0, 0},
                cli::ExitCode::Device,
                "did not answer the request for its channels\n"},
       }) {
    SCOPED_TRACE(c.what);
    roof->data = c.answer;
    roof->dataRequestCodes.clear();
    const RunResult result = run({"channels", "1"});
    EXPECT_EQ(result.status, static_cast<int>(c.code));
    if (c.code == cli::ExitCode::Success) {
      EXPECT_EQ(result.out, c.out);
    } else {
      EXPECT_EQ(result.err, "wbu: " + bridgeOne() + " " + c.out);
    }
    // The map's answer tells a refused password by itself.
    EXPECT_EQ(roof->dataRequestCodes, Bytes{55});
  }

  roof->data = {0, 0, 0, 0x07, 0xFF};
  const RunResult json = run({"channels", "1", "--json"});
  ASSERT_EQ(json.status, 0);
  // The raw map goes out beside the list: 0x07FF is 2047.
  EXPECT_EQ(nlohmann::json::parse(json.out),
            nlohmann::json::parse(R"({"map": 2047, "channels": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]})"));
}

TEST_F(UnitCommands, RssiStartsReadsAndStopsTheStatistics) {
  roof->data = kStatistics;
  const RunResult text = run({"rssi", "1"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, kStatisticsLine);
  EXPECT_EQ(roof->dataRequestCodes, (Bytes{54, 54, 54}));
  // All three requests have code 54, and the one byte of the body tells them apart: 1 starts the
  // statistics, 0 reads them, 2 stops them. Code 16 is absent, so no password test is made.
  EXPECT_EQ(roof->dataRequestBodies, (std::vector<Bytes>{{1}, {0}, {2}}));
  // One reading, a second after the statistics were switched on.
  EXPECT_EQ(pacing.ticks, std::vector<std::chrono::milliseconds>{std::chrono::seconds(1)});

  const RunResult json = run({"rssi", "1", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::parse(R"({"last": 25,
      "window": {"min": 11, "avg": 21, "max": 31, "count": 7},
      "long-term": {"min": 10, "avg": 20, "max": 30, "count": 100}})"));
}

// The counts are unsigned 32-bit on the wire; the interface hands them over as INT.
TEST_F(UnitCommands, RssiCountsOf2To31AndMoreAreShownAsTheWireHasThem) {
  // The long-term count is 0x80000000 and the window count 0xFFFFFFFF. Taken as signed 32-bit
  // numbers they would appear as -2147483648 and -1, so each of the three output forms is checked.
  roof->data = {1, 10, 30, 20, 11, 31, 21, 25, 0x80, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  const RunResult text = run({"rssi", "1"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "last 25  window min/avg/max 11/21/31 count 4294967295  long-term min/avg/max 10/20/30 count "
            "2147483648\n");

  const RunResult json = run({"rssi", "1", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json parsed = nlohmann::json::parse(json.out);
  EXPECT_EQ(parsed.at("window").at("count"), 4294967295u);
  EXPECT_EQ(parsed.at("long-term").at("count"), 2147483648u);

  const com::test::TempDir directory;
  const auto file = directory.path() / "signal.csv";
  ASSERT_EQ(run({"rssi", "1", "--csv", file.string()}).status, 0);
  const std::string csv = com::test::readFile(file);
  // In the file the long-term values come before the window's, each group starting with its count,
  // unlike in the displayed line.
  EXPECT_THAT(csv, ::testing::EndsWith(",25,2147483648,10,20,30,4294967295,11,21,31\n")) << csv;
}

TEST_F(UnitCommands, RssiWithoutStatisticsOrAnswer) {
  struct Case {
    const char* what;
    std::function<void(ScriptedBridge&)> behave;
    cli::ExitCode code;
    const char* message;
  };
  // The answer 0 to the start request means that the firmware has no statistics, which is a
  // refusal; silence is a device failure. Neither may lead to a reading, even with --watch.
  for (const Case& c : {
           Case{"firmware without statistics", [](ScriptedBridge& b) { b.data = {0}; },
                cli::ExitCode::Refused, ": this bridge's firmware offers no signal statistics"},
           Case{"no answer", [](ScriptedBridge& b) { b.answersData = false; }, cli::ExitCode::Device,
                " did not answer the request to start its signal statistics"},
       }) {
    SCOPED_TRACE(c.what);
    c.behave(*roof);
    roof->dataRequestBodies.clear();
    const RunResult result = run({"rssi", "1", "--watch"});
    EXPECT_EQ(result.status, static_cast<int>(c.code));
    EXPECT_EQ(result.err, "wbu: " + bridgeOne() + c.message + "\n");
    // Nothing was started, so there is nothing to stop.
    EXPECT_THAT(roof->dataRequestBodies, Each(Bytes{1}));
    // No tick means that the wait before the first reading was not entered either.
    EXPECT_TRUE(pacing.ticks.empty());
  }
}

TEST_F(UnitCommands, RssiWatchStopsOnCtrlCAndSwitchesTheStatisticsOff) {
  struct Case {
    const char* what;
    // Called at each wait, with the wait already counted in ticks, so a row can stop the watch at
    // a chosen one.
    std::function<void(PacingScript&)> onTick;
    Answer answer;
    std::size_t lines;
    std::size_t reads;
  };
  int reads = 0;
  const Answer statistics = [](std::uint8_t, std::span<const std::uint8_t>) { return kStatistics; };
  for (const Case& c : {
           // Each reading follows a wait. Waits 1, 2 and 3 lead to three readings, and the stop at
           // wait 4 prevents a fourth.
           Case{"while waiting", [](PacingScript& p) { p.stop = p.ticks.size() == 4; }, statistics, 3, 3},
           // A request under way is finished and shown; the stop comes at the next wait.
           Case{"during a read", [](PacingScript&) {},
                [this, &reads](std::uint8_t, std::span<const std::uint8_t> body) {
                  // Counts the read requests alone, not the start (1) or the stop (2). The stop is
                  // raised while the second read is being answered, so that reading must still be
                  // printed: two lines.
                  if (body[0] == 0 && ++reads == 2) pacing.stop = true;
                  return kStatistics;
                },
                2, 2},
       }) {
    SCOPED_TRACE(c.what);
    // Assigning a new script clears ticks, stop and the pacer count of the row before; a stop left
    // set would end the next watch at once.
    pacing = PacingScript{};
    pacing.onTick = c.onTick;
    roof->answer = c.answer;
    roof->dataRequestBodies.clear();
    const RunResult result = run({"rssi", "1", "--watch"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::string lines;
    for (std::size_t i = 0; i < c.lines; ++i) lines += kStatisticsLine;
    EXPECT_EQ(result.out, lines);
    // The expected traffic of a watch: one start, the readings, one stop. The stop must be sent
    // after Ctrl-C as well, or the bridge would go on collecting.
    std::vector<Bytes> bodies{{1}};
    bodies.insert(bodies.end(), c.reads, Bytes{0});
    bodies.push_back({2});
    EXPECT_EQ(roof->dataRequestBodies, bodies);
    // One pacer serves the whole watch, rather than a new one for each reading.
    EXPECT_EQ(pacing.pacers, 1);
    // The expected list takes its length from the actual one, so this checks that each wait is one
    // second and leaves their number to the line count.
    EXPECT_EQ(pacing.ticks,
              std::vector<std::chrono::milliseconds>(pacing.ticks.size(), std::chrono::seconds(1)));
  }
}

TEST_F(UnitCommands, RssiWatchThatLosesTheBridgeStillSwitchesTheStatisticsOff) {
  roof->data = kStatistics;
  // The bridge answers during waits 1 and 2 and falls silent from the third on, so two readings
  // succeed and the third request fails.
  pacing.onTick = [this](PacingScript& p) { roof->answersData = p.ticks.size() < 3; };
  const RunResult result = run({"rssi", "1", "--watch", "--json"});
  EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::Device));
  EXPECT_EQ(result.err, "wbu: " + bridgeOne() + " did not answer the request for its signal statistics\n");
  // One JSON object a line, then the switch-off attempted all the same.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 2);
  EXPECT_EQ(nlohmann::json::parse(result.out.substr(0, result.out.find('\n'))).at("last"), 25);
  // The bridge records requests even when it does not answer, so the attempt to switch off can be
  // seen.
  EXPECT_EQ(roof->dataRequestBodies.back(), Bytes{2});
}

// Reads "YYYY-MM-DDTHH:MM:SS.mmmZ" back into a time, to compare it with the time of the run.
std::optional<std::chrono::system_clock::time_point> utcTime(const std::string& text) {
  int year = 0, millisecond = 0;
  unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char zone = 0;
  // The length is checked because the widths in the format are upper limits: shorter fields would
  // be read too. "2000-01-02T03:04:05.678Z" has 24 characters and gives eight values, the last
  // being the zone letter. Anything else yields no time.
  if (text.size() != 24 ||
      std::sscanf(text.c_str(), "%4d-%2u-%2uT%2u:%2u:%2u.%3d%c", &year, &month, &day, &hour, &minute, &second,
                  &millisecond, &zone) != 8 ||
      zone != 'Z') {
    return std::nullopt;
  }
  using namespace std::chrono;
  // The date and the parts of the day are added up on the system clock's time line, which counts
  // in UTC, so the time zone of the host plays no part.
  return sys_days(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day)) + hours(hour) +
         minutes(minute) + seconds(second) + milliseconds(millisecond);
}

// A line feed at the end of the text does not produce an empty last line, so the size of the
// result is the number of lines written.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(UnitCommands, RssiCsvAppendsALineForEachReadingUnderOneHeading) {
  const com::test::TempDir directory;
  const auto file = directory.path() / "signal.csv";
  roof->data = kStatistics;
  // Stops at the third wait, which leaves two readings.
  pacing.onTick = [](PacingScript& p) { p.stop = p.ticks.size() == 3; };
  // Rounded down because the file holds whole milliseconds: a reading taken 0.3 ms after an
  // unrounded start could otherwise be written with a time before it.
  const auto before = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
  const RunResult watch = run({"rssi", "1", "--watch", "--csv", file.string()});
  ASSERT_EQ(watch.status, 0) << watch.err;
  EXPECT_EQ(watch.out, kStatisticsLine + kStatisticsLine) << "the display goes on as without --csv";
  // A new file is created for its owner alone.
  EXPECT_EQ(std::filesystem::status(file).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // A single reading appends its line, without a second heading.
  pacing = PacingScript{};
  const RunResult once = run({"rssi", "1", "--csv", file.string()});
  ASSERT_EQ(once.status, 0) << once.err;
  const auto after = std::chrono::system_clock::now();

  const std::vector<std::string> lines = linesOf(com::test::readFile(file));
  // One heading, two readings of the watch and one of the single run.
  ASSERT_EQ(lines.size(), 4u) << com::test::readFile(file);
  EXPECT_EQ(lines[0],
            "time,last,long_term_count,long_term_min,long_term_avg,long_term_max,window_count,window_min,"
            "window_avg,window_max");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const std::size_t comma = lines[i].find(',');
    ASSERT_NE(comma, std::string::npos);
    EXPECT_EQ(lines[i].substr(comma), ",25,100,10,20,30,7,11,21,31");
    const auto time = utcTime(lines[i].substr(0, comma));
    ASSERT_TRUE(time);
    EXPECT_GE(*time, before);
    EXPECT_LE(*time, after);
  }
  // Times of fixed width, largest unit first, sort as text in the order of time, so the lines can
  // be compared as they are.
  EXPECT_LE(lines[1], lines[2]);
  EXPECT_LE(lines[2], lines[3]);
}

TEST_F(UnitCommands, RssiCsvHeadsAnEmptyFileAndRefusesOneItCannotOpenBeforeAnyTraffic) {
  const com::test::TempDir directory;
  const auto empty = directory.path() / "empty.csv";
  // The heading depends on the file being empty, not on its being new: an existing file of no
  // bytes gets one too.
  com::test::writeFile(empty, "");
  roof->data = kStatistics;
  ASSERT_EQ(run({"rssi", "1", "--csv", empty.string()}).status, 0);
  const std::vector<std::string> lines = linesOf(com::test::readFile(empty));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 10), "time,last,");

  // A link someone else put where the file should go is not followed, as the trace file does not
  // follow one.
  const auto victim = directory.path() / "someone else's file";
  com::test::writeFile(victim, "kept\n");
  const auto link = directory.path() / "link.csv";
  std::filesystem::create_symlink(victim, link);
  // Each row fails for its own reason: a directory, a missing parent directory, a link, and a
  // device that could be written but is no regular file. The first two carry the system's error
  // text, the others a text of the command's own.
  const std::vector<std::pair<std::filesystem::path, std::string>> unusable{
      {directory.path(), std::strerror(EISDIR)},
      {directory.path() / "missing" / "signal.csv", std::strerror(ENOENT)},
      {link, "is a symbolic link"},
      {"/dev/null", "is not a regular file"},
  };
  pacing.onTick = [](PacingScript& p) { p.stop = true; };  // a watch that got as far would end
  for (const auto& [file, problem] : unusable) {
    SCOPED_TRACE(file.string());
    roof->dataRequestCodes.clear();
    const RunResult result = run({"rssi", "1", "--watch", "--csv", file.string()});
    EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::File));
    EXPECT_EQ(result.err, "wbu: cannot open " + file.string() + " to append to it: " + problem + "\n");
    // The file is opened before the statistics are started, so a bad path leaves nothing running
    // on the bridge.
    EXPECT_TRUE(roof->dataRequestCodes.empty());
  }
  // The link was refused without its target being emptied or extended.
  EXPECT_EQ(com::test::readFile(victim), "kept\n");
}

// A file that already starts with this gets no second heading, so in the test below the first
// bytes to be written are those of the reading.
const std::string kCsvHeading =
    "time,last,long_term_count,long_term_min,long_term_avg,long_term_max,window_count,window_min,window_avg,"
    "window_max\n";

// A file that takes no more lines (here a size limit, as a full disk would): the reading is shown
// all the same, the statistics are switched off, and the failure has the code of a file.
TEST_F(UnitCommands, RssiCsvThatCannotBeWrittenStillShowsTheReading) {
  const com::test::TempDir directory;
  const auto file = directory.path() / "signal.csv";
  com::test::writeFile(file, kCsvHeading);
  roof->data = kStatistics;
  // Lowers the file size limit for as long as the object lives. Limit and signal handling belong
  // to the whole process, so both must be put back or later tests would fail to write their files.
  struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
      ::getrlimit(RLIMIT_FSIZE, &previous);
      ignored = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
      // Starts from the present limits and lowers the soft one alone. The hard limit stays, so the
      // destructor may raise the soft one again without special rights.
      rlimit limited = previous;
      limited.rlim_cur = bytes;
      ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undoes the steps in reverse: the limit goes first, so the signal's former handling, which by
    // default ends the process, does not come back while the limit is still low.
    ~FileSizeLimit() {
      ::setrlimit(RLIMIT_FSIZE, &previous);
      std::signal(SIGXFSZ, ignored);
    }
    rlimit previous{};
    // The handling of the signal before the change, which the destructor puts back.
    void (*ignored)(int) = nullptr;
  };
  // Declared outside the block so that the limit is lifted before the checks, which read the file
  // and may have to print.
  RunResult result;
  {
    // The limit is the present size of the file, so not one more byte can be appended.
    const FileSizeLimit full(std::filesystem::file_size(file));
    result = run({"rssi", "1", "--csv", file.string()});
  }
  EXPECT_EQ(result.status, static_cast<int>(cli::ExitCode::File));
  EXPECT_EQ(result.out, kStatisticsLine);
  EXPECT_EQ(result.err, "wbu: cannot append to " + file.string() + ": " + std::strerror(EFBIG) + "\n");
  // The stop request is sent even though the writing failed.
  EXPECT_EQ(roof->dataRequestBodies, (std::vector<Bytes>{{1}, {0}, {2}}));
  // No part of a line is left behind the heading.
  EXPECT_EQ(com::test::readFile(file), kCsvHeading);
}

// Every command that needs the password: a refused one ends after the password test with its own
// code, and a silent bridge (15 s for the test, 15 s for the request) with another.
TEST_F(UnitCommands, WrongPasswordAndSilentBridgeAreToldApart) {
  // Each round changes how the bridge answers and adds to its recorded requests. Putting this copy
  // back gives each command the same fresh bridge.
  const ScriptedBridge original = *roof;
  // The file for passwd is empty, and the new password read from it does not stop the command
  // before the test of the current one.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"get", "1"},
           {"set", "1", "channel=6"},
           {"passwd", "1", "--new-password-file", "/dev/null"},
           {"reset", "1"},
           {"defaults", "1", "--yes"},
       }) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    *roof = original;
    // Status 1 is the refusal of the password.
    roof->data = {1};
    const RunResult refused = run(arguments);
    EXPECT_EQ(refused.status, static_cast<int>(cli::ExitCode::Password));
    EXPECT_EQ(refused.err, "wbu: " + bridgeOne() + " refused the password\n");
    // The test is the one request sent: none of these commands goes on to its own request after a
    // refusal.
    EXPECT_EQ(roof->dataRequestCodes, Bytes{16});

    // The bridge still answers discovery, so the command finds it and can name it in the error,
    // but gets nothing back after that.
    roof->answersControl = false;
    const Micros start = segment.now();
    const RunResult silent = run(arguments);
    // The time is read from the segment's clock, so the two waits of 15 s pass without a real
    // delay. A refusal needs no such wait.
    EXPECT_GE(segment.now() - start, Micros{30000000});
    EXPECT_EQ(silent.status, static_cast<int>(cli::ExitCode::Device));
    EXPECT_THAT(silent.err, oneErrorLine());
    EXPECT_THAT(silent.err, HasSubstr(bridgeOne() + " did not answer"));
  }
}

}  // namespace
}  // namespace wbu::testing
