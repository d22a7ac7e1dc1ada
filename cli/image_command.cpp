#include <fstream>
#include <iomanip>
#include <sstream>

#include "cli/bridge_loop.h"
#include "cli/commands.h"
#include "cli/component_upgrade.h"
#include "cli/identity_output.h"
#include "cli/image_inspection.h"
#include "cli/image_manifest.h"
#include "cli/image_text.h"
#include "cli/output.h"
#include "cli/text.h"

namespace wbu::cli {
namespace {

using protocol::ComponentRecord;
using protocol::ImageCode;

// What a bridge would take, as far as the interface tells: how many, and those records that the
// image alone pins down.
struct BridgeSelection {
  BridgeIdentity bridge;
  // One element per component the bridge would take, in order. An empty element is a place that
  // the image alone does not settle; an empty vector means that the bridge takes nothing.
  std::vector<std::optional<ComponentRecord>> components;
};

// Eight digits with leading zeros, so 0xAB comes out as 0x000000AB. The prefix is written as text,
// which keeps its x in lower case while the digits are in upper case.
std::string hex32(std::uint32_t value) {
  std::ostringstream text;
  text << "0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << value;
  return text.str();
}

// Only 1 takes the singular: 1 byte, but 0 bytes and 2 bytes. The plural just adds an s, so the
// noun must allow that.
std::string count(std::size_t n, const std::string& what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// Shifts text that is already laid out, such as a table written to a string stream. Each line ends
// in a newline on output even if the last one in the text had none, and empty text writes nothing.
void writeIndented(std::ostream& out, const std::string& text, std::size_t indent) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) out << std::string(indent, ' ') << line << '\n';
}

// Says when the node's children are considered. The stored kind is a plain number that may match
// no enumerator, so the switch has no default and other kinds reach the last return. outcomes() in
// the inspection reads kinds the same way, and the two must agree.
std::string childrenText(const protocol::Requirement& requirement) {
  using Kind = protocol::Requirement::Kind;
  switch (static_cast<Kind>(requirement.kind)) {
    case Kind::None:
      return "never (requirement none)";
    case Kind::List:
    case Kind::Range:
      return "if " + requirementText(requirement);
  }
  return "always (requirement " + requirementText(requirement) + ")";
}

// Writes a node and then its children, depth first, each level two spaces further in. With the
// root at indent 2, its own line starts after 2 spaces, and both its table and its child nodes
// after 4.
void writeNode(std::ostream& out, const protocol::TreeNode& node, std::size_t indent) {
  const std::string margin(indent, ' ');
  out << margin << "node (tag " << node.tag << ")\n";
  Table table;
  for (const ComponentRecord& record : node.records) table.addRow({"takes", recordText(record)});
  table.addRow({"children", childrenText(node.requirement)});
  std::ostringstream lines;
  table.write(lines);
  writeIndented(out, lines.str(), indent + 2);
  for (const protocol::TreeNode& child : node.children) writeNode(out, child, indent + 2);
}

// Any code but the two named here leaves the magic counted as right, even if opening failed for
// another reason. readHeader stores fewer than 16 bytes when the file is that short, which tells a
// stub from some other kind of file.
std::string magicVerdict(const ImageInspection& inspection) {
  switch (inspection.code) {
    case ImageCode::NotAnImage:
      return inspection.magic.size() < 16 ? "too short for an image" : "not an image";
    case ImageCode::OlderForm:
      return "an image of the older form";
    default:
      return "an image";
  }
}

// CannotOpen would pass here as well, but showImage throws on it before any text is written.
bool magicHolds(const ImageInspection& inspection) {
  return inspection.code != ImageCode::NotAnImage && inspection.code != ImageCode::OlderForm;
}

// Joins the findings with semicolons. With blocks 2 and 3 bad and the file ending in block 4, the
// result is "2 bad, the first block 2; the file ends in block 4". firstBadBlock is set whenever
// badBlocks is above zero, so it is read without a test.
std::string checksumsText(const EntryReport& report) {
  std::string text;
  if (report.badBlocks > 0) {
    text =
        std::to_string(report.badBlocks) + " bad, the first block " + std::to_string(*report.firstBadBlock);
  }
  if (report.cutShortAt) {
    text += (text.empty() ? "" : "; ") + std::string("the file ends in block ") +
            std::to_string(*report.cutShortAt);
  }
  // Has to come before the note on shadowing, which would make the text non-empty and hide the
  // verdict on the blocks.
  if (text.empty()) text = report.blocks == 0 ? "no blocks" : "hold";
  if (report.shadowed) text += "; never read: a later entry has the same record";
  return text;
}

// Numbers the places from 1. The string for unknown places is used only where an element is empty;
// a device selection has a record in each place, so its caller passes an empty string.
void writeSelection(std::ostream& out, const std::vector<std::optional<ComponentRecord>>& components,
                    const std::string& unknown) {
  Table table;
  for (std::size_t i = 0; i < components.size(); ++i) {
    table.addRow({std::to_string(i + 1), components[i] ? recordText(*components[i]) : unknown});
  }
  std::ostringstream lines;
  table.write(lines);
  writeIndented(out, lines.str(), 2);
}

// Writes the header, then the tree with the directory, the device's selection and the bridge's
// answer, each only if the inspection got that far or the question was asked. A broken image
// therefore gives a shorter report, not an error from here.
void writeText(std::ostream& out, const std::string& file, const ImageInspection& inspection,
               const std::optional<protocol::DeviceRecords>& device,
               const std::optional<BridgeSelection>& bridge) {
  Table header;
  header.addRow({"file", file + ", " + count(inspection.size, "byte")});
  header.addRow({"magic", inspection.magic + " (" + magicVerdict(inspection) + ")"});
  // Without the right magic, the bytes behind it are not presented as checksum fields. readHeader
  // sets checksumEnd and storedChecksum together, so testing the first covers both.
  if (magicHolds(inspection) && inspection.checksumEnd) {
    header.addRow({"checksum end", std::to_string(*inspection.checksumEnd)});
    const std::string computed = inspection.computedChecksum ? hex32(*inspection.computedChecksum)
                                                             : "none (the file ends before the checksum end)";
    // Both sides are optionals, and an empty one never equals a stored value, so a file that ends
    // before the checksum end reads as not holding.
    const bool holds = inspection.computedChecksum == inspection.storedChecksum;
    header.addRow({"checksum", "stored " + hex32(*inspection.storedChecksum) + ", computed " + computed +
                                   ": " + (holds ? "holds" : "does not hold")});
  }
  if (inspection.identity) header.addRow({"identity", recordText(*inspection.identity)});
  header.addRow({"opens", inspection.code == ImageCode::Ok ? "yes" : "no, " + codeText(inspection.code)});
  if (inspection.tree && inspection.tree->code != ImageCode::Ok) {
    header.addRow({"tree", "unreadable, " + codeText(inspection.tree->code)});
  }
  header.write(out);

  if (inspection.tree && inspection.tree->code == ImageCode::Ok) {
    out << "tree\n";
    writeNode(out, inspection.tree->root, 2);
    out << "directory\n";
    if (inspection.directoryCode != ImageCode::Ok) {
      out << "  unreadable, " << codeText(inspection.directoryCode) << '\n';
    } else if (inspection.directory.empty()) {
      out << "  no entries\n";
    } else {
      Table table;
      table.addRow({"TAG", "RECORD", "OFFSET", "LENGTH", "BLOCKS", "CHECKSUMS"});
      for (const EntryReport& report : inspection.directory) {
        table.addRow({std::to_string(report.entry.tag), recordText(report.entry.record),
                      std::to_string(report.entry.offset), std::to_string(report.entry.length),
                      std::to_string(report.blocks), checksumsText(report)});
      }
      std::ostringstream lines;
      table.write(lines);
      writeIndented(out, lines.str(), 2);
    }
    // Empty when the directory could not be read, since checkDirectory returns before it compares
    // the tree with the entries.
    for (const ComponentRecord& record : inspection.missing) {
      out << "  missing: " << recordText(record) << " is in the tree but has no directory entry\n";
    }
  }

  if (device && inspection.selection) {
    Table records;
    records.addRow({"device", recordText((*device)[0])});
    // Only the first record carries the label; the others line up beneath it.
    for (std::size_t i = 1; i < device->size(); ++i) records.addRow({"", recordText((*device)[i])});
    const protocol::Selection& selection = *inspection.selection;
    if (selection.code != ImageCode::Ok) {
      records.addRow({"selects", "nothing: the selection fails, " + codeText(selection.code)});
    } else {
      records.addRow({"selects", selection.components.empty()
                                     ? "nothing"
                                     : count(selection.components.size(), "component")});
    }
    records.write(out);
    // The iterator pair wraps each record in an optional, the element type shared with the
    // bridge's answer.
    writeSelection(out, {selection.components.begin(), selection.components.end()}, "");
  }
  if (bridge) {
    Table lines;
    lines.addRow({"bridge", describe(bridge->bridge)});
    // askBridge throws on results other than Ready and NothingToUpdate, so an empty list can be
    // explained with the text of the latter.
    lines.addRow({"takes", bridge->components.empty()
                               ? "nothing: " + std::string(describe(UpgradeResult::NothingToUpdate))
                               : count(bridge->components.size(), "component") +
                                     " (the bridge's own selection: the interface tells only how many)"});
    lines.write(out);
    writeSelection(out, bridge->components, "one of several that the image holds for this place");
  }
}

// An unknown place becomes null and is not dropped, so positions in the array keep matching places
// in the selection.
Json recordsJson(const std::vector<std::optional<ComponentRecord>>& records) {
  Json array = Json::array();
  for (const auto& record : records) array.push_back(record ? recordJson(*record) : Json());
  return array;
}

Json codeJson(ImageCode code) { return Json{{"code", static_cast<int>(code)}, {"message", describe(code)}}; }

// Gives programs what writeText gives people. The keys about the image itself are present in each
// report, with null or an empty array where the inspection did not get that far, while device,
// selection and bridge appear only when there is an answer to show.
Json inspectionJson(const std::string& file, const ImageInspection& inspection,
                    const std::optional<protocol::DeviceRecords>& device,
                    const std::optional<BridgeSelection>& bridge) {
  Json object = Json::object();
  object["file"] = file;
  object["size"] = inspection.size;
  object["magic"] = printable(inspection.magic);
  object["checksumEnd"] = inspection.checksumEnd ? Json(*inspection.checksumEnd) : Json();
  // Unlike the text report, this shows the checksum fields whatever the magic was.
  if (inspection.checksumEnd) {
    object["checksum"] = {
        {"stored", *inspection.storedChecksum},
        {"computed", inspection.computedChecksum ? Json(*inspection.computedChecksum) : Json()},
        {"holds", inspection.computedChecksum == inspection.storedChecksum}};
  } else {
    object["checksum"] = Json();
  }
  object["open"] = codeJson(inspection.code);
  object["identity"] = inspection.identity ? recordJson(*inspection.identity) : Json();
  object["tree"] = Json();
  object["directory"] = Json();
  if (inspection.tree) {
    // The code object has to be assigned before root is added, because assigning it afterwards
    // would replace the whole value. The same goes for the directory and its entries.
    object["tree"] = codeJson(inspection.tree->code);
    object["tree"]["root"] =
        inspection.tree->code == ImageCode::Ok ? nodeJson(inspection.tree->root) : Json();
    if (inspection.tree->code == ImageCode::Ok) {
      object["directory"] = codeJson(inspection.directoryCode);
      Json entries = Json::array();
      for (const EntryReport& report : inspection.directory) {
        const auto optional = [](const std::optional<std::uint32_t>& value) {
          return value ? Json(*value) : Json();
        };
        entries.push_back({{"tag", report.entry.tag},
                           {"record", recordJson(report.entry.record)},
                           {"offset", report.entry.offset},
                           {"length", report.entry.length},
                           {"blocks", report.blocks},
                           {"badBlocks", report.badBlocks},
                           {"firstBadBlock", optional(report.firstBadBlock)},
                           {"cutShortAt", optional(report.cutShortAt)},
                           {"shadowed", report.shadowed}});
      }
      object["directory"]["entries"] = std::move(entries);
    }
  }
  object["missing"] = Json::array();
  for (const ComponentRecord& record : inspection.missing) object["missing"].push_back(recordJson(record));
  const std::vector<std::string> faults = inspection.faults();
  object["sound"] = faults.empty();
  object["faults"] = faults;
  if (device && inspection.selection) {
    object["device"] = Json::array();
    for (const ComponentRecord& record : *device) object["device"].push_back(recordJson(record));
    object["selection"] = codeJson(inspection.selection->code);
    object["selection"]["components"] =
        recordsJson({inspection.selection->components.begin(), inspection.selection->components.end()});
  }
  if (bridge) {
    object["bridge"] = identityJson(bridge->bridge);
    object["bridge"]["components"] = recordsJson(bridge->components);
  }
  return object;
}

class ImageCommand final : public Command {
 public:
  void declare(CLI::App& command) override {
    // Exactly one subcommand must be given, so run can take a build that was not parsed to mean
    // info.
    command.require_subcommand(1);
    build_ = command.add_subcommand("build", "Write an image file from a JSON manifest");
    build_->add_option("MANIFEST", manifest_, "The manifest (see docs/image-manifest.md)")->required();
    build_->add_option("-o,--output", output_, "The image file to write")->required()->type_name("FILE");

    info_ =
        command.add_subcommand("info", "Show an image file's header, tree, directory and block checksums");
    info_->add_option("FILE", image_, "The image file")->required();
    addJsonFlag(*info_, json_);
    CLI::Option* device =
        info_
            ->add_option("--device", device_,
                         "Show the components the image selects for a bridge with these four "
                         "records, each COMPONENT/VARIANT/THIRD (see docs/cli.md)")
            ->type_name("HW,PRODUCT,BOOT,FIRMWARE");
    // Given records and a real bridge are two ways to ask the same question, so the parser refuses
    // both at once.
    info_
        ->add_option("--bridge", bridge_,
                     "Ask this bridge (needs its password) how many components of the image it would take")
        ->type_name("BRIDGE")
        ->excludes(device);
    // Only asking a bridge needs a password, so build does not offer these options.
    password_.declare(*info_);
  }

  void run(Context& context) override {
    if (build_->parsed()) {
      buildImage(context.io.out);
    } else {
      showImage(context);
    }
  }

 private:
  // The manifest is read and the image built in memory before the output is opened and truncated,
  // so a faulty manifest leaves an existing file as it was.
  void buildImage(std::ostream& out) const {
    const protocol::ImageLayout layout = readManifest(pathFromUtf8(manifest_));
    const std::vector<std::uint8_t> image = protocol::buildImage(layout);
    const std::string name = printable(output_);
    std::ofstream file(pathFromUtf8(output_), std::ios::binary | std::ios::trunc);
    // The flush belongs to the test because data may still sit in the stream's buffer, and the
    // destructor would swallow an error such as a full disk. A file that could not be opened fails
    // here too, since writing to a failed stream does nothing.
    if (!file.write(reinterpret_cast<const char*>(image.data()),
                    static_cast<std::streamsize>(image.size())) ||
        !file.flush()) {
      throw CliError(ExitCode::Image, "cannot write " + name);
    }
    out << "wrote " << name << ": " << count(image.size(), "byte") << ", "
        << count(layout.components.size(), "component") << '\n';
  }

  void showImage(Context& context) const {
    std::optional<protocol::DeviceRecords> device;
    if (device_) {
      try {
        device = parseDevice(*device_);
      } catch (const InvalidText& error) {
        throw CliError(ExitCode::Usage, std::string("--device: ") + error.what());
      }
    }
    const std::string name = printable(image_);
    const ImageInspection inspection = inspectImage(pathFromUtf8(image_), device);
    const std::vector<std::string> faults = inspection.faults();
    if (inspection.code == ImageCode::CannotOpen)
      throw CliError(ExitCode::Image, name + ": " + faults.front());

    // A bridge is asked only about an image it could take.
    if (bridge_ && faults.empty()) {
      IWbuTalk& talk = context.talk();
      BridgeTargets targets(context, *bridge_);
      BridgePasswords passwords(context, password_, targets);
      targets.forEach(json_, [&](const BridgeIdentity& identity, BridgeOutput& output) {
        const AuthenticatedBridge access(talk, identity, passwords.of(identity));
        const std::optional<BridgeSelection> bridge = askBridge(talk, access, inspection);
        if (json_) {
          output.json(inspectionJson(name, inspection, device, bridge));
        } else {
          writeText(output.out, name, inspection, device, bridge);
        }
      });
      return;
    }

    if (json_) {
      writeJson(context.io.out, inspectionJson(name, inspection, device, std::nullopt));
    } else {
      writeText(context.io.out, name, inspection, device, std::nullopt);
    }
    if (!faults.empty()) {
      throw CliError(ExitCode::Image,
                     name + " is not a sound image: " + faults.front() +
                         (faults.size() > 1 ? " (and " + count(faults.size() - 1, "more fault") + ")" : ""));
    }
  }

  BridgeSelection askBridge(IWbuTalk& talk, const AuthenticatedBridge& bridge,
                            const ImageInspection& inspection) const {
    ComponentUpgrade upgrade(talk, bridge);
    const ComponentUpgrade::Prepared prepared = upgrade.prepare(pathFromUtf8(image_));
    BridgeSelection selection{bridge.identity(), {}};
    if (prepared.result == UpgradeResult::Ready) {
      selection.components =
          knownComponents(inspection.tree->root, static_cast<std::size_t>(prepared.components));
    } else if (prepared.result != UpgradeResult::NothingToUpdate) {
      throw CliError(exitCodeOf(prepared.result),
                     describe(bridge.identity()) + ": " + std::string(describe(prepared.result)));
    }
    return selection;
  }

  // The subcommands belong to the parent CLI::App. run reads this pointer, so declare must have
  // been called first.
  CLI::App* build_ = nullptr;
  CLI::App* info_ = nullptr;
  std::string manifest_;
  std::string output_;
  std::string image_;
  bool json_ = false;
  // Optional, so that an option left out differs from one given as empty text.
  std::optional<std::string> device_;
  std::optional<std::string> bridge_;
  PasswordArguments password_;
};

}  // namespace

std::unique_ptr<Command> makeImageCommand() { return std::make_unique<ImageCommand>(); }

}  // namespace wbu::cli
