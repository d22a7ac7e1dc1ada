/*
 * Plays a segment of simulated bridges: one incoming datagram and the current time go in, and the
 * datagrams to send back come out, each with its delay. Discovery is put to every bridge, while
 * other requests go to the one bridge whose id matches the destination. Each path first asks
 * whether the bridge hears the request, then builds a reply with a fresh sequence number, passes
 * it through the reply faults and logs the outcome. Loss draws and request answering share one
 * random generator, so adding, removing or reordering a draw changes the results that follow it.
 */
#include "engine/engine.h"

#include <cstdio>
#include <stdexcept>

#include "engine/requests.h"
#include "protocol/byte_reader.h"
#include "protocol/codes.h"
#include "protocol/discovery.h"
#include "protocol/packet.h"

namespace wbu::sim {

using protocol::PacketKind;

// Lives for one handle() call: the span doesn't own the datagram's bytes, so a Request must not be
// kept after the call returns.
struct Engine::Request {
  protocol::PacketView packet;
  std::span<const std::uint8_t> datagram;
  std::chrono::microseconds now;
};

namespace {

constexpr std::uint8_t kDiscoveryExtLength = 22;
constexpr std::uint8_t kControlExtLength = 4;
constexpr std::uint8_t kDataRequestExtLength = 0;
constexpr std::size_t kDiscoveryHeaderSize = 52;  // through the data sum
constexpr std::size_t kDiscoveryDataLengthOffset = 44;
constexpr std::size_t kDataLengthOffset = 24;

constexpr std::uint8_t value(PacketKind kind) { return static_cast<std::uint8_t>(kind); }

// The data length field tells an answer from a question, as both have the same header.
bool isAnswerForm(std::uint16_t dataLength) {
  return dataLength == static_cast<std::uint16_t>(protocol::AnswerForm::Short) ||
         dataLength == static_cast<std::uint16_t>(protocol::AnswerForm::WithProduct) ||
         dataLength == static_cast<std::uint16_t>(protocol::AnswerForm::WithProductAndEssid);
}

std::string nameOfRequest(std::uint8_t code) {
  const auto known = protocol::requestCodeOf(code);
  return known ? std::string(protocol::requestName(*known)) : "REQ_UNKNOWN(" + std::to_string(code) + ")";
}

}  // namespace

// Throws std::invalid_argument on a bad config or a duplicate id. Both leave the bridges already
// present as they were.
void Engine::add(BridgeConfig config) {
  if (const auto problem = configProblem(config)) {
    throw std::invalid_argument("bridge " + formatId(config.id) + ": " + *problem);
  }
  // Copied out first because config is moved from below, and the error message still needs the id.
  const std::uint32_t id = config.id;
  if (!bridges_.try_emplace(id, std::move(config)).second) {
    throw std::invalid_argument("bridge " + formatId(id) + ": the id is already in use");
  }
}

bool Engine::remove(std::uint32_t id) { return bridges_.erase(id) == 1; }

// The pointer refers to the stored bridge itself and dangles once remove() erases that id. An
// unknown id gives nullptr.
Bridge* Engine::bridge(std::uint32_t id) {
  const auto found = bridges_.find(id);
  return found == bridges_.end() ? nullptr : &found->second;
}

const Bridge* Engine::bridge(std::uint32_t id) const {
  const auto found = bridges_.find(id);
  return found == bridges_.end() ? nullptr : &found->second;
}

std::vector<Outgoing> Engine::handle(std::span<const std::uint8_t> datagram, std::chrono::microseconds now) {
  std::vector<Outgoing> out;
  const auto packet = protocol::PacketView::read(datagram);
  if (!packet) return out;
  const Request request{*packet, datagram, now};

  // Comes before the lookup by destId, since discovery is meant for all bridges and not for one.
  if (packet->kind == value(PacketKind::KIND_DISCOVERY) && packet->extLength == kDiscoveryExtLength) {
    answerDiscovery(request, out);
    return out;
  }
  // Replies are what bridges send; another bridge's reply is nothing to answer.
  if (packet->kind == value(PacketKind::KIND_CONTROL_REPLY) ||
      packet->kind == value(PacketKind::KIND_DATA_REPLY)) {
    return out;
  }
  Bridge* addressed = bridge(packet->destId);
  if (addressed == nullptr) return out;
  // Kind and extension length decide together. With an extension length of 0 the kind is itself
  // the request code; other combinations get no reply and no log line.
  if (packet->kind == value(PacketKind::KIND_CONTROL) && packet->extLength == kControlExtLength) {
    answerControl(request, *addressed, out);
  } else if (packet->extLength == kDataRequestExtLength) {
    answerData(request, *addressed, out);
  }
  return out;
}

void Engine::answerDiscovery(const Request& request, std::vector<Outgoing>& out) {
  const protocol::ByteReader in(request.datagram);
  // These 52 bytes include the two-byte length field at offset 44, so the read below has a value
  // to dereference.
  if (!in.has(0, kDiscoveryHeaderSize)) return;
  // Answers share the request's header. Answering one would set two simulators on a segment
  // answering each other for ever.
  if (isAnswerForm(*in.be16(kDiscoveryDataLengthOffset))) return;
  for (auto& [id, bridge] : bridges_) {
    // Passes false for addressed, so a bridge with the discoveryOnly fault still answers here.
    if (!hears(request, bridge, "KIND_DISCOVERY", false)) continue;
    const auto answer = bridge.discoveryAnswer();
    const bool sent = send(
        bridge, protocol::buildDiscoveryAnswer(answer, request.packet.srcId, bridge.takeSequence()), out);
    log(request, bridge, "KIND_DISCOVERY",
        "answered, " + std::to_string(static_cast<int>(answer.form)) + " data bytes" +
            (sent ? "" : ", answer lost"));
  }
}

void Engine::answerControl(const Request& request, Bridge& bridge, std::vector<Outgoing>& out) {
  if (request.datagram.size() < protocol::kControlRequestSize) return;
  const std::string what = "KIND_CONTROL " + nameOfRequest(request.packet.detail);
  if (!hears(request, bridge, what, true)) return;
  // Happens even when the request is then refused or the reply gets lost: the bridge has heard it
  // either way.
  bridge.openExchange();
  const bool accepted = !bridge.config().faults.refuseControl;
  const auto reply =
      protocol::buildControlReply(request.packet.srcId, bridge.id(), bridge.takeSequence(), accepted);
  const bool sent = send(bridge, {reply.begin(), reply.end()}, out);
  log(request, bridge, what, std::string(accepted ? "accepted" : "refused") + (sent ? "" : ", reply lost"));
}

void Engine::answerData(const Request& request, Bridge& bridge, std::vector<Outgoing>& out) {
  const protocol::ByteReader in(request.datagram);
  if (!in.has(0, protocol::kDataOffset)) return;
  const auto body = in.upTo(protocol::kDataOffset, *in.be16(kDataLengthOffset));
  const std::string what = nameOfRequest(request.packet.kind);
  if (!hears(request, bridge, what, true)) return;
  const auto result = answerRequest(bridge, request.packet.kind, body, request.now, random_);
  // An unanswered request takes no sequence number and isn't recorded through answered(); only its
  // outcome is logged.
  if (!result.answered) {
    log(request, bridge, what, result.outcome);
    return;
  }
  bridge.answered(request.now);
  const bool sent = send(
      bridge, protocol::buildDataReply(request.packet.srcId, bridge.id(), bridge.takeSequence(), result.data),
      out);
  log(request, bridge, what, result.outcome + (sent ? "" : ", reply lost"));
}

// Logs the reason whenever it returns false, so callers just return. The random loss comes last: a
// bridge that is off, silenced or restarting uses up no draw.
bool Engine::hears(const Request& request, const Bridge& bridge, std::string_view what, bool addressed) {
  if (bridge.config().faults.silent) {
    log(request, bridge, what, "not heard, switched off");
    return false;
  }
  if (bridge.silenced(request.now)) {
    log(request, bridge, what, "not heard, silent for a while");
    return false;
  }
  if (addressed && bridge.config().faults.discoveryOnly) {
    log(request, bridge, what, "not heard, answers discovery only");
    return false;
  }
  if (bridge.restarting(request.now)) {
    log(request, bridge, what, "not heard, restarting");
    return false;
  }
  if (lost(bridge)) {
    log(request, bridge, what, "lost on the way in");
    return false;
  }
  return true;
}

// Each copy is lost or kept on its own, and both carry the same sequence number. With
// duplicateReplies and a dropShare of 0.5, both vanish in a quarter of cases, and only then is the
// result false.
bool Engine::send(const Bridge& bridge, std::vector<std::uint8_t> bytes, std::vector<Outgoing>& out) {
  const Faults& faults = bridge.config().faults;
  const int copies = faults.duplicateReplies ? 2 : 1;
  bool anySent = false;
  for (int copy = 0; copy < copies; ++copy) {
    if (lost(bridge)) continue;
    out.push_back({bytes, faults.replyDelay});
    anySent = true;
  }
  return anySent;
}

// Draws nothing when the share is 0, so bridges without this fault don't disturb the random
// sequence. Applied both to requests and to replies: at 0.1, a single reply gets through with a
// chance of 0.9 * 0.9 = 0.81.
bool Engine::lost(const Bridge& bridge) {
  const double share = bridge.config().faults.dropShare;
  return share > 0 && std::bernoulli_distribution(share)(random_);
}

void Engine::log(const Request& request, const Bridge& bridge, std::string_view what,
                 std::string_view outcome) const {
  if (!requestLog_) return;
  char time[32];
  // Seconds with microsecond digits: 1500000 us prints as "1.500000".
  std::snprintf(time, sizeof time, "%.6f", std::chrono::duration<double>(request.now).count());
  requestLog_(std::string(time) + "  " + formatId(bridge.id()) + "  " + std::string(what) + "  " +
              std::string(outcome));
}

}  // namespace wbu::sim
