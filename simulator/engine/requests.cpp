/*
 * Turns one request code and its body into the bytes a simulated bridge answers, with a text of
 * the outcome. answerRequest finds the code in a table, takes the password off the body where the
 * entry asks for one, lets a configured request fault answer in its place, and otherwise calls the
 * handler with a Call. Handlers keep nothing between requests: whatever lasts is in the Bridge. A
 * firmware upload needs its requests in order: seekComponent opens state.upload, uploadBlock adds
 * blocks to it, and finalChecksum moves the component to state.installed and closes it.
 */
#include "engine/requests.h"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/link_texts.h"
#include "protocol/byte_reader.h"
#include "protocol/codes.h"
#include "protocol/firmware_image.h"
#include "protocol/packet.h"
#include "protocol/values.h"

namespace wbu::sim {
namespace {

using protocol::RequestCode;
using std::chrono::microseconds;

// Eight single bytes, then two 32-bit counts at offsets 8 and 12, which end exactly at byte 16.
// rssiAnswer writes at these fixed offsets, so size and layout have to change together.
constexpr std::size_t kRssiAnswerSize = 16;
constexpr std::string_view kRadioModel = "DSSS 2.4 GHz 11 Mb/s";

// The values are the first body byte as it arrives. With the underlying type fixed, rssi can cast
// an arbitrary byte to this and let the unlisted ones fall to its default case.
enum class RssiOperation : std::uint8_t { Statistics = 0, Enable = 1, Disable = 2, Clear = 3 };

// One request as a handler sees it.
struct Call {
  Bridge& bridge;
  // A view of the request's bytes, not a copy: what must outlast the call has to be copied, as
  // uploadBlock does with the last block.
  std::span<const std::uint8_t> body;  // after the password where the request carries one
  microseconds now;
  // The caller's own generator: each draw shifts what later draws give, so a handler draws only
  // when a fault needs it, or repeated runs would differ.
  std::mt19937& random;
};

// The whole answer is one status byte, for success and refusal alike; the outcome text is not part
// of the data.
RequestResult statusReply(DeviceStatus status, std::string outcome) {
  return {{static_cast<std::uint8_t>(status)}, std::move(outcome)};
}

RequestResult acknowledged(std::string outcome) { return statusReply(DeviceStatus::Ok, std::move(outcome)); }

// The false marks that no reply goes out, which differs from a reply with an empty body. The
// outcome still tells what happened.
RequestResult unanswered(std::string outcome) { return {{}, std::move(outcome), false}; }

// The zero byte follows an empty text too, so each value takes at least one byte and the reader
// can count its way through.
void putText(std::vector<std::uint8_t>& data, std::string_view text) {
  data.insert(data.end(), text.begin(), text.end());
  data.push_back(0);
}

// The newest lines that fit, each ended by a line feed, and the terminating zero.
RequestResult textAnswer(const std::vector<std::string>& lines) {
  // Starts at 1 for the terminating zero; each line then costs its length plus a line feed. Lines
  // of 20 and 10 characters make 1 + 21 + 11 = 33 bytes.
  std::size_t size = 1;
  auto first = lines.end();
  // Walks back from the newest line and stops at the first that does not fit, even if an older,
  // shorter one would, so the lines kept have no gap. With no lines at all the answer is the zero
  // byte alone.
  while (first != lines.begin() && size + std::prev(first)->size() + 1 <= kMaxTextAnswer) {
    --first;
    size += first->size() + 1;
  }
  std::vector<std::uint8_t> data;
  data.reserve(size);
  for (auto line = first; line != lines.end(); ++line) {
    data.insert(data.end(), line->begin(), line->end());
    data.push_back('\n');
  }
  data.push_back(0);
  const auto kept = static_cast<std::size_t>(lines.end() - first);
  return {std::move(data), std::to_string(kept) +
                               (kept == lines.size() ? "" : " of " + std::to_string(lines.size())) +
                               " lines, " + std::to_string(size) + " bytes"};
}

// The answer is the text and its zero byte, cut to what the reply buffer holds: a text of 1408
// bytes goes out without its zero byte.
RequestResult fixedTextAnswer(std::string_view text) {
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  data.resize(std::min(data.size(), kMaxTextAnswer));
  // The length named is that of the configured text, which can be more than the reply carries
  // after the cut.
  return {std::move(data), "fixed text, " + std::to_string(text.size()) + " bytes"};
}

// The status a path fault gives a read or a write of this path, if any.
std::optional<std::uint8_t> pathRefusal(const Bridge& bridge, std::string_view path, bool write) {
  // A fault for this path without a status for this direction is passed over, so reads and writes
  // of one path may have separate entries; the first that fits decides.
  for (const PathFault& fault : bridge.config().faults.paths) {
    const auto& status = write ? fault.refuseWrite : fault.refuseRead;
    if (fault.path == path && status) return status;
  }
  return std::nullopt;
}

// A value as the logs may show it.
std::string shown(std::string_view path, std::string_view value) {
  // For a secret path only the name is given, because this text ends up in outcomes that are
  // logged.
  return protocol::isSecretPath(path) ? std::string(path)
                                      : std::string(path) + " = \"" + std::string(value) + "\"";
}

RequestResult reset(const Call& call) {
  call.bridge.restart(call.now, "restart on request");
  return acknowledged("restarting");
}

// Values in request order; a path the bridge does not have reads as an empty text.
RequestResult getValues(const Call& call) {
  const auto items = protocol::parseGetList(call.body);
  if (!items) return statusReply(DeviceStatus::BadRequest, "malformed path list");
  std::vector<std::uint8_t> data;
  std::string unknown;
  // Faults are checked in a pass of their own before any value is collected, so a refused list
  // answers the status byte alone. With several faulty paths the first in request order decides.
  for (const auto& item : *items) {
    const std::string path = protocol::pathOf(item);
    if (const auto status = pathRefusal(call.bridge, path, false))
      return {{*status},
              "read of \"" + path + "\" refused with status " + std::to_string(*status) + " (fault)"};
  }
  for (const auto& item : *items) {
    const std::string path = protocol::pathOf(item);
    const std::string* value = call.bridge.setting(path);
    // Only the outcome tells an unknown path from an empty value; on the wire both are a single
    // zero byte.
    if (value == nullptr) unknown += ", \"" + path + "\" unknown";
    putText(data, value == nullptr ? "" : *value);
  }
  // Known only once the values are joined. Too long an answer is replaced as a whole by the
  // status, not cut, since a cut list would look complete up to its last value.
  if (data.size() > protocol::kMaxBody) {
    return statusReply(DeviceStatus::AnswerTooLong, std::to_string(items->size()) + " values, " +
                                                        std::to_string(data.size()) + " bytes: too long");
  }
  return {std::move(data), "read " + std::to_string(items->size()) + " values" + unknown};
}

// Item by item: a refusal stops the list, and what came before it stays written.
RequestResult setValues(const Call& call) {
  // The whole list is parsed before anything is stored, so a malformed end leaves the bridge as it
  // was.
  const auto items = protocol::parseSetList(call.body);
  if (!items) return statusReply(DeviceStatus::BadRequest, "malformed path and value list");
  std::string written;
  // Captures by reference, so each refusal below names what had been stored by that moment.
  const auto afterWritten = [&written] {
    return written.empty() ? std::string() : " after storing " + written;
  };
  // For items A, B and C with B refused, A stays stored, C is not looked at, and the answer is B's
  // status; only the outcome text mentions A.
  for (const auto& item : *items) {
    const std::string path = protocol::pathOf(item);
    // A qualifier is refused whatever the path, even a known one.
    if (item.qualifier || !isKnownPath(path)) {
      const std::string qualified = item.qualifier ? " qualified \"" + *item.qualifier + "\"" : "";
      return statusReply(DeviceStatus::UnknownValue,
                         "no value \"" + path + "\"" + qualified + afterWritten());
    }
    // Comes before the value check, so a faulty path answers its configured status even for a
    // value that would be refused anyway.
    if (const auto status = pathRefusal(call.bridge, path, true)) {
      return {{*status},
              "write of \"" + path + "\" refused with status " + std::to_string(*status) + " (fault)" +
                  afterWritten()};
    }
    if (const auto problem = valueProblem(path, item.value, call.bridge.config().channels)) {
      return statusReply(DeviceStatus::ValueRefused,
                         "refused " + shown(path, item.value) + ": " + *problem + afterWritten());
    }
    call.bridge.store(path, item.value, call.now);
    written += (written.empty() ? "" : ", ") + shown(path, item.value);
  }
  // An empty list is no error: it is acknowledged as having stored nothing.
  return acknowledged("stored " + (written.empty() ? "nothing" : written));
}

RequestResult resetDefaults(const Call& call) {
  call.bridge.restoreDefaults(call.now);
  return acknowledged("factory defaults stored, in effect after the next restart");
}

RequestResult readEventLog(const Call& call) {
  const BridgeState& state = call.bridge.state();
  // The two ways treat excess length differently: a fixed text loses its end, a kept log loses its
  // oldest lines.
  return state.fixedEventLog ? fixedTextAnswer(*state.fixedEventLog) : textAnswer(state.eventLog);
}

RequestResult clearEventLog(const Call& call) {
  call.bridge.clearEventLog(call.now);
  return acknowledged("event log cleared");
}

RequestResult readRoamLog(const Call& call) {
  const auto& fixed = call.bridge.config().texts.roamLog;
  // Without a fixed text the log is made up anew from the id and the time at each read. A later
  // read repeats the earlier lines and adds newer ones, and textAnswer drops the oldest once they
  // no longer fit.
  return fixed ? fixedTextAnswer(*fixed) : textAnswer(associationLog(call.bridge.id(), call.now));
}

RequestResult readForwardTable(const Call& call) {
  const auto& fixed = call.bridge.config().texts.forwardTable;
  return fixed ? fixedTextAnswer(*fixed) : textAnswer(forwardTable(call.bridge.id(), call.now));
}

// Every operation answers the same layout; a first byte of 0 is the refusal, the rest then zeros.
RequestResult rssiAnswer(const std::optional<RssiReport>& report, std::string outcome) {
  std::vector<std::uint8_t> data(kRssiAnswerSize, 0);
  if (report) {
    data[0] = 1;
    data[1] = report->totalMin;
    data[2] = report->totalMax;
    data[3] = report->totalAverage;
    data[4] = report->windowMin;
    data[5] = report->windowMax;
    data[6] = report->windowAverage;
    data[7] = report->last;
    protocol::putBe32(data, 8, report->totalCount);
    protocol::putBe32(data, 12, report->windowCount);
  }
  return {std::move(data), std::move(outcome)};
}

RequestResult rssi(const Call& call) {
  if (!call.bridge.config().rssi)
    return rssiAnswer(std::nullopt, "refused: no signal statistics in this firmware");
  // A missing byte becomes 0xFF, which is no operation and so reaches the default case. The
  // optional is kept so that the refusal can tell an empty body from an unknown number.
  const auto operation = protocol::ByteReader(call.body).u8(0);
  RssiStatistics& statistics = call.bridge.state().rssi;
  std::string done;
  switch (static_cast<RssiOperation>(operation.value_or(0xFF))) {
    case RssiOperation::Statistics:
      done = "statistics";
      break;
    case RssiOperation::Enable:
      statistics.enable(call.now);
      done = "enabled";
      break;
    case RssiOperation::Disable:
      statistics.disable(call.now);
      done = "disabled";
      break;
    case RssiOperation::Clear:
      statistics.clear(call.now);
      done = "cleared";
      break;
    default:
      return rssiAnswer(std::nullopt, operation ? "refused: unknown operation " + std::to_string(*operation)
                                                : "refused: no operation");
  }
  // Taken after the operation, so the answer to enable, disable or clear already shows its effect.
  const RssiReport report = statistics.report(call.now);
  return rssiAnswer(report, done + ", " + std::to_string(report.totalCount) + " samples" +
                                (statistics.enabled() ? "" : " (sampling off)"));
}

// Channel n is bit n - 1, so channels 1 to 11 are the eleven low bits, 0x07FF. The match is exact:
// the same map without channel 1, 0x07FE, is "custom".
std::string_view regulatoryDomain(ChannelMap channels) {
  switch (channels.bits) {
    case 0x07FF:  // 1 to 11
      return "FCC";
    case 0x1FFF:  // 1 to 13
      return "ETSI";
    case 0x3FFF:  // 1 to 14
      return "MKK";
    default:
      return "custom";
  }
}

RequestResult channelMap(const Call& call) {
  const BridgeConfig& config = call.bridge.config();
  std::vector<std::uint8_t> data;
  putText(data, regulatoryDomain(config.channels));
  putText(data, kRadioModel);
  putText(data, formatFirmware(call.bridge.firmware()));
  // The channel bits follow three zero-terminated texts, so their offset varies. "FCC" and the
  // radio model take 4 + 21 bytes; a firmware text of four characters takes 5 more and puts the
  // bits at offsets 30 and 31. The offset is computed after the resize, from the end.
  data.resize(data.size() + 2);
  protocol::putBe16(data, data.size() - 2, config.channels.bits);
  return {std::move(data), "channels " + config.channels.describe()};
}

RequestResult getComponent(const Call& call) {
  // Only the first byte selects; further bytes are ignored. A found record is answered without a
  // status byte before it.
  const auto selector = protocol::ByteReader(call.body).u8(0);
  if (!selector) return statusReply(DeviceStatus::BadRequest, "no selector");
  const auto record = call.bridge.component(*selector);
  if (!record) return statusReply(DeviceStatus::BadRequest, "unknown selector " + std::to_string(*selector));
  const auto bytes = record->toNetwork();
  return {{bytes.begin(), bytes.end()}, "component " + std::to_string(*selector)};
}

// "firmware 2.18"
std::string describe(const SoftwareComponent& software) {
  return std::string(software.name) + " " + formatFirmware({software.record.major, software.record.minor});
}

// The upload as it would be staged: the running component with the announced version.
SoftwareComponent announcedSoftware(const Bridge& bridge, const Upload& upload) {
  // Works on a copy, so the running component keeps its version. Name and remaining record fields
  // come from what runs in that slot; only major and minor come from the announcement.
  SoftwareComponent software = bridge.state().software[upload.slot];
  software.record.major = upload.announced.major;
  software.record.minor = upload.announced.minor;
  return software;
}

// A refusal that ends the upload: what came before it cannot be completed.
RequestResult abandonUpload(const Call& call, DeviceStatus status, const std::string& why) {
  // Needs an upload in progress, since state.upload is dereferenced unchecked. References into it
  // are dead once this returns, so callers return at once.
  BridgeState& state = call.bridge.state();
  // Built before the reset, because the description reads the upload.
  const std::string text =
      describe(announcedSoftware(call.bridge, *state.upload)) + " upload abandoned: " + why;
  state.upload.reset();
  call.bridge.note(call.now, text);
  return statusReply(status, text);
}

// Starts the upload of a component the bridge runs, in place of any unfinished one.
RequestResult seekComponent(const Call& call) {
  // The exact size is also what allows the fixed-size first() below, which is undefined on a
  // shorter body.
  if (call.body.size() != protocol::ComponentRecord::kSize) {
    return statusReply(DeviceStatus::BadRequest,
                       "a component record is 16 bytes, not " + std::to_string(call.body.size()));
  }
  const auto record =
      protocol::ComponentRecord::fromNetwork(call.body.first<protocol::ComponentRecord::kSize>());
  const auto slot = call.bridge.upgradeSlot(record);
  if (!slot) {
    return statusReply(DeviceStatus::ComponentRefused, "refused kind " + std::to_string(record.kind) +
                                                           " component " + formatId(record.component) +
                                                           " variant " + formatId(record.variant) +
                                                           ": not a component of this unit");
  }
  BridgeState& state = call.bridge.state();
  // Described now, while the old upload is still there; the assignment further down overwrites it.
  const std::string unfinished =
      state.upload ? ", in place of an unfinished " + describe(announcedSoftware(call.bridge, *state.upload))
                   : "";
  Upload upload{.slot = *slot, .announced = record};
  const std::string software = describe(announcedSoftware(call.bridge, upload));
  // This refusal, like the one for a foreign component, returns before state.upload is touched, so
  // an unfinished upload can still go on.
  if (call.bridge.config().faults.refuseAnnouncement) {
    call.bridge.note(call.now, software + " refused: flash failure");
    return statusReply(DeviceStatus::FlashFailed, "refused " + software + ": flash failure (fault)");
  }
  state.upload = upload;
  // Forgets the previous installation. Otherwise its total, sent after this new upload was
  // abandoned, would be acknowledged as already installed.
  state.installedTotal.reset();
  call.bridge.note(call.now, software + " announced" + unfinished);
  return acknowledged(software + " announced" + unfinished);
}

// Takes the next block of the announced component; a block sent again because its answer was
// lost is answered again but counted once. A resend comes within the exchange of the block it
// repeats; a new block, even one with the same bytes, comes with an exchange of its own.
RequestResult uploadBlock(const Call& call) {
  const Faults& faults = call.bridge.config().faults;
  // Testing for a share above 0 first means that bridges without this fault draw no random number.
  // The loss comes before every other check, so it can also hit a block sent again.
  if (faults.dropBlockShare > 0 && std::bernoulli_distribution(faults.dropBlockShare)(call.random))
    return unanswered("block lost on the way in (fault)");
  if (call.body.size() != protocol::kBlockSize) {
    return statusReply(DeviceStatus::BadRequest, "a block is " + std::to_string(protocol::kBlockSize) +
                                                     " bytes, not " + std::to_string(call.body.size()));
  }
  BridgeState& state = call.bridge.state();
  if (!state.upload) return statusReply(DeviceStatus::NoUpload, "block refused: no component announced");
  Upload& upload = *state.upload;
  const auto block = call.body.first<protocol::kBlockSize>();
  // All three must hold. Before the first block there is nothing to repeat; the same bytes twice
  // within exchange 7 count once, but in exchange 7 and then 8 they count as two blocks.
  if (upload.blocks > 0 && upload.lastBlockExchange == state.exchanges &&
      std::ranges::equal(block, upload.lastBlock))
    return acknowledged("block " + std::to_string(upload.blocks) + " again, counted once");

  // Numbers start at 1, as the block faults count them. upload.blocks itself is raised only after
  // the block has passed all checks.
  const std::uint32_t number = upload.blocks + 1;
  const std::string name = "block " + std::to_string(number);
  // The flag belongs to the upload, so the block is lost once and gets through when it is sent
  // again.
  if (faults.dropBlock == number && !upload.blockDropped) {
    upload.blockDropped = true;
    return unanswered(name + " lost on the way in (fault)");
  }
  if (faults.refuseBlock == number)
    return abandonUpload(call, DeviceStatus::FlashFailed, name + ": flash failure");
  // A bad checksum ends the whole upload: the client has to announce the component again, not just
  // repeat the block.
  if (!protocol::blockChecksumHolds(block))
    return abandonUpload(call, DeviceStatus::BlockChecksum, name + ": checksum mismatch");
  upload.blocks = number;
  // The last four bytes of a block are its own checksum, big-endian, and the total sums these:
  // blocks ending in 0x10 and 0x25 give 0x35. The read cannot come back empty, as the block's size
  // is fixed.
  upload.checksumTotal += *protocol::ByteReader(block).be32(protocol::kBlockSize - 4);
  // A copy, since the block is only a view of this request; together with the exchange number it
  // lets the next call recognise a resend.
  std::ranges::copy(block, upload.lastBlock.begin());
  upload.lastBlockExchange = state.exchanges;
  return acknowledged(name + " taken, total " + formatId(upload.checksumTotal));
}

// Installs the component when the total agrees; either way the upload ends. The same total
// again right after an installation is answered again.
RequestResult finalChecksum(const Call& call) {
  if (call.body.size() != 4)
    return statusReply(DeviceStatus::BadRequest,
                       "a checksum total is 4 bytes, not " + std::to_string(call.body.size()));
  const std::uint32_t total = *protocol::ByteReader(call.body).be32(0);
  BridgeState& state = call.bridge.state();
  // Must come before the check for a missing upload, because installing has cleared the upload by
  // the time a repeated total arrives. An unset installedTotal equals no number, not even 0.
  if (!state.upload && state.installedTotal == total) return acknowledged("total again, already installed");
  if (!state.upload) return statusReply(DeviceStatus::NoUpload, "total refused: no component announced");
  // An announcement alone installs nothing, whatever total is sent.
  if (state.upload->blocks == 0) return abandonUpload(call, DeviceStatus::NoUpload, "total before any block");
  // Strikes before the totals are compared, so a correct total is refused too.
  if (call.bridge.config().faults.refuseFinalChecksum) {
    return abandonUpload(call, DeviceStatus::ChecksumMismatch,
                         "total " + formatId(total) + " refused (fault)");
  }
  if (total != state.upload->checksumTotal) {
    return abandonUpload(call, DeviceStatus::ChecksumMismatch,
                         "total " + formatId(total) + " is not " + formatId(state.upload->checksumTotal));
  }
  // Component and text are both built while the upload still exists; the reset below removes slot,
  // version and block count.
  const SoftwareComponent software = announcedSoftware(call.bridge, *state.upload);
  const std::string text = describe(software) + " installed from " + std::to_string(state.upload->blocks) +
                           " blocks, runs after the next restart";
  // Goes into installed, not into the software that runs now. A second installation in the same
  // slot replaces the first.
  state.installed[state.upload->slot] = software;
  state.installedTotal = total;
  state.upload.reset();
  call.bridge.note(call.now, text);
  return acknowledged(text);
}

using Handler = RequestResult (*)(const Call&);

// Open also means that no password is looked for: the handler gets the body whole.
enum class Access : std::uint8_t { Open, Password };

struct HandlerEntry {
  RequestCode code;
  Access access;
  Handler handler;
};

// The requests this bridge answers; every other code gets "not supported".
constexpr std::array kHandlers{
    HandlerEntry{RequestCode::REQ_RESET, Access::Password, &reset},
    HandlerEntry{RequestCode::REQ_GET_VALUES, Access::Password, &getValues},
    HandlerEntry{RequestCode::REQ_SET_VALUES, Access::Password, &setValues},
    HandlerEntry{RequestCode::REQ_RESET_DEFAULTS, Access::Password, &resetDefaults},
    HandlerEntry{RequestCode::REQ_READ_EVENT_LOG, Access::Open, &readEventLog},
    HandlerEntry{RequestCode::REQ_CLEAR_EVENT_LOG, Access::Open, &clearEventLog},
    HandlerEntry{RequestCode::REQ_READ_ROAM_LOG, Access::Open, &readRoamLog},
    HandlerEntry{RequestCode::REQ_READ_FORWARD_TABLE, Access::Open, &readForwardTable},
    HandlerEntry{RequestCode::REQ_RSSI, Access::Open, &rssi},
    HandlerEntry{RequestCode::REQ_CHANNEL_MAP, Access::Password, &channelMap},
    HandlerEntry{RequestCode::REQ_GET_COMPONENT, Access::Password, &getComponent},
    HandlerEntry{RequestCode::REQ_SEEK_COMPONENT, Access::Password, &seekComponent},
    HandlerEntry{RequestCode::REQ_UPLOAD_BLOCK, Access::Password, &uploadBlock},
    HandlerEntry{RequestCode::REQ_FINAL_CHECKSUM, Access::Password, &finalChecksum},
};

// The body after the password and its zero byte; nothing when the zero byte is missing.
std::optional<std::span<const std::uint8_t>> afterPassword(std::span<const std::uint8_t> body,
                                                           std::string& password) {
  // Reading past the end gives nothing and ends the loop. For "ab", a zero and two more bytes, the
  // zero is at 2, the password is "ab" and the rest starts at 3. A leading zero is an empty
  // password, still to be judged by the caller, and the rest may be empty.
  const protocol::ByteReader in(body);
  for (std::size_t i = 0; const auto byte = in.u8(i); ++i) {
    if (*byte != 0) continue;
    password = in.text(0, i);
    return in.upTo(i + 1, in.size());
  }
  return std::nullopt;
}

// The answer of a request fault that strikes this request (its body after any password), or
// nothing; a fault given a number of times is spent after them.
std::optional<RequestResult> strikeRequestFault(Bridge& bridge, std::uint8_t code,
                                                std::span<const std::uint8_t> body) {
  auto& faults = bridge.faults().requests;
  // The first match in list order wins. A fault with a selector needs the first body byte to equal
  // it, so an empty body never matches; one without a selector matches every body and hides later
  // entries for the same code.
  const auto fault = std::find_if(faults.begin(), faults.end(), [&](const RequestFault& candidate) {
    return candidate.code == code &&
           (!candidate.selector || protocol::ByteReader(body).u8(0) == candidate.selector);
  });
  if (fault == faults.end()) return std::nullopt;
  RequestResult result = fault->status
                             ? statusReply(static_cast<DeviceStatus>(*fault->status),
                                           "answered status " + std::to_string(*fault->status) + " (fault)")
                             : unanswered("left unanswered (fault)");
  // Comes after the result is built, because erasing invalidates fault. With times 2 the first
  // strike leaves 1 and the second removes the entry; without times it stays.
  if (fault->times && --*fault->times == 0) faults.erase(fault);
  return result;
}

}  // namespace

RequestResult answerRequest(Bridge& bridge, std::uint8_t code, std::span<const std::uint8_t> body,
                            microseconds now, std::mt19937& random) {
  const auto* entry = std::find_if(kHandlers.begin(), kHandlers.end(), [code](const HandlerEntry& candidate) {
    return static_cast<std::uint8_t>(candidate.code) == code;
  });
  // These requests have no password to strip, so the fault sees the body as it came. Unknown codes
  // are included, so a fault can give them another answer than "not supported".
  if (entry == kHandlers.end() || entry->access == Access::Open) {
    if (auto fault = strikeRequestFault(bridge, code, body)) return std::move(*fault);
  }
  if (entry == kHandlers.end()) return statusReply(DeviceStatus::NotSupported, "not supported");
  if (entry->access == Access::Open) return entry->handler({bridge, body, now, random});

  std::string password;
  const auto rest = afterPassword(body, password);
  if (!rest) return statusReply(DeviceStatus::BadRequest, "body without a password");
  // Refusals go into the event log, where the administrator can see attempts on the unit.
  if (!bridge.acceptsPassword(password)) {
    // Names the request but not the password that was tried.
    bridge.note(now, "password refused for " + std::string(protocol::requestName(entry->code)));
    return statusReply(DeviceStatus::PasswordRefused, "refused password");
  }
  // Waits until the password is accepted, so a refused request does not use up a limited fault,
  // and the selector is compared with the first byte after the password rather than the password's
  // first character.
  if (auto fault = strikeRequestFault(bridge, code, *rest)) return std::move(*fault);
  return entry->handler({bridge, *rest, now, random});
}

}  // namespace wbu::sim
