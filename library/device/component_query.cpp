/*
 * Asks a bridge for one component record by sending a one-byte selector with the password, and
 * turns the raw reply into a typed record with a status; a small formatter prints version numbers.
 */
#include "device/component_query.h"

#include <array>
#include <cstdio>

namespace wbu::device {

ComponentQuery queryComponent(session::Session& session, std::uint32_t deviceId, std::string_view password,
                              ComponentSelector selector) {
  const std::array<std::uint8_t, 1> selectorByte{static_cast<std::uint8_t>(selector)};
  const session::Reply reply = session::request(session, deviceId, protocol::RequestCode::REQ_GET_COMPONENT,
                                                session::passwordBody(password, selectorByte));
  ComponentQuery query;
  query.status = reply.status;
  if (reply.status != protocol::Status::Success) return query;
  // Success does not promise a length: the OneByteReply rule of this request also maps an empty
  // reply to Success. The fixed-size span below checks nothing itself, so without this test it
  // would cover bytes beyond the reply.
  if (reply.data.size() < protocol::ComponentRecord::kSize) {
    query.status = protocol::Status::NoAnswer;
    return query;
  }
  query.record =
      protocol::ComponentRecord::fromNetwork(std::span<const std::uint8_t, protocol::ComponentRecord::kSize>(
          reply.data.data(), protocol::ComponentRecord::kSize));
  return query;
}

std::string formatVersion(std::uint16_t major, std::uint16_t minor) {
  char text[16];
  // Minor is padded, never cut: 2 and 5 give "2.05", 1 and 123 give "1.123". The longest text,
  // "65535.65535", needs 12 bytes with its terminator.
  std::snprintf(text, sizeof text, "%d.%02d", major, minor);
  return text;
}

}  // namespace wbu::device
