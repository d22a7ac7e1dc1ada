/*
 * Carries out JSON text commands that list, add, remove and alter the bridges of a running engine,
 * and holds the other end of the same exchange: building a command from command-line words and
 * reading its answer. controlCommand makes the text, Control::execute parses it and acts on the
 * engine, and readControlAnswer turns the reply into printable lines. Inside execute the helpers
 * report trouble by throwing Refused, which becomes an answer with "ok" false. On the
 * command-building side bad input throws std::invalid_argument instead, before there is any
 * command to send.
 */
#include "engine/control.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/description.h"
#include "engine/description_json.h"
#include "engine/generate.h"

namespace wbu::sim {
namespace {

using nlohmann::json;

// A refused command, with the reason its answer gives.
class Refused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The result refers into the command, so it is valid only as long as that command lives.
const json& member(const json& command, std::string_view name) {
  if (!command.contains(name)) throw Refused("no \"" + std::string(name) + "\"");
  return command[name];
}

// A bridge by its id ("0x0C360021", a number) or by the IP address it runs with ("10.0.0.3").
Bridge& findBridge(Engine& engine, const json& reference) {
  if (reference.is_string()) {
    const std::string text = reference.get<std::string>();
    // The address form is tried first, and text that parses as one is never tried as an id. It is
    // compared with the running address, so a newly stored one finds the bridge only after its
    // restart.
    if (const auto ip = parseIp(text)) {
      for (auto& [id, bridge] : engine.bridges()) {
        if (bridge.state().running.ip == *ip) return *engine.bridge(id);
      }
      throw Refused("no bridge runs with the IP address " + text);
    }
    if (const auto id = parseId(text); id && engine.bridge(*id) != nullptr) return *engine.bridge(*id);
    throw Refused("no bridge " + text + " (give its id, such as \"0x0C360021\", or its IP address)");
  }
  // The range is checked before the cast, as a larger number would otherwise wrap round to some
  // other bridge's id. Negative and fractional numbers are not unsigned and end in the refusal
  // below.
  if (reference.is_number_unsigned() && reference.get<std::uint64_t>() <= 0xFFFFFFFF) {
    if (Bridge* bridge = engine.bridge(static_cast<std::uint32_t>(reference.get<std::uint64_t>())))
      return *bridge;
  }
  throw Refused("no bridge " + reference.dump());
}

json parseArgument(const std::string& text, std::string_view what) {
  // With exceptions off, a parse failure comes back as a discarded value, which must be tested
  // before use.
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) throw std::invalid_argument(std::string(what) + " is not JSON: " + text);
  return value;
}

std::string bridgeLine(const json& bridge) {
  const auto text = [&bridge](const char* name) { return bridge.value(name, std::string()); };
  return text("id") + "  " + text("ip") + "  \"" + text("station") + "\"  essid \"" + text("essid") +
         "\"  firmware " + text("firmware") + "  faults: " + text("faults");
}

json describe(const Bridge& bridge) {
  const RunningIdentity& running = bridge.state().running;
  return {{"id", formatId(bridge.id())},
          {"ip", formatIp(running.ip)},
          {"station", running.station},
          {"essid", running.essid},
          {"firmware", formatFirmware(bridge.firmware())},
          {"faults", describeFaults(bridge.config().faults)}};
}

}  // namespace

// The answer starts as a success and each branch adds its result. A refusal drops it and returns a
// fresh one; exceptions other than the two caught here pass to the caller.
std::string Control::execute(std::string_view text, std::chrono::microseconds now) {
  json answer{{"ok", true}};
  try {
    const json command = json::parse(text, nullptr, false);
    if (!command.is_object()) throw Refused("a command is one JSON object, such as {\"command\": \"list\"}");
    const json& name = member(command, "command");
    if (name == "list") {
      json bridges = json::array();
      for (const auto& [id, bridge] : engine_.bridges()) bridges.push_back(describe(bridge));
      answer["bridges"] = std::move(bridges);
    } else if (name == "add") {
      // Generated bridges of later positions until one's id is free: a listed bridge may have
      // taken the id of a generated one.
      for (;; ++nextPosition_) {
        if (nextPosition_ >= static_cast<std::size_t>(kMaxGeneratedBridges)) throw Refused("no more bridges");
        // Positions count from 0, so position 3 generates four bridges and takes the last.
        BridgeConfig base = generateBridges(static_cast<int>(nextPosition_) + 1, seed_).back();
        if (engine_.bridge(base.id) != nullptr) continue;
        // The description may replace the generated id, so the answer below looks the bridge up by
        // config.id and not by the generated one.
        BridgeConfig config = readBridge(member(command, "bridge"), std::move(base), "bridge");
        try {
          engine_.add(config);
        } catch (const std::invalid_argument& error) {
          throw Refused(error.what());
        }
        // The break skips the loop's own increment, so the used position is passed here. A refusal
        // leaves it unchanged, and the next add tries it again.
        ++nextPosition_;
        answer["bridge"] = describe(*engine_.bridge(config.id));
        break;
      }
    } else if (name == "remove") {
      Bridge& bridge = findBridge(engine_, member(command, "bridge"));
      // Described before the removal, while the reference still names a bridge of the engine.
      answer["bridge"] = describe(bridge);
      engine_.remove(bridge.id());
    } else if (name == "faults") {
      Bridge& bridge = findBridge(engine_, member(command, "bridge"));
      // Read into a separate value and checked first, so a refusal leaves the bridge's present
      // faults untouched.
      const Faults faults = readFaults(member(command, "faults"), bridge.config().faults, "faults");
      if (const auto problem = faultsProblem(faults)) throw Refused("faults: " + *problem);
      bridge.faults() = faults;
      // A silence for a time ends when its time is taken away.
      if (!faults.silentFor) bridge.state().silentUntil = std::chrono::microseconds{0};
      answer["bridge"] = describe(bridge);
    } else if (name == "signal") {
      Bridge& bridge = findBridge(engine_, member(command, "bridge"));
      const json& signal = member(command, "signal");
      // A null signal gives the bridge back its own wander; a script counts from now.
      bridge.setSignal(signal.is_null() ? std::nullopt : std::optional(readSignal(signal, "signal")), now);
      answer["bridge"] = describe(bridge);
    } else {
      throw Refused("unknown command " + name.dump() + " (known: list, add, remove, faults, signal)");
    }
  } catch (const Refused& error) {
    return controlRefusal(error.what());
  } catch (const DescriptionError& error) {
    return controlRefusal(error.what());
  }
  return answer.dump();
}

std::string controlRefusal(std::string_view reason) { return json{{"ok", false}, {"error", reason}}.dump(); }

}  // namespace wbu::sim

namespace wbu::sim {

// The word count includes the command name, so "faults" needs three words. A bridge reference
// stays a string even when it looks like a number, and findBridge then reads it as an address or
// id.
std::string controlCommand(const std::vector<std::string>& words) {
  const std::string usage =
      "expected list, add BRIDGE_JSON, remove BRIDGE, faults BRIDGE FAULTS_JSON or signal BRIDGE LEVELS";
  const auto count = [&](std::size_t wanted) {
    if (words.size() != wanted) throw std::invalid_argument(usage);
  };
  if (words.empty()) throw std::invalid_argument(usage);
  const std::string& name = words[0];
  json command{{"command", name}};
  if (name == "list") {
    count(1);
  } else if (name == "add") {
    count(2);
    command["bridge"] = parseArgument(words[1], "the bridge");
  } else if (name == "remove") {
    count(2);
    command["bridge"] = words[1];
  } else if (name == "faults") {
    count(3);
    command["bridge"] = words[1];
    command["faults"] = parseArgument(words[2], "the faults");
  } else if (name == "signal") {
    count(3);
    command["bridge"] = words[1];
    // The word "off" becomes null, which execute takes as no script.
    command["signal"] = words[2] == "off" ? json(nullptr) : parseArgument(words[2], "the levels");
  } else {
    throw std::invalid_argument(usage);
  }
  return command.dump();
}

ControlOutcome readControlAnswer(std::string_view text) {
  const json answer = json::parse(text, nullptr, false);
  if (!answer.is_object() || !answer.contains("ok"))
    return {false, "unreadable answer: " + std::string(text)};
  // Anything but a literal true counts as a refusal, with "refused" standing in when no reason is
  // given.
  if (answer["ok"] != true) return {false, answer.value("error", std::string("refused"))};
  std::string lines;
  if (answer.contains("bridges")) {
    for (const json& bridge : answer["bridges"]) lines += bridgeLine(bridge) + "\n";
  }
  if (answer.contains("bridge")) lines += bridgeLine(answer["bridge"]) + "\n";
  // A list of no bridges is still a success, with empty text.
  return {true, lines};
}

}  // namespace wbu::sim
