#include <sstream>

#include "cli/commands.h"
#include "cli/doctor.h"
#include "cli/error.h"
#include "cli/image_text.h"
#include "cli/output.h"
#include "cli/text.h"
#include "text/cp1252.h"

namespace wbu::cli {
namespace {

using doctor::Check;
using doctor::Finding;
using doctor::HeardAnswer;
using doctor::Level;
using doctor::Report;

constexpr std::size_t kLevelWidth = 9;   // "problem" and two spaces
constexpr std::size_t kCheckWidth = 14;  // "host address" and two spaces

std::string padded(std::string_view text, std::size_t width) {
  std::string cell(text);
  cell.append(width > cell.size() ? width - cell.size() : 0, ' ');
  return cell;
}

// Each line of a block of text, indented.
void writeIndented(std::ostream& out, const std::string& block, std::size_t indent) {
  std::istringstream lines(block);
  for (std::string line; std::getline(lines, line);) out << std::string(indent, ' ') << line << '\n';
}

void writeInterfaces(std::ostream& out, const Report& report, std::size_t indent) {
  Table table;
  for (const platform::Ipv4Interface& adapter : report.interfaces.found) {
    table.addRow({adapter.name, doctor::interfaceAddressText(adapter), doctor::interfaceStateText(adapter)});
  }
  std::ostringstream rows;
  table.write(rows);
  writeIndented(out, rows.str(), indent);
}

void writeAnswers(std::ostream& out, const Report& report, std::size_t indent) {
  std::size_t width = 0;
  for (const HeardAnswer& answer : report.answers)
    width = std::max(width, protocol::discoveryVerdictName(answer.verdict).size() + 2);
  for (const HeardAnswer& answer : report.answers) {
    out << std::string(indent, ' ') << padded(protocol::discoveryVerdictName(answer.verdict), width)
        << printable(answer.text) << '\n';
    out << std::string(indent + width, ' ') << "-> " << answer.advice << '\n';
  }
}

void writeText(std::ostream& out, const Report& report) {
  const std::size_t textColumn = kLevelWidth + kCheckWidth;
  for (const Finding& finding : report.findings) {
    out << padded(doctor::levelName(finding.level), kLevelWidth)
        << padded(doctor::checkName(finding.check), kCheckWidth) << finding.text << '\n';
    if (finding.check == Check::Interfaces) writeInterfaces(out, report, textColumn + 2);
    if (finding.check == Check::Discovery) writeAnswers(out, report, textColumn + 2);
    out << std::string(textColumn, ' ') << "-> " << finding.advice << '\n';
  }
}

Json bridgeJson(const protocol::DeviceRecord& record) {
  return Json{{"ip", protocol::ipText(record.ip)},
              {"mac", protocol::macText(record.mac)},
              {"station", text::utf8FromCp1252(record.stationName)},
              {"essid", text::utf8FromCp1252(record.essid)},
              {"serial", text::utf8FromCp1252(record.serialNumber)},
              {"id", record.id},
              {"firmware", versionText(record.firmwareMajor(), record.firmwareMinor())}};
}

Json reportJson(const Report& report) {
  Json json = Json::object();
  json["endpoint"] =
      report.endpoint
          ? Json{{"setting", report.setting ? Json(text::utf8FromCp1252(*report.setting)) : Json()},
                 {"broadcast", transport::dottedAddress(report.endpoint->broadcastAddress)},
                 {"hostPort", report.endpoint->hostPort},
                 {"bridgePort", report.endpoint->bridgePort}}
          : Json();
  Json findings = Json::array();
  for (const Finding& finding : report.findings) {
    findings.push_back({{"check", doctor::checkName(finding.check)},
                        {"level", doctor::levelName(finding.level)},
                        {"text", finding.text},
                        {"advice", finding.advice}});
  }
  json["findings"] = findings;
  Json holders = Json::array();
  for (const platform::PortHolder& holder : report.holders) {
    holders.push_back({{"pid", holder.pid ? Json(*holder.pid) : Json()},
                       {"program", text::utf8FromCp1252(holder.program)},
                       {"uid", holder.uid},
                       {"inode", holder.inode}});
  }
  json["portHolders"] = holders;
  Json interfaces = report.interfaces.available ? Json::array() : Json();
  for (const platform::Ipv4Interface& adapter : report.interfaces.found) {
    interfaces.push_back(
        {{"name", text::utf8FromCp1252(adapter.name)},
         {"address", transport::dottedAddress(adapter.address)},
         {"netmask", transport::dottedAddress(adapter.netmask)},
         {"broadcast", adapter.broadcast ? Json(transport::dottedAddress(*adapter.broadcast)) : Json()},
         {"broadcastFlag", adapter.broadcastFlag},
         {"up", adapter.up},
         {"loopback", adapter.loopback}});
  }
  json["interfaces"] = interfaces;
  Json answers = report.listened ? Json::array() : Json();
  for (const HeardAnswer& answer : report.answers) {
    const protocol::AnswerReading& reading = answer.reading;
    answers.push_back({{"verdict", protocol::discoveryVerdictName(answer.verdict)},
                       {"level", doctor::levelName(answer.level)},
                       {"length", answer.length},
                       {"sourceId", answer.header ? Json(answer.header->srcId) : Json()},
                       {"kind", answer.header ? Json(answer.header->kind) : Json()},
                       {"dataLength", reading.dataLength ? Json(*reading.dataLength) : Json()},
                       {"bridge", reading.record ? bridgeJson(*reading.record) : Json()},
                       {"product", reading.product ? Json(recordText(*reading.product)) : Json()},
                       {"text", answer.text},
                       {"advice", answer.advice}});
  }
  json["answers"] = answers;
  json["accepted"] = report.accepted();
  json["problems"] = report.problems();
  return json;
}

// Everything it finds goes to standard output, the verdict to the usual one line on standard error.
class DoctorCommand final : public Command {
 public:
  void declare(CLI::App& command) override { addJsonFlag(command, json_); }

  void run(Context& context) override {
    const Report report = doctor::examine();
    if (json_) {
      writeJson(context.io.out, reportJson(report));
    } else {
      writeText(context.io.out, report);
    }
    context.io.out << std::flush;

    if (!report.endpoint) {
      throw CliError(ExitCode::Session,
                     std::string(transport::kEndpointVariable) + " is malformed; the doctor stops there");
    }
    const auto unopened =
        std::find_if(report.findings.begin(), report.findings.end(), [](const Finding& finding) {
          return finding.level == Level::Problem &&
                 (finding.check == Check::HostPort || finding.check == Check::HostAddress);
        });
    if (unopened != report.findings.end()) {
      throw CliError(ExitCode::Session, "the library cannot open its endpoint: " + unopened->text);
    }
    if (report.problems() > 0) {
      throw CliError(ExitCode::Findings, "the doctor found " + std::to_string(report.problems()) +
                                             " problem" + (report.problems() == 1 ? "" : "s") +
                                             "; see the advice above");
    }
  }

 private:
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeDoctorCommand() { return std::make_unique<DoctorCommand>(); }

}  // namespace wbu::cli
