/*
 * Converts component records, requirements, versions and image codes between their numeric fields
 * and the text people type or read. Parsing splits the text, turns each piece into a 16-bit field
 * and throws InvalidText on the first fault, with parseDevice adding which record it was in.
 * Writing takes names from the component name table where it has one and falls back to numbers.
 * The functions share no state, so they can be called in any order.
 */
#include "cli/image_text.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

#include "cli/text.h"
#include "protocol/component_names.h"

namespace wbu::cli {
namespace {

using protocol::ComponentKind;
using protocol::ComponentRecord;
using protocol::ImageCode;

std::string quoted(std::string_view text) { return "\"" + printable(text) + "\""; }

// The digits argument is a minimum width, not a limit: with 4 digits, 0x2A becomes 0x002A, while
// 0x12345 keeps all five. The longest result, "0x" and eight digits, fits the buffer.
std::string hex(std::uint32_t value, int digits) {
  std::array<char, 16> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "0x%0*X", digits, value);
  return buffer.data();
}

// The parts are views into the caller's text, which must outlive them. There is always at least
// one part, and empty ones are kept: "" gives one empty part and "a,,b" gives three, so callers
// must check both the count and the content.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Gathers the non-zero fields that the main text leaves out, as in " (aux 0x0001, minor 2)", or
// returns an empty string. Callers pass minorIgnored as false when the minor is already shown as
// part of a version.
std::string extras(const ComponentRecord& record, bool minorIgnored) {
  std::string text;
  const auto add = [&text](const std::string& item) { text += (text.empty() ? " (" : ", ") + item; };
  if (record.aux != 0) add("aux " + hex(record.aux, 4));
  if (minorIgnored && record.minor != 0) add("minor " + std::to_string(record.minor));
  if (record.extra[0] != 0 || record.extra[1] != 0) {
    // The two halves print as one number, first half high: 1 and 2 give 0x00010002.
    add("extra " + hex((std::uint32_t{record.extra[0]} << 16) | record.extra[1], 8));
  }
  return text.empty() ? text : text + ")";
}

}  // namespace

std::uint32_t parseNumber(std::string_view text, std::uint32_t maximum) {
  // A bare "0x" is too short to count as hex. It is read as decimal, stops at the x and is
  // rejected as not a number.
  const bool isHex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string_view digits = isHex ? text.substr(2) : text;
  std::uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, isHex ? 16 : 10);
  // from_chars stops at the first character that is no digit, so comparing end with the end of the
  // text rejects trailing characters such as "12ab". An overlong run of digits still reaches the
  // end, and so passes on to the range message below.
  if (digits.empty() || error == std::errc::invalid_argument || end != digits.data() + digits.size()) {
    throw InvalidText(quoted(text) + " is not a number");
  }
  // On overflow from_chars leaves value at 0, so the error has to be tested as well as the value.
  // The 64-bit value lets numbers just above 32 bits be compared without wrapping.
  if (error == std::errc::result_out_of_range || value > maximum) {
    throw InvalidText(quoted(text) + " is more than " + std::to_string(maximum));
  }
  return static_cast<std::uint32_t>(value);
}

std::uint16_t parseIdentifier(std::string_view text) {
  if (const auto value = protocol::findComponentValue(text)) return *value;
  // Text that does not start with a digit is reported as an unknown name, which suits a misspelt
  // name better than a complaint about a number. "12ab" goes on to parseNumber and fails there.
  if (text.empty() || text[0] < '0' || text[0] > '9') throw InvalidText("unknown name " + quoted(text));
  return static_cast<std::uint16_t>(parseNumber(text, 0xFFFF));
}

Version parseVersion(std::string_view text) {
  const std::vector<std::string_view> parts = split(text, '.');
  const auto number = [&text](std::string_view part) {
    // Checking for decimal digits first keeps out the hex form that parseNumber would accept, so
    // "0x2.1" is not a version.
    if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) {
      throw InvalidText(quoted(text) + " is not a version such as \"2.10\"");
    }
    return static_cast<std::uint16_t>(parseNumber(part, 0xFFFF));
  };
  // The count has to be checked before parts[1] is read, since text without a dot gives a single
  // part.
  if (parts.size() != 2) throw InvalidText(quoted(text) + " is not a version such as \"2.10\"");
  return {number(parts[0]), number(parts[1])};
}

std::string versionText(std::uint16_t major, std::uint16_t minor) {
  std::array<char, 16> buffer{};
  // The minor is padded to at least two digits, so 2 and 1 give "2.01", which parseVersion reads
  // back as the same pair. A minor of 100 is printed in full.
  std::snprintf(buffer.data(), buffer.size(), "%u.%02u", unsigned{major}, unsigned{minor});
  return buffer.data();
}

std::string identifierText(std::uint16_t value) {
  if (const auto name = protocol::componentNameOf(value)) return std::string(*name);
  return hex(value, 4);
}

std::string valueText(std::uint16_t value) {
  if (value >= 0x1000) {
    if (const auto name = protocol::componentNameOf(value)) return std::string(*name);
  }
  return std::to_string(value);
}

std::string recordText(const ComponentRecord& record) {
  const std::string identifiers =
      identifierText(record.component) + "/" + identifierText(record.variant) + "/";
  // The kind is a raw number that may match no enumerator. Such values pass through the switch to
  // the return after it.
  switch (static_cast<ComponentKind>(record.kind)) {
    case ComponentKind::Hardware:
      return "hardware " + identifiers + identifierText(record.major) + extras(record, true);
    case ComponentKind::Product:
      return "product " + identifiers + valueText(record.major) + extras(record, true);
    case ComponentKind::Software:
      return "software " + identifiers + versionText(record.major, record.minor) + extras(record, false);
  }
  // Other kinds are not converted from the file, so their fields are shown as they were read.
  return "kind " + std::to_string(record.kind) + " " + hex(record.component, 4) + "/" +
         hex(record.variant, 4) + "/" + hex(record.major, 4) + extras(record, true);
}

std::string componentLabel(const ComponentRecord& record) {
  // Software labels drop the variant and the extra fields; the other kinds keep the full record
  // text.
  if (record.kind == static_cast<std::uint16_t>(ComponentKind::Software)) {
    return identifierText(record.component) + " " + versionText(record.major, record.minor);
  }
  return recordText(record);
}

std::string requirementText(const protocol::Requirement& requirement) {
  using Kind = protocol::Requirement::Kind;
  const std::string identifiers =
      identifierText(requirement.component) + "/" + identifierText(requirement.variant);
  switch (static_cast<Kind>(requirement.kind)) {
    case Kind::List: {
      std::string values;
      // The text built so far tells whether a comma is due: it is empty only before the first
      // value, and still empty afterwards if the list had none.
      for (const std::uint16_t value : requirement.values)
        values += (values.empty() ? "" : ", ") + valueText(value);
      return "list " + identifiers + ": " + (values.empty() ? "(empty)" : values);
    }
    case Kind::Range:
      return "range " + identifiers + " from " +
             versionText(requirement.minimumMajor, requirement.minimumMinor) + " to " +
             versionText(requirement.maximumMajor, requirement.maximumMinor);
    case Kind::None:
      return "none";
  }
  return "kind " + std::to_string(requirement.kind);
}

std::string describe(ImageCode code) {
  // There is no default case, so a code without a case of its own ends as "unknown code". A new
  // enumerator needs its sentence added here.
  switch (code) {
    case ImageCode::Ok:
      return "no fault";
    case ImageCode::CannotOpen:
      return "the file cannot be opened";
    case ImageCode::NotAnImage:
      return "the file is not a firmware image: it does not begin with the image magic, or ends within the "
             "header";
    case ImageCode::OlderForm:
      return "the file is an image of the older form, which is not taken";
    case ImageCode::ChecksumMismatch:
      return "the image's checksum does not hold, or the file ends before the checksum end";
    case ImageCode::BlockChecksumMismatch:
      return "a block's checksum does not hold";
    case ImageCode::NoRequirement:
      return "the requirement is none";
    case ImageCode::ComponentMismatch:
      return "the identity is not that of an image file: its component is not SW_COMP_RMU_FILE";
    case ImageCode::VariantMismatch:
      return "the identity is not that of an image file: its variant is not SW_COPT_MAIN_NONE";
    case ImageCode::NotListed:
      return "the value is not listed";
    case ImageCode::WrongKind:
      return "the identity is a hardware or product record, not a software one";
    case ImageCode::VersionOutOfRange:
      return "the identity's version is not 1.00, the only image form taken";
    case ImageCode::NoTreePosition:
      return "the tree was not reached";
    case ImageCode::NoDirectoryPosition:
      return "the directory was not reached";
    case ImageCode::NotInDirectory:
      return "the component is not in the directory";
    case ImageCode::NotCurrentEntry:
      return "the component is not the one positioned at";
    case ImageCode::ShortBlock:
      return "a block is cut short by the end of the file";
    case ImageCode::ComponentFinished:
      return "the component is finished";
    case ImageCode::TreeCutShort:
      return "the tree runs past the end of the file";
    case ImageCode::TreeTooDeep:
      return "the tree is nested deeper than " + std::to_string(protocol::kMaxTreeDepth) + " levels";
    case ImageCode::SelectionTooLarge:
      return "the tree selects more than " + std::to_string(protocol::kMaxSelection) + " components";
    case ImageCode::DirectoryCutShort:
      return "the directory runs past the end of the file";
    case ImageCode::TreeTooLarge:
      return "the tree has more than " + std::to_string(protocol::kMaxTreeNodes) + " nodes";
  }
  return "unknown code";
}

std::string codeText(ImageCode code) {
  return "code " + std::to_string(static_cast<int>(code)) + ": " + describe(code);
}

protocol::DeviceRecords parseDevice(std::string_view text) {
  // The order matches the indexes of DeviceRecords: places 0 and 1 take an identifier as their
  // third field, places 2 and 3 a version.
  constexpr std::array<const char*, 4> kPlaces{"hardware", "product", "boot code", "firmware"};
  const std::vector<std::string_view> records = split(text, ',');
  if (records.size() != kPlaces.size()) {
    throw InvalidText("expected four records HW,PRODUCT,BOOT,FIRMWARE separated by ',', not " +
                      std::to_string(records.size()));
  }
  protocol::DeviceRecords device;
  for (std::size_t i = 0; i < kPlaces.size(); ++i) {
    const std::string place = kPlaces[i];
    const std::vector<std::string_view> fields = split(records[i], '/');
    // Thrown outside the try block because the message already names the place; inside, the
    // handler would prefix it a second time.
    if (fields.size() != 3)
      throw InvalidText("the " + place + " record is not COMPONENT/VARIANT/" + (i < 2 ? "VALUE" : "VERSION"));
    try {
      ComponentRecord& record = device[i];
      record.component = parseIdentifier(fields[0]);
      record.variant = parseIdentifier(fields[1]);
      if (i < 2) {
        record.kind = static_cast<std::uint16_t>(i == 0 ? ComponentKind::Hardware : ComponentKind::Product);
        record.major = parseIdentifier(fields[2]);
      } else {
        record.kind = static_cast<std::uint16_t>(ComponentKind::Software);
        const Version version = parseVersion(fields[2]);
        // For a third field of "2.10" the major becomes 2 and the minor 10.
        record.major = version.major;
        record.minor = version.minor;
      }
    } catch (const InvalidText& error) {
      // The parsers do not know which record they are reading, so the place is added here, giving
      // for example: the product record: unknown name "FOO".
      throw InvalidText("the " + place + " record: " + error.what());
    }
  }
  return device;
}

}  // namespace wbu::cli
