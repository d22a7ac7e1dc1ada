#pragma once

// The end of the program after a network failure. The windows' implementation shows the
// "System Error" box with these texts, releases the instance marker and ends the process.

#include <string_view>

#include "core/user_interaction.h"

namespace wbu::manager {

// Fixed in the program, never taken from the text table.
inline constexpr std::string_view kFatalNetworkErrorText =
    "This program will be terminated due to a TCP/IP error.\r\n"
    "Please check if TCP/IP is installed and binded to the network adapter properly.";
inline constexpr std::string_view kFatalNetworkErrorTitle = "System Error";
inline constexpr MessageIcon kFatalNetworkErrorIcon = MessageIcon::Stop;

class FatalStop {
 public:
  virtual ~FatalStop() = default;
  // Never returns: the process ends (tests throw instead, to see where the procedure stopped).
  [[noreturn]] virtual void FatalNetworkError() = 0;
};

}  // namespace wbu::manager
