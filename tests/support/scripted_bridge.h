#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "protocol/discovery.h"
#include "protocol/packet.h"
#include "transport/virtual_segment.h"

namespace wbu::testing {

// A bridge whose every answer the test decides: for exchange and discovery rules that need
// exact control over what comes back and when.
struct ScriptedBridge {
  protocol::DiscoveryAnswer discovery;
  bool answersDiscovery = true;
  bool answersControl = true;
  bool acceptsControl = true;
  bool answersData = true;
  std::vector<std::uint8_t> data{0};
  // When set, decides the data of each data reply from the request's code and body.
  std::function<std::vector<std::uint8_t>(std::uint8_t code, std::span<const std::uint8_t> body)> answer;
  transport::Micros delay{1000};
  std::vector<std::vector<std::uint8_t>> dataRequestBodies;
  std::vector<std::uint8_t> dataRequestCodes;

  std::uint32_t id() const { return discovery.device.id; }

  transport::Responder responder() {
    return [this](std::span<const std::uint8_t> datagram, transport::Micros) {
      std::vector<transport::TimedDatagram> replies;
      const auto packet = protocol::PacketView::read(datagram);
      if (!packet) return replies;
      if (packet->kind == static_cast<std::uint8_t>(protocol::PacketKind::KIND_DISCOVERY)) {
        if (answersDiscovery && packet->destId == protocol::kAllDevices) {
          replies.push_back({protocol::buildDiscoveryAnswer(discovery, packet->srcId, 1), delay});
        }
        return replies;
      }
      if (packet->destId != id()) return replies;
      if (packet->kind == static_cast<std::uint8_t>(protocol::PacketKind::KIND_CONTROL)) {
        if (answersControl) {
          const auto reply = protocol::buildControlReply(packet->srcId, id(), 1, acceptsControl);
          replies.push_back({{reply.begin(), reply.end()}, delay});
        }
        return replies;
      }
      const auto body = protocol::dataReplyData(datagram);  // a request's body sits where a reply's data does
      dataRequestBodies.emplace_back(body.begin(), body.end());
      dataRequestCodes.push_back(packet->kind);
      if (answersData) {
        replies.push_back(
            {protocol::buildDataReply(packet->srcId, id(), 2, answer ? answer(packet->kind, body) : data),
             delay});
      }
      return replies;
    };
  }
};

}  // namespace wbu::testing
