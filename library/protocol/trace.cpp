/*
 * Turns one datagram at a time into trace text: a header line, a body line where there is
 * something to tell, and a hex dump with the secret bytes starred out. Each step reads the same
 * Layout, so the body line and the dump agree on where the password, list or reply data begins.
 * What to hide in a reply can't be told from the reply, so TraceReader remembers the data requests
 * sent and builds a ReplyContext from them. Datagrams must therefore reach TraceReader::describe
 * once each, in the order they were sent and received, with a clock that never runs backwards.
 */
#include "protocol/trace.h"

#include <algorithm>

#include "protocol/byte_reader.h"
#include "protocol/checksums.h"
#include "protocol/discovery.h"
#include "protocol/packet.h"

namespace wbu::protocol {
namespace {

constexpr std::string_view kMagic = "QLVX";
constexpr std::size_t kBytesPerLine = 16;

// Where the parts of a datagram lie as its header gives them. Any of them may lie partly or
// wholly past what arrived: each is read through the reader.
struct Layout {
  PacketView view;
  std::size_t headerSumOffset;  // H: the header sum follows the header
  std::size_t dataOffset;       // H + 6, after the data sum
  // Nothing when the length can't be read; the code below then counts it as 0, a packet without
  // data.
  std::optional<std::uint16_t> dataLength;
};

// Nothing when PacketView can't read a header. The callers then call it a runt, write no body line
// and remember no request.
std::optional<Layout> layoutOf(std::span<const std::uint8_t> datagram) {
  const auto view = PacketView::read(datagram);
  if (!view) return std::nullopt;
  const std::size_t h = headerLength(view->extLength);
  return Layout{*view, h, h + 6, readDataLength(datagram, view->extLength)};
}

// Everything from the data offset on, whatever the length field says: a wrong length must not
// bring a secret into view.
std::span<const std::uint8_t> tail(std::span<const std::uint8_t> datagram, const Layout& layout) {
  // The whole datagram's size serves as the count because it is never less than what follows the
  // data offset; the reader cuts it to what arrived.
  return ByteReader(datagram).upTo(layout.dataOffset, datagram.size());
}

// The data as the exchange takes it: dataLength bytes, cut to what arrived.
std::span<const std::uint8_t> dataOf(std::span<const std::uint8_t> datagram, const Layout& layout) {
  return ByteReader(datagram).upTo(layout.dataOffset, layout.dataLength.value_or(0));
}

// A data request has no kind of its own: its kind byte is the request code, so any kind that is a
// known code is a data request.
std::optional<RequestCode> dataRequestCode(const Layout& layout) { return requestCodeOf(layout.view.kind); }

// The kind stays a raw byte in the view, so the enumerator is cast down for the comparison rather
// than an unknown byte up to the enum.
bool isKind(const Layout& layout, PacketKind kind) {
  return layout.view.kind == static_cast<std::uint8_t>(kind);
}

// The zero-terminated texts of some data, by where they lie; a last text without its zero counts.
std::vector<TextSpan> textsOf(std::span<const std::uint8_t> data) {
  std::vector<TextSpan> texts;
  std::size_t start = 0;
  while (start < data.size()) {
    const auto end =
        std::find(data.begin() + static_cast<std::ptrdiff_t>(start), data.end(), std::uint8_t{0});
    const auto length = static_cast<std::size_t>(end - data.begin()) - start;
    texts.push_back({start, length});
    start += length + 1;
  }
  return texts;
}

// A request body's password, up to its zero byte, and what follows the zero byte, if there is one.
struct PasswordSplit {
  TextSpan password;
  std::optional<std::size_t> restOffset;
};

// For "pw", 0, "x" the password is {0, 2} and the rest starts at 3. With the zero as the last byte
// the rest starts at body.size(), which is still a valid start for an empty subspan. Without a
// zero the whole body counts as password.
PasswordSplit splitPassword(std::span<const std::uint8_t> body) {
  const auto zero = std::find(body.begin(), body.end(), std::uint8_t{0});
  const auto length = static_cast<std::size_t>(zero - body.begin());
  if (zero == body.end()) return {{0, length}, std::nullopt};
  return {{0, length}, length + 1};
}

// Adds `base` to turn an offset within a body or list into one within the datagram. Empty ranges
// are left out, so an empty `hidden` means nothing is secret, which secretBytes relies on to
// decide about the data sum.
void hide(std::vector<TextSpan>& hidden, std::size_t base, TextSpan span) {
  if (span.length > 0) hidden.push_back({base + span.offset, span.length});
}

void hideRequestSecrets(std::span<const std::uint8_t> body, std::size_t base, BodyLayout layout,
                        std::vector<TextSpan>& hidden) {
  if (layout == BodyLayout::Open) return;
  const PasswordSplit split = splitPassword(body);
  hide(hidden, base, split.password);
  // Only a write carries values after the password; the list of a read holds paths alone and stays
  // visible.
  if (layout != BodyLayout::PasswordAndWrites || !split.restOffset) return;
  const std::size_t listBase = base + *split.restOffset;
  const auto list = body.subspan(*split.restOffset);
  const ListReading reading = readSetList(list);
  // readSetList stores a value span for each whole item, so one index serves both vectors. The
  // spans count from the start of the list, hence listBase.
  for (std::size_t i = 0; i < reading.items.size(); ++i) {
    if (isSecretPath(pathOf(reading.items[i]))) hide(hidden, listBase, reading.values[i]);
  }
  // Past this point no path can be matched to a value, so the rest of the list is hidden to its
  // end.
  if (reading.unreadFrom) hide(hidden, listBase, {*reading.unreadFrom, list.size() - *reading.unreadFrom});
}

void hideReplySecrets(std::span<const std::uint8_t> data, std::size_t base, const ReplyContext& context,
                      std::vector<TextSpan>& hidden) {
  if (!context.answers) {
    hide(hidden, base, {0, data.size()});
    return;
  }
  // This comes after the test for an unmatched reply, so even a single byte is hidden when no
  // request waits for it.
  if (data.size() == 1) return;  // a status byte
  const std::vector<TextSpan> texts = textsOf(data);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (context.secret.at(i)) hide(hidden, base, texts[i]);
  }
}

bool isHidden(const std::vector<TextSpan>& hidden, std::size_t offset) {
  return std::any_of(hidden.begin(), hidden.end(), [offset](const TextSpan& span) {
    // The first test keeps the unsigned subtraction from wrapping; comparing the difference avoids
    // adding offset and length, which could overflow.
    return offset >= span.offset && offset - span.offset < span.length;
  });
}

// Fills the digits from the right and drops what doesn't fit: hex(0x1f, 4) is "001f", hex(0x1234,
// 2) is "34".
std::string hex(std::uint32_t value, int digits) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return text;
}

// Plain ASCII by fixed bounds, so the result doesn't depend on the locale as std::isprint would.
bool isPrintable(std::uint8_t byte) { return byte >= 0x20 && byte < 0x7F; }

// A text from outside, quoted, with quotes, backslashes and anything unprintable escaped, so
// that no byte of it can break a line of the trace or a terminal that shows it.
std::string quoted(std::span<const std::uint8_t> text) {
  std::string out = "\"";
  for (const std::uint8_t byte : text) {
    // The backslash is escaped as well, so that a text holding the four characters \x0a can be
    // told from one holding a line feed.
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (isPrintable(byte)) {
      out += static_cast<char>(byte);
    } else {
      out += "\\x" + hex(byte, 2);
    }
  }
  return out + "\"";
}

// Passes a span of bytes, which selects the overload above, so both kinds of text get the same
// escaping.
std::string quoted(std::string_view text) {
  return quoted(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// One star a byte, so the length of a hidden text can still be read.
std::string stars(std::size_t count) { return std::string(count, '*'); }

std::string requestText(std::uint8_t code) {
  const auto known = requestCodeOf(code);
  return known ? std::string(requestName(*known)) : "unknown request " + std::to_string(code);
}

std::string kindText(const Layout& layout) {
  const PacketView& view = layout.view;
  // In a control request the detail field holds the code of the request it announces, while the
  // kind byte only says that it is a control request.
  if (isKind(layout, PacketKind::KIND_CONTROL)) return "control request for " + requestText(view.detail);
  if (isKind(layout, PacketKind::KIND_CONTROL_REPLY))
    return std::string("control reply, ") + (isControlReplyAccepted(view) ? "accepted" : "refused");
  if (isKind(layout, PacketKind::KIND_DATA_REPLY)) return "data reply";
  // Discovery requests and answers share one kind; only the presence of data tells them apart.
  if (isKind(layout, PacketKind::KIND_DISCOVERY))
    return layout.dataLength.value_or(0) == 0 ? "discovery request" : "discovery answer";
  if (const auto code = dataRequestCode(layout)) return "data request " + std::string(requestName(*code));
  return "packet of unknown kind 0x" + hex(view.kind, 2);
}

std::string headerLine(std::span<const std::uint8_t> datagram) {
  if (datagram.empty()) return "empty";
  const auto layout = layoutOf(datagram);
  if (!layout) return "runt, too short for a header";
  const ByteReader in(datagram);
  const PacketView& view = layout->view;
  std::string line = kindText(*layout) + ", to " + hex(view.destId, 8) + " from " + hex(view.srcId, 8) +
                     ", sequence " + std::to_string(view.sequence);
  const std::uint16_t dataLength = layout->dataLength.value_or(0);
  if (dataLength > 0) line += ", " + std::to_string(dataLength) + " data bytes";
  // The four-iterator std::equal also compares the lengths, so a magic cut short counts as missing
  // instead of being read past its end.
  const auto magic = in.upTo(0, kMagic.size());
  if (!std::equal(magic.begin(), magic.end(), kMagic.begin(), kMagic.end())) line += ", no QLVX magic";
  // The sum covers the header from byte 4, after the magic, up to the sum itself. Once the sum
  // could be read, all the bytes it covers have arrived. The local name shadows the function,
  // hence protocol::headerSum below.
  const auto headerSum = in.be16(layout->headerSumOffset);
  if (!headerSum) {
    line += ", header cut short";
  } else if (*headerSum != protocol::headerSum(datagram.subspan(4, layout->headerSumOffset - 4))) {
    line += ", header sum wrong";
  }
  const auto data = dataOf(datagram, *layout);
  // The data sum is only checked on complete data, as a partial one would fail it anyway. With a
  // length of 20 and 12 bytes arrived the line says "data cut short at 12".
  if (data.size() < dataLength) {
    line += ", data cut short at " + std::to_string(data.size());
  } else if (const auto dataSum = in.be32(layout->headerSumOffset + 2);
             dataSum && *dataSum != protocol::dataSum(data)) {
    line += ", data sum wrong";
  }
  return line;
}

// The texts of a read's answer, each as the trace may show it.
std::string valuesText(std::span<const std::uint8_t> data, const SecretTexts& secret) {
  std::string text;
  const std::vector<TextSpan> texts = textsOf(data);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) text += ", ";
    // The position selects the secret flag, so the texts must be split just as hideReplySecrets
    // splits them for the dump.
    text += secret.at(i) ? stars(texts[i].length) : quoted(data.subspan(texts[i].offset, texts[i].length));
  }
  return text;
}

std::string listText(const ListReading& reading, bool writes, std::size_t listBase) {
  std::string text;
  for (std::size_t i = 0; i < reading.items.size(); ++i) {
    const PathItem& item = reading.items[i];
    text += (i > 0 ? ", " : "") + quoted(pathOf(item));
    if (item.qualifier) text += " qualified " + quoted(*item.qualifier);
    if (writes) text += " = " + (isSecretPath(pathOf(item)) ? stars(item.value.size()) : quoted(item.value));
  }
  if (reading.unreadFrom) {
    text += std::string(reading.items.empty() ? "" : "; ") + "unreadable from byte " +
            std::to_string(listBase + *reading.unreadFrom) + (writes ? ", hidden" : "");
  }
  return text;
}

std::string requestBodyLine(std::span<const std::uint8_t> datagram, const Layout& layout, RequestCode code) {
  const BodyLayout bodyLayout = requestSpec(code).body;
  if (bodyLayout == BodyLayout::Open) return {};
  // Takes the tail, as secretBytes does, so that both split the password at the same byte even
  // when the length field is wrong.
  const auto body = tail(datagram, layout);
  const PasswordSplit split = splitPassword(body);
  std::string line = "password " + stars(split.password.length);
  if (!split.restOffset) return line + " (no zero byte after it)";
  const auto rest = body.subspan(*split.restOffset);
  const std::size_t restBase = layout.dataOffset + *split.restOffset;
  switch (bodyLayout) {
    case BodyLayout::PasswordAndReads:
      return line + "; reads " + listText(readGetList(rest), false, restBase);
    case BodyLayout::PasswordAndWrites:
      return line + "; writes " + listText(readSetList(rest), true, restBase);
    case BodyLayout::Password:
    case BodyLayout::Open:
      break;
  }
  // Reached for a body that is a password and no path list: what follows is given by its size
  // only.
  if (!rest.empty())
    line += "; then " + std::to_string(rest.size()) + (rest.size() == 1 ? " byte" : " bytes");
  return line;
}

std::string replyBodyLine(std::span<const std::uint8_t> datagram, const Layout& layout,
                          const ReplyContext& context) {
  const auto data = dataOf(datagram, layout);
  // The tail decides here, not the length field, because the dump hides everything that arrived
  // after the header.
  if (!context.answers) {
    return tail(datagram, layout).empty() ? "answer to no request of ours"
                                          : "answer to no request of ours: data hidden";
  }
  const RequestSpec& spec = requestSpec(*context.answers);
  std::string line = "answer to " + std::string(requestName(spec.code));
  // The status of such a reply doesn't follow the common rules, so the line stops at the request's
  // name.
  if (spec.rule == StatusRule::OwnRule) return line;
  const Status status = statusOf(spec.rule, data.size(), ByteReader(data).u8(0).value_or(0));
  line += ": " + statusName(status);
  // Only a successful read holds texts; in a refusal the data is a status, already named.
  if (spec.code == RequestCode::REQ_GET_VALUES && status == Status::Success && !data.empty())
    line += "; values " + valuesText(data, context.secret);
  return line;
}

// The scan's own verdict follows an answer the scan would drop, so that a trace says why a bridge
// is missing from the list.
std::string discoveryBodyLine(std::span<const std::uint8_t> datagram) {
  const AnswerReading reading = readDiscoveryAnswer(datagram);
  const std::string verdict(discoveryVerdictName(reading.verdict));
  // A record can come with a verdict other than Accepted. Then both are shown below; without a
  // record there is only the verdict to give.
  if (!reading.record) return "no discovery answer: " + verdict;
  const DeviceRecord& record = *reading.record;
  std::string line = "bridge " + quoted(record.serialNumber) + " at " + ipText(record.ip) + ", station " +
                     quoted(record.stationName);
  if (!record.essid.empty()) line += ", ESSID " + quoted(record.essid);
  if (reading.verdict != DiscoveryVerdict::Accepted) line += "; dropped: " + verdict;
  return line;
}

std::string bodyLine(std::span<const std::uint8_t> datagram, const ReplyContext& context) {
  const auto layout = layoutOf(datagram);
  if (!layout) return {};
  if (const auto code = dataRequestCode(*layout)) return requestBodyLine(datagram, *layout, *code);
  if (isKind(*layout, PacketKind::KIND_DATA_REPLY)) return replyBodyLine(datagram, *layout, context);
  if (isKind(*layout, PacketKind::KIND_DISCOVERY) && layout->dataLength.value_or(0) > 0)
    return discoveryBodyLine(datagram);
  // Control packets, discovery requests and unknown kinds are told in full by the header line; an
  // empty result makes describeDatagram leave the body line out.
  return {};
}

std::string hexLines(std::span<const std::uint8_t> datagram, const std::vector<TextSpan>& hidden) {
  const ByteReader in(datagram);
  std::string out;
  for (std::size_t line = 0; line < datagram.size(); line += kBytesPerLine) {
    std::string bytes;
    std::string text;
    // Runs over all 16 columns even on a short last line. A missing byte takes three spaces, the
    // width of a blank and two digits, so the text column stays aligned: a 20-byte datagram pads
    // its second line with 12 of them.
    for (std::size_t i = line; i < line + kBytesPerLine; ++i) {
      if (i == line + kBytesPerLine / 2) bytes += ' ';
      const auto byte = in.u8(i);
      if (!byte) {
        bytes += "   ";
        continue;
      }
      // One decision serves both columns, so a byte starred in the hex can't show up as a
      // character beside it.
      const bool secret = isHidden(hidden, i);
      bytes += ' ';
      bytes += secret ? "**" : hex(*byte, 2);
      text += secret ? '*' : isPrintable(*byte) ? static_cast<char>(*byte) : '.';
    }
    out += "  " + hex(static_cast<std::uint32_t>(line), 4) + " " + bytes + "  " + text + "\n";
  }
  return out;
}

}  // namespace

void SecretTexts::merge(const SecretTexts& other) {
  // Built aside, with `rest` changed last, because at() still needs the old texts and the old
  // `rest`. Positions beyond the shorter list take that list's `rest`: {false, true} merged with
  // an empty list whose rest is true gives {true, true} and rest true.
  std::vector<bool> merged(std::max(texts.size(), other.texts.size()));
  for (std::size_t i = 0; i < merged.size(); ++i) merged[i] = at(i) || other.at(i);
  texts = std::move(merged);
  rest = rest || other.rest;
}

SecretTexts secretTextsOfRequest(std::span<const std::uint8_t> datagram) {
  const auto layout = layoutOf(datagram);
  if (!layout) return {};
  const auto code = dataRequestCode(*layout);
  if (!code || requestSpec(*code).body != BodyLayout::PasswordAndReads) return {};
  const auto body = tail(datagram, *layout);
  const PasswordSplit split = splitPassword(body);
  // Without the zero byte there is no list to read, so which texts are secret is unknown and all
  // of them count as such.
  if (!split.restOffset) return {{}, true};
  const ListReading reading = readGetList(body.subspan(*split.restOffset));
  SecretTexts secret;
  // One flag for each item in the order asked, which is the order of the answer's texts. Reading a
  // key and then a plain value gives {true, false}.
  for (const PathItem& item : reading.items) secret.texts.push_back(isSecretPath(pathOf(item)));
  secret.rest = reading.unreadFrom.has_value();
  return secret;
}

std::vector<TextSpan> secretBytes(std::span<const std::uint8_t> datagram, const ReplyContext& context) {
  const auto layout = layoutOf(datagram);
  if (!layout) return {};
  std::vector<TextSpan> hidden;
  const auto body = tail(datagram, *layout);
  if (const auto code = dataRequestCode(*layout)) {
    hideRequestSecrets(body, layout->dataOffset, requestSpec(*code).body, hidden);
  } else if (isKind(*layout, PacketKind::KIND_DATA_REPLY)) {
    hideReplySecrets(body, layout->dataOffset, context, hidden);
  }
  // The sum goes in front because it lies before the data, which keeps the ranges in ascending
  // order. Where nothing is hidden it stays visible.
  if (!hidden.empty()) {
    const std::size_t sumOffset = layout->headerSumOffset + 2;
    const std::size_t sumLength = ByteReader(datagram).upTo(sumOffset, 4).size();
    if (sumLength > 0) hidden.insert(hidden.begin(), {sumOffset, sumLength});
  }
  return hidden;
}

std::string describeDatagram(TraceDirection direction, std::span<const std::uint8_t> datagram,
                             const ReplyContext& context) {
  std::string out = direction == TraceDirection::Sent ? "send " : "recv ";
  out += std::to_string(datagram.size()) + " bytes: " + headerLine(datagram) + "\n";
  // The body line and the dump get the same context, so a text starred in one is starred in the
  // other.
  if (const std::string body = bodyLine(datagram, context); !body.empty()) out += "  " + body + "\n";
  return out + hexLines(datagram, secretBytes(datagram, context));
}

std::string TraceReader::describe(TraceDirection direction, std::span<const std::uint8_t> datagram,
                                  Micros now) {
  ReplyContext context;
  // A sent datagram is described with an empty context, since only data replies use one; its data
  // request, if it is one, is kept for the replies to come.
  if (direction == TraceDirection::Sent) {
    remember(datagram, now);
  } else {
    context = contextOf(datagram, now);
  }
  return describeDatagram(direction, datagram, context);
}

void TraceReader::remember(std::span<const std::uint8_t> datagram, Micros now) {
  const auto layout = layoutOf(datagram);
  if (!layout) return;
  const auto code = dataRequestCode(*layout);
  if (!code) return;
  // A repeated request gets an entry of its own, so each attempt can take one reply. Beyond
  // kRememberedRequests the oldest entry goes, answered or not.
  sent_.push_back(
      {layout->view.destId, layout->view.srcId, *code, secretTextsOfRequest(datagram), now, false});
  if (sent_.size() > kRememberedRequests) sent_.pop_front();
}

ReplyContext TraceReader::contextOf(std::span<const std::uint8_t> datagram, Micros now) {
  ReplyContext context;
  const auto layout = layoutOf(datagram);
  if (!layout || !isKind(*layout, PacketKind::KIND_DATA_REPLY)) return context;
  while (!sent_.empty() && now - sent_.front().sentAt > kAnswerWindow) sent_.pop_front();
  // Newest first, and on to the end even after the answer is found, to gather the secrets of all
  // requests in the window between the same two ids. With a key read at 0 s and a plain read at 5
  // s, a reply at 6 s is taken for the plain read but hides the key's positions too. The next
  // reply goes to the key read, and a third finds none waiting.
  for (auto request = sent_.rbegin(); request != sent_.rend(); ++request) {
    // A reply travels the other way, so its source is compared with the request's destination and
    // its destination with the request's source.
    if (request->device != layout->view.srcId || request->host != layout->view.destId ||
        now - request->sentAt > kAnswerWindow)
      continue;
    if (!context.answers && !request->answered) {
      context.answers = request->code;
      // Changes the stored request, so describing the same reply twice would use up a second
      // request.
      request->answered = true;
    }
    context.secret.merge(request->secret);
  }
  return context;
}

}  // namespace wbu::protocol
