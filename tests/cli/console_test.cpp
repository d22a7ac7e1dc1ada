// The real terminal pieces: the yes-or-no question on a pseudo-terminal, and Ctrl-C during a
// live display, raised in this process.
#include "cli/console.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "cli_fixture.h"

namespace wbu::testing {
namespace {

TEST(TerminalConfirmation, OnlyYesIsYes) {
  const int controller = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (controller < 0 || ::grantpt(controller) != 0 || ::unlockpt(controller) != 0) {
    GTEST_SKIP() << "no pseudo-terminals here";
  }
  const int terminal = ::open(::ptsname(controller), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  for (const auto& [typed, yes] : std::vector<std::pair<std::string, bool>>{
           {"y\n", true}, {"YES\n", true}, {"n\n", false}, {"\n", false}, {"yes please\n", false}}) {
    SCOPED_TRACE(typed);
    ASSERT_EQ(::write(controller, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::ostringstream display;
    cli::TerminalConfirmation confirmation(terminal, display);
    EXPECT_EQ(confirmation.confirm("Go on? [y/N] "), std::optional<bool>(yes));
    EXPECT_EQ(display.str(), "Go on? [y/N] ");
  }
  ::close(terminal);
  ::close(controller);
}

TEST(TerminalConfirmation, NoTerminalNoAnswer) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ASSERT_EQ(::write(pipeEnds[1], "y\n", 2), 2);
  std::ostringstream display;
  cli::TerminalConfirmation confirmation(pipeEnds[0], display);
  EXPECT_EQ(confirmation.confirm("Go on? "), std::nullopt);
  EXPECT_EQ(display.str(), "");
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

volatile sig_atomic_t delivered = 0;

bool interruptBlocked() {
  sigset_t mask;
  ::sigprocmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, SIGINT) == 1;
}

TEST(InterruptPacer, TakesCtrlCWhileItLivesAndNeverLetsItThrough) {
  struct sigaction counting {};
  counting.sa_handler = [](int) { delivered = delivered + 1; };
  sigemptyset(&counting.sa_mask);
  struct sigaction saved {};
  ::sigaction(SIGINT, &counting, &saved);
  delivered = 0;
  {
    cli::InterruptPacer pacer;
    EXPECT_FALSE(pacer.stopRequested());
    ::raise(SIGINT);  // as if during a request: it waits for the pacer to look
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(pacer.stopRequested());
    ::raise(SIGINT);  // a second Ctrl-C while the command winds up
  }
  EXPECT_EQ(delivered, 0);
  EXPECT_FALSE(interruptBlocked());

  {
    cli::InterruptPacer next;  // a new display starts unstopped
    EXPECT_FALSE(next.stopRequested());
    ::raise(SIGINT);
    const auto start = std::chrono::steady_clock::now();
    next.awaitTick(std::chrono::hours(1));  // the wait itself takes the Ctrl-C
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(next.stopRequested());
  }
  EXPECT_EQ(delivered, 0);
  ::sigaction(SIGINT, &saved, nullptr);
}

}  // namespace
}  // namespace wbu::testing
