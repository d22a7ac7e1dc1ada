#pragma once

#include <chrono>
#include <cstdint>
#include <random>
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
  NotSupported = 2,       // a request code the bridge does not serve
  BadRequest = 3,         // a malformed body
  ValueRefused = 4,       // REQ_SET_VALUES: a value the bridge does not accept at its path
  UnknownValue = 5,       // REQ_SET_VALUES: a path the bridge does not have
  AnswerTooLong = 6,      // REQ_GET_VALUES: the values asked for do not fit one reply
  ComponentRefused = 7,   // REQ_SEEK_COMPONENT: not a component this bridge can take
  NoUpload = 8,           // a block or total without an accepted announcement, a total without blocks
  BlockChecksum = 9,      // REQ_UPLOAD_BLOCK: the block's last word is not the sum of the others
  ChecksumMismatch = 10,  // REQ_FINAL_CHECKSUM: the total is not the bridge's own
  FlashFailed = 11,       // an injected fault: the announcement or a block could not be stored
};

struct RequestResult {
  std::vector<std::uint8_t> data;  // of the data reply
  std::string outcome;             // what happened, for the request log
  bool answered = true;            // false: taken as lost on the way in, no reply
};

// What a bridge answers to a data request with this code and body (cut to what arrived), heard
// at now. The random source drives the faults that strike by chance.
RequestResult answerRequest(Bridge& bridge, std::uint8_t code, std::span<const std::uint8_t> body,
                            std::chrono::microseconds now, std::mt19937& random);

}  // namespace wbu::sim
