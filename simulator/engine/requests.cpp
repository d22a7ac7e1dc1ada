#include "engine/requests.h"

#include <algorithm>
#include <array>
#include <optional>
#include <variant>

#include "protocol/byte_reader.h"
#include "protocol/codes.h"

namespace wbu::sim {
namespace {

using protocol::RequestCode;

RequestResult statusReply(DeviceStatus status, std::string outcome) {
  return {{static_cast<std::uint8_t>(status)}, std::move(outcome)};
}

// A body that begins with a password and its zero byte.
struct PasswordedBody {
  std::string password;
  std::span<const std::uint8_t> rest;
};

std::optional<PasswordedBody> splitPassword(std::span<const std::uint8_t> body) {
  const protocol::ByteReader in(body);
  for (std::size_t i = 0; const auto byte = in.u8(i); ++i) {
    if (*byte == 0) return PasswordedBody{in.text(0, i), in.upTo(i + 1, in.size())};
  }
  return std::nullopt;
}

// Checks the password that opens the body. A refusal is the whole reply and goes into the event
// log, where the administrator can see attempts on the unit.
std::variant<PasswordedBody, RequestResult> withPassword(Bridge& bridge, RequestCode code,
                                                         std::span<const std::uint8_t> body) {
  auto parts = splitPassword(body);
  if (!parts) return statusReply(DeviceStatus::BadRequest, "body without a password");
  if (!bridge.acceptsPassword(parts->password)) {
    bridge.state().eventLog.push_back("refused password (" + std::string(protocol::requestName(code)) + ")");
    return statusReply(DeviceStatus::PasswordRefused, "refused password");
  }
  return *std::move(parts);
}

RequestResult getComponent(Bridge& bridge, std::span<const std::uint8_t> body) {
  auto checked = withPassword(bridge, RequestCode::REQ_GET_COMPONENT, body);
  if (auto* refusal = std::get_if<RequestResult>(&checked)) return std::move(*refusal);
  const auto selector = protocol::ByteReader(std::get<PasswordedBody>(checked).rest).u8(0);
  if (!selector) return statusReply(DeviceStatus::BadRequest, "no selector");
  const auto record = bridge.component(*selector);
  if (!record) return statusReply(DeviceStatus::BadRequest, "unknown selector " + std::to_string(*selector));
  const auto bytes = record->toNetwork();
  return {{bytes.begin(), bytes.end()}, "component " + std::to_string(*selector)};
}

using Handler = RequestResult (*)(Bridge&, std::span<const std::uint8_t>);

struct HandlerEntry {
  RequestCode code;
  Handler handler;
};

// The requests this bridge answers; every other code gets "not supported".
constexpr std::array kHandlers{
    HandlerEntry{RequestCode::REQ_GET_COMPONENT, &getComponent},
};

}  // namespace

RequestResult answerRequest(Bridge& bridge, std::uint8_t code, std::span<const std::uint8_t> body) {
  const auto* entry = std::find_if(kHandlers.begin(), kHandlers.end(), [code](const HandlerEntry& candidate) {
    return static_cast<std::uint8_t>(candidate.code) == code;
  });
  if (entry == kHandlers.end()) return statusReply(DeviceStatus::NotSupported, "not supported");
  return entry->handler(bridge, body);
}

}  // namespace wbu::sim
