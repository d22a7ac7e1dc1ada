#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app.h"
#include "talk_fixture.h"

namespace wbu::testing {

// The person at the terminal: answers with a fixed text, or there is no terminal.
class FakePrompt final : public cli::SecretPrompt {
 public:
  std::optional<cli::Secret> ask(std::string_view question) override {
    questions.emplace_back(question);
    if (!answer) return std::nullopt;
    return cli::Secret(*answer);
  }

  std::optional<std::string> answer;
  std::vector<std::string> questions;
};

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// Matches the one line a failing run leaves on standard error.
inline auto oneErrorLine() { return ::testing::MatchesRegex("wbu: [^\n]+\n"); }

// wbu's commands against a WbuTalk object on a virtual segment with scripted bridges.
class CliFixture : public TalkFixture {
 protected:
  // Puts a bridge on the segment for the rest of the test.
  ScriptedBridge& addBridge(ScriptedBridge bridge) {
    bridges_.push_back(std::move(bridge));
    segment.attach(bridges_.back().responder());
    return bridges_.back();
  }

  // Two bridges that list as 10.0.0.3 (index 0) before 10.0.0.20 (index 1).
  void addTwoBridges() {
    mast = &addBridge(bridgeAt({10, 0, 0, 3}, "0000007", 7));
    mast->discovery.device.mac = {0x00, 0xA0, 0xF8, 0x00, 0x00, 0x07};
    mast->discovery.device.stationName = "mast";
    mast->discovery.device.essid = "campus";
    mast->discovery.device.identityWords[6] = 2;
    mast->discovery.device.identityWords[7] = 10;
    roof = &addBridge(bridgeAt({10, 0, 0, 20}, "HNM0123456", 0x0401E240));
    roof->discovery.device.mac = {0x00, 0xA0, 0xF8, 0x01, 0x02, 0xFF};
    roof->discovery.device.stationName = "roof-east";
    roof->discovery.device.essid = "campus";
    roof->discovery.device.identityWords[6] = 3;
  }

  RunResult run(std::vector<std::string> arguments) {
    std::ostringstream out;
    std::ostringstream err;
    cli::Io io{out, err, prompt};
    const int status = cli::run(std::move(arguments), io, [this]() -> IWbuTalk& { return *talk; });
    return {status, out.str(), err.str()};
  }

  FakePrompt prompt;
  ScriptedBridge* mast = nullptr;  // set by addTwoBridges()
  ScriptedBridge* roof = nullptr;

 private:
  std::deque<ScriptedBridge> bridges_;  // responders point at their bridge, so bridges never move
};

}  // namespace wbu::testing
