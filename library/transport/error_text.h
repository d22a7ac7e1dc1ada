#pragma once

#include <string>

namespace wbu::transport {

// The system's description of an error number the transport reports, without a line end. Each
// socket file gives its own: Winsock's error numbers have texts of their own, apart from errno's.
std::string errorText(int error);

}  // namespace wbu::transport
