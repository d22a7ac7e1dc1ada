#include <algorithm>
#include <array>
#include <set>

#include "fuzz/datagrams.h"
#include "fuzz/harnesses.h"
#include "protocol/device_table.h"
#include "protocol/packet.h"
#include "protocol/serial_id.h"
#include "session/scan.h"

namespace wbu::fuzz {
namespace {

using protocol::RequestCode;
using protocol::Status;
using protocol::StatusRule;

std::vector<transport::TimedDatagram> timed(const std::vector<Bytes>& datagrams) {
  std::vector<transport::TimedDatagram> out;
  for (const Bytes& datagram : datagrams) out.push_back({datagram});
  return out;
}

constexpr transport::Micros kExchangeBudget{30000000};  // 15 s of control, 15 s of data

constexpr std::array kCodes{
    RequestCode::REQ_RESET,          RequestCode::REQ_GET_VALUES,         RequestCode::REQ_SET_VALUES,
    RequestCode::REQ_RESET_DEFAULTS, RequestCode::REQ_READ_EVENT_LOG,     RequestCode::REQ_CLEAR_EVENT_LOG,
    RequestCode::REQ_READ_ROAM_LOG,  RequestCode::REQ_READ_FORWARD_TABLE, RequestCode::REQ_RSSI,
    RequestCode::REQ_CHANNEL_MAP,    RequestCode::REQ_GET_COMPONENT,      RequestCode::REQ_SEEK_COMPONENT,
    RequestCode::REQ_UPLOAD_BLOCK,   RequestCode::REQ_FINAL_CHECKSUM};

bool anyAcceptedControlReply(const std::vector<Bytes>& datagrams) {
  return std::any_of(datagrams.begin(), datagrams.end(), [](const Bytes& datagram) {
    const auto packet = protocol::PacketView::read(datagram);
    return packet && protocol::isControlReplyFrom(*packet, kDeviceId) &&
           protocol::isControlReplyAccepted(*packet);
  });
}

// Whether some datagram of the bridge is a data reply whose data begins with `kept`. A data
// reply may arrive among the answers to a control request too.
bool cameFromDataReply(const std::vector<Bytes>& control, const std::vector<Bytes>& data,
                       std::span<const std::uint8_t> kept) {
  const auto carries = [kept](const Bytes& datagram) {
    const auto received =
        std::span<const std::uint8_t>(datagram).first(std::min(datagram.size(), protocol::kMaxDatagram));
    const auto packet = protocol::PacketView::read(received);
    if (!packet || !protocol::isDataReplyFrom(*packet, kDeviceId)) return false;
    return kept.empty() || (received.size() >= protocol::kDataOffset + kept.size() &&
                            std::equal(kept.begin(), kept.end(), received.begin() + protocol::kDataOffset));
  };
  return std::any_of(control.begin(), control.end(), carries) ||
         std::any_of(data.begin(), data.end(), carries);
}

}  // namespace

// Input: one group of datagrams, all of which answer every discovery request.
bool discovery(Input input) {
  std::size_t offset = 0;
  const std::vector<Bytes> answers = readDatagrams(input, offset);
  Bench bench;
  bench.segment.attach(
      [&answers](std::span<const std::uint8_t>, transport::Micros) { return timed(answers); });
  protocol::DeviceTable table;
  if (session::scan(bench.session, table) != Status::Success) return false;
  std::set<std::uint32_t> ids;
  for (const protocol::DeviceRecord& record : table) {
    if (!ids.insert(record.id).second) return false;
    if (protocol::deriveIdFromSerial(record.serialNumber) != record.id) return false;
  }
  for (std::size_t i = 1; i < table.size(); ++i) {
    if (!protocol::ranksAtOrAbove(table.at(i), table.at(i - 1))) return false;
  }
  return true;
}

// Input: a byte that picks the request, then the group of datagrams that answers each control
// request and the group that answers each data request.
bool exchange(Input input) {
  if (input.empty()) return true;
  const RequestCode code = kCodes[input[0] % kCodes.size()];
  std::size_t offset = 1;
  const std::vector<Bytes> control = readDatagrams(input, offset);
  const std::vector<Bytes> data = readDatagrams(input, offset);
  Bench bench;
  bench.segment.attach([&](std::span<const std::uint8_t> request, transport::Micros) {
    const bool isControl =
        request.size() > 20 && request[20] == static_cast<std::uint8_t>(protocol::PacketKind::KIND_CONTROL);
    return timed(isControl ? control : data);
  });
  const session::Reply reply = session::request(bench.session, kDeviceId, code, {});

  // Whatever arrives, the exchange ends within its control and data budgets.
  if (bench.segment.now() > kExchangeBudget) return false;
  const protocol::RequestSpec& spec = protocol::requestSpec(code);
  if (reply.data.size() > spec.capacity) return false;
  const bool answered = reply.status != Status::NoAnswer || !reply.data.empty();
  if (!answered) return true;
  // Nothing counts as answered without the bridge's acceptance and a data reply of its own.
  if (!anyAcceptedControlReply(control) || !cameFromDataReply(control, data, reply.data)) return false;
  const std::uint8_t first = reply.data.empty() ? 0 : reply.data.front();
  switch (spec.rule) {
    case StatusRule::FirstDataByte:
      return static_cast<std::uint8_t>(reply.status) == first;
    case StatusRule::OneByteReply:
      return static_cast<std::uint8_t>(reply.status) == (reply.data.size() == 1 ? first : 0);
    case StatusRule::OwnRule:
      return reply.status == Status::Success;
  }
  return false;
}

}  // namespace wbu::fuzz
