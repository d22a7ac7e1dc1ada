#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app.h"
#include "talk_fixture.h"

namespace wbu::testing {

// The person at the terminal: answers from `script` in turn, then with a fixed text, or there is
// no terminal.
class FakePrompt final : public cli::SecretPrompt {
 public:
  std::optional<cli::Secret> ask(std::string_view question) override {
    questions.emplace_back(question);
    if (!script.empty()) {
      std::string next = std::move(script.front());
      script.pop_front();
      return cli::Secret(std::move(next));
    }
    if (!answer) return std::nullopt;
    return cli::Secret(*answer);
  }

  std::deque<std::string> script;
  std::optional<std::string> answer;
  std::vector<std::string> questions;
};

class FakeConfirmation final : public cli::Confirmation {
 public:
  std::optional<bool> confirm(std::string_view question) override {
    questions.emplace_back(question);
    return answer;
  }

  std::optional<bool> answer;  // nothing: no terminal
  std::vector<std::string> questions;
};

// A live display's pacing without a clock or signals: each tick is counted and runs onTick, and
// `stop` stands for Ctrl-C.
struct PacingScript {
  bool stop = false;
  int pacers = 0;
  std::vector<std::chrono::milliseconds> ticks;
  std::function<void(PacingScript&)> onTick = [](PacingScript&) {};
};

class FakePacer final : public cli::Pacer {
 public:
  explicit FakePacer(PacingScript& script) : script_(script) { ++script_.pacers; }
  void awaitTick(std::chrono::milliseconds period) override {
    script_.ticks.push_back(period);
    script_.onTick(script_);
  }
  bool stopRequested() override { return script_.stop; }

 private:
  PacingScript& script_;
};

using Answer = decltype(ScriptedBridge::answer);

// A bridge's password and configuration as a test keeps them. Every request must carry the
// password (a one-byte 1 otherwise); a read answers the value at its path (unknown paths are
// refused), and a write stores it unless its path is in refusedWrites. The password is the value
// at system/configure/password. Other requests are acknowledged.
struct FakeConfiguration {
  std::map<std::string, std::string> values;
  std::set<std::string> refusedWrites;

  Answer answer() {
    return [this](std::uint8_t code, std::span<const std::uint8_t> body) -> std::vector<std::uint8_t> {
      std::vector<std::string> texts(1);
      for (const std::uint8_t byte : body) {
        if (byte == 0) {
          texts.emplace_back();
        } else {
          texts.back() += static_cast<char>(byte);
        }
      }
      const bool authenticated = code == 16 || code == 17 || code == 0 || code == 20 || code == 55;
      if (authenticated && texts[0] != values["system/configure/password"]) return {1};
      if (code == 16) {  // password, section, group, name
        const auto found = values.find(texts.at(1) + "/" + texts.at(2) + "/" + texts.at(3));
        if (found == values.end()) return {5};
        std::vector<std::uint8_t> data(found->second.begin(), found->second.end());
        data.push_back(0);
        return data;
      }
      if (code == 17) {  // password, section, group, qualifier, name, value
        const std::string path = texts.at(1) + "/" + texts.at(2) + "/" + texts.at(4);
        if (refusedWrites.count(path) != 0) return {3};
        values[path] = texts.at(5);
      }
      return {0};
    };
  }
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

  // A third bridge between the two, roof-west (10.0.0.9, HNM0000009) of "campus".
  ScriptedBridge& addRoofWest() {
    ScriptedBridge& west = addBridge(bridgeAt({10, 0, 0, 9}, "HNM0000009", 0x04000009));
    west.discovery.device.mac = {0x00, 0xA0, 0xF8, 0x00, 0x00, 0x09};
    west.discovery.device.stationName = "roof-west";
    west.discovery.device.essid = "campus";
    return west;
  }

  RunResult run(std::vector<std::string> arguments) {
    std::ostringstream out;
    std::ostringstream err;
    cli::Io io{out,
               err,
               prompt,
               confirmation,
               [this]() -> std::unique_ptr<cli::Pacer> { return std::make_unique<FakePacer>(pacing); },
               terminal,
               input};
    const int status = cli::run(std::move(arguments), io, [this]() -> IWbuTalk& { return *talk; });
    return {status, out.str(), err.str()};
  }

  FakePrompt prompt;
  FakeConfirmation confirmation;
  PacingScript pacing;
  bool terminal = false;           // whether out stands for a terminal
  std::istringstream input;        // standard input
  ScriptedBridge* mast = nullptr;  // set by addTwoBridges()
  ScriptedBridge* roof = nullptr;

 private:
  std::deque<ScriptedBridge> bridges_;  // responders point at their bridge, so bridges never move
};

}  // namespace wbu::testing
