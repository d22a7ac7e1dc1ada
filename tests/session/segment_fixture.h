/*
 * Gives the session tests an open session on a simulated network, with its diagnostics captured as
 * text. The segment plays the network and records what was sent, so tests script it and then
 * inspect it.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "protocol/packet.h"
#include "session/session.h"
#include "transport/virtual_segment.h"

namespace wbu::session {

// Collects what the library writes to the standard streams.
class CapturedDiagnostics final : public transport::Diagnostics {
 public:
  void toStandardError(std::string_view text) override { standardError += text; }
  void toStandardOutput(std::string_view text) override { standardOutput += text; }
  std::string standardError;
  std::string standardOutput;
};

// A session on a virtual segment, opened, with the host 192.168.1.10.
class SegmentFixture : public ::testing::Test {
 protected:
  explicit SegmentFixture(transport::VirtualSegment::Options options = {})
      : segment(options), network(segment.network()), session(*network, diagnostics) {}

  // A fatal failure here keeps the test body from running on a session that is not open.
  void SetUp() override { ASSERT_EQ(session.open(), Session::OpenOutcome::Opened); }

  std::size_t sentOfKind(std::uint8_t kind) const {
    std::size_t count = 0;
    // The size is checked before byte 20 is read; shorter datagrams count as zero.
    for (const auto& datagram : segment.sent()) count += datagram.size() > 20 && datagram[20] == kind;
    return count;
  }

  // Declaration order matters: the network comes from the segment, and the session uses the
  // network and diagnostics, so it is built last and destroyed first.
  transport::VirtualSegment segment;
  std::unique_ptr<transport::Network> network;
  CapturedDiagnostics diagnostics;
  Session session;
};

}  // namespace wbu::session
