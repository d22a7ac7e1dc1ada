#include "protocol/codes.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace wbu::protocol {
namespace {

using std::chrono::microseconds;

// Keeps the name beside the spec, so that both come from the same row and requestSpec can return a
// reference to just the spec part.
struct RequestEntry {
  RequestSpec spec;
  std::string_view name;
};

constexpr microseconds kOneSecond{1000000};

constexpr std::array kRequests{
    RequestEntry{{RequestCode::REQ_RESET, kOneSecond, 100, StatusRule::FirstDataByte, BodyLayout::Password},
                 "REQ_RESET"},
    RequestEntry{{RequestCode::REQ_GET_VALUES, kOneSecond, 1408, StatusRule::OneByteReply,
                  BodyLayout::PasswordAndReads},
                 "REQ_GET_VALUES"},
    RequestEntry{{RequestCode::REQ_SET_VALUES, kOneSecond, 100, StatusRule::FirstDataByte,
                  BodyLayout::PasswordAndWrites},
                 "REQ_SET_VALUES"},
    RequestEntry{
        {RequestCode::REQ_RESET_DEFAULTS, kOneSecond, 100, StatusRule::FirstDataByte, BodyLayout::Password},
        "REQ_RESET_DEFAULTS"},
    RequestEntry{
        {RequestCode::REQ_READ_EVENT_LOG, kOneSecond, 1408, StatusRule::OneByteReply, BodyLayout::Open},
        "REQ_READ_EVENT_LOG"},
    RequestEntry{
        {RequestCode::REQ_CLEAR_EVENT_LOG, kOneSecond, 100, StatusRule::FirstDataByte, BodyLayout::Open},
        "REQ_CLEAR_EVENT_LOG"},
    RequestEntry{
        {RequestCode::REQ_READ_ROAM_LOG, kOneSecond, 1408, StatusRule::OneByteReply, BodyLayout::Open},
        "REQ_READ_ROAM_LOG"},
    RequestEntry{
        {RequestCode::REQ_READ_FORWARD_TABLE, kOneSecond, 1408, StatusRule::OneByteReply, BodyLayout::Open},
        "REQ_READ_FORWARD_TABLE"},
    RequestEntry{{RequestCode::REQ_RSSI, kOneSecond, 100, StatusRule::OwnRule, BodyLayout::Open}, "REQ_RSSI"},
    RequestEntry{{RequestCode::REQ_CHANNEL_MAP, kOneSecond, 1408, StatusRule::OwnRule, BodyLayout::Password},
                 "REQ_CHANNEL_MAP"},
    RequestEntry{
        {RequestCode::REQ_GET_COMPONENT, kOneSecond, 200, StatusRule::OneByteReply, BodyLayout::Password},
        "REQ_GET_COMPONENT"},
    RequestEntry{{RequestCode::REQ_SEEK_COMPONENT, microseconds{7000000}, 100, StatusRule::OneByteReply,
                  BodyLayout::Password},
                 "REQ_SEEK_COMPONENT"},
    RequestEntry{{RequestCode::REQ_UPLOAD_BLOCK, microseconds{500000}, 100, StatusRule::OneByteReply,
                  BodyLayout::Password},
                 "REQ_UPLOAD_BLOCK"},
    RequestEntry{
        {RequestCode::REQ_FINAL_CHECKSUM, kOneSecond, 100, StatusRule::OneByteReply, BodyLayout::Password},
        "REQ_FINAL_CHECKSUM"},
};

// Takes a plain byte rather than a RequestCode so that requestCodeOf can test values that may
// match no request. The result points into the constant table and stays valid throughout.
const RequestEntry* findRequest(std::uint8_t value) {
  const auto* it = std::find_if(kRequests.begin(), kRequests.end(), [value](const RequestEntry& entry) {
    return static_cast<std::uint8_t>(entry.spec.code) == value;
  });
  return it == kRequests.end() ? nullptr : it;
}

}  // namespace

const RequestSpec& requestSpec(RequestCode code) {
  const RequestEntry* entry = findRequest(static_cast<std::uint8_t>(code));
  // A missing row is a programming error, not a condition of the device, hence an exception here
  // where requestName falls back to a text.
  if (entry == nullptr) throw std::logic_error("request code missing from the catalogue");
  return entry->spec;
}

Status statusOf(StatusRule rule, std::size_t replyLength, std::uint8_t firstByte) {
  switch (rule) {
    case StatusRule::FirstDataByte:
      // The length is tested first because an empty reply has no first byte to interpret.
      return replyLength == 0 ? Status::Success : static_cast<Status>(firstByte);
    case StatusRule::OneByteReply:
      // A single byte 1 becomes PasswordRefused and a single 0 Success. A reply of 200 bytes is
      // Success whatever it starts with, and so is an empty one, so callers that expect data must
      // check its length themselves.
      return replyLength == 1 ? static_cast<Status>(firstByte) : Status::Success;
    case StatusRule::OwnRule:
      return Status::Success;
  }
  // Reached only by a rule value outside the three enumerators.
  return Status::Success;
}

std::string_view requestName(RequestCode code) {
  const RequestEntry* entry = findRequest(static_cast<std::uint8_t>(code));
  return entry == nullptr ? std::string_view{"REQ_UNKNOWN"} : entry->name;
}

std::optional<RequestCode> requestCodeOf(std::uint8_t value) {
  const RequestEntry* entry = findRequest(value);
  // An unknown byte yields nothing instead of being cast, so a code obtained here always has a row
  // in the table.
  if (entry == nullptr) return std::nullopt;
  return entry->spec.code;
}

std::string statusName(Status status) {
  switch (status) {
    case Status::Success:
      return "success";
    case Status::PasswordRefused:
      return "password refused";
    case Status::ReceiveFailed:
      return "receive failed";
    case Status::NoAnswer:
      return "no answer";
    case Status::OutOfMemory:
      return "out of memory";
  }
  // Statuses are cast from reply bytes and may match no enumerator; their number is shown instead,
  // so 7 reads "refused by the device (status 7)".
  return "refused by the device (status " + std::to_string(static_cast<unsigned>(status)) + ")";
}

std::string_view discoveryVerdictName(DiscoveryVerdict verdict) {
  switch (verdict) {
    case DiscoveryVerdict::Accepted:
      return "accepted";
    case DiscoveryVerdict::CutShort:
      return "cut short";
    case DiscoveryVerdict::Request:
      return "discovery request";
    case DiscoveryVerdict::UnknownForm:
      return "unknown form";
    case DiscoveryVerdict::OtherProduct:
      return "another product";
    case DiscoveryVerdict::SerialMismatch:
      return "mismatched serial";
    case DiscoveryVerdict::IdAlreadySeen:
      return "id already seen";
  }
  return "unknown verdict";
}

}  // namespace wbu::protocol
