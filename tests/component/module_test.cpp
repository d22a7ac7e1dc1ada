// The built module as a client meets it: registered by its own entry point, activated by
// class id, used through the interface, and unloadable once everything is released.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "com/activation.h"
#include "com/registry.h"
#include "com/server.h"
#include "component/iwbutalk.h"
#include "test_support.h"

namespace wbu {
namespace {

class Module : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves the module's symbols at once, so a missing one fails here and not in the
    // middle of a test. RTLD_LOCAL keeps them out of global lookup.
    handle = ::dlopen(WBU_CORE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
  }
  void TearDown() override {
    // TearDown runs even after a failed SetUp, when there is no handle to close.
    if (handle != nullptr) ::dlclose(handle);
  }
  template <typename Function>
  Function* entry(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(handle, name));
  }

  // Declared before registryFile, whose initializer uses its path. The environment is set during
  // construction, and so before SetUp loads the module.
  com::test::TempDir directory;
  com::test::ScopedEnv registryFile{"WBU_REGISTRY", (directory.path() / "registry.txt").string()};
  // Nothing here sends, but the module must never fall back to the real broadcast address.
  com::test::ScopedEnv endpoint{"WBU_ENDPOINT", "127.255.255.255:40035:40036"};
  void* handle = nullptr;
};

TEST_F(Module, RegistersItselfAndIsActivatedByClassId) {
  auto* registerServer = entry<com::DllRegisterServerFn>("DllRegisterServer");
  ASSERT_NE(registerServer, nullptr);
  ASSERT_EQ(registerServer(), S_OK);
  com::Registry registry(directory.path() / "registry.txt");
  // The module has to register its own resolved path, whatever form WBU_CORE_MODULE has.
  EXPECT_EQ(registry.getValue("CLSID\\{FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEB}\\InprocServer32", ""),
            std::filesystem::canonical(WBU_CORE_MODULE).string());

  IWbuTalk* talk = nullptr;
  ASSERT_EQ(com::createInstance(CLSID_WbuTalk, IID_IWbuTalk, reinterpret_cast<void**>(&talk)), S_OK);
  ASSERT_NE(talk, nullptr);
  // Starts at -1 so that the 0 of a client that has not scanned is seen to be written.
  INT count = -1;
  EXPECT_EQ(talk->GetDeviceCount(&count), S_OK);
  EXPECT_EQ(count, 0);

  auto* canUnload = entry<com::DllCanUnloadNowFn>("DllCanUnloadNow");
  EXPECT_EQ(canUnload(), S_FALSE);
  talk->Release();
  EXPECT_EQ(canUnload(), S_OK);

  ASSERT_EQ(entry<com::DllRegisterServerFn>("DllUnregisterServer")(), S_OK);
  // talk still holds the released pointer here, so the null check that follows proves that a
  // failed activation clears it.
  EXPECT_EQ(com::createInstance(CLSID_WbuTalk, IID_IWbuTalk, reinterpret_cast<void**>(&talk)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(talk, nullptr);
}

TEST_F(Module, ClassFactoryRulesAndServerLocks) {
  auto* getClassObject = entry<com::DllGetClassObjectFn>("DllGetClassObject");
  auto* canUnload = entry<com::DllCanUnloadNowFn>("DllCanUnloadNow");
  void* object = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(getClassObject(IID_IDispatch, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClassObject(CLSID_WbuTalk, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);  // a held factory keeps the module

  // An aggregating creator may ask for nothing but IUnknown.
  IUnknown* outer = reinterpret_cast<IUnknown*>(factory);  // any non-null outer object
  EXPECT_EQ(factory->CreateInstance(outer, IID_IWbuTalk, &object), E_NOINTERFACE);
  EXPECT_EQ(factory->CreateInstance(outer, IID_IDispatch, &object), E_NOINTERFACE);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);

  IDispatch* dispatch = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  EXPECT_EQ(factory->LockServer(1), S_OK);
  factory->Release();
  dispatch->Release();
  EXPECT_EQ(canUnload(), S_FALSE);  // the lock remains
  EXPECT_EQ(factory->LockServer(0), S_OK);
  EXPECT_EQ(canUnload(), S_OK);
}

// An object that aggregates WbuTalk, as a client builds one: it holds the inner object's own
// unknown and hands out the inner's interfaces as its own. It lives on the test's stack.
class Aggregate final : public IUnknown {
 public:
  HRESULT WBU_STDMETHODCALLTYPE QueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(iid, object);
  }
  ULONG WBU_STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG WBU_STDMETHODCALLTYPE Release() override { return --references; }

  IUnknown* inner = nullptr;
  ULONG references = 1;
};

TEST_F(Module, AggregatedObjectsInterfacesBelongToTheOuterObjectAndItsOwnUnknownToItsLife) {
  auto* getClassObject = entry<com::DllGetClassObjectFn>("DllGetClassObject");
  auto* canUnload = entry<com::DllCanUnloadNowFn>("DllCanUnloadNow");
  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClassObject(CLSID_WbuTalk, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  Aggregate outer;
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  factory->Release();
  ASSERT_NE(outer.inner, nullptr);
  EXPECT_EQ(outer.references, 1u);  // the inner object counts no reference on its outer one

  IWbuTalk* talk = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_IWbuTalk, reinterpret_cast<void**>(&talk)), S_OK);
  ASSERT_NE(talk, nullptr);
  EXPECT_NE(static_cast<void*>(talk), static_cast<void*>(outer.inner));
  EXPECT_EQ(outer.references, 2u);  // handed out through the inner object, counted on the outer

  // The interface's IUnknown methods are the outer object's: its identity and its count.
  IUnknown* identity = nullptr;
  ASSERT_EQ(talk->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, &outer);
  EXPECT_EQ(talk->AddRef(), 4u);
  EXPECT_EQ(talk->Release(), 3u);
  identity->Release();
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(talk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  EXPECT_EQ(static_cast<void*>(dispatch), static_cast<void*>(talk));
  dispatch->Release();
  // The inner object's own unknown is its own identity, apart from the interface.
  IUnknown* own = nullptr;
  ASSERT_EQ(outer.inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&own)), S_OK);
  EXPECT_EQ(own, outer.inner);
  EXPECT_EQ(own->Release(), 1u);

  INT count = -1;
  EXPECT_EQ(talk->GetDeviceCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  talk->Release();
  EXPECT_EQ(outer.references, 1u);

  // The outer object's reference on the inner one keeps the object, and with it the module.
  EXPECT_EQ(canUnload(), S_FALSE);
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(canUnload(), S_OK);
}

}  // namespace
}  // namespace wbu
