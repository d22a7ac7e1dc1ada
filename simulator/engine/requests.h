#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/bridge.h"

namespace wbu::sim {

// The status bytes of one-byte replies. 1 is the protocol's password refusal; the others are
// this bridge's own refusals, all non-zero.
enum class DeviceStatus : std::uint8_t {
  Ok = 0,
  PasswordRefused = 1,
  NotSupported = 2,   // a request code the bridge does not serve
  BadRequest = 3,     // a malformed body
  ValueRefused = 4,   // REQ_SET_VALUES: a value the bridge does not accept at its path
  UnknownValue = 5,   // REQ_SET_VALUES: a path the bridge does not have
  AnswerTooLong = 6,  // REQ_GET_VALUES: the values asked for do not fit one reply
};

// Text answers keep their newest lines within what the manager's reply buffer holds.
inline constexpr std::size_t kMaxTextAnswer = 1408;

struct RequestResult {
  std::vector<std::uint8_t> data;  // of the data reply
  std::string outcome;             // what happened, for the request log
};

// What a bridge answers to a data request with this code and body (cut to what arrived), heard
// at now.
RequestResult answerRequest(Bridge& bridge, std::uint8_t code, std::span<const std::uint8_t> body,
                            std::chrono::microseconds now);

}  // namespace wbu::sim
