#pragma once

// Datagrams as a support trace shows them: what each one is, read from its header and body
// without trusting either, then its bytes in hex, with the bridge password and the key values
// hidden. No I/O and no clock: the caller writes the text and says what time it is.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/codes.h"
#include "protocol/values.h"

namespace wbu::protocol {

enum class TraceDirection : std::uint8_t { Sent, Received };

// The texts of a reply's data that hold secrets, by position: the answer to a read is a
// zero-terminated text for each item read, in order.
struct SecretTexts {
  std::vector<bool> texts;
  bool rest = false;  // every text after those too

  bool at(std::size_t position) const { return position < texts.size() ? texts[position] : rest; }
  void merge(const SecretTexts& other);
  friend bool operator==(const SecretTexts&, const SecretTexts&) = default;
};

// The texts of the answer that a data request asks for: the secret paths of a read, and every
// text from where its list stops reading; none for any other request.
SecretTexts secretTextsOfRequest(std::span<const std::uint8_t> datagram);

// What a data reply is read as.
struct ReplyContext {
  std::optional<RequestCode> answers;  // the request it answers; nothing: no request of ours waits
  SecretTexts secret;                  // of every request it may answer
};

// The bytes of a datagram a trace must not show, in order, each range within the datagram:
// - of a request that carries a password (of any sender), the password up to its zero byte, or
//   the whole body where there is none;
// - of a write, the values of secret paths, and all of the list from where it stops reading;
// - of a data reply, the secret texts of the context, or all of its data when no request of
//   ours waits for it (a one-byte status is no text and stays);
// - with any of these, the data sum, which would betray a short secret.
// Decided by the header and the layout of the body alone, never by looking for a known secret.
std::vector<TextSpan> secretBytes(std::span<const std::uint8_t> datagram, const ReplyContext& context);

// One datagram as the trace shows it: a line that reads the header, a line that reads the body
// where there is something to say, then the bytes in hex and as text, 16 a line; every line ends
// with a line feed, the lines after the first are indented, and hidden bytes show as '*'.
std::string describeDatagram(TraceDirection direction, std::span<const std::uint8_t> datagram,
                             const ReplyContext& context);

// Describes a workstation's datagrams one after the other. A data reply says neither what it
// answers nor from which attempt, so the reader keeps the data requests the workstation sent. It
// reads a reply from a bridge as the answer to the newest request to that bridge that has had
// none (as the exchange takes it), or to no request of ours when none waits. It hides every
// text of the reply that a read sent to that bridge within kAnswerWindow holds secret, answered
// or not: a late or second copy of a key's answer can come in the place of another answer.
class TraceReader {
 public:
  using Micros = std::chrono::microseconds;
  // Longer than any exchange's fifteen seconds of data phase.
  static constexpr Micros kAnswerWindow{16000000};
  static constexpr std::size_t kRememberedRequests = 64;

  // `now` is a monotonic clock, such as the transport's.
  std::string describe(TraceDirection direction, std::span<const std::uint8_t> datagram, Micros now);

 private:
  struct SentRequest {
    std::uint32_t device;
    std::uint32_t host;
    RequestCode code;
    SecretTexts secret;
    Micros sentAt;
    bool answered;
  };

  ReplyContext contextOf(std::span<const std::uint8_t> datagram, Micros now);
  void remember(std::span<const std::uint8_t> datagram, Micros now);

  std::deque<SentRequest> sent_;  // oldest first
};

}  // namespace wbu::protocol
