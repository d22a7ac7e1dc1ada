#pragma once

#include <memory>

#include "com/activation.h"
#include "component/iwbutalk.h"

namespace wbu::cli {

// The WbuTalk object, created through the class registry the first time a command needs it, the
// way the manager creates it, so that help and usage errors work without a registration.
class ActivatedTalk {
 public:
  // Throws CliError(Component) when the class cannot be created, saying how to register it.
  IWbuTalk& get();

 private:
  struct Release {
    void operator()(IWbuTalk* talk) const { talk->Release(); }
  };
  com::Apartment apartment_;  // outlives the object
  std::unique_ptr<IWbuTalk, Release> talk_;
};

}  // namespace wbu::cli
