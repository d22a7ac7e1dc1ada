#pragma once

#include <functional>

#include "core/fatal_stop.h"

namespace wbu::manager {

// FatalNetworkError for the running program: the "System Error" box, then the instance marker
// goes and the process ends at once, from however deep in modal windows, without any window's
// unload handling.
class FatalExit final : public FatalStop {
 public:
  // releaseMarker: drops the single-instance marker before the end.
  explicit FatalExit(std::function<void()> releaseMarker) : releaseMarker_(std::move(releaseMarker)) {}
  [[noreturn]] void FatalNetworkError() override;

  static constexpr int kExitCode = 3;

 private:
  std::function<void()> releaseMarker_;
};

}  // namespace wbu::manager
