/*
 * Gives tests a WbuTalk object whose network is a virtual segment with scripted bridges on it. A
 * test makes bridges with bridgeAt, passes them to scanWith, then calls talk; error text collects
 * in standardError.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "com/bstr.h"
#include "component/wbu_talk.h"
#include "scripted_bridge.h"
#include "transport/virtual_segment.h"

namespace wbu::testing {

class CapturedDiagnostics final : public transport::Diagnostics {
 public:
  explicit CapturedDiagnostics(std::string& standardError) : standardError_(standardError) {}
  void toStandardError(std::string_view text) override { standardError_ += text; }
  void toStandardOutput(std::string_view) override {}

 private:
  std::string& standardError_;
};

// A WbuTalk object on a virtual segment, released at the end of the test.
class TalkFixture : public ::testing::Test {
 protected:
  TalkFixture()
      : state(segment.network(), std::make_unique<CapturedDiagnostics>(standardError)),
        talk(new component::WbuTalk(state, lifetime)) {}
  ~TalkFixture() override { talk->Release(); }

  // Text of a BSTR result, freed here.
  static std::string text(BSTR value) {
    com::Bstr owned = com::Bstr::adopt(value);
    return std::string(owned.view().begin(), owned.view().end());
  }

  // Each responder keeps a pointer to its bridge, so the bridges must stay in place for as long as
  // talk may send to them.
  void scanWith(std::initializer_list<ScriptedBridge*> bridges) {
    for (ScriptedBridge* bridge : bridges) segment.attach(bridge->responder());
    ASSERT_EQ(talk->OpenSession(), S_OK);
    ASSERT_EQ(talk->Scan(), S_OK);
  }

  // The order matters: state is built from segment and standardError, and members are destroyed in
  // reverse, so both outlive it.
  transport::VirtualSegment segment;
  std::string standardError;
  component::LibraryState state;
  component::ModuleLifetime lifetime;
  IWbuTalk* talk;
};

inline ScriptedBridge bridgeAt(std::array<std::uint8_t, 4> ip, std::string serial, std::uint32_t id) {
  ScriptedBridge bridge;
  bridge.discovery.device.ip = ip;
  bridge.discovery.device.serialNumber = std::move(serial);
  bridge.discovery.device.id = id;
  return bridge;
}

}  // namespace wbu::testing
