// A minimal in-process server: one class with IUnknown and ITestGreeter, a class
// factory, and the module entry points. Object and lock counts drive DllCanUnloadNow.

#include "test_server.h"

#include <atomic>
#include <new>
#include <string>

#include "com/activation.h"
#include "com/bstr.h"
#include "com/registry.h"
#include "com/server.h"

namespace {

// Raised by the constructors and lowered by the destructors of both classes below, so a factory a
// client still holds keeps the module loaded just as a greeter does.
std::atomic<long> liveObjects{0};
std::atomic<long> serverLocks{0};

class Greeter final : public ITestGreeter {
 public:
  Greeter() { ++liveObjects; }
  ~Greeter() { --liveObjects; }

  HRESULT WBU_STDMETHODCALLTYPE QueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITestGreeter) {
      *object = static_cast<ITestGreeter*>(this);
      // The pointer handed out carries its own reference, which the caller gives back with
      // Release.
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WBU_STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG WBU_STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because the object, and refs_ with it, may be gone after
    // the delete.
    const ULONG refs = --refs_;
    if (refs == 0) delete this;
    return refs;
  }

  HRESULT WBU_STDMETHODCALLTYPE Greet(BSTR name, BSTR* greeting) override {
    if (greeting == nullptr) return E_POINTER;
    std::u16string text = u"Hello, ";
    // The length comes from the BSTR and not from a terminator, so embedded NULs are kept. A null
    // name has length 0, and the empty literal gives append a valid pointer for it. "Ann" gives 7
    // + 3 = 10 characters.
    text.append(name == nullptr ? u"" : name, SysStringLen(name));
    *greeting = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
    return *greeting == nullptr ? E_OUTOFMEMORY : S_OK;
  }

 private:
  // Starts at 1, the reference of whoever calls new; that caller must Release it once done.
  std::atomic<ULONG> refs_{1};
};

class GreeterFactory final : public IClassFactory {
 public:
  GreeterFactory() { ++liveObjects; }
  ~GreeterFactory() { --liveObjects; }

  HRESULT WBU_STDMETHODCALLTYPE QueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WBU_STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG WBU_STDMETHODCALLTYPE Release() override {
    const ULONG refs = --refs_;
    if (refs == 0) delete this;
    return refs;
  }

  HRESULT WBU_STDMETHODCALLTYPE CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* greeter = new (std::nothrow) Greeter;
    if (greeter == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = greeter->QueryInterface(iid, object);
    // Drops the creator's reference. On success the count has gone 1, 2 and is now 1, owned by the
    // caller; when the interface was refused it falls from 1 to 0 and the greeter deletes itself.
    greeter->Release();
    return hr;
  }
  // Any nonzero value locks. Calls must come in pairs, since DllCanUnloadNow wants the count back
  // at exactly 0.
  HRESULT WBU_STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock != 0) {
      ++serverLocks;
    } else {
      --serverLocks;
    }
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

std::string classKey() { return "CLSID\\" + wbu::com::formatGuid(CLSID_TestGreeter); }

}  // namespace

extern "C" {

HRESULT WBU_STDMETHODCALLTYPE DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_TestGreeter) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) GreeterFactory;
  if (factory == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(iid, object);
  // Works as in CreateInstance: the factory survives only if QueryInterface took a reference for
  // the caller.
  factory->Release();
  return hr;
}

HRESULT WBU_STDMETHODCALLTYPE DllCanUnloadNow() {
  return liveObjects == 0 && serverLocks == 0 ? S_OK : S_FALSE;
}

HRESULT WBU_STDMETHODCALLTYPE DllRegisterServer() {
  // Callers expect an HRESULT, so a standard exception from the registry code is turned into
  // E_FAIL here.
  try {
    // The function's own address lies inside this module, which identifies the file to register.
    const auto modulePath = wbu::com::registerModulePath(reinterpret_cast<const void*>(&DllRegisterServer));
    if (!modulePath) return E_FAIL;
    const auto registry = wbu::com::openClassRegistry();
    registry->setValue(classKey(), "", "Tarnwell platform test greeter");
    registry->setValue(classKey() + "\\InprocServer32", "", *modulePath);
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT WBU_STDMETHODCALLTYPE DllUnregisterServer() {
  try {
    wbu::com::openClassRegistry()->deleteTree(classKey());
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

}  // extern "C"
