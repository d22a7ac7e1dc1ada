/*
 * Carries out requests that concern the bridge as a whole. Most functions send one request and
 * hand back its status. The signal statistics and the channel map use the OwnRule status rule,
 * under which statusOf reports Success for a reply whatever it contains, so rssi and
 * supportedChannels examine the bytes themselves to tell a refusal from data.
 */
#include "device/unit.h"

#include <algorithm>
#include <array>

#include "device/configuration.h"
#include "protocol/byte_reader.h"
#include "protocol/values.h"

namespace wbu::device {

using protocol::RequestCode;
using protocol::Status;

bool refusesPassword(session::Session& session, std::uint32_t deviceId, std::string_view password) {
  // The channel serves only as something to read with the password; its value is dropped.
  return readValue(session, deviceId, password, paths::kChannel).status == Status::PasswordRefused;
}

protocol::Status restart(session::Session& session, std::uint32_t deviceId, std::string_view password) {
  return session::request(session, deviceId, RequestCode::REQ_RESET, session::passwordBody(password)).status;
}

protocol::Status restoreFactoryDefaults(session::Session& session, std::uint32_t deviceId,
                                        std::string_view password) {
  return session::request(session, deviceId, RequestCode::REQ_RESET_DEFAULTS, session::passwordBody(password)).status;
}

TextRead readText(session::Session& session, std::uint32_t deviceId, protocol::RequestCode code) {
  // The empty body means that no password goes with this request.
  const session::Reply reply = session::request(session, deviceId, code, {});
  TextRead read;
  read.status = reply.status;
  if (reply.status == Status::Success) read.text = protocol::textUpToZero(reply.data);
  return read;
}

protocol::Status clearEventLog(session::Session& session, std::uint32_t deviceId) {
  return session::request(session, deviceId, RequestCode::REQ_CLEAR_EVENT_LOG, {}).status;
}

RssiAnswer rssi(session::Session& session, std::uint32_t deviceId, RssiOperation operation) {
  const std::array<std::uint8_t, 1> body{static_cast<std::uint8_t>(operation)};
  const session::Reply reply = session::request(session, deviceId, RequestCode::REQ_RSSI, body);
  RssiAnswer answer;
  // Whatever the failed status was, the outcome keeps its initial NoAnswer; a refusal is
  // recognised only from the reply's first byte, below.
  if (reply.status != Status::Success) return answer;
  // Bytes a short answer lacks read as 0, so an empty answer is a refusal.
  const protocol::ByteReader in(reply.data);
  if (in.u8(0).value_or(0) == 0) {
    answer.outcome = RssiOutcome::Refused;
    return answer;
  }
  answer.outcome = RssiOutcome::Accepted;
  const auto level = [&in](std::size_t offset) { return static_cast<std::int32_t>(in.u8(offset).value_or(0)); };
  // A count that is cut off reads as 0 as a whole, not as a partial number: an answer of 10 bytes
  // yields all seven levels and two zero counts.
  const auto count = [&in](std::size_t offset) { return static_cast<std::int32_t>(in.be32(offset).value_or(0)); };
  RssiStatistics& s = answer.statistics;
  // Byte 0 is the acceptance flag, bytes 1 to 7 are single-byte levels, and two big-endian counts
  // follow at 8 and 12, so a full answer takes 16 bytes. On the wire the maximum comes before the
  // average.
  s.totalMin = level(1);
  s.totalMax = level(2);
  s.totalAverage = level(3);
  s.windowMin = level(4);
  s.windowMax = level(5);
  s.windowAverage = level(6);
  s.lastPacket = level(7);
  s.totalCount = count(8);
  s.windowCount = count(12);
  return answer;
}

ChannelMap supportedChannels(session::Session& session, std::uint32_t deviceId, std::string_view password) {
  const session::Reply reply =
      session::request(session, deviceId, RequestCode::REQ_CHANNEL_MAP, session::passwordBody(password));
  ChannelMap result;
  if (reply.status != Status::Success) return result;
  const protocol::ByteReader in(reply.data);
  const std::uint8_t first = in.u8(0).value_or(0);
  // A non-zero first byte may also be the first character of a text. It counts as a refusal only
  // when it is the whole reply or equals 1, the value of PasswordRefused: a lone byte 5 gives
  // status 5, while a longer reply starting with 65 is parsed as texts.
  if (first != 0 && (reply.data.size() == 1 || first == 1)) {
    result.status = first;
    return result;
  }
  // Three texts precede the map; an answer that ends inside them holds no map.
  std::size_t offset = 0;
  for (int text = 0; text < 3; ++text) {
    const auto rest = in.upTo(offset, reply.data.size());
    const auto end = std::find(rest.begin(), rest.end(), std::uint8_t{0});
    if (end == rest.end()) return result;
    // Steps over the text and its zero byte; an empty text is just that zero. With "ab", an empty
    // text and "c", the offset goes 3, 4, 6 and the map is read from bytes 6 and 7.
    offset += static_cast<std::size_t>(end - rest.begin()) + 1;
  }
  const auto map = in.be16(offset);
  if (!map) return result;
  // Set only once both map bytes are there; the earlier returns for a short answer leave the
  // status at NoAnswer.
  result.status = static_cast<std::uint8_t>(Status::Success);
  result.map = *map;
  return result;
}

}  // namespace wbu::device
