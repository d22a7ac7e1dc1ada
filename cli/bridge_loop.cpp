#include "cli/bridge_loop.h"

#include "cli/text.h"

namespace wbu::cli {
namespace {

// The identity a bridge's JSON line starts with.
Json lineOf(const BridgeIdentity& bridge) {
  return Json{{"index", bridge.index},
              {"ip", bridge.ip},
              {"mac", bridge.mac},
              {"station", bridge.station},
              {"serial", bridge.serial}};
}

struct BridgeFailure {
  BridgeIdentity bridge;
  ExitCode code;
};

std::string failuresText(const std::vector<BridgeFailure>& failures) {
  std::string text;
  for (const BridgeFailure& failure : failures) {
    text += (text.empty() ? "" : ", ") + describe(failure.bridge) + ": " +
            std::string(exitCodeMeaning(failure.code));
  }
  return text;
}

// "2 of 3 bridges succeeded; failed: bridge 1 (...): did not answer"
std::string bridgeSummary(std::size_t bridges, const std::vector<BridgeFailure>& failures) {
  std::string text = std::to_string(bridges - failures.size()) + " of " + std::to_string(bridges) +
                     (bridges == 1 ? " bridge" : " bridges") + " succeeded";
  if (!failures.empty()) text += "; failed: " + failuresText(failures);
  return text;
}

}  // namespace

void BridgeOutput::json(const Json& value) {
  if (collected_ != nullptr) {
    *collected_ = value;
  } else {
    writeJson(out, value);
  }
}

void BridgeOutput::jsonLine(const Json& value) {
  if (collected_ != nullptr) {
    *collected_ = value;
  } else {
    out << value.dump() << '\n';
  }
}

BridgeTargets::BridgeTargets(Context& context, std::string_view argument)
    : context_(context), argument_(argument), list_(parseBridgeList(argument)) {}

const std::vector<BridgeIdentity>& BridgeTargets::bridges() {
  if (!selected_) selected_ = selectBridges(context_.scan.bridges(), list_);
  return *selected_;
}

void BridgeTargets::forEach(bool json, const Body& body, Layout layout, const Closing& closing) {
  const std::vector<BridgeIdentity>& chosen = bridges();
  std::ostream& out = context_.io.out;
  if (!many()) {
    BridgeOutput output(out, nullptr);
    try {
      body(chosen.front(), output);
    } catch (const CliError& error) {
      if (error.code() == ExitCode::Password) context_.scan.forgetTypedPassword(chosen.front());
      throw;
    }
    return;
  }

  context_.listed = true;
  std::vector<BridgeFailure> failures;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const BridgeIdentity& bridge = chosen[i];
    if (!json && layout == Layout::Blocks) {
      out << (i == 0 ? "" : "\n") << "== " << describe(bridge) << " ==\n" << std::flush;
    }
    Json result;
    BridgeOutput output(out, json ? &result : nullptr);
    std::optional<CliError> failure;
    try {
      body(bridge, output);
    } catch (const CliError& error) {
      if (error.code() == ExitCode::Usage) throw;
      if (error.code() == ExitCode::Password) context_.scan.forgetTypedPassword(bridge);
      failure = error;
      failures.push_back({bridge, error.code()});
    }
    if (json) {
      Json line = lineOf(bridge);
      if (failure) {
        line["error"] = {{"code", exitCodeName(failure->code())}, {"message", failure->what()}};
      } else {
        line["result"] = std::move(result);
      }
      out << line.dump() << '\n';
    } else if (failure) {
      out << "failed: " << failure->what() << '\n';
    }
    out << std::flush;
  }
  if (!json) {
    if (closing) {
      if (layout == Layout::Blocks) out << '\n';
      closing(out);
    }
    out << '\n' << bridgeSummary(chosen.size(), failures) << '\n' << std::flush;
  }
  if (!failures.empty()) {
    throw CliError(ExitCode::SomeFailed, std::to_string(failures.size()) + " of " +
                                             std::to_string(chosen.size()) +
                                             " bridges failed: " + failuresText(failures));
  }
}

BridgePasswords::BridgePasswords(Context& context, const PasswordArguments& arguments,
                                 const BridgeTargets& targets, std::string_view asking)
    : context_(context),
      question_(std::string(asking) + "bridge " + printable(targets.argument()) + ": "),
      asking_(asking),
      many_(targets.many()),
      unattended_(arguments.unattended(context)) {
  if (!unattended_ && !many_ && !context_.scan.scanned()) {
    early_.emplace(askPassword(context_.io.prompt, question_));
  }
  // A password that cannot go to a bridge as it is is refused before any traffic.
  if (const Secret* password = known()) checkPassword(*password, "the password");
}

const Secret& BridgePasswords::of(const BridgeIdentity& bridge) {
  if (unattended_) return *unattended_;
  if (early_) {
    const Secret& kept = context_.scan.keepTypedPassword(bridge, std::move(*early_));
    early_.reset();
    return kept;
  }
  if (const Secret* typed = context_.scan.typedPassword(bridge)) return *typed;
  const std::string question = many_ ? asking_ + describe(bridge) + ": " : question_;
  Secret typed = askPassword(context_.io.prompt, question);
  checkPassword(typed, "the password");  // before anything goes to this bridge
  return context_.scan.keepTypedPassword(bridge, std::move(typed));
}

const Secret* BridgePasswords::known() const {
  if (unattended_) return &*unattended_;
  return early_ ? &*early_ : nullptr;
}

}  // namespace wbu::cli
