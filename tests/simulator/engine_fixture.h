#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "protocol/byte_reader.h"
#include "engine/generate.h"
#include "protocol/discovery.h"
#include "protocol/packet.h"
#include "protocol/values.h"

// Requests as the library puts them on the wire, and the engine's answers taken apart.
namespace wbu::sim::test {

using Bytes = std::vector<std::uint8_t>;
using protocol::RequestCode;
using std::chrono::microseconds;

inline constexpr std::uint32_t kHost = 0x40A8010A;

inline Bytes discoveryRequest() {
  const auto packet = protocol::buildDiscoveryRequest(kHost, 1);
  return {packet.begin(), packet.end()};
}

inline Bytes controlRequest(std::uint32_t id, RequestCode code) {
  const auto packet = protocol::buildControlRequest(id, kHost, 2, code);
  return {packet.begin(), packet.end()};
}

inline Bytes passwordBody(const std::string& password, const Bytes& rest) {
  Bytes body(password.begin(), password.end());
  body.push_back(0);
  body.insert(body.end(), rest.begin(), rest.end());
  return body;
}

inline Bytes dataRequest(std::uint32_t id, std::uint8_t code, const Bytes& body) {
  return protocol::buildDataRequest(id, kHost, 3, static_cast<RequestCode>(code), body);
}

// The data of the one data reply the bridge sent, checked for its header on the way.
inline Bytes onlyReplyData(const std::vector<Outgoing>& out, std::uint32_t id) {
  EXPECT_EQ(out.size(), 1u);
  if (out.size() != 1) return {};
  const auto packet = protocol::PacketView::read(out[0].bytes);
  EXPECT_TRUE(packet && protocol::isDataReplyFrom(*packet, id));
  EXPECT_EQ(packet ? packet->destId : 0, kHost);
  const auto data = protocol::dataReplyData(out[0].bytes);
  return {data.begin(), data.end()};
}

// The path list of an encoded body: what follows the password and its zero byte.
inline Bytes pathList(const Bytes& body, const std::string& password) {
  return {body.begin() + static_cast<std::ptrdiff_t>(password.size() + 1), body.end()};
}

// "section/group/name" as the item the library's encoders take.
inline protocol::PathItem item(const std::string& path, std::string value = {}) {
  const auto first = path.find('/');
  const auto second = path.find('/', first + 1);
  return {.section = path.substr(0, first),
          .group = path.substr(first + 1, second - first - 1),
          .qualifier = std::nullopt,
          .name = path.substr(second + 1),
          .value = std::move(value)};
}

// A REQ_RSSI answer as the library maps it: acceptance, long-term and window figures, the last
// level and the two sample counts.
struct RssiFigures {
  bool accepted = false;
  int tmin = 0, tmax = 0, tavg = 0, wmin = 0, wmax = 0, wavg = 0, last = 0;
  std::uint32_t tcount = 0, wcount = 0;
  bool operator==(const RssiFigures&) const = default;
};

inline RssiFigures rssiFiguresOf(const Bytes& data) {
  EXPECT_EQ(data.size(), 16u);
  const protocol::ByteReader in(data);
  return {.accepted = in.u8(0).value_or(0) != 0,
          .tmin = in.u8(1).value_or(0),
          .tmax = in.u8(2).value_or(0),
          .tavg = in.u8(3).value_or(0),
          .wmin = in.u8(4).value_or(0),
          .wmax = in.u8(5).value_or(0),
          .wavg = in.u8(6).value_or(0),
          .last = in.u8(7).value_or(0),
          .tcount = in.be32(8).value_or(0),
          .wcount = in.be32(12).value_or(0)};
}

// One bridge on an engine, asked through datagrams at a virtual time the test moves on.
class OneBridge : public ::testing::Test {
 protected:
  OneBridge() { engine.add(config); }

  std::uint32_t id() const { return config.id; }
  Bridge& bridge() { return *engine.bridge(config.id); }

  // Serves the bridge anew after changing its configuration.
  template <typename Change>
  void reconfigure(Change change) {
    engine.remove(config.id);
    change(config);
    engine.add(config);
  }

  Bytes ask(std::uint8_t code, const Bytes& body = {}) {
    return onlyReplyData(engine.handle(dataRequest(id(), code, body), now), id());
  }
  Bytes askWithPassword(std::uint8_t code, const Bytes& rest = {}, const std::string& password = "public") {
    return ask(code, passwordBody(password, rest));
  }

  // Reads values as the library does; a refusal fails the test.
  std::vector<std::string> get(const std::vector<std::string>& paths,
                               const std::string& password = "public") {
    std::vector<protocol::PathItem> items;
    for (const auto& path : paths) items.push_back(item(path));
    const auto status =
        protocol::decodeGetValuesAnswer(ask(16, protocol::encodeGetValues(password, items)), items);
    EXPECT_EQ(status, protocol::Status::Success);
    std::vector<std::string> values;
    for (const auto& read : items) values.push_back(read.value);
    return values;
  }
  std::string get1(const std::string& path) { return get({path}).at(0); }

  // Writes values as the library does: the status by the first data byte, 0 for no data.
  std::uint8_t set(const std::vector<protocol::PathItem>& items, const std::string& password = "public") {
    const auto data = ask(17, protocol::encodeSetValues(password, items));
    return data.empty() ? 0 : data[0];
  }

  std::optional<protocol::DeviceRecord> discover() {
    for (const auto& out : engine.handle(discoveryRequest(), now)) {
      auto record = protocol::parseDiscoveryAnswer(out.bytes);
      if (record && record->id == id()) return record;
    }
    return std::nullopt;
  }

  std::string eventLog() { return protocol::textUpToZero(ask(28)); }

  static BridgeConfig makeConfig() {
    BridgeConfig made = generateBridges(1, 7).front();
    made.setFirmware({2, 17});
    return made;
  }

  BridgeConfig config = makeConfig();
  Engine engine{42};
  microseconds now{1500000};
};

}  // namespace wbu::sim::test
