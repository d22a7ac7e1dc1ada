#include "transport/tracing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "files/append_file.h"
#include "transport/error_text.h"
#include "transport/udp_network.h"

namespace wbu::transport {

// What the transports of one network share: the file, the reader that remembers the requests
// sent, and where a failure of the file is reported.
class TracingNetwork::Trace {
 public:
  Trace(std::string path, WallClock clock) : path_(std::move(path)), clock_(std::move(clock)) {}

  // Opens the file the first time; a failure is reported this once.
  void start(Diagnostics& diagnostics, std::uint32_t hostAddress) {
    diagnostics_ = &diagnostics;
    if (!tried_) {
      tried_ = true;
      if (const auto problem = file_.open(path_)) report(*problem);
    }
    write(traceTimestamp(clock_()) + " session opened, host address " + dottedAddress(hostAddress) + "\n");
  }

  void record(protocol::TraceDirection direction, std::span<const std::uint8_t> datagram, Micros now,
              int sendError) {
    if (!file_.isOpen()) return;
    std::string block = reader_.describe(direction, datagram, now);
    if (sendError != 0) block.insert(block.find('\n'), ", sendto failed: " + errorText(sendError));
    write(traceTimestamp(clock_()) + " " + block);
  }

 private:
  void write(std::string_view text) {
    if (!file_.isOpen()) return;
    if (const int error = file_.append(text); error != 0) {
      report(errorText(error));
      file_.close();  // once: the rest goes untraced
    }
  }

  void report(std::string_view problem) {
    diagnostics_->toStandardError(std::string(kTraceVariable) + ": " + path_ + ": " + std::string(problem) +
                                  "; the traffic goes untraced\n");
  }

  std::string path_;
  WallClock clock_;
  platform::AppendFile file_;
  bool tried_ = false;
  protocol::TraceReader reader_;
  Diagnostics* diagnostics_ = nullptr;
};

class TracingNetwork::Port final : public Transport {
 public:
  Port(std::unique_ptr<Transport> inner, Trace& trace) : inner_(std::move(inner)), trace_(trace) {}

  int send(std::span<const std::uint8_t> datagram) override {
    const int error = inner_->send(datagram);
    trace_.record(protocol::TraceDirection::Sent, datagram, inner_->now(), error);
    return error;
  }

  ReceiveResult receive(Micros timeout, std::span<std::uint8_t> buffer) override {
    const ReceiveResult result = inner_->receive(timeout, buffer);
    if (result.outcome == ReceiveResult::Outcome::Datagram) {
      trace_.record(protocol::TraceDirection::Received, buffer.first(std::min(result.length, buffer.size())),
                    inner_->now(), 0);
    }
    return result;
  }

  Micros now() const override { return inner_->now(); }

 private:
  std::unique_ptr<Transport> inner_;
  Trace& trace_;
};

TracingNetwork::TracingNetwork(std::unique_ptr<Network> inner, std::string path, WallClock clock)
    : inner_(std::move(inner)), trace_(std::make_unique<Trace>(std::move(path), std::move(clock))) {}

TracingNetwork::~TracingNetwork() = default;

OpenResult TracingNetwork::open(Diagnostics& diagnostics) {
  OpenResult opened = inner_->open(diagnostics);
  if (opened.outcome != OpenResult::Outcome::Opened) return opened;
  trace_->start(diagnostics, opened.hostAddress);
  opened.transport = std::make_unique<Port>(std::move(opened.transport), *trace_);
  return opened;
}

std::unique_ptr<Network> tracedFromEnvironment(std::unique_ptr<Network> network) {
  const char* path = std::getenv(kTraceVariable);
  if (path == nullptr || *path == '\0') return network;
  return std::make_unique<TracingNetwork>(std::move(network), path);
}

std::string traceTimestamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto micros = time_point_cast<microseconds>(when);
  const auto day = floor<days>(micros);
  const year_month_day date{day};
  const hh_mm_ss time{micros - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%06lldZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<long long>(time.subseconds().count()));
  return text;
}

}  // namespace wbu::transport
