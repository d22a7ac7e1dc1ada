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
  // A non-null start value shows that the refusal sets the pointer to null. IID_IDispatch merely
  // serves as a class id the module does not offer.
  void* object = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(getClassObject(IID_IDispatch, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClassObject(CLSID_WbuTalk, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);  // a held factory keeps the module

  IUnknown* outer = reinterpret_cast<IUnknown*>(factory);  // any non-null outer object
  // Aggregation is refused as such only when IUnknown is asked for; with another interface the
  // answer is E_NOINTERFACE, even for one the class has.
  EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(outer, IID_IWbuTalk, &object), E_NOINTERFACE);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);

  IDispatch* dispatch = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  // Locked before the last references go, so that afterwards the lock alone holds the module.
  EXPECT_EQ(factory->LockServer(1), S_OK);
  factory->Release();
  dispatch->Release();
  EXPECT_EQ(canUnload(), S_FALSE);  // the lock remains
  EXPECT_EQ(factory->LockServer(0), S_OK);
  EXPECT_EQ(canUnload(), S_OK);
}

}  // namespace
}  // namespace wbu
