/*
 * Builds the starting inputs of the fuzz harnesses, each laid out the way its harness reads its
 * bytes: for most, a leading byte that selects a case, then reply data, a file or counted groups
 * of datagrams. The packets and images come from the protocol library's own builders, so they
 * follow its formats, and short or odd inputs stand beside the well-formed ones. seedsFor maps a
 * harness name to its set. A change to how a harness reads its input must be matched here, or its
 * seeds no longer mean what they were built for.
 */
#include "fuzz/seeds.h"

#include <algorithm>
#include <array>
#include <string>

#include "protocol/byte_reader.h"
#include "protocol/codes.h"
#include "protocol/discovery.h"
#include "protocol/image_builder.h"
#include "protocol/packet.h"
#include "protocol/serial_id.h"
#include "protocol/values.h"

namespace wbu::fuzz {
namespace {

using protocol::ComponentRecord;

Bytes text(std::string_view characters) { return Bytes(characters.begin(), characters.end()); }

// Fills the whole buffer with the prefix, then overwrites everything after byte 0. With prefix 1
// and {7} the result is {1, 7}; an empty rest leaves the prefix alone.
Bytes withPrefix(std::uint8_t first, const Bytes& rest) {
  Bytes out(rest.size() + 1, first);
  std::copy(rest.begin(), rest.end(), out.begin() + 1);
  return out;
}

// One datagram of three bytes becomes 01, 00 03, then the three bytes: the count, the big-endian
// length and the data.
Bytes oneGroup(const std::vector<Bytes>& datagrams) {
  Bytes out;
  appendDatagrams(out, datagrams);
  return out;
}

Bytes answer(std::string_view serial, std::array<std::uint8_t, 4> ip, protocol::AnswerForm form) {
  protocol::DiscoveryAnswer a;
  a.device.serialNumber = serial;
  a.device.id = protocol::deriveIdFromSerial(serial);
  a.device.ip = ip;
  // The last byte follows the IP address, so answers with the same address also share a MAC and
  // differ by serial number and the id derived from it.
  a.device.mac = {0x00, 0xA0, 0xF8, 0x01, 0x02, ip[3]};
  a.device.stationName = "roof-east";
  a.device.essid = "campus";
  a.form = form;
  return protocol::buildDiscoveryAnswer(a, kHostId, 0);
}

std::vector<Bytes> discoverySeeds() {
  using protocol::AnswerForm;
  const Bytes shortForm = answer("HNM0123456", {10, 0, 0, 3}, AnswerForm::Short);
  const Bytes withProduct = answer("HNR0000042", {10, 0, 0, 4}, AnswerForm::WithProduct);
  const Bytes withEssid = answer("010212340a4b", {10, 0, 0, 5}, AnswerForm::WithProductAndEssid);
  const Bytes sameAddress = answer("HNM0000007", {10, 0, 0, 3}, AnswerForm::WithProductAndEssid);
  const Bytes foreign = protocol::buildDataReply(kHostId, 7, 0, text("not an answer"));
  return {oneGroup({shortForm}), oneGroup({withProduct}), oneGroup({withEssid}),
          oneGroup({shortForm, withProduct, withEssid, sameAddress, shortForm}),
          oneGroup({foreign, withEssid, Bytes{}})};
}

Bytes controlReply(bool accepted) {
  const auto reply = protocol::buildControlReply(kHostId, kDeviceId, 0, accepted);
  return Bytes(reply.begin(), reply.end());
}

// Replies name the host first and the bridge second, the reverse of the requests in traceSeeds.
// kHostId is the id a session on the default segment gets.
Bytes dataReply(const Bytes& data) { return protocol::buildDataReply(kHostId, kDeviceId, 0, data); }

std::vector<Bytes> exchangeSeeds() {
  const std::vector<Bytes> replies{{}, {0}, {1}, {0x2A}, text("line one\nline two"), Bytes(1408, 'x')};
  std::vector<Bytes> seeds;
  // Fourteen codes with six replies each give 84 seeds. The control reply and the data reply are
  // appended separately, so each is a group with its own count byte.
  for (std::uint8_t code = 0; code < 14; ++code) {
    for (const Bytes& data : replies) {
      Bytes seed{code};
      appendDatagrams(seed, std::vector<Bytes>{controlReply(true)});
      appendDatagrams(seed, std::vector<Bytes>{dataReply(data)});
      seeds.push_back(std::move(seed));
    }
  }
  // The refused control request is still followed by a group with a data reply, so this seed has
  // the same shape as the others.
  Bytes refused{0};
  appendDatagrams(refused, std::vector<Bytes>{controlReply(false)});
  appendDatagrams(refused, std::vector<Bytes>{dataReply({0})});
  seeds.push_back(std::move(refused));
  return seeds;
}

std::vector<Bytes> valuesSeeds() {
  // The low two bits of the prefix are the item count less one. Prefix 3 asks for four items, and
  // its data splits at the zero bytes into "a", "", "c" and "d"; prefix 2 asks for three but gets
  // a single byte.
  return {withPrefix(0, text("11")), withPrefix(1, Bytes{'1', '1', 0, 'o', 'n', 0}),
          withPrefix(3, Bytes{'a', 0, 0, 'c', 0, 'd', 0}), withPrefix(2, Bytes{1}),
          withPrefix(0, Bytes(600, 'v'))};
}

std::vector<Bytes> unitSeeds() {
  // A nonzero first byte makes the harness expect an accepted answer, so this one is accepted
  // while the {0} and empty replies below are refused.
  const Bytes statistics{1, 20, 80, 45, 30, 70, 50, 48, 0, 0, 0x12, 0x34, 0, 0, 0, 0x56};
  // Three texts, each ended by a zero byte, come before the two map bytes 0x3F 0xFF, as the
  // harness requires of a channel map.
  const Bytes channels{'W', 'O', 'R', 'L', 'D', 0, 'e', 't', 's', 'i', 0, 'x', 0, 0x3F, 0xFF};
  return {withPrefix(0, statistics), withPrefix(1, Bytes{0}), withPrefix(2, channels),
          withPrefix(3, Bytes{1}), withPrefix(0, Bytes{})};
}

std::vector<Bytes> componentSeeds() {
  const ComponentRecord firmware{.kind = 258, .component = 0x8805, .variant = 0x9800, .major = 1, .minor = 5};
  const ComponentRecord hardware{
      .kind = 256, .component = 0x1000, .variant = 0x2000, .major = 0x3000, .extra = {0x0001, 0x0002}};
  const auto a = firmware.toNetwork();
  const auto b = hardware.toNetwork();
  // The prefix indexes the harness's selector list: 3 is firmware and 0 is hardware, matching the
  // records sent. The last two replies are shorter than a 16-byte record, so those queries must
  // not succeed.
  return {withPrefix(3, Bytes(a.begin(), a.end())), withPrefix(0, Bytes(b.begin(), b.end())),
          withPrefix(1, Bytes{7}), withPrefix(2, Bytes{0, 1, 2})};
}

// Fills the range and the list fields whatever the kind, so the images built from it differ only
// in the kind.
protocol::Requirement requirement(protocol::Requirement::Kind kind) {
  protocol::Requirement r;
  r.kind = static_cast<std::uint16_t>(kind);
  r.component = 0x8805;
  r.variant = 0x9800;
  r.values = {0x0105, 0x0200};
  r.minimumMajor = 1;
  r.maximumMajor = 1;
  r.maximumMinor = 99;
  return r;
}

std::vector<Bytes> imageSeeds() {
  const ComponentRecord identity{.kind = 258, .component = 0x8802, .variant = 0x9800, .major = 1, .minor = 0};
  const ComponentRecord boot{.kind = 258, .component = 0x1801, .variant = 0x2800, .major = 1, .minor = 1};
  // Both offered records are newer than the device's: 1.1 against 1.0 for boot, 2.0 against 1.5 or
  // 1.2 for firmware.
  const ComponentRecord firmware{.kind = 258, .component = 0x8805, .variant = 0x9800, .major = 2, .minor = 0};
  const Bytes payload(2500, 0x5A);
  std::vector<Bytes> seeds;
  for (const auto kind : {protocol::Requirement::Kind::Range, protocol::Requirement::Kind::List,
                          protocol::Requirement::Kind::None}) {
    protocol::ImageLayout layout;
    layout.identity = identity;
    layout.root.records = {boot};
    layout.root.requirement = requirement(kind);
    protocol::TreeNode child;
    child.records = {firmware};
    layout.root.children.push_back(child);
    layout.components = {{1, boot, protocol::makeBlocks(Bytes(100, 0x11))},
                         {2, firmware, protocol::makeBlocks(payload)}};
    const Bytes file = protocol::buildImage(layout);
    seeds.push_back(withPrefix(0, file));
    // The same file for a device whose records follow it.
    Bytes withDevice = withPrefix(1, file);
    // Four records of 16 bytes make the 64 bytes that the harness cuts from the end, and it reads
    // them in this order. They equal its built-in device except for the last, which is 1.2 instead
    // of 1.5.
    for (const ComponentRecord& record :
         {ComponentRecord{.kind = 256, .component = 0x1000, .variant = 0x2000, .major = 0x3000},
          ComponentRecord{.kind = 257, .component = 0x8002, .variant = 0x9000, .major = 0xA000},
          ComponentRecord{.kind = 258, .component = 0x1801, .variant = 0x2800, .major = 1, .minor = 0},
          ComponentRecord{.kind = 258, .component = 0x8805, .variant = 0x9800, .major = 1, .minor = 2}}) {
      const auto bytes = record.toNetwork();
      withDevice.insert(withDevice.end(), bytes.begin(), bytes.end());
    }
    seeds.push_back(std::move(withDevice));
  }
  return seeds;
}

// The traffic of a workstation: requests with passwords, a key read and a key written, their
// answers, discovery, and what no bridge sends.
std::vector<Bytes> traceSeeds() {
  using protocol::RequestCode;
  const auto control = [](RequestCode code) {
    const auto request = protocol::buildControlRequest(kDeviceId, kHostId, 1, code);
    return Bytes(request.begin(), request.end());
  };
  const auto request = [](RequestCode code, const Bytes& body) {
    return protocol::buildDataRequest(kDeviceId, kHostId, 2, code, body);
  };
  const std::vector<protocol::PathItem> key{
      {"lan0", "encryption", std::nullopt, "encryption key 1", "0x0102030405"}};
  const std::vector<protocol::PathItem> values{{"lan0", "hardware", std::nullopt, "station name", "mast"},
                                               {"system", "configure", std::nullopt, "password", "newer"}};
  const auto discovery = protocol::buildDiscoveryRequest(kHostId, 0);
  Bytes block = text("pw");
  // The resize gives "pw" 257 more bytes of 0x5A; the first of them is then cleared to end the
  // password, which leaves a block of 256 bytes.
  block.resize(3 + 256, 0x5A);
  block[2] = 0;
  // Bit i of sentBits marks datagram i as sent by the workstation, so 0b0101 marks the first and
  // third. The 4 is in quarter seconds: one second between datagrams.
  const auto sentEvery = [](std::uint8_t sentBits, const std::vector<Bytes>& datagrams) {
    Bytes seed{sentBits, 4};
    appendDatagrams(seed, datagrams);
    return seed;
  };
  // The explicit lengths, 13 here and 7 for "public", keep the closing zero byte, which a
  // string_view made from the bare literal would drop.
  return {sentEvery(0b0101, {control(RequestCode::REQ_GET_VALUES), controlReply(true),
                             request(RequestCode::REQ_GET_VALUES, protocol::encodeGetValues("pw", key)),
                             dataReply(text(std::string_view("0x0102030405\0", 13)))}),
          sentEvery(0b0101, {control(RequestCode::REQ_SET_VALUES), controlReply(true),
                             request(RequestCode::REQ_SET_VALUES, protocol::encodeSetValues("pw", key)),
                             dataReply({0}),
                             request(RequestCode::REQ_SET_VALUES, protocol::encodeSetValues("pw", values)),
                             dataReply({4})}),
          sentEvery(0b0001, {Bytes(discovery.begin(), discovery.end()),
                             answer("HNM0123456", {10, 0, 0, 3}, protocol::AnswerForm::WithProductAndEssid)}),
          sentEvery(0b0011,
                    {request(RequestCode::REQ_UPLOAD_BLOCK, block),
                     request(RequestCode::REQ_RESET, text(std::string_view("public\0", 7))), dataReply({0}),
                     dataReply(text("stray")), Bytes{}, Bytes(23, 0x51), controlReply(false)})};
}

}  // namespace

// The names must match those in kHarnesses. An unknown name gives an empty list, not an error, so
// a harness added there without a branch here silently has no seeds.
std::vector<Bytes> seedsFor(std::string_view harness) {
  if (harness == "fuzz_discovery") return discoverySeeds();
  if (harness == "fuzz_exchange") return exchangeSeeds();
  if (harness == "fuzz_values_decoder") return valuesSeeds();
  if (harness == "fuzz_unit_answers") return unitSeeds();
  if (harness == "fuzz_component_reply") return componentSeeds();
  if (harness == "fuzz_image") return imageSeeds();
  if (harness == "fuzz_config_file") return configFileSeeds();
  if (harness == "fuzz_trace_reader") return traceSeeds();
  return {};
}

}  // namespace wbu::fuzz
