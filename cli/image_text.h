#pragma once

// Component records, requirements and image codes as people read and write them: identifiers by
// their names where the name table has one, versions as "2.10".

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "protocol/component_record.h"
#include "protocol/firmware_image.h"

namespace wbu::cli {

// Text that names no identifier, version or number; the message says why, without a position.
class InvalidText : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A name of the table (exact case), "0x" and hex digits, or decimal digits; at most 0xFFFF.
std::uint16_t parseIdentifier(std::string_view text);

// The same range as parseIdentifier for plain numbers given as text.
std::uint32_t parseNumber(std::string_view text, std::uint32_t maximum);

struct Version {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
};

// "MAJOR.MINOR", both decimal: "2.10" is minor 10, "2.1" minor 1 (shown as 2.01).
Version parseVersion(std::string_view text);
std::string versionText(std::uint16_t major, std::uint16_t minor);

// The name, else "0x" and four hex digits: for the component and variant fields.
std::string identifierText(std::uint16_t value);
// The name for values from 0x1000 on that have one, else decimal: for values that are as often
// plain numbers (version majors, option bits) as identifiers.
std::string valueText(std::uint16_t value);

// "software SW_COMP_5206_MAIN/SW_COPT_MAIN_NONE/2.10"; fields that matching ignores follow in
// parentheses when they are not zero.
std::string recordText(const protocol::ComponentRecord& record);
// What progress lines call a component: "SW_COMP_5206_MAIN 2.10", or the record text for
// hardware, product and other kinds.
std::string componentLabel(const protocol::ComponentRecord& record);

// "range SW_COMP_5206_MAIN/SW_COPT_MAIN_NONE from 1.00 to 1.99", "list ...: 1, 2", "none".
std::string requirementText(const protocol::Requirement& requirement);

// One sentence per code of the image reader, without the number.
std::string describe(protocol::ImageCode code);
// "code 19: the tree runs past the end of the file".
std::string codeText(protocol::ImageCode code);

// The four records of --device: "HW,PRODUCT,BOOT,FIRMWARE", each COMPONENT/VARIANT/THIRD where
// THIRD is the stuffing (hardware), the option set (product) or the version (boot code and
// firmware). Kinds follow from the place.
protocol::DeviceRecords parseDevice(std::string_view text);

}  // namespace wbu::cli
