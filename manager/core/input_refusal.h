#pragma once

// What an input rule says when it refuses a value: the message box's title and text (UI text
// ids, so the dialog and wbu say the same words in the user's language) and the control the
// dialog puts the focus in.

#include <cstdint>
#include <string>

#include "core/text_lookup.h"
#include "core/user_interaction.h"

namespace wbu::manager {

enum class InputControl : uint8_t {
  None,
  IpAddressBox,    // txtIPAddress(box)
  SubnetMaskBox,   // txtSubnetmask(box)
  GatewayBox,      // txtGateway(box)
  StationNameBox,  // txtStationName
  ServiceAreaBox,  // txtWirelessLANServiceArea
  PasswordBox,     // txtPassword of the password prompt
};

struct InputRefusal {
  int32_t titleId = 0;
  int32_t textId = 0;
  InputControl focus = InputControl::None;
  int32_t box = 0;  // 0-3, for the address boxes
  // Said after the text where only wbu can meet the case (the dialog's controls rule it out).
  std::string detail;
  // Put in the text's place of "%1": what the refused value holds that cannot be taken.
  std::string argument;

  bool operator==(const InputRefusal&) const = default;
};

inline InputRefusal inputRefusal(int32_t titleId, int32_t textId, InputControl focus = InputControl::None,
                                 int32_t box = 0, std::string detail = {}) {
  return {titleId, textId, focus, box, std::move(detail), {}};
}

// The refusal's text as wbu prints it: the dialog's text with its argument, then the detail on
// its own line. The dialogs show the same text without the detail.
std::string refusalText(const InputRefusal& refusal, const TextLookup& GetText);

// The refusal as the dialogs show it: a message box with its text and title, exclamation icon.
void showRefusal(UserInteraction& user, const InputRefusal& refusal, const TextLookup& GetText);

}  // namespace wbu::manager
