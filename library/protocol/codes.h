#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wbu::protocol {

enum class PacketKind : std::uint8_t {
  KIND_CONTROL = 2,
  KIND_CONTROL_REPLY = 3,
  KIND_DATA_REPLY = 4,
  KIND_DISCOVERY = 0x30,
};

// The request code travels in `detail` of a control request and as `kind` of the data request.
enum class RequestCode : std::uint8_t {
  REQ_RESET = 0,
  REQ_GET_VALUES = 16,
  REQ_SET_VALUES = 17,
  REQ_RESET_DEFAULTS = 20,
  REQ_READ_EVENT_LOG = 28,
  REQ_CLEAR_EVENT_LOG = 30,
  REQ_READ_ROAM_LOG = 50,
  REQ_READ_FORWARD_TABLE = 51,
  REQ_RSSI = 54,
  REQ_CHANNEL_MAP = 55,
  REQ_GET_COMPONENT = 80,
  REQ_SEEK_COMPONENT = 81,
  REQ_UPLOAD_BLOCK = 82,
  REQ_FINAL_CHECKSUM = 83,
};

// The one status byte every exchange comes down to. Values not named here are the device's
// own refusals and are carried as they came.
enum class Status : std::uint8_t {
  Success = 0,
  PasswordRefused = 1,
  ReceiveFailed = 0x81,
  NoAnswer = 130,  // STATUS_NO_ANSWER
  OutOfMemory = 0xC8,
};

// How a reply becomes a status byte.
enum class StatusRule : std::uint8_t {
  FirstDataByte,  // the first data byte; a reply without data is a success
  OneByteReply,   // a reply of exactly one byte carries the status; any other length is data
  OwnRule,        // the request's own operation decides
};

// What the body of a request holds, as the library builds it.
enum class BodyLayout : std::uint8_t {
  Open,               // no password: nothing, or the request's own bytes
  Password,           // the password and its zero byte, then the request's own bytes
  PasswordAndReads,   // the password and its zero byte, then a read list (values.h)
  PasswordAndWrites,  // the password and its zero byte, then a write list
};

struct RequestSpec {
  RequestCode code;
  std::chrono::microseconds timeout;  // per attempt of the data phase
  std::size_t capacity;               // reply data kept
  StatusRule rule;
  BodyLayout body;
};

const RequestSpec& requestSpec(RequestCode code);

// Status of a reply under a rule (OwnRule yields Success: the caller decides).
Status statusOf(StatusRule rule, std::size_t replyLength, std::uint8_t firstByte);

// What the scan makes of one datagram heard during discovery: listed, or why not. The first
// five come from reading the datagram, the last two from the device table it would join.
enum class DiscoveryVerdict : std::uint8_t {
  Accepted,        // a genuine bridge's answer, new to the table
  CutShort,        // ends before its data length, or before the data it claims
  Request,         // data length 0: a discovery request (a workstation's scan), no answer
  UnknownForm,     // a data length of no known answer form
  OtherProduct,    // names another product
  SerialMismatch,  // its serial number does not derive its id
  IdAlreadySeen,   // the table holds a bridge with this id already
};

// Names shared by diagnostics, the command line and the user interface.
std::string_view requestName(RequestCode code);
std::optional<RequestCode> requestCodeOf(std::uint8_t value);
std::string statusName(Status status);
std::string_view discoveryVerdictName(DiscoveryVerdict verdict);

}  // namespace wbu::protocol
