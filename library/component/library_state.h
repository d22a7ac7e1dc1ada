#pragma once

#include <atomic>
#include <memory>

#include "protocol/device_table.h"
#include "session/session.h"
#include "transport/transport.h"

namespace wbu::component {

// What every WbuTalk object of a process shares: the session and the devices of the last scan.
class LibraryState {
 public:
  LibraryState(std::unique_ptr<transport::Network> network,
               std::unique_ptr<transport::Diagnostics> diagnostics)
      : network_(std::move(network)),
        diagnostics_(std::move(diagnostics)),
        session(*network_, *diagnostics_) {}

 private:
  std::unique_ptr<transport::Network> network_;
  std::unique_ptr<transport::Diagnostics> diagnostics_;

 public:
  session::Session session;
  protocol::DeviceTable devices;
};

// The counts that decide whether the module may be unloaded: live objects and server locks.
struct ModuleLifetime {
  std::atomic<long> objects{0};
  std::atomic<long> locks{0};
  bool inUse() const { return objects.load() > 0 || locks.load() > 0; }
};

}  // namespace wbu::component
