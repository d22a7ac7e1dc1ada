// The control socket served on the test's own clock: each serve() takes what the clients have
// sent so far and returns at once, so a slow client is a state to inspect, not a wait.
#include "wbusim/control_socket.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "control_client.h"
#include "test_support.h"

namespace wbu::sim {
namespace {

using namespace std::chrono_literals;
using Time = ControlSocket::Time;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using test::ControlClient;

// The fixture runs the socket and its clients in one thread. A test sends through a client, calls
// serve() with a time of its choosing, then lets the client take() what came back. What the
// handler heard collects in `heard` over the whole test.
class ControlSocketTest : public ::testing::Test {
 protected:
  // Each command heard, answered with "answer to " and the command.
  ControlSocket::Handler handler = [this](std::string_view command) {
    // The command arrives as a view; `heard` keeps its own copy, which outlives the serve.
    heard.emplace_back(command);
    return answerLength == 0 ? "answer to " + std::string(command) : std::string(answerLength, 'a');
  };

  void serve(Time now) { socket.serve(handler, now); }
  // A connect completes once the listener has queued it, so a client counts as connected before
  // any serve() has taken the connection.
  std::unique_ptr<ControlClient> connect() {
    auto client = std::make_unique<ControlClient>(path);
    EXPECT_TRUE(client->connected()) << std::strerror(errno);
    return client;
  }

  // The order of these members matters: the path is built from the directory and the socket from
  // the path, and destruction runs the other way, so the socket goes before its directory.
  com::test::TempDir directory;
  std::string path = (directory.path() / "wbusim.ctl").string();
  ControlSocket socket{path};
  std::vector<std::string> heard;
  std::size_t answerLength = 0;  // 0: the "answer to" text
};

TEST_F(ControlSocketTest, OnlyItsOwnerMayReadAndWriteTheSocket) {
  struct stat status {};
  // lstat() does not follow links, so a symbolic link at the path would fail the socket check.
  ASSERT_EQ(::lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  // The mask keeps the set-id and sticky bits beside the permission bits, so those must be clear
  // too.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

struct PiecesCase {
  std::string name;
  std::vector<std::string> pieces;  // sent one serve apart
  bool finishSending;               // the client shuts its sending side after the last piece
  std::string command;              // what the handler hears
  friend void PrintTo(const PiecesCase& c, std::ostream* out) { *out << c.name; }
};

// Joins the socket fixture with the table of cases, so that each case starts with a fresh socket
// and an empty `heard`.
class ControlSocketPieces : public ControlSocketTest, public ::testing::WithParamInterface<PiecesCase> {};

TEST_P(ControlSocketPieces, CommandIsAnsweredOnceItsLineIsWhole) {
  const PiecesCase& given = GetParam();
  const auto client = connect();
  Time now = 0s;
  for (std::size_t i = 0; i < given.pieces.size(); ++i) {
    ASSERT_TRUE(client->send(given.pieces[i]));
    // The sending side is shut before the serve, so one serve finds both the last bytes and the
    // end of the stream.
    if (i + 1 == given.pieces.size() && given.finishSending) client->finishSending();
    // The longest case has six pieces and ends at 600 ms, well within the 5 s a client is given.
    serve(now += 100ms);
    client->take();
    if (i + 1 < given.pieces.size()) {
      EXPECT_THAT(heard, IsEmpty()) << "after piece " << i;
      EXPECT_THAT(client->received(), IsEmpty());
      EXPECT_FALSE(client->closed());
      // An unfinished command keeps its connection open and counted.
      EXPECT_EQ(socket.openConnections(), 1u);
    }
  }
  EXPECT_THAT(heard, ElementsAre(given.command));
  // The handler's answer has no line end; the socket adds one.
  EXPECT_EQ(client->received(), "answer to " + given.command + "\n");
  EXPECT_TRUE(client->closed());
  EXPECT_EQ(socket.openConnections(), 0u);
}

// "ByteAfterByte" takes six serves: five leave `heard` empty, and the sixth brings the line end
// and yields the five-character command. The case with two lines in one piece must reach the
// handler once, with the first line alone.
INSTANTIATE_TEST_SUITE_P(
    Lines, ControlSocketPieces,
    ::testing::Values(
        PiecesCase{"WholeLine", {"{\"command\": \"list\"}\n"}, false, "{\"command\": \"list\"}"},
        PiecesCase{"ByteAfterByte", {"{", "\"", "x", "\"", "}", "\n"}, false, "{\"x\"}"},
        PiecesCase{"LineEndAloneLast", {"{\"command\": \"list\"}", "\n"}, false, "{\"command\": \"list\"}"},
        PiecesCase{"WhatFollowsTheLineEndIsDropped", {"{\"a\": 1}\n{\"b\": 2}\n"}, false, "{\"a\": 1}"},
        PiecesCase{
            "EndOfSendingEndsTheLine", {"{\"command\"", ": \"list\"}"}, true, "{\"command\": \"list\"}"}),
    com::test::CaseName{});

TEST_F(ControlSocketTest, ADribblingClientHoldsUpNoOtherClient) {
  const auto slow = connect();
  ASSERT_TRUE(slow->send("{\"command\": "));
  serve(0s);
  const auto quick = connect();
  ASSERT_TRUE(quick->send("{\"command\": \"list\"}\n"));
  // This serve meets both connections: the older one has half a line and is passed over, the newer
  // one is answered.
  serve(10ms);
  quick->take();
  slow->take();
  EXPECT_EQ(quick->received(), "answer to {\"command\": \"list\"}\n");
  EXPECT_THAT(slow->received(), IsEmpty());
  EXPECT_FALSE(slow->closed());

  ASSERT_TRUE(slow->send("\"list\"}\n"));
  // The slow client's first half was kept across the serves; the rest completes it.
  serve(20ms);
  slow->take();
  EXPECT_EQ(slow->received(), "answer to {\"command\": \"list\"}\n");
  EXPECT_THAT(heard, ElementsAre("{\"command\": \"list\"}", "{\"command\": \"list\"}"));
}

TEST_F(ControlSocketTest, AClientThatTakesTooLongIsCutOffAtItsOwnDeadline) {
  EXPECT_EQ(socket.nextDeadline(), std::nullopt);
  const auto first = connect();
  ASSERT_TRUE(first->send("{\"comm"));
  serve(1s);
  // A client's time runs from the serve that takes its connection. With the 5 s named in the error
  // text, the first client is due at 6 s and the second, taken at 3 s, at 8 s.
  EXPECT_EQ(socket.nextDeadline(), 1s + ControlSocket::kPatience);
  const auto second = connect();
  serve(3s);
  // With two connections open, the nearer deadline is reported; a later arrival does not move it.
  EXPECT_EQ(socket.nextDeadline(), 1s + ControlSocket::kPatience);

  // One microsecond early nothing happens; at the deadline itself the client is cut off.
  serve(1s + ControlSocket::kPatience - 1us);
  first->take();
  EXPECT_FALSE(first->closed());
  EXPECT_THAT(first->received(), IsEmpty());

  serve(1s + ControlSocket::kPatience);
  first->take();
  second->take();
  EXPECT_TRUE(first->closed());
  EXPECT_THAT(first->received(), StartsWith("{\"error\":\"no whole command line within 5 s\",\"ok\":false}"));
  EXPECT_FALSE(second->closed());
  // With the first client gone, the second one's deadline comes next.
  EXPECT_EQ(socket.nextDeadline(), 3s + ControlSocket::kPatience);

  serve(3s + ControlSocket::kPatience);
  second->take();
  EXPECT_TRUE(second->closed());
  // The half command of the first client never reached the handler.
  EXPECT_THAT(heard, IsEmpty());
  EXPECT_EQ(socket.nextDeadline(), std::nullopt);
}

struct LengthCase {
  std::string name;
  // The line end is not counted in this length.
  std::size_t length;  // bytes of the command
  bool lineEnd;
  bool heard;
  friend void PrintTo(const LengthCase& c, std::ostream* out) { *out << c.name; }
};

class ControlSocketLengths : public ControlSocketTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(ControlSocketLengths, CommandsLongerThanTheLimitAreRefused) {
  const LengthCase& given = GetParam();
  const auto client = connect();
  // The client sends everything before the server reads any of it, so the socket's buffer has to
  // hold the whole command or this send would block.
  ASSERT_TRUE(client->send(std::string(given.length, 'x') + (given.lineEnd ? "\n" : "")));
  serve(0s);
  client->take();
  if (given.heard) {
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].size(), given.length);
    EXPECT_THAT(client->received(), StartsWith("answer to xxx"));
  } else {
    EXPECT_THAT(heard, IsEmpty());
    EXPECT_EQ(client->received(), "{\"error\":\"the command is longer than 64 KiB\",\"ok\":false}\n");
  }
  EXPECT_TRUE(client->closed());
}

// The limit itself is still accepted and one byte more is refused. The case without a line end
// shows that the refusal waits neither for the line to finish nor for the deadline.
INSTANTIATE_TEST_SUITE_P(Limit, ControlSocketLengths,
                         ::testing::Values(LengthCase{"AtTheLimit", ControlSocket::kMaxCommand, true, true},
                                           LengthCase{"OneOver", ControlSocket::kMaxCommand + 1, true, false},
                                           LengthCase{"OverWithoutLineEnd", ControlSocket::kMaxCommand + 1,
                                                      false, false}),
                         com::test::CaseName{});

TEST_F(ControlSocketTest, AnAnswerLargerThanTheSocketTakesGoesOutAsTheClientReads) {
  // 8 MiB, meant to exceed what a socket buffers, so that one serve cannot pass it all on.
  answerLength = 8 << 20;
  const auto client = connect();
  ASSERT_TRUE(client->send("{\"command\": \"list\"}\n"));
  int serves = 0;
  // The time limit also ends the loop if the answer stalls: at 1 ms a round, 5 s allow at most
  // 5000 rounds.
  for (Time now = 0s; !client->closed() && now < ControlSocket::kPatience; now += 1ms) {
    serve(now);
    ++serves;
    // Reading empties the buffer and makes room for the next serve to send more.
    client->take();
  }
  EXPECT_EQ(client->received(), std::string(answerLength, 'a') + "\n");
  // The command is handled once, however many serves its answer needs.
  EXPECT_THAT(heard, ElementsAre("{\"command\": \"list\"}"));
  EXPECT_GT(serves, 1) << "the whole answer went out in one serve: make it larger than a socket holds";
}

TEST_F(ControlSocketTest, AClientThatSendsNothingGetsNoAnswer) {
  const auto client = connect();
  // The stream ends without a byte, which must not be taken for an empty command.
  client->finishSending();
  serve(0s);
  client->take();
  EXPECT_TRUE(client->closed());
  EXPECT_THAT(client->received(), IsEmpty());
  EXPECT_THAT(heard, IsEmpty());
}

TEST_F(ControlSocketTest, ConnectionsBeyondTheLimitAreRefusedAtOnce) {
  std::vector<std::unique_ptr<ControlClient>> open;
  // One serve after each: the listener queues only a few connections that are not taken yet.
  for (std::size_t i = 0; i < ControlSocket::kMaxConnections; ++i) {
    // A lone brace never completes a line, so each of these connections stays open.
    open.push_back(connect());
    ASSERT_TRUE(open.back()->send("{"));
    serve(0s);
  }
  const auto extra = connect();
  // Only 1 ms has passed, so no earlier connection has run out of time and freed a place.
  serve(1ms);
  extra->take();
  EXPECT_TRUE(extra->closed());
  EXPECT_THAT(extra->received(), HasSubstr("busy: 16 control connections are open"));
  EXPECT_EQ(socket.openConnections(), ControlSocket::kMaxConnections);
  // The refusal falls on the newcomer alone; the clients already connected keep their places.
  for (const auto& client : open) {
    client->take();
    EXPECT_FALSE(client->closed());
  }
}

}  // namespace
}  // namespace wbu::sim
