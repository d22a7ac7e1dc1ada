// A copy of the program as far as the single-instance marker goes, for the tests to start as
// separate processes:
//
//   instance_copy <folder>
//
// claims the marker in <folder> and prints one line: "first", "second delivered",
// "second not-found" or "error <step> <errno>". The first copy then prints "raise" or "ignored"
// for each request it takes, until SIGTERM makes it release the marker and print "released".

#include <poll.h>
#include <signal.h>

#include <iostream>
#include <variant>

#include "instance/instance_marker.h"

namespace {

volatile sig_atomic_t stopRequested = 0;

void onTerminate(int) { stopRequested = 1; }

int serve(wbu::platform::InstanceMarker& marker) {
  using wbu::platform::InstanceRequest;
  while (stopRequested == 0) {
    pollfd ready{marker.listeningDescriptor(), POLLIN, 0};
    if (::poll(&ready, 1, 50) <= 0) continue;
    switch (marker.takeRequest()) {
      case InstanceRequest::Raise:
        std::cout << "raise" << std::endl;
        break;
      case InstanceRequest::Ignored:
        std::cout << "ignored" << std::endl;
        break;
      case InstanceRequest::None:
        break;
    }
  }
  marker.release();
  std::cout << "released" << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: instance_copy <folder>\n";
    return 2;
  }
  // Installed before the claim, and without SA_RESTART, so that SIGTERM ends the wait for
  // requests however early it comes.
  struct sigaction action {};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);

  wbu::platform::InstanceClaim claim =
      wbu::platform::InstanceMarker::claim(wbu::platform::kInstanceMarkerName, argv[1]);
  if (auto* second = std::get_if<wbu::platform::SecondInstance>(&claim)) {
    std::cout << (second->raiseDelivered ? "second delivered" : "second not-found") << std::endl;
    return 0;
  }
  if (auto* error = std::get_if<wbu::platform::InstanceError>(&claim)) {
    std::cout << "error " << static_cast<int>(error->step) << ' ' << error->code << std::endl;
    std::cerr << error->describe() << '\n';
    return 1;
  }
  std::cout << "first" << std::endl;
  return serve(std::get<wbu::platform::InstanceMarker>(claim));
}
