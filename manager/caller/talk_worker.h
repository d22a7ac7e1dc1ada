#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "component/iwbutalk.h"

namespace wbu::manager {

class ThreadedTalk;

// The one thread that owns the WbuTalk object. An apartment-threaded object is used on the
// thread that made it, and a bridge may take 15 s to stay silent: so every call runs there, one
// at a time, while the window thread waits in a local event loop that takes no user input and
// keeps the windows painting. The steps and outcomes of a procedure stay those of a blocking
// call; only the painting goes on.
class TalkWorker : public QObject {
  Q_OBJECT

 public:
  // Makes the object by activation, on the worker thread; `create` is how (tests pass their
  // own). Its result is what the start-up checks.
  using Creator = std::function<HRESULT(IWbuTalk** talk)>;
  explicit TalkWorker(Creator create);
  ~TalkWorker() override;
  TalkWorker(const TalkWorker&) = delete;
  TalkWorker& operator=(const TalkWorker&) = delete;

  // The result of the creation; S_OK when the object exists.
  HRESULT creation() const { return creation_; }
  // Every method of this object runs on the worker thread and returns when it is done there.
  // Only while creation() is S_OK.
  IWbuTalk& talk();
  // True while a call runs: a handler that would call the library (a timer's, say) must wait
  // for its next turn, as it could not have run under a blocking call.
  bool busy() const { return busy_; }

  // Runs job on the worker thread and waits for it. A call from inside a call is a
  // programming error (std::logic_error).
  void run(const std::function<void(IWbuTalk&)>& job);

 protected:
  // Holds back what the blocked window thread could not have taken: the window manager's
  // close requests.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void loop();
  void submit(std::function<void()> job);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void()> pending_;
  bool stopping_ = false;
  bool busy_ = false;
  HRESULT creation_ = S_OK;
  IWbuTalk* object_ = nullptr;  // owned by the worker thread: made and released there
  std::unique_ptr<ThreadedTalk> proxy_;
  std::thread thread_;
};

// Makes the WbuTalk object from its registration, by class id, as every client does.
HRESULT createTalkByActivation(IWbuTalk** talk);

}  // namespace wbu::manager
