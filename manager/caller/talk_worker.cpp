/*
 * Moves library calls off the window thread: a proxy packs the call into a lambda, the worker
 * thread runs it on the real object, and the window thread turns a local event loop until the job
 * posts its end. The hand-over is a single slot under a mutex and a condition variable, not a
 * queue, so whoever fills it waits for that job before filling it again. Creation and release of
 * the object use the same slot but block on a promise instead. Shutdown releases the object first,
 * then raises the stop flag and joins the thread.
 */
#include "caller/talk_worker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <future>
#include <stdexcept>

#include "com/activation.h"

namespace wbu::manager {

// IWbuTalk whose every method runs on the worker thread. It is not a COM object of its own: it
// lives as long as the worker and is never handed out, so its reference count is fixed.
class ThreadedTalk final : public IWbuTalk {
 public:
  explicit ThreadedTalk(TalkWorker& worker) : worker_(worker) {}

  // Answered on the calling thread, without asking the real object: an interface outside these
  // three is refused here even if that object has it. The pointer handed out is the proxy, so
  // calls through it still go to the worker.
  HRESULT WBU_STDMETHODCALLTYPE QueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == wbu::IID_IWbuTalk) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    // The out pointer is cleared before the refusal, as COM requires, so a caller never reads a
    // stale one.
    return E_NOINTERFACE;
  }
  // The constant keeps a caller's Release from destroying the proxy; TalkWorker's proxy_ alone
  // decides its lifetime.
  ULONG WBU_STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG WBU_STDMETHODCALLTYPE Release() override { return 1; }
  // The pattern of the forwarding methods from here on: the lambda captures the arguments by
  // reference, and the worker thread writes straight through the caller's out pointers while the
  // caller waits in run().
  HRESULT WBU_STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return call([&](IWbuTalk& t) { return t.GetTypeInfoCount(count); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** typeInfo) override {
    return call([&](IWbuTalk& t) { return t.GetTypeInfo(index, lcid, typeInfo); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetIDsOfNames(const IID& iid, OLECHAR** names, UINT count, LCID lcid,
                                              DISPID* dispIds) override {
    return call([&](IWbuTalk& t) { return t.GetIDsOfNames(iid, names, count, lcid, dispIds); });
  }
  HRESULT WBU_STDMETHODCALLTYPE Invoke(DISPID dispId, const IID& iid, LCID lcid, WORD flags,
                                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                                       UINT* argErr) override {
    return call(
        [&](IWbuTalk& t) { return t.Invoke(dispId, iid, lcid, flags, params, result, excepInfo, argErr); });
  }

  HRESULT WBU_STDMETHODCALLTYPE OpenSession() override {
    return call([&](IWbuTalk& t) { return t.OpenSession(); });
  }
  HRESULT WBU_STDMETHODCALLTYPE CloseSession() override {
    return call([&](IWbuTalk& t) { return t.CloseSession(); });
  }
  HRESULT WBU_STDMETHODCALLTYPE Scan() override {
    return call([&](IWbuTalk& t) { return t.Scan(); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetDeviceCount(INT* ret) override {
    return call([&](IWbuTalk& t) { return t.GetDeviceCount(ret); });
  }
  // Strings pass through as bare BSTR pointers in both directions. The proxy neither copies nor
  // frees them, so their ownership is the same as in a direct call.
  HRESULT WBU_STDMETHODCALLTYPE GetIpAddressStr(BSTR* retIpStr, INT index) override {
    return call([&](IWbuTalk& t) { return t.GetIpAddressStr(retIpStr, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetMacAddressStr(BSTR* retMacStr, INT index) override {
    return call([&](IWbuTalk& t) { return t.GetMacAddressStr(retMacStr, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetStationName(BSTR* retStationName, INT index) override {
    return call([&](IWbuTalk& t) { return t.GetStationName(retStationName, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetDeviceSerialNumber(BSTR* serialNumber, INT index) override {
    return call([&](IWbuTalk& t) { return t.GetDeviceSerialNumber(serialNumber, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetFirmwareVersion(BSTR* retVersion, INT deviceIndex) override {
    return call([&](IWbuTalk& t) { return t.GetFirmwareVersion(retVersion, deviceIndex); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetESSID(BSTR* retESSID, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.GetESSID(retESSID, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetRadioOperationMode(BSTR* retStr, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.GetRadioOperationMode(retStr, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetNetmask(BSTR* ret, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.GetNetmask(ret, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetGateway(BSTR* ret, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.GetGateway(ret, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetMediaReservation(BSTR* ret, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.GetMediaReservation(ret, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetTransmitRate(BSTR* ret, BSTR password, INT deviceIndex) override {
    return call([&](IWbuTalk& t) { return t.GetTransmitRate(ret, password, deviceIndex); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetAntennaDiversity(BSTR* ret, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.GetAntennaDiversity(ret, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetChannel(BSTR* ret, BSTR password, INT deviceIndex) override {
    return call([&](IWbuTalk& t) { return t.GetChannel(ret, password, deviceIndex); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetMacAddressStrEx(BSTR* ret, BSTR password, INT deviceIndex) override {
    return call([&](IWbuTalk& t) { return t.GetMacAddressStrEx(ret, password, deviceIndex); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetEnableEncryptionStatus(BSTR* ret, BSTR password,
                                                          INT deviceIndex) override {
    return call([&](IWbuTalk& t) { return t.GetEnableEncryptionStatus(ret, password, deviceIndex); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetCurrentTransmitKey(BSTR* ret, BSTR password, INT deviceIndex) override {
    return call([&](IWbuTalk& t) { return t.GetCurrentTransmitKey(ret, password, deviceIndex); });
  }
  // Both indexes are INT, so swapping them would still compile: the key index comes first, then
  // the device.
  HRESULT WBU_STDMETHODCALLTYPE GetEncryptionKeyValue(BSTR* ret, BSTR password, INT encryptIndex,
                                                      INT deviceIndex) override {
    return call(
        [&](IWbuTalk& t) { return t.GetEncryptionKeyValue(ret, password, encryptIndex, deviceIndex); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetPassword(BSTR* ret, BSTR password, INT deviceIndex) override {
    return call([&](IWbuTalk& t) { return t.GetPassword(ret, password, deviceIndex); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetApRefreshPeriod(BSTR* ret, BSTR password, INT deviceIndex) override {
    return call([&](IWbuTalk& t) { return t.GetApRefreshPeriod(ret, password, deviceIndex); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetBroadcastStatus(BSTR* ret, BSTR password, INT deviceIndex) override {
    return call([&](IWbuTalk& t) { return t.GetBroadcastStatus(ret, password, deviceIndex); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetRouteStatus(BSTR* ret, BSTR password, INT deviceIndex) override {
    return call([&](IWbuTalk& t) { return t.GetRouteStatus(ret, password, deviceIndex); });
  }
  HRESULT WBU_STDMETHODCALLTYPE SetESSID(BSTR str, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.SetESSID(str, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE SetStationName(BSTR str, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.SetStationName(str, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE SetRadioOperationMode(BSTR str, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.SetRadioOperationMode(str, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE SetMacAddressStrEx(BSTR str, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.SetMacAddressStrEx(str, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE SetAntennaDiversityStatus(BSTR str, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.SetAntennaDiversityStatus(str, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE SetTransmitRate(BSTR str, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.SetTransmitRate(str, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE SetMediaReservation(BSTR str, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.SetMediaReservation(str, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE SetEnableEncryptionStatus(BSTR str, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.SetEnableEncryptionStatus(str, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE SetIpAddressStr(BSTR str, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.SetIpAddressStr(str, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE SetNetmaskStr(BSTR str, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.SetNetmaskStr(str, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE SetGatewayValue(BSTR str, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.SetGatewayValue(str, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE SetCurrentTransmitKey(BSTR str, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.SetCurrentTransmitKey(str, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE SetEncryptionKeyValue(BSTR str, BSTR password, INT keyIndex,
                                                      INT index) override {
    return call([&](IWbuTalk& t) { return t.SetEncryptionKeyValue(str, password, keyIndex, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE ResetWbu(BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.ResetWbu(password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE ChangePassword(BSTR str, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.ChangePassword(str, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE ResetToDefault(BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.ResetToDefault(password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetIpAddressStrEx(BSTR* retStr, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.GetIpAddressStrEx(retStr, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetStationNameEx(BSTR* ret, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.GetStationNameEx(ret, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE SetChannel(BSTR value, BSTR password, INT index) override {
    return call([&](IWbuTalk& t) { return t.SetChannel(value, password, index); });
  }
  HRESULT WBU_STDMETHODCALLTYPE ReadEventLog(BSTR* ret, INT deviceIndex) override {
    return call([&](IWbuTalk& t) { return t.ReadEventLog(ret, deviceIndex); });
  }
  HRESULT WBU_STDMETHODCALLTYPE ClearEventLog(INT deviceIndex) override {
    return call([&](IWbuTalk& t) { return t.ClearEventLog(deviceIndex); });
  }
  HRESULT WBU_STDMETHODCALLTYPE ReadRoamLog(BSTR* ret, INT deviceIndex) override {
    return call([&](IWbuTalk& t) { return t.ReadRoamLog(ret, deviceIndex); });
  }
  HRESULT WBU_STDMETHODCALLTYPE ReadForwardTable(BSTR* ret, INT deviceIndex) override {
    return call([&](IWbuTalk& t) { return t.ReadForwardTable(ret, deviceIndex); });
  }
  // Two results come back by different ways: the HRESULT through call(), and num_update and retval
  // through the caller's pointers.
  HRESULT WBU_STDMETHODCALLTYPE FWUpgPrep(BSTR bstr_password, INT device_index, BSTR image_file,
                                          INT* num_update, INT* retval) override {
    return call([&](IWbuTalk& t) {
      return t.FWUpgPrep(bstr_password, device_index, image_file, num_update, retval);
    });
  }
  // The component index comes before the device index here and in FWUPGUpload, while
  // FWUPGFinalChecksum starts with the device. The compiler can't catch a mix-up, as both are INT.
  HRESULT WBU_STDMETHODCALLTYPE FWUPGSeekComp(INT compidx_zerobased, INT device_index, BSTR passwd,
                                              INT* retval) override {
    return call(
        [&](IWbuTalk& t) { return t.FWUPGSeekComp(compidx_zerobased, device_index, passwd, retval); });
  }
  // Each upload call is a trip of its own, so busy() is false again between two of them and the
  // caller can act on percent.
  HRESULT WBU_STDMETHODCALLTYPE FWUPGUpload(INT compidx_zerobased, INT device_index, BSTR passwd,
                                            INT* percent, INT* retval) override {
    return call(
        [&](IWbuTalk& t) { return t.FWUPGUpload(compidx_zerobased, device_index, passwd, percent, retval); });
  }
  HRESULT WBU_STDMETHODCALLTYPE FWUPGFinalChecksum(INT device_index, BSTR passwd, INT* retval) override {
    return call([&](IWbuTalk& t) { return t.FWUPGFinalChecksum(device_index, passwd, retval); });
  }
  HRESULT WBU_STDMETHODCALLTYPE FWUPGCleanUp() override {
    return call([&](IWbuTalk& t) { return t.FWUPGCleanUp(); });
  }
  HRESULT WBU_STDMETHODCALLTYPE ChallengePassword(INT device_index, BSTR passwd, INT* retval) override {
    return call([&](IWbuTalk& t) { return t.ChallengePassword(device_index, passwd, retval); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetESSIDEx(BSTR* retESSID, INT deviceIndex) override {
    return call([&](IWbuTalk& t) { return t.GetESSIDEx(retESSID, deviceIndex); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetRSSI_Enable(INT device_index, INT* retval) override {
    return call([&](IWbuTalk& t) { return t.GetRSSI_Enable(device_index, retval); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetRSSI_Disable(INT device_index, INT* retval) override {
    return call([&](IWbuTalk& t) { return t.GetRSSI_Disable(device_index, retval); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetRSSI_Clear(INT device_index, INT* retval) override {
    return call([&](IWbuTalk& t) { return t.GetRSSI_Clear(device_index, retval); });
  }
  // The out pointers share one type and are matched by position alone: the four t values, then the
  // four w values, each group as count, min, avg, max.
  HRESULT WBU_STDMETHODCALLTYPE GetRSSI_GetStats(INT device_index, INT* lastpkdrssi, INT* tcount, INT* tmin,
                                                 INT* tavg, INT* tmax, INT* wcount, INT* wmin, INT* wavg,
                                                 INT* wmax, INT* retval) override {
    return call([&](IWbuTalk& t) {
      return t.GetRSSI_GetStats(device_index, lastpkdrssi, tcount, tmin, tavg, tmax, wcount, wmin, wavg, wmax,
                                retval);
    });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetSupportedChannelMap(INT device_index, BSTR passwd, INT* map,
                                                       INT* retval) override {
    return call([&](IWbuTalk& t) { return t.GetSupportedChannelMap(device_index, passwd, map, retval); });
  }
  HRESULT WBU_STDMETHODCALLTYPE GetFirmwareVersionEx(BSTR* retVersion, BSTR password,
                                                     INT deviceIndex) override {
    return call([&](IWbuTalk& t) { return t.GetFirmwareVersionEx(retVersion, password, deviceIndex); });
  }

 private:
  // Turns a method that returns an HRESULT into the void job that run() takes. For
  // GetDeviceCount(&n), the worker thread calls the real object, which gets &n itself; the HRESULT
  // lands in result, and the window thread returns it once run() is back.
  template <typename Method>
  HRESULT call(Method method) {
    // Starts as a failure, so that a result which was never assigned can't pass for success.
    HRESULT result = WBU_E_FAILURE;
    worker_.run([&](IWbuTalk& talk) { result = method(talk); });
    return result;
  }

  // A plain reference is enough, because the worker owns this proxy through proxy_.
  TalkWorker& worker_;
};

HRESULT createTalkByActivation(IWbuTalk** talk) {
  // Starts null, so that a failed activation which leaves it untouched gives the caller a null
  // pointer and not garbage.
  void* object = nullptr;
  const HRESULT result = com::createInstance(CLSID_WbuTalk, IID_IWbuTalk, &object);
  *talk = static_cast<IWbuTalk*>(object);
  return result;
}

// The thread starts in the initializer list and uses the mutex, the condition variable and the
// slot at once. That works because thread_ is the last member declared in the class, so the others
// are already built; keep it last.
TalkWorker::TalkWorker(Creator create) : thread_([this] { loop(); }) {
  std::promise<void> made;
  submit([&] {
    creation_ = create(&object_);
    // A creator that reports success without an object is turned into a failure, so a successful
    // creation() also means that object_ is set.
    if (SUCCEEDED(creation_) && object_ == nullptr) creation_ = E_POINTER;
    made.set_value();
  });
  // A plain blocking wait with no event loop. It keeps create and made alive for the job, which
  // captured them by reference, and makes the worker's writes to creation_ and object_ visible
  // here.
  made.get_future().wait();
  // Made even when the creation failed; talk() refuses to hand it out in that case.
  proxy_ = std::make_unique<ThreadedTalk>(*this);
}

TalkWorker::~TalkWorker() {
  std::promise<void> released;
  // The release is a job too, because the object belongs to the worker's apartment. After a failed
  // creation there may be nothing to release, hence the null test.
  submit([&] {
    if (object_ != nullptr) object_->Release();
    object_ = nullptr;
    released.set_value();
  });
  // Waits for the release before stopping, so the apartment is still open while the object goes.
  released.get_future().wait();
  {
    const std::lock_guard lock(mutex_);
    // Set under the mutex: otherwise the worker could test the flag, miss the change and then
    // sleep through the notification.
    stopping_ = true;
  }
  wake_.notify_one();
  // A std::thread destroyed while still joinable ends the process, so the join must come before
  // the members go.
  thread_.join();
}

IWbuTalk& TalkWorker::talk() {
  if (object_ == nullptr) throw std::logic_error("the WbuTalk object was not created");
  return *proxy_;
}

// Unlike talk(), this doesn't test object_, and the job is given a reference to it, so call it
// only after a successful creation. The job gets the real object, not the proxy: a proxy call from
// inside a job would come back here and throw.
void TalkWorker::run(const std::function<void(IWbuTalk&)>& job) {
  // The local loop below still runs timers and other handlers. If one of them calls the library,
  // it ends here instead of overwriting the slot or starting a second wait.
  if (busy_) throw std::logic_error("a library call was made while another one runs");
  busy_ = true;
  QEventLoop waiting;
  QCoreApplication* application = QCoreApplication::instance();
  // A filter on the application sees events for every object of the window thread, so one filter
  // covers all open windows.
  if (application != nullptr) application->installEventFilter(this);
  submit([&] {
    job(*object_);
    // Posted, not called, because the loop belongs to the window thread. It also covers a job that
    // ends before exec() has started: the posted quit waits in the event queue, whereas a direct
    // quit() would be lost.
    QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // Keys and clicks are put off, not discarded: Qt delivers them once events are processed without
  // this flag. Painting and timers go on meanwhile.
  waiting.exec(QEventLoop::ExcludeUserInputEvents);
  if (application != nullptr) application->removeEventFilter(this);
  busy_ = false;
}

bool TalkWorker::eventFilter(QObject* watched, QEvent* event) {
  // Spontaneous means that the window system sent it; a close() made by the program itself passes
  // through.
  if (event->type() == QEvent::Close && event->spontaneous()) {
    // Close events start out accepted, so swallowing one without ignore() would still let the
    // window close. The request is dropped, not kept for later: the user has to close again after
    // the call.
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

// Overwrites whatever the slot holds, so the earlier job must have been taken and finished. The
// constructor, the destructor and run() each wait for their job to keep this rule.
void TalkWorker::submit(std::function<void()> job) {
  {
    const std::lock_guard lock(mutex_);
    pending_ = std::move(job);
  }
  // Notified after the lock is gone, so the woken worker doesn't run straight into a held mutex.
  // One notification is enough, as one thread waits.
  wake_.notify_one();
}

void TalkWorker::loop() {
  const com::Apartment apartment;  // the object is made, used and released in it
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      // The condition is tested before sleeping, so a job submitted before the thread first gets
      // here isn't missed, and a wake-up without cause goes back to sleep.
      wake_.wait(lock, [this] { return stopping_ || pending_; });
      // A waiting job comes before the stop flag: the thread ends only when it is told to stop and
      // the slot is empty.
      if (!pending_) return;
      job = std::move(pending_);
      // A moved-from std::function may still test as filled, so the slot is emptied by hand;
      // otherwise the next wait could take it for a new job.
      pending_ = nullptr;
    }
    // Runs with the mutex free, so a slow bridge never blocks a thread that needs the lock. A job
    // must not throw, as nothing in this thread catches it and the process would end.
    job();
  }
}

}  // namespace wbu::manager
