#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "protocol/trace.h"
#include "transport/transport.h"

namespace wbu::transport {

// WBU_TRACE=FILE writes every datagram the library sends and receives to FILE, for support.
inline constexpr const char* kTraceVariable = "WBU_TRACE";

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// A network whose transports write each datagram they send or receive to a trace file, as
// protocol::TraceReader describes it, after the time (UTC) it went or came. The file is opened
// at the first open that succeeds, for appending; a new file is readable by its owner alone, and
// a symbolic link or anything but a regular file is refused. Each datagram goes to the file in
// one write, so that a program that crashes leaves every datagram before the crash. A file that
// cannot be opened or written is reported once on standard error, and the traffic goes on
// untraced. The network must outlive the transports it opens.
class TracingNetwork final : public Network {
 public:
  TracingNetwork(std::unique_ptr<Network> inner, std::string path,
                 WallClock clock = std::chrono::system_clock::now);
  ~TracingNetwork() override;
  TracingNetwork(const TracingNetwork&) = delete;
  TracingNetwork& operator=(const TracingNetwork&) = delete;

  OpenResult open(Diagnostics& diagnostics) override;

 private:
  class Trace;
  class Port;

  std::unique_ptr<Network> inner_;
  std::unique_ptr<Trace> trace_;
};

// The network as it is, or traced when WBU_TRACE names a file.
std::unique_ptr<Network> tracedFromEnvironment(std::unique_ptr<Network> network);

// A time as the trace writes it: 2024-05-17T09:30:02.000125Z.
std::string traceTimestamp(std::chrono::system_clock::time_point when);

}  // namespace wbu::transport
