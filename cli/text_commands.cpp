#include "cli/bridge_loop.h"
#include "cli/commands.h"
#include "cli/text.h"
#include "com/bstr.h"

namespace wbu::cli {
namespace {

using TextReader = HRESULT (WBU_STDMETHODCALLTYPE IWbuTalk::*)(BSTR*, INT);
using TextClearer = HRESULT (WBU_STDMETHODCALLTYPE IWbuTalk::*)(INT);

// A text the bridge writes itself and wbu prints as it comes: its event log, roaming log or
// forward table. None of them needs the password.
class TextCommand final : public Command {
 public:
  // `clear` is null for a text that cannot be cleared.
  TextCommand(TextReader read, TextClearer clear, std::string_view what)
      : read_(read), clear_(clear), what_(what) {}

  void declare(CLI::App& command) override {
    addBridgeArgument(command, bridge_);
    if (clear_ != nullptr) {
      command.add_flag("--clear", clearing_, "Clear the " + what_ + " after printing it");
    }
  }

  void run(Context& context) override {
    IWbuTalk& talk = context.talk();
    BridgeTargets targets(context, bridge_);
    targets.forEach(false, [&](const BridgeIdentity& bridge, BridgeOutput& output) {
      com::Bstr text;
      if ((talk.*read_)(text.out(), bridge.index) != S_OK) {
        throw noAnswer(bridge, "the request for its " + what_);
      }
      const std::string lines = printableLines(utf8FromUtf16(text.view()));
      output.out << lines << (lines.empty() || lines.back() == '\n' ? "" : "\n") << std::flush;
      if (!clearing_) return;
      if ((talk.*clear_)(bridge.index) != S_OK) throw noAnswer(bridge, "the request to clear its " + what_);
      // Not on standard output, which holds the log alone.
      context.io.err << "cleared the " << what_ << " of " << describe(bridge) << '\n';
    });
  }

 private:
  TextReader read_;
  TextClearer clear_;
  std::string what_;
  std::string bridge_;
  bool clearing_ = false;
};

}  // namespace

std::unique_ptr<Command> makeLogCommand() {
  return std::make_unique<TextCommand>(&IWbuTalk::ReadEventLog, &IWbuTalk::ClearEventLog, "event log");
}

std::unique_ptr<Command> makeRoamLogCommand() {
  return std::make_unique<TextCommand>(&IWbuTalk::ReadRoamLog, nullptr, "roaming log");
}

std::unique_ptr<Command> makeForwardTableCommand() {
  return std::make_unique<TextCommand>(&IWbuTalk::ReadForwardTable, nullptr, "forward table");
}

}  // namespace wbu::cli
