#pragma once

// The three address fields of the Network / Security page (IP address, subnet mask, gateway):
// four boxes of up to three digits each, and the rules for typing into them and checking them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/input_refusal.h"

namespace wbu::manager {

// Box 0 holds the first (most significant) number.
using AddressBoxes = std::array<std::string, 4>;

enum class AddressField : uint8_t { IpAddress, SubnetMask, Gateway };

inline constexpr int32_t kBackspaceKey = 8;
inline constexpr std::size_t kAddressBoxLength = 3;

// The four boxes joined with "."; four empty boxes give "...".
std::string addressText(const AddressBoxes& boxes);

// Fills the boxes from a dotted text as the page does when it fills: a number outside 0-255, or
// a missing ".", leaves its box as it was.
void splitIntoBoxes(std::string_view dotted, AddressBoxes& boxes);

// The key a box keeps, or 0 to drop it: Backspace and digits, and no digit that would make the
// box's number exceed 255. start and length: the selection (the caret when length is 0).
int32_t FilterOctetKey(int32_t key, std::string_view text, int32_t start, int32_t length);

// What a box holds once the focus leaves it: the decimal form of its number ("007" is "7", an
// empty box "0"); an empty gateway box stays empty.
std::string normalisedBox(std::string_view text, AddressField field);

bool IsValidIPAddress(std::string_view text);
// mask: the four mask boxes, whose numbers must be leading one bits followed by zero bits.
bool IsValidSubnetMask(std::string_view text, const AddressBoxes& mask);
bool IsValidGateway(std::string_view text);

// The checks Apply makes, with their messages and the box they put the focus in.
std::optional<InputRefusal> checkIpAddress(const AddressBoxes& boxes);
std::optional<InputRefusal> checkSubnetMask(const AddressBoxes& boxes);
// Four empty boxes are no gateway ("none") and pass.
std::optional<InputRefusal> checkGateway(const AddressBoxes& boxes);
bool isNoGateway(const AddressBoxes& boxes);

// A dotted text as the four boxes could hold it after the focus left them, or nothing when no
// typing could give it (a part longer than three digits, above 255, not digits, not four parts).
// Empty parts are kept empty, for the checks to refuse.
std::optional<AddressBoxes> boxesFromValue(std::string_view dotted, AddressField field);

}  // namespace wbu::manager
