#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/bridge.h"

namespace wbu::sim {

// The status bytes of one-byte replies. 1 is the protocol's password refusal; the others are
// this bridge's own refusals, all non-zero.
enum class DeviceStatus : std::uint8_t { Ok = 0, PasswordRefused = 1, NotSupported = 2, BadRequest = 3 };

struct RequestResult {
  std::vector<std::uint8_t> data;  // of the data reply
  std::string outcome;             // what happened, for the request log
};

// What a bridge answers to a data request with this code and body (cut to what arrived).
RequestResult answerRequest(Bridge& bridge, std::uint8_t code, std::span<const std::uint8_t> body);

}  // namespace wbu::sim
