#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/codes.h"
#include "protocol/component_record.h"
#include "session/session.h"

namespace wbu::device {

// Which of its four component records a bridge is asked for.
enum class ComponentSelector : std::uint8_t { Hardware = 72, Product = 84, BootCode = 96, Firmware = 108 };

struct ComponentQuery {
  protocol::Status status = protocol::Status::NoAnswer;
  protocol::ComponentRecord record;  // meaningful on success
};

// Asks a bridge for one of its component records. A reply of one non-zero byte is the device's
// refusal; a reply too short to hold a record counts as no answer.
ComponentQuery queryComponent(session::Session& session, std::uint32_t deviceId, std::string_view password,
                              ComponentSelector selector);

// A version as bridges and the manager show it: major, a dot, two-digit minor.
std::string formatVersion(std::uint16_t major, std::uint16_t minor);

}  // namespace wbu::device
