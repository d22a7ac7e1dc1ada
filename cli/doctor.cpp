/*
 * Finds out why a scan might hear no bridges, by running a chain of checks whose Findings each
 * carry a level, a text and an advice. examine() drives it: the endpoint setting comes first, and
 * a malformed one ends the run there. Opening a session then tests the host port, and the same
 * open session serves the discovery pass at the end, after the host address, the interfaces and
 * the route have been judged. The checks share one Report, in which they leave what they looked up
 * for later checks and for the caller. System look-ups go through Surroundings, so a caller can
 * supply others than systemSurroundings().
 */
#include "cli/doctor.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "cli/image_text.h"
#include "cli/text.h"
#include "protocol/device_table.h"
#include "protocol/serial_id.h"
#include "session/scan.h"
#include "session/session.h"
#include "text/cp1252.h"

namespace wbu::cli::doctor {
namespace {

using platform::Ipv4Interface;
using protocol::DiscoveryVerdict;

// Addresses are compared as numbers with the first octet on top. This one lies in no interface's
// own network, which is why judgeRoute sends it down a branch of its own.
constexpr std::uint32_t kLimitedBroadcast = 0xFFFFFFFF;
constexpr std::uint32_t kLoopbackNetwork = 0x7F000000;

// What the library writes on standard error, kept to quote it.
class CapturedDiagnostics final : public transport::Diagnostics {
 public:
  // Both streams land in one string in the order written, so a quoted report keeps its sequence
  // whichever stream a part was meant for.
  void toStandardError(std::string_view text) override { text_ += text; }
  void toStandardOutput(std::string_view text) override { text_ += text; }
  // The reports on one line.
  std::string text() const {
    // Works on a copy: text() is called more than once and the captured reports must stay as they
    // came. "a\nb\n" becomes "a b".
    std::string line = text_;
    std::replace(line.begin(), line.end(), '\n', ' ');
    // With nothing but blanks, or nothing at all, the search gives npos; npos + 1 wraps to 0 and
    // the whole line is erased, so empty input gives an empty text.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }

 private:
  // Never cleared: what is quoted after a failed pass also holds anything reported while the
  // session was opened.
  std::string text_;
};

std::string hex32(std::uint32_t value) {
  // Exactly "0x", eight digits and the terminating null; a 32-bit value cannot need more.
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

bool isLoopback(std::uint32_t address) { return (address & 0xFF000000) == kLoopbackNetwork; }

std::string endpointText(const transport::Endpoint& endpoint) {
  return "broadcast " + transport::dottedAddress(endpoint.broadcastAddress) + ", host port " +
         std::to_string(endpoint.hostPort) + ", bridge port " + std::to_string(endpoint.bridgePort);
}

// Fills report.setting and, unless the setting is malformed, report.endpoint. The later checks
// read the endpoint from there, and examine stops when it is still empty.
Finding checkEndpoint(Report& report, const Surroundings& surroundings) {
  report.setting = surroundings.endpointSetting;
  if (!report.setting) {
    report.endpoint = transport::Endpoint{};
    return {Check::Endpoint, Level::Ok,
            endpointText(*report.endpoint) + ": the protocol's own (" + transport::kEndpointVariable +
                " is unset)",
            "bridges on this segment answer here; set " + std::string(transport::kEndpointVariable) +
                " only to reach simulated bridges"};
  }
  // The quotes show where the value begins and ends, so a stray blank in the setting can be seen
  // in the finding.
  const std::string given =
      std::string(transport::kEndpointVariable) + "=\"" + printable(*report.setting) + "\"";
  const transport::EndpointReading reading = transport::Endpoint::read(*report.setting);
  if (!reading.endpoint) {
    return {Check::Endpoint, Level::Problem,
            given + " is malformed: " + printable(transport::endpointFaultText(reading)),
            "set it as " + std::string(transport::kEndpointForm) +
                ", for example 127.255.255.255:20035:20036, or unset it for the protocol's own endpoint"};
  }
  report.endpoint = reading.endpoint;
  const transport::Endpoint& endpoint = *report.endpoint;
  std::string advice;
  if (isLoopback(endpoint.broadcastAddress)) {
    advice = "a loopback segment: only bridges simulated on this machine answer; unset " +
             std::string(transport::kEndpointVariable) + " to reach real ones";
  } else if (endpoint.hostPort != protocol::kProtocolPort || endpoint.bridgePort != protocol::kProtocolPort) {
    advice = "real bridges listen and answer on port 20035 only: other ports reach simulated bridges alone";
  } else {
    advice = "the protocol's ports on another broadcast address: bridges that hear it answer on port 20035";
  }
  // A well-formed setting is Ok wherever it points, since simulated bridges are a legitimate
  // target; the advice alone tells the cases apart.
  return {Check::Endpoint, Level::Ok, endpointText(endpoint) + ", from " + given, advice};
}

// Without a pid the uid and the socket inode are what is left to go on, so they are shown to let
// an administrator trace the socket.
std::string holderText(const platform::PortHolder& holder) {
  if (!holder.pid) {
    return "a process of uid " + std::to_string(holder.uid) +
           " that this user cannot see (another user's; socket inode " + std::to_string(holder.inode) + ")";
  }
  return "pid " + std::to_string(*holder.pid) + " (" + printable(holder.program) + ")";
}

// Explains a failed bind by asking who holds the port. The three answers, no look-up possible, no
// holder found and holders found, need different advice, though each of them offers moving to
// another host port.
Finding portTaken(Report& report, std::uint16_t port, const std::string& error,
                  const Surroundings& surroundings) {
  const std::string cannot = "UDP port " + std::to_string(port) + " cannot be bound: " + error;
  const std::string move =
      "or move the library to a free HOST_PORT with " + std::string(transport::kEndpointVariable);
  const auto lookup = surroundings.udpPortHolders(port);
  // An unavailable look-up must not be read as an empty one: an empty list is taken below as proof
  // that the system itself refused the port.
  if (!lookup.available) {
    return {Check::HostPort, Level::Problem,
            cannot + "; which process holds it: not available on this system",
            "stop the program that holds it, " + move};
  }
  report.holders = lookup.found;
  if (report.holders.empty()) {
    return {Check::HostPort, Level::Problem, cannot + "; no socket of this system holds it",
            "the system refused the port itself: a port below 1024 needs privileges; " + move};
  }
  std::string held;
  for (const platform::PortHolder& holder : report.holders)
    held += (held.empty() ? "" : ", ") + holderText(holder);
  // One holder without a pid is enough to change the advice: even if the others can be stopped by
  // this user, the port stays taken until the hidden one goes too.
  const bool hidden = std::any_of(report.holders.begin(), report.holders.end(),
                                  [](const platform::PortHolder& holder) { return !holder.pid; });
  return {Check::HostPort, Level::Problem, cannot + "; held by " + held,
          std::string(hidden ? "ask that user to stop the program, "
                             : "stop that program (a wbu, wbusim or tarnwell "
                               "still running?), ") +
              move};
}

// Serial number and station name are held in code page 1252, so they are converted to UTF-8 before
// printable sees them. The fields are set apart by two blanks.
std::string identityText(const protocol::DeviceRecord& record) {
  return protocol::ipText(record.ip) + "  " + protocol::macText(record.mac) + "  serial " +
         printable(text::utf8FromCp1252(record.serialNumber)) + "  \"" +
         printable(text::utf8FromCp1252(record.stationName)) + "\"  id " + hex32(record.id);
}

// The pointer leads into the table itself: use it before the table changes. It is null when no
// record has the id.
const protocol::DeviceRecord* findId(const protocol::DeviceTable& table, std::uint32_t id) {
  const auto found = std::find_if(table.begin(), table.end(),
                                  [id](const protocol::DeviceRecord& record) { return record.id == id; });
  return found == table.end() ? nullptr : &*found;
}

// The level, text and advice of one datagram, from the scan's verdict.
void describe(HeardAnswer& answer, const protocol::DeviceTable& table, std::uint32_t hostId) {
  // The verdict, length, header and reading must be filled in before the call. The cases that
  // print an identity use reading.record without a test, so those verdicts may be given only to an
  // answer whose record was read.
  const protocol::AnswerReading& reading = answer.reading;
  const std::string size = std::to_string(answer.length) + " bytes";
  // Stays empty when no header could be read, so that it can be appended without a further test.
  const std::string from = answer.header ? ", from id " + hex32(answer.header->srcId) + " (kind " +
                                               std::to_string(answer.header->kind) + ")"
                                         : "";
  switch (answer.verdict) {
    case DiscoveryVerdict::Accepted:
      answer.level = Level::Ok;
      answer.text = identityText(*reading.record) + "  firmware " +
                    versionText(reading.record->firmwareMajor(), reading.record->firmwareMinor());
      answer.advice = "wbu scan lists this bridge";
      return;
    case DiscoveryVerdict::Request:
      answer.level = Level::Note;
      // Our own broadcast is known by its source id, which equals the session's host id; a request
      // with another id came from another workstation.
      if (answer.header && answer.header->srcId == hostId) {
        answer.text = "our own request, looped back";
        answer.advice =
            "harmless: with the host port equal to the bridge port the library hears its own broadcasts";
      } else {
        answer.text = "another workstation's scan" + from;
        answer.advice = "harmless: every workstation on the segment hears every scan";
      }
      return;
    case DiscoveryVerdict::CutShort:
      answer.level = Level::Problem;
      // Two ways to be too short: the data length was read but promises more than arrived, or the
      // datagram ends before it.
      answer.text =
          size +
          (reading.dataLength ? ", too few for the data length " + std::to_string(*reading.dataLength)
                              : ", too few to hold a data length") +
          from;
      answer.advice =
          "something on the way cuts datagrams short (a relay, a small MTU), or the sender is no bridge";
      return;
    case DiscoveryVerdict::UnknownForm:
      answer.level = Level::Problem;
      answer.text = "data length " + std::to_string(reading.dataLength.value_or(0)) +
                    "; the library reads 90, 108 and 140" + from;
      answer.advice = "a firmware whose answers this library cannot read, or a datagram damaged on the way";
      return;
    case DiscoveryVerdict::OtherProduct:
      answer.level = Level::Problem;
      // The product is optional even where the record is present, so it is tested and left out of
      // the text when missing.
      answer.text =
          identityText(*reading.record) + "  " + (reading.product ? recordText(*reading.product) : "");
      answer.advice = "the library lists only " + recordText(protocol::kExpectedProduct) +
                      ": this device answers for something else";
      return;
    case DiscoveryVerdict::SerialMismatch:
      answer.level = Level::Problem;
      // The text shows both ids, the one the unit reports, within its identity, and the one worked
      // out from its serial number, so the mismatch can be read off.
      answer.text = identityText(*reading.record) + "; that serial number stands for id " +
                    hex32(protocol::deriveIdFromSerial(reading.record->serialNumber));
      answer.advice =
          "the unit's identity is damaged and the library never lists it: have its serial number restored";
      return;
    case DiscoveryVerdict::IdAlreadySeen:
      // The table holds the answer that took this id first. The declaration stands without braces
      // because this is the last label; a case added below it would jump over the initialisation
      // and not compile.
      const protocol::DeviceRecord* first = findId(table, reading.record->id);
      const bool repeat = first != nullptr && first->ip == reading.record->ip &&
                          first->mac == reading.record->mac &&
                          first->serialNumber == reading.record->serialNumber;
      answer.level = repeat ? Level::Note : Level::Problem;
      answer.text = identityText(*reading.record) +
                    (repeat ? "; a repeat of its answer"
                            : "; the same id as " +
                                  (first != nullptr ? protocol::ipText(first->ip) : std::string("another")));
      answer.advice =
          repeat ? "harmless: the same bridge answered twice"
                 : "two bridges with one id: only the first to answer is listed; give one of them its own";
      return;
  }
}

// Runs one discovery pass on a session that must already be open, and records each datagram the
// pass reports, with its explanation, before the pass as a whole is judged.
Finding listen(Report& report, session::Session& session, CapturedDiagnostics& diagnostics) {
  // Set before the pass, so that a pass that fails still counts as having listened.
  report.listened = true;
  protocol::DeviceTable table;
  const session::PassResult pass =
      session::discoveryPass(session, table, [&](const session::HeardDatagram& heard) {
        // The reference is used only inside this callback, as a later answer may make the
        // container move its elements. Everything describe reads is copied in before it is called.
        HeardAnswer& answer = report.answers.emplace_back();
        answer.verdict = heard.verdict;
        answer.length = heard.datagram.size();
        answer.header = protocol::PacketView::read(heard.datagram);
        answer.reading = heard.reading;
        describe(answer, table, session.hostId());
      });
  if (pass.status != protocol::Status::Success) {
    // The colon appears only when the library reported something to quote after it.
    return {Check::Discovery, Level::Problem,
            "the pass failed: " + protocol::statusName(pass.status) +
                (diagnostics.text().empty() ? "" : ": ") + diagnostics.text(),
            "the socket could not be read: run the doctor again, and look at the system's log if it stays"};
  }
  const std::size_t accepted = report.accepted();
  // Counts datagrams, unlike Report::problems, which counts findings. Accepted and faulty need not
  // add up to the total, since requests and repeats are mere notes: three bridges, our own request
  // and one short datagram give "5 datagrams: 3 bridges accepted, 1 dropped for a fault".
  const std::size_t problems = static_cast<std::size_t>(
      std::count_if(report.answers.begin(), report.answers.end(),
                    [](const HeardAnswer& answer) { return answer.level == Level::Problem; }));
  if (report.answers.empty()) {
    return {Check::Discovery, Level::Problem, "one pass heard nothing before 2 seconds of silence",
            "no bridge answered: check that the bridges are switched on and on this segment (simulated ones: "
            "that "
            "wbusim runs with the same " +
                std::string(transport::kEndpointVariable) + ")"};
  }
  const std::string text = "one pass heard " + std::to_string(report.answers.size()) + " datagram" +
                           (report.answers.size() == 1 ? "" : "s") + ": " + std::to_string(accepted) +
                           " bridge" + (accepted == 1 ? "" : "s") + " accepted, " + std::to_string(problems) +
                           " dropped for a fault";
  // Judged before the faulty answers: a sender that keeps the pass from ending slows every scan,
  // so it is the first thing to put right. The counts are still given behind it.
  if (pass.cutShort) {
    return {Check::Discovery, Level::Problem, session::cutShortText(*pass.cutShort) + "; " + text,
            "find what keeps sending to UDP port " + std::to_string(report.endpoint->hostPort) + " from " +
                transport::dottedAddress(pass.cutShort->busiest.address) +
                " and stop it: until then every scan takes " +
                std::to_string(session::kDiscoveryPasses * session::kDiscoveryPassBound.count() / 1000000) +
                " s"};
  }
  // One faulty answer makes the finding a problem even when other bridges were accepted, because a
  // scan would leave that unit out silently.
  if (problems > 0) {
    return {Check::Discovery, Level::Problem, text,
            "wbu scan never lists the answers dropped for a fault: see the advice under each"};
  }
  // Reached with answers but neither faults nor bridges, so what was heard can only be notes, such
  // as our own request looped back.
  if (accepted == 0) {
    return {Check::Discovery, Level::Problem, text, "no bridge answered: only harmless datagrams were heard"};
  }
  return {Check::Discovery, Level::Ok, text, "wbu scan lists the bridges accepted here"};
}

// Loopback is left out even when it is up and carries the flag, as no real bridge can be on it.
bool canBroadcast(const Ipv4Interface& adapter) {
  return adapter.up && adapter.broadcastFlag && !adapter.loopback;
}

// The library's own choice of the host's address, from the same look-ups.
Finding checkHostAddress(const transport::Endpoint& endpoint, const Surroundings& surroundings) {
  const auto source = surroundings.hostAddresses();
  const transport::SocketAddress broadcast{endpoint.broadcastAddress, endpoint.bridgePort};
  const transport::HostAddress host = transport::findHostAddress(*source, broadcast);
  const transport::HostAddressWords words = transport::describeHostAddress(host, broadcast);
  // The origin decides the level: an address found by name is Ok, one found only by way of the
  // route is a note, and none at all falls out of the switch to the problem below.
  switch (host.origin) {
    case transport::HostAddress::Origin::Name:
      return {Check::HostAddress, Level::Ok,
              words.found + ", from which the library takes its host id " + hex32(host.address & 0x7FFFFFFF),
              words.advice};
    case transport::HostAddress::Origin::Route:
      return {Check::HostAddress, Level::Note, words.found, words.advice};
    case transport::HostAddress::Origin::Nowhere:
      break;
  }
  return {Check::HostAddress, Level::Problem, words.found, words.advice};
}

}  // namespace

std::string_view levelName(Level level) {
  switch (level) {
    case Level::Ok:
      return "ok";
    case Level::Note:
      return "note";
    case Level::Problem:
      return "problem";
  }
  // A value outside the enumeration reads as the worst level, so that it cannot pass for a good
  // result.
  return "problem";
}

std::string_view checkName(Check check) {
  switch (check) {
    case Check::Endpoint:
      return "endpoint";
    case Check::HostPort:
      return "host port";
    case Check::HostAddress:
      return "host address";
    case Check::Interfaces:
      return "interfaces";
    case Check::Route:
      return "route";
    case Check::Discovery:
      return "discovery";
  }
  return "check";
}

// Goes by the verdict, not the level, and counts afresh at each call, so it may be asked while
// answers are still being added.
std::size_t Report::accepted() const {
  return static_cast<std::size_t>(
      std::count_if(answers.begin(), answers.end(),
                    [](const HeardAnswer& answer) { return answer.verdict == DiscoveryVerdict::Accepted; }));
}

// Faulty datagrams are not counted one by one here; together they raise the discovery finding,
// which counts once.
std::size_t Report::problems() const {
  return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(), [](const Finding& finding) {
    return finding.level == Level::Problem;
  }));
}

std::string interfaceAddressText(const Ipv4Interface& adapter) {
  return transport::dottedAddress(adapter.address) + "/" + std::to_string(std::popcount(adapter.netmask));
}

std::string interfaceStateText(const Ipv4Interface& adapter) {
  std::string state = adapter.up ? "up" : "down";
  if (adapter.loopback) state += ", loopback";
  // An address that is set is shown whatever the flag says; the flag is consulted only when there
  // is none, to tell a half-configured interface from one that cannot broadcast.
  if (adapter.broadcast) return state + ", broadcast " + transport::dottedAddress(*adapter.broadcast);
  return state + (adapter.broadcastFlag ? ", broadcast flag but no broadcast address set" : ", no broadcast");
}

// The setting is read here, once; the other members are functions that look at the system when
// examine calls them. Those for the network and the host addresses make a new object that the
// caller owns. The designated initialisers must keep the order in which the members are declared.
Surroundings systemSurroundings() {
  return {
      .endpointSetting = transport::endpointSetting(),
      .network = [](const transport::Endpoint& endpoint) -> std::unique_ptr<transport::Network> {
        return std::make_unique<transport::UdpNetwork>(endpoint);
      },
      .hostAddresses = []() -> std::unique_ptr<transport::HostAddressSource> {
        return std::make_unique<transport::SystemHostAddresses>();
      },
      .interfaces = platform::ipv4Interfaces,
      .defaultRoute = platform::defaultRoute,
      .udpPortHolders = platform::udpPortHolders,
  };
}

Finding judgeRoute(std::uint32_t broadcast, const platform::Lookup<std::vector<Ipv4Interface>>& interfaces,
                   const platform::Lookup<std::optional<platform::DefaultRoute>>& route) {
  const std::string address = transport::dottedAddress(broadcast);
  if (!interfaces.available) {
    return {Check::Route, Level::Note, "whether a route covers " + address + ": not available on this system",
            "check the network settings by hand: the broadcast address must be that of the bridges' network"};
  }
  const auto& list = interfaces.found;
  if (broadcast != kLimitedBroadcast) {
    const auto holder = std::find_if(list.begin(), list.end(), [broadcast](const Ipv4Interface& adapter) {
      return adapter.up && (adapter.address & adapter.netmask) == (broadcast & adapter.netmask);
    });
    if (holder == list.end()) {
      // Collects the broadcast addresses that would work on this machine, to offer them in the
      // advice; with none to offer, the advice is to bring an interface up.
      std::string known;
      for (const Ipv4Interface& adapter : list) {
        if (canBroadcast(adapter) && adapter.broadcast)
          known += (known.empty() ? "" : ", ") + transport::dottedAddress(*adapter.broadcast);
      }
      return {Check::Route, Level::Problem, "no interface that is up has a network that holds " + address,
              known.empty() ? "bring up the interface on the bridges' segment"
                            : "use the broadcast address of the bridges' network: " + known};
    }
    const std::string network = "the network of " + holder->name + " (" + interfaceAddressText(*holder) + ")";
    if (!holder->loopback && holder->broadcast && *holder->broadcast != broadcast) {
      return {Check::Route, Level::Problem,
              address + " lies in " + network + " but is not its broadcast address",
              "use " + transport::dottedAddress(*holder->broadcast) +
                  ", or the one host alone hears the requests"};
    }
    return {Check::Route, Level::Ok, address + " lies in " + network, "nothing to do"};
  }
  // Shared by the failures of the limited broadcast below, which have the same two remedies.
  const std::string advice = "add a default route through the interface on the bridges' segment, or set " +
                             std::string(transport::kEndpointVariable) +
                             " to that network's broadcast address, for example 10.0.0.255:20035:20035";
  // Without the route, the interfaces are the next best evidence: one that can broadcast leaves
  // the matter open as a note, none at all makes it a problem.
  if (!route.available) {
    const bool any = std::any_of(list.begin(), list.end(), canBroadcast);
    return {Check::Route, any ? Level::Note : Level::Problem,
            "the default route: not available on this system; " +
                std::string(any ? "an interface can broadcast" : "no interface can broadcast"),
            any ? "nothing to do if the bridges are on that interface's segment" : advice};
  }
  // The look-up worked and found no route, which differs from the case above, where nothing could
  // be learnt.
  if (!route.found) {
    return {Check::Route, Level::Problem,
            "no default route: a limited broadcast (255.255.255.255) leaves by it, so sending fails with "
            "\"Network "
            "is unreachable\"",
            advice};
  }
  // A gateway of 0 means the route leads straight onto the segment, so none is named.
  const std::string via =
      "255.255.255.255 leaves by the default route on " + printable(route.found->interfaceName) +
      (route.found->gateway != 0 ? " (gateway " + transport::dottedAddress(route.found->gateway) + ")"
                                 : std::string());
  // The route names its interface, so the name is the link to the list. An interface that is
  // missing from the list, down or without the broadcast flag ends in the same problem.
  const auto out = std::find_if(list.begin(), list.end(), [&](const Ipv4Interface& adapter) {
    return adapter.name == route.found->interfaceName && adapter.up && adapter.broadcastFlag;
  });
  if (out == list.end()) {
    return {Check::Route, Level::Problem, via + ", which cannot broadcast", advice};
  }
  return {Check::Route, Level::Ok, via,
          "bridges on the segment of " + printable(out->name) + " hear the requests"};
}

// Findings stand in the order of the checks. A taken port or a missing host address does not end
// the run: the remaining checks still go ahead, and only the discovery pass is left out.
Report examine(const Surroundings& surroundings) {
  Report report;
  report.findings.push_back(checkEndpoint(report, surroundings));
  // Without an endpoint there is no port to bind and no address to judge, so the report ends with
  // its single finding.
  if (!report.endpoint) return report;
  const transport::Endpoint endpoint = *report.endpoint;

  // Binding the host port is the test of whether it is free, with the library's own socket code;
  // the open socket then serves the discovery pass.
  const std::unique_ptr<transport::Network> network = surroundings.network(endpoint);
  // Declared before the session that is given it, as is the network, so both are destroyed after
  // the session.
  CapturedDiagnostics diagnostics;
  session::Session session(*network, diagnostics);
  const session::Session::OpenOutcome opened = session.open();
  switch (opened) {
    case session::Session::OpenOutcome::Opened:
      report.findings.push_back(
          {Check::HostPort, Level::Ok,
           "UDP port " + std::to_string(endpoint.hostPort) + " is free: the doctor listens on it",
           "nothing to do"});
      break;
    case session::Session::OpenOutcome::SocketFailed:
      // The library's own error, caught in diagnostics, becomes the reason quoted in the finding.
      report.findings.push_back(portTaken(report, endpoint.hostPort, diagnostics.text(), surroundings));
      break;
    case session::Session::OpenOutcome::HostAddressUnavailable:
      // The socket did open, so the port itself is Ok; the missing address is left to the host
      // address check that follows.
      report.findings.push_back({Check::HostPort, Level::Ok,
                                 "UDP port " + std::to_string(endpoint.hostPort) + " is free",
                                 "nothing to do"});
      break;
  }
  report.findings.push_back(checkHostAddress(endpoint, surroundings));

  // Kept in the report because the route check below needs the same list, and so both judge one
  // state of the interfaces.
  report.interfaces = surroundings.interfaces();
  if (!report.interfaces.available) {
    report.findings.push_back({Check::Interfaces, Level::Note,
                               "which interfaces can broadcast: not available on this system",
                               "check the network settings by hand"});
  } else {
    const auto& list = report.interfaces.found;
    const auto capable = static_cast<std::size_t>(std::count_if(list.begin(), list.end(), canBroadcast));
    report.findings.push_back(
        {Check::Interfaces, capable > 0 || isLoopback(endpoint.broadcastAddress) ? Level::Ok : Level::Problem,
         std::to_string(capable) + " of " + std::to_string(list.size()) +
             " IPv4 interfaces can send a broadcast",
         capable > 0 ? "nothing to do"
                     : (isLoopback(endpoint.broadcastAddress)
                            ? "enough for the loopback segment; real bridges need an "
                              "interface on their segment that is up"
                            : "bring up the interface on the bridges' segment")});
  }
  report.findings.push_back(
      judgeRoute(endpoint.broadcastAddress, report.interfaces, surroundings.defaultRoute()));

  // Comes last and needs a fully opened session. When it is skipped, report.listened is not set
  // here, which tells "did not listen" from "heard nothing".
  if (opened == session::Session::OpenOutcome::Opened)
    report.findings.push_back(listen(report, session, diagnostics));
  return report;
}

}  // namespace wbu::cli::doctor
