#include "transport/tracing.h"

// The trace file is the one file the transport writes; only its opening and writing differ
// between the systems.
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "transport/error_text.h"
#include "transport/udp_network.h"

namespace wbu::transport {
namespace {

// A file opened for appending, written a block at a time.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile() { close(); }
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  bool isOpen() const { return descriptor_ >= 0; }

  // Nothing, or why the file cannot be opened.
  std::optional<std::string> open(const std::string& path) {
#ifdef _WIN32
    descriptor_ = ::_open(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
    struct _stat64 status {};
    const auto statusOf = [&] { return ::_fstat64(descriptor_, &status); };
    const auto isRegular = [&] { return (status.st_mode & _S_IFMT) == _S_IFREG; };
#else
    // Not through a symbolic link, which someone else may have put where the trace should go;
    // and without waiting for a reader of a named pipe.
    descriptor_ =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    struct stat status {};
    const auto statusOf = [&] { return ::fstat(descriptor_, &status); };
    const auto isRegular = [&] { return S_ISREG(status.st_mode); };
#endif
    if (descriptor_ < 0) return errno == ELOOP ? "is a symbolic link" : errorText(errno);
    if (statusOf() != 0) {
      const int error = errno;
      close();
      return errorText(error);
    }
    if (!isRegular()) {
      close();
      return "is not a regular file";
    }
    return std::nullopt;
  }

  // 0, or the error number of a failed write.
  int append(std::string_view text) {
    while (!text.empty()) {
#ifdef _WIN32
      const int written = ::_write(descriptor_, text.data(), static_cast<unsigned>(text.size()));
#else
      const ssize_t written = ::write(descriptor_, text.data(), text.size());
#endif
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return written < 0 ? errno : EIO;
      text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
  }

  void close() {
    if (descriptor_ < 0) return;
#ifdef _WIN32
    ::_close(descriptor_);
#else
    ::close(descriptor_);
#endif
    descriptor_ = -1;
  }

 private:
  int descriptor_ = -1;
};

}  // namespace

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
  AppendFile file_;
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
