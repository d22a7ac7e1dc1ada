#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cli/app.h"
#include "cli/batch_line.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/text.h"

namespace wbu::cli {
namespace {

// While the batch reads standard input, nobody can answer there: a question would take the
// batch's next line for its answer.
class InputTaken final : public SecretPrompt, public Confirmation {
 public:
  std::optional<Secret> ask(std::string_view) override {
    throw CliError(
        ExitCode::Usage,
        "no password: the batch reads its lines from standard input, so nobody can be asked there; "
        "give --password-file FILE or set WBU_PASSWORD");
  }
  std::optional<bool> confirm(std::string_view) override {
    throw CliError(ExitCode::Usage,
                   "the batch reads its lines from standard input, so nobody can be asked to confirm there; "
                   "give --yes");
  }
};

// What a command printed as JSON: its one document, or with `listed` its JSON Lines as an array
// (even of one bridge, so that a script finds the same shape whatever the selector matched).
std::optional<Json> parsedJson(const std::string& text, bool listed) {
  std::istringstream in(text);
  Json values = Json::array();
  try {
    while ((in >> std::ws).peek() != std::istringstream::traits_type::eof()) {
      Json value;
      in >> value;
      values.push_back(std::move(value));
    }
  } catch (const Json::exception&) {
    return std::nullopt;  // such as --help
  }
  if (listed) return values;
  if (values.size() == 1) return values.front();
  return values.empty() ? Json() : values;
}

struct LineFailure {
  std::size_t number;
  std::string text;
  ExitCode code;
};

// Runs command lines one after the other through the same parser and commands as wbu's own
// command line, in one run: one session, one scan (again on `rescan`), and each password typed at
// the prompt asked once per bridge.
class BatchCommand final : public Command {
 public:
  void declare(CLI::App& command) override {
    command.add_option("FILE", file_,
                       "The commands, one a line, without \"wbu\"; - (the default) reads standard input");
    addJsonFlag(command, json_);
  }

  void run(Context& context) override {
    if (context.inBatch) throw CliError(ExitCode::Usage, "a batch cannot run another batch");
    std::ifstream file;
    if (file_ != "-") {
      file.open(pathFromUtf8(file_));
      if (!file) {
        throw CliError(ExitCode::Usage,
                       "cannot read the batch file " + printable(file_) + ": " + std::strerror(errno));
      }
    }
    std::istream& lines = file_ == "-" ? context.io.in : file;
    InputTaken inputTaken;
    SecretPrompt& prompt = file_ == "-" ? static_cast<SecretPrompt&>(inputTaken) : context.io.prompt;
    Confirmation& confirmation =
        file_ == "-" ? static_cast<Confirmation&>(inputTaken) : context.io.confirmation;

    std::size_t ran = 0;
    std::vector<LineFailure> failures;
    std::size_t number = 0;
    for (std::string line; std::getline(lines, line);) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::ostringstream captured;
      Io io{json_ ? captured : context.io.out, context.io.err, prompt, confirmation, context.io.pace,
            !json_ && context.io.terminal,     context.io.in};
      Context lineContext{io, context.talk, context.scan, true};

      std::vector<std::string> words;
      Outcome outcome{ExitCode::Success, {}};
      try {
        words = splitBatchLine(line);
      } catch (const CliError& error) {
        outcome = {error.code(), error.what()};
      }
      if (outcome.code == ExitCode::Success && words.empty()) continue;  // blank, or a comment

      const std::string shown = printable(trimmed(line));
      if (!json_) context.io.out << (ran == 0 ? "" : "\n") << "> " << shown << '\n' << std::flush;
      ++ran;
      // `rescan` scans again and shows the new scan; with --json, a command that takes --json is
      // given it.
      if (outcome.code == ExitCode::Success && words.front() == "rescan") outcome = rescan(context, words);
      const bool printsJson = outcome.code == ExitCode::Success && json_ && takesJson(words);
      if (printsJson && std::ranges::find(words, "--json") == words.end()) words.emplace_back("--json");
      if (outcome.code == ExitCode::Success) outcome = execute(std::move(words), lineContext);
      if (outcome.code != ExitCode::Success) {
        failures.push_back({number, shown, outcome.code});
        if (!json_) context.io.err << "wbu: line " << number << ": " << outcome.message << '\n' << std::flush;
      }
      if (json_) {
        Json object{{"line", number}, {"command", shown}, {"exit", static_cast<int>(outcome.code)}};
        const std::string output = captured.str();
        const std::optional<Json> parsed = printsJson ? parsedJson(output, lineContext.listed) : std::nullopt;
        object["result"] = parsed ? *parsed : output.empty() ? Json() : Json(output);
        if (outcome.code != ExitCode::Success) {
          object["error"] = {{"code", exitCodeName(outcome.code)}, {"message", outcome.message}};
        }
        // A batch file need not be UTF-8; JSON must be.
        context.io.out << object.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
      }
    }

    const std::string summary = std::to_string(ran - failures.size()) + " of " + std::to_string(ran) +
                                (ran == 1 ? " line" : " lines") + " succeeded";
    if (!json_) {
      context.io.out << (ran == 0 ? "" : "\n") << summary
                     << (failures.empty() ? "" : "; failed: " + failed(failures)) << '\n';
    }
    if (!failures.empty()) {
      throw CliError(ExitCode::SomeFailed, std::to_string(failures.size()) + " of " + std::to_string(ran) +
                                               " batch lines failed: " + failed(failures));
    }
  }

 private:
  // Scans again; the line then shows the new scan.
  static Outcome rescan(Context& context, std::vector<std::string>& words) {
    if (words.size() > 1) return {ExitCode::Usage, "rescan takes no arguments"};
    try {
      context.scan.rescan();
    } catch (const CliError& error) {
      return {error.code(), error.what()};
    }
    words = {"scan"};
    return {ExitCode::Success, {}};
  }

  static std::string_view trimmed(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
  }

  static std::string failed(const std::vector<LineFailure>& failures) {
    std::string text;
    for (const LineFailure& failure : failures) {
      text += (text.empty() ? "" : ", ") + std::string("line ") + std::to_string(failure.number) + " (" +
              failure.text + "): " + std::string(exitCodeMeaning(failure.code));
    }
    return text;
  }

  std::string file_ = "-";
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeBatchCommand() { return std::make_unique<BatchCommand>(); }

}  // namespace wbu::cli
