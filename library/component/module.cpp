// The module's entry points: the class factory of WbuTalk, the unload test, and
// self-registration. The library-wide state lives here, once per process.
#include <filesystem>
#include <memory>
#include <string>

#include "com/activation.h"
#include "com/class_registry.h"
#include "com/server.h"
#include "component/registration.h"
#include "component/wbu_talk.h"
#include "transport/tracing.h"
#include "transport/udp_network.h"

namespace wbu::component {
namespace {

// Without a usable endpoint the object can still be created: the network built then holds a
// message with the variable's name and the expected format.
std::unique_ptr<transport::Network> networkFromEnvironment() {
  if (const auto endpoint = transport::endpointFromEnvironment())
    return transport::tracedFromEnvironment(std::make_unique<transport::UdpNetwork>(*endpoint));
  return std::make_unique<transport::UnusableNetwork>(std::string(transport::kEndpointVariable) +
                                                      ": expected BROADCAST_ADDRESS:HOST_PORT:BRIDGE_PORT");
}

// Built on the first CreateInstance, not when the module loads, so the environment is read at that
// moment and later changes to it have no effect.
LibraryState& libraryState() {
  static LibraryState state(networkFromEnvironment(), std::make_unique<transport::StandardStreams>());
  return state;
}

// A function-local static, so the counts exist before their first use, whichever entry point runs
// first.
ModuleLifetime& moduleLifetime() {
  static ModuleLifetime lifetime;
  return lifetime;
}

class WbuTalkFactory final : public IClassFactory {
 public:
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
  // The factory is static; its references count as server locks.
  ULONG WBU_STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++moduleLifetime().locks); }
  // Nothing is deleted at zero. The result is the combined lock count: after one AddRef and one
  // LockServer(1) it returns 1, not 0.
  ULONG WBU_STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--moduleLifetime().locks); }

  HRESULT WBU_STDMETHODCALLTYPE CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // An aggregating creator may ask only for IUnknown: it gets the object's own unknown.
    if (outer != nullptr && !(iid == IID_IUnknown)) return E_NOINTERFACE;
    // The nothrow form turns a failed allocation into a null pointer, which a COM caller can be
    // told about as E_OUTOFMEMORY.
    auto* talk = new (std::nothrow) WbuTalk(libraryState(), moduleLifetime(), outer);
    if (talk == nullptr) return E_OUTOFMEMORY;
    IUnknown* own = talk->ownUnknown();
    // Asks the object's own unknown, because in an aggregate the object's public QueryInterface
    // would go to the outer object. If the query fails, the Release below drops the last reference
    // and deletes the object.
    const HRESULT result = own->QueryInterface(iid, object);
    own->Release();  // the creation reference; the caller holds its own when the query succeeded
    return result;
  }

  // Lets a client keep the module loaded while it holds no object. Calls must be balanced, since
  // the count is shared with the factory's references.
  HRESULT WBU_STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock != 0) {
      ++moduleLifetime().locks;
    } else {
      --moduleLifetime().locks;
    }
    return S_OK;
  }
};

WbuTalkFactory factory;

// Passes the address of a function in this module, so the path found is the module's and not that
// of the host process.
std::optional<std::string> modulePath() {
  return com::registerModulePath(reinterpret_cast<const void*>(&DllRegisterServer));
}

}  // namespace
}  // namespace wbu::component

extern "C" {

HRESULT WBU_STDMETHODCALLTYPE DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!(clsid == wbu::CLSID_WbuTalk)) return CLASS_E_CLASSNOTAVAILABLE;
  // A successful query has added a lock, so the module stays in use until the caller releases the
  // factory.
  return wbu::component::factory.QueryInterface(iid, object);
}

HRESULT WBU_STDMETHODCALLTYPE DllCanUnloadNow() {
  return wbu::component::moduleLifetime().inUse() ? S_FALSE : S_OK;
}

HRESULT WBU_STDMETHODCALLTYPE DllRegisterServer() {
  const auto path = wbu::component::modulePath();
  if (!path) return E_FAIL;
  // Exceptions must not cross the C entry point, so a registry failure becomes E_FAIL.
  try {
    wbu::component::registerServer(*wbu::com::openClassRegistry(), *path);
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT WBU_STDMETHODCALLTYPE DllUnregisterServer() {
  try {
    wbu::component::unregisterServer(*wbu::com::openClassRegistry());
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}
}
