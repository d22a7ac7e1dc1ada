#pragma once

// A manager run for window tests: the real library on a virtual segment served by the simulator
// engine, made on the worker thread that uses it, and the context the windows share. A silent
// bridge's 15 s cost no wall time.

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "caller/talk_worker.h"
#include "component/wbu_talk.h"
#include "core/texts.h"
#include "engine/engine.h"
#include "engine_responder.h"
#include "keygen/qelvox_dll.h"
#include "test_support.h"
#include "transport/virtual_segment.h"
#include "windows/manager_context.h"

namespace wbu::manager::test {

class NoDiagnostics final : public transport::Diagnostics {
 public:
  void toStandardError(std::string_view) override {}
  void toStandardOutput(std::string_view) override {}
};

struct VirtualLibrary {
  transport::VirtualSegment segment;
  component::LibraryState state{segment.network(), std::make_unique<NoDiagnostics>()};
  component::ModuleLifetime lifetime;
};

class StopHere : public std::runtime_error {
 public:
  StopHere() : std::runtime_error("FatalNetworkError") {}
};

class ThrowingFatal final : public FatalStop {
 public:
  [[noreturn]] void FatalNetworkError() override { throw StopHere(); }
};

class NoViewer final : public DocumentOpener {
 public:
  bool openDocument(const std::string& path) override {
    opened.push_back(path);
    return false;
  }
  std::vector<std::string> opened;
};

// The engine's bridges on the segment, the one Talk object and the windows' context.
struct VirtualManager {
  explicit VirtualManager(std::uint32_t seed = 3) : engine(seed) {}

  sim::Engine engine;
  std::unique_ptr<VirtualLibrary> library;
  TalkWorker worker{[this](IWbuTalk** talk) {
    library = std::make_unique<VirtualLibrary>();
    library->segment.attach(testing::engineResponder(engine));
    *talk = new component::WbuTalk(library->state, library->lifetime);
    return S_OK;
  }};
  ThrowingFatal fatal;
  NoViewer viewer;
  com::test::TempDir folder;
  platform::QelvoxDll keyLibrary{QELVOX_FOLDER};
  ManagerContext context{.state = {},
                         .GetText = [](int32_t id) { return std::string(BuiltInText(id)); },
                         .Talk = worker.talk(),
                         .runInOnePiece = std::bind_front(&TalkWorker::run, &worker),
                         .fatal = fatal,
                         .opener = viewer,
                         .programFolder = folder.path().string(),
                         .fileExists = [](const std::string& path) { return std::filesystem::exists(path); },
                         .keyLibrary = keyLibrary};
};

}  // namespace wbu::manager::test
