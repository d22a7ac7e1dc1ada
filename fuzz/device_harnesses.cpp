#include <algorithm>

#include "device/component_query.h"
#include "device/unit.h"
#include "fuzz/datagrams.h"
#include "fuzz/harnesses.h"
#include "protocol/packet.h"

namespace wbu::fuzz {
namespace {

using protocol::Status;

// The data a bridge can put in one reply; the rest of the input is cut off.
Bytes replyData(Input input) {
  const auto data = input.first(std::min(input.size(), protocol::kMaxBody));
  return Bytes(data.begin(), data.end());
}

bool allZero(const device::RssiStatistics& s) {
  return s.lastPacket == 0 && s.totalCount == 0 && s.totalMin == 0 && s.totalAverage == 0 &&
         s.totalMax == 0 && s.windowCount == 0 && s.windowMin == 0 && s.windowAverage == 0 &&
         s.windowMax == 0;
}

}  // namespace

// Input: a byte that picks the signal statistics operation, then the data of the reply that
// both the signal statistics and the channel map requests get.
bool unitAnswers(Input input) {
  if (input.empty()) return true;
  const auto operation = static_cast<device::RssiOperation>(input[0] % 4);
  const Bytes data = replyData(input.subspan(1));
  Bench bench;
  bench.segment.attach(acceptingBridge(data));

  const device::RssiAnswer rssi = device::rssi(bench.session, kDeviceId, operation);
  const bool accepted = !data.empty() && data.front() != 0;
  if (rssi.outcome != (accepted ? device::RssiOutcome::Accepted : device::RssiOutcome::Refused)) return false;
  if (!accepted && !allZero(rssi.statistics)) return false;

  const device::ChannelMap channels = device::supportedChannels(bench.session, kDeviceId, "");
  if (channels.status != 0) return channels.map == 0;
  // A map comes after three texts, each ended by a zero byte, within what the request keeps.
  const std::size_t kept =
      std::min(data.size(), protocol::requestSpec(protocol::RequestCode::REQ_CHANNEL_MAP).capacity);
  return std::count(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(kept), std::uint8_t{0}) >= 3;
}

// Input: a byte that picks the component, then the data of the reply.
bool componentReply(Input input) {
  if (input.empty()) return true;
  constexpr device::ComponentSelector kSelectors[] = {
      device::ComponentSelector::Hardware, device::ComponentSelector::Product,
      device::ComponentSelector::BootCode, device::ComponentSelector::Firmware};
  const Bytes data = replyData(input.subspan(1));
  Bench bench;
  bench.segment.attach(acceptingBridge(data));
  const device::ComponentQuery query =
      device::queryComponent(bench.session, kDeviceId, "", kSelectors[input[0] % std::size(kSelectors)]);
  if (query.status != Status::Success) return query.record.kind == 0 && query.record.component == 0;
  return data.size() >= protocol::ComponentRecord::kSize;
}

}  // namespace wbu::fuzz
