/*
 * Runs TerminalPrompt against a real pseudo-terminal, and against a pipe for the case with no
 * terminal. The prompt reads from the terminal end while the test plays the person at the
 * controller end. TypingDisplay joins the two: when the prompt flushes its question, the answer is
 * written to the controller and arrives as typed input. The tests then check the returned secret,
 * the echo setting and what the terminal displayed.
 */
#include "cli/password.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace wbu::cli {
namespace {

// A terminal pair, closed at the end of the test.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    if (::openpty(&controller_, &terminal_, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty");
    }
  }
  // A copy would close the same two descriptors a second time.
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal() {
    ::close(controller_);
    ::close(terminal_);
  }
  int controller() const { return controller_; }
  int terminal() const { return terminal_; }

  bool echoes() const {
    termios settings{};
    ::tcgetattr(terminal_, &settings);
    return (settings.c_lflag & ECHO) != 0;
  }

  // Everything the terminal has shown so far.
  std::string shown() const {
    ::fcntl(controller_, F_SETFL, ::fcntl(controller_, F_GETFL) | O_NONBLOCK);
    std::string text;
    char buffer[256];
    // The terminal end is still open, so a blocking read would hang once the output is drained. In
    // non-blocking mode it returns -1 instead, which ends the loop. What is read here is consumed,
    // so a later call returns only newer output.
    for (ssize_t n; (n = ::read(controller_, buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  int controller_ = -1;
  int terminal_ = -1;
};

// Where the prompt shows its question: the person types the answer once the question is out.
class TypingDisplay final : public std::stringbuf {
 public:
  TypingDisplay(int controller, std::string answer) : controller_(controller), answer_(std::move(answer)) {}

 protected:
  // Called when the stream is flushed. The answer is held back until some question text exists and
  // is then typed once; typed_ stops later flushes from typing it again.
  int sync() override {
    if (!typed_ && !str().empty()) {
      typed_ = ::write(controller_, answer_.data(), answer_.size()) == static_cast<ssize_t>(answer_.size());
    }
    return std::stringbuf::sync();
  }

 private:
  // Borrowed from the PseudoTerminal, which the tests declare first so that it outlives the
  // display.
  int controller_;
  std::string answer_;
  bool typed_ = false;
};

TEST(TerminalPrompt, ReadsOneLineWithoutEchoAndRestoresTheTerminal) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.echoes());
  // The second line is there to show that the prompt stops at the first newline: "next" must not
  // end up in the secret.
  TypingDisplay display(pty.controller(), "s3cret\nnext\n");
  std::ostream displayStream(&display);
  TerminalPrompt prompt(pty.terminal(), displayStream);

  const std::optional<Secret> secret = prompt.ask("Password: ");
  ASSERT_TRUE(secret.has_value());
  EXPECT_EQ(secret->reveal(), "s3cret");
  EXPECT_EQ(display.str(), "Password: ");
  EXPECT_TRUE(pty.echoes());
  // With echo on, the terminal would have copied the typed letters back to the controller end.
  EXPECT_EQ(pty.shown().find("s3cret"), std::string::npos);
}

TEST(TerminalPrompt, WithoutATerminalAsksNothing) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // A complete line is already waiting, so the empty result below comes from the input not being a
  // terminal and not from a lack of data.
  ASSERT_EQ(::write(pipeEnds[1], "s3cret\n", 7), 7);
  std::ostringstream display;
  TerminalPrompt prompt(pipeEnds[0], display);
  EXPECT_FALSE(prompt.ask("Password: ").has_value());
  EXPECT_EQ(display.str(), "");
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

TEST(TerminalPrompt, InputEndingBeforeALineGivesNoPassword) {
  PseudoTerminal pty;
  // The first Ctrl-D hands over "s3c" without a newline, and the second, with nothing pending,
  // makes the read return zero bytes.
  TypingDisplay display(pty.controller(), "s3c\x04\x04");  // Ctrl-D twice: end of input mid-line
  std::ostream displayStream(&display);
  TerminalPrompt prompt(pty.terminal(), displayStream);
  EXPECT_FALSE(prompt.ask("Password: ").has_value());
  // Echo has to come back on the failure path too, or the user's shell would stay silent.
  EXPECT_TRUE(pty.echoes());
}

}  // namespace
}  // namespace wbu::cli
