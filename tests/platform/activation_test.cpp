/*
 * Checks the way from a class id to a live object: a registry file names the module,
 * createInstance loads it and asks it for the class and interface, and unloadUnusedModules drops
 * it once its objects are gone. The fixture's tests pass in a registry on a temporary file. The
 * Regsvr tests run the registration program as a child process, and environment variables point
 * both the child and the activation in this process at the same files. Loaded modules are shared
 * by the whole process, so objects must be released before the unload that is meant to remove
 * their module.
 */
#include "com/activation.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "com/bstr.h"
#include "com/registry.h"
#include "test_server.h"
#include "test_support.h"

namespace wbu::com {
namespace {

using test::ScopedEnv;
using test::TempDir;
using test::writeFile;

// No module here implements this class. The bad-server cases still register it, to lead activation
// to a file that cannot serve it.
constexpr CLSID CLSID_Unregistered{
    0x0D7E3A51, 0x9C42, 0x4B8E, {0x8E, 0x11, 0x5A, 0x3C, 0x70, 0x2B, 0x9F, 0x06}};

// The key that holds the module's path. Its parent, the key of the class itself, is what the tests
// look for after an unregistration.
std::string inprocKey(const CLSID& clsid) { return "CLSID\\" + formatGuid(clsid) + "\\InprocServer32"; }

// A pointer value that createInstance must overwrite.
void* const kUntouched = reinterpret_cast<void*>(0x1);

bool isTestServerLoaded() {
  // With RTLD_NOLOAD the call gives a handle only if the library is already in the process, and
  // never loads it. The handle counts as a reference, so it is closed again; kept open, it would
  // hold the library in memory and spoil the later checks for an unload.
  void* handle = ::dlopen(WBU_TEST_SERVER_PATH, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  ::dlclose(handle);
  return true;
}

class ActivationTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so that a module one test loaded does not stay for the
  // next.
  void TearDown() override { unloadUnusedModules(); }

  // Must be declared before the registry, whose file path is built from it: members are
  // initialized in the order of their declaration.
  TempDir dir_;
  Registry registry_{dir_.path() / "registry.txt"};
};

TEST_F(ActivationTest, UnregisteredClassIsReportedAndOutputCleared) {
  void* object = kUntouched;
  EXPECT_EQ(createInstance(registry_, CLSID_Unregistered, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
}

TEST_F(ActivationTest, NullOutputPointerIsRejected) {
  // The class is properly registered, so the null pointer is the only reason left for the call to
  // fail.
  registry_.setValue(inprocKey(CLSID_TestGreeter), "", WBU_TEST_SERVER_PATH);
  EXPECT_EQ(createInstance(registry_, CLSID_TestGreeter, IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(ActivationTest, DamagedRegistryIsReportedAsUnreadable) {
  // An unreadable registry has its own error code and must not pass for one that merely lacks the
  // class.
  writeFile(registry_.file(), "garbage\n");
  void* object = kUntouched;
  EXPECT_EQ(createInstance(registry_, CLSID_TestGreeter, IID_IUnknown, &object), REGDB_E_READREGDB);
  EXPECT_EQ(object, nullptr);
}

// One registration that leads to no object, with the error code that createInstance has to return
// for it.
struct BadServerCase {
  const char* name;
  CLSID clsid;
  IID iid;
  // Relative paths are created in the temp dir; absolute ones are used as they are.
  std::string modulePath;
  // Written to the file before activation. If empty, no file is made, so "missing.so" stays
  // missing while "text.so" exists with a line of text.
  std::string moduleContent;
  HRESULT expected;
};

class BadServerTest : public ActivationTest, public ::testing::WithParamInterface<BadServerCase> {};

TEST_P(BadServerTest, FailsCleanly) {
  const BadServerCase& c = GetParam();
  std::filesystem::path module = c.modulePath;
  if (module.is_relative()) {
    module = dir_.path() / module;
    if (!c.moduleContent.empty()) writeFile(module, c.moduleContent);
  }
  registry_.setValue(inprocKey(c.clsid), "", module.string());

  // Starts as a non-null value, so the null found afterwards was written by createInstance,
  // whichever step failed.
  void* object = kUntouched;
  EXPECT_EQ(createInstance(registry_, c.clsid, c.iid, &object), c.expected) << describeHResult(c.expected);
  EXPECT_EQ(object, nullptr);
}

// Each case gets one step further than the one before: no file, a file that is no library, a
// library without the entry point, a module that does not know the class, and a class without the
// interface. The first two share a code, so a caller cannot tell a missing file from one that does
// not load.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadServerTest,
    ::testing::Values(BadServerCase{"MissingModule", CLSID_Unregistered, IID_IUnknown, "missing.so", "",
                                    static_cast<HRESULT>(0x8007007Eu)},
                      BadServerCase{"NotALibrary", CLSID_Unregistered, IID_IUnknown, "text.so", "just text\n",
                                    static_cast<HRESULT>(0x8007007Eu)},
                      BadServerCase{"NoDllGetClassObject", CLSID_Unregistered, IID_IUnknown, WBU_OLE_PATH, "",
                                    static_cast<HRESULT>(0x8007007Fu)},
                      BadServerCase{"ClassNotInModule", CLSID_Unregistered, IID_IUnknown,
                                    WBU_TEST_SERVER_PATH, "", CLASS_E_CLASSNOTAVAILABLE},
                      BadServerCase{"InterfaceNotSupported", CLSID_TestGreeter, IID_IDispatch,
                                    WBU_TEST_SERVER_PATH, "", E_NOINTERFACE}),
    test::CaseName());

TEST_F(ActivationTest, CreatesAWorkingObjectFromARegisteredModule) {
  registry_.setValue(inprocKey(CLSID_TestGreeter), "", WBU_TEST_SERVER_PATH);

  ITestGreeter* greeter = nullptr;
  ASSERT_EQ(
      createInstance(registry_, CLSID_TestGreeter, IID_ITestGreeter, reinterpret_cast<void**>(&greeter)),
      S_OK);
  ASSERT_NE(greeter, nullptr);

  IUnknown* unknown = nullptr;
  ASSERT_EQ(greeter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // By the rules of COM, asking any interface of an object for IUnknown gives the same pointer, so
  // the two can be compared for identity.
  EXPECT_EQ(static_cast<IUnknown*>(greeter), unknown);
  // Creation gave one reference and QueryInterface a second, so this release leaves 1.
  EXPECT_EQ(unknown->Release(), 1u);

  void* dispatch = kUntouched;
  EXPECT_EQ(greeter->QueryInterface(IID_IDispatch, &dispatch), E_NOINTERFACE);
  EXPECT_EQ(dispatch, nullptr);

  // The string made by the module is freed here, through the shared runtime.
  Bstr name(u"Tarn");
  Bstr greeting;
  EXPECT_EQ(greeter->Greet(name.get(), greeting.out()), S_OK);
  EXPECT_EQ(greeting.view(), u"Hello, Tarn");

  // The count reaches 0 only because the refused query for IDispatch added no reference.
  EXPECT_EQ(greeter->Release(), 0u);
}

TEST_F(ActivationTest, ModulesStayLoadedWhileObjectsLiveAndUnloadAfterwards) {
  registry_.setValue(inprocKey(CLSID_TestGreeter), "", WBU_TEST_SERVER_PATH);

  IUnknown* first = nullptr;
  ASSERT_EQ(createInstance(registry_, CLSID_TestGreeter, IID_IUnknown, reinterpret_cast<void**>(&first)),
            S_OK);
  EXPECT_TRUE(isTestServerLoaded());

  // Called while the object lives, this must leave the module in place: the object's code is
  // inside it, and the Release below would otherwise run in unmapped memory.
  unloadUnusedModules();
  EXPECT_TRUE(isTestServerLoaded()) << "an object is still alive";

  EXPECT_EQ(first->Release(), 0u);
  unloadUnusedModules();
  EXPECT_FALSE(isTestServerLoaded());

  // Activation loads it again after an unload.
  IUnknown* second = nullptr;
  ASSERT_EQ(createInstance(registry_, CLSID_TestGreeter, IID_IUnknown, reinterpret_cast<void**>(&second)),
            S_OK);
  EXPECT_EQ(second->Release(), 0u);
}

TEST(ModulePath, FindsTheLibraryHoldingAnAddress) {
  // The address of a function in the shared runtime must lead to that library's file.
  const auto path = registerModulePath(reinterpret_cast<const void*>(&SysAllocString));
  ASSERT_TRUE(path.has_value());
  EXPECT_TRUE(std::filesystem::path(*path).is_absolute());
  // Compares the files and not the spelling of the paths, which may differ through links.
  EXPECT_TRUE(std::filesystem::equivalent(*path, WBU_OLE_PATH));

  // An address on the stack belongs to no library, and neither does null; both give no path.
  int onTheStack = 0;
  EXPECT_FALSE(registerModulePath(&onTheStack).has_value());
  EXPECT_FALSE(registerModulePath(nullptr).has_value());
}

// An exit code of -1 means the command could not be started or did not end by exiting, so it is
// never mistaken for the 0 or 1 the tests expect.
struct CommandResult {
  int exitCode;
  std::string output;
};

CommandResult runRegsvr(const std::string& arguments) {
  // Error output is merged into the normal output, so the line counts cover both. The shell splits
  // the arguments at blanks: "-u" and a path in one string arrive as two arguments.
  const std::string command = std::string(WBU_REGSVR_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, "popen failed"};
  CommandResult result{};
  char buffer[256];
  while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) result.output += buffer;
  // Waits for the child to end, so what it wrote to the registry is complete when the test reads
  // it.
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Counts lines, so "prints one line" is checked.
long lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST(Regsvr, RegistersActivatesThroughTheDefaultRegistryAndUnregisters) {
  TempDir dir;
  // The "config" folder does not exist yet; the registration has to create it.
  const auto registryFile = dir.path() / "config" / "registry.txt";
  // Set before the child starts, which inherits it. createInstance without a registry argument
  // follows the same variable.
  ScopedEnv env("WBU_REGISTRY", registryFile.string());

  const CommandResult registered = runRegsvr(WBU_TEST_SERVER_PATH);
  EXPECT_EQ(registered.exitCode, 0) << registered.output;
  EXPECT_EQ(lineCount(registered.output), 1) << registered.output;

  const auto modulePath = Registry(registryFile).getValue(inprocKey(CLSID_TestGreeter), "");
  ASSERT_TRUE(modulePath.has_value());
  EXPECT_TRUE(std::filesystem::equivalent(*modulePath, WBU_TEST_SERVER_PATH));

  IUnknown* object = nullptr;
  ASSERT_EQ(createInstance(CLSID_TestGreeter, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
  EXPECT_EQ(object->Release(), 0u);
  // There is no fixture here to unload modules at the end, so the test does it itself.
  unloadUnusedModules();

  const CommandResult unregistered = runRegsvr(std::string("-u ") + WBU_TEST_SERVER_PATH);
  EXPECT_EQ(unregistered.exitCode, 0) << unregistered.output;
  EXPECT_FALSE(Registry(registryFile).keyExists("CLSID\\" + formatGuid(CLSID_TestGreeter)));
  object = static_cast<IUnknown*>(kUntouched);
  EXPECT_EQ(createInstance(CLSID_TestGreeter, IID_IUnknown, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
}

// A registration for the machine goes to the machine's registry, which activation reads after the
// user's: a user without registrations of their own gets the machine's class, and a user's own
// registration of the class wins over it.
TEST(Regsvr, RegistersForTheMachineWhichActivationReadsAfterTheUser) {
  TempDir dir;
  const auto userFile = dir.path() / "user.txt";
  // Both registries are redirected, so the test neither reads nor changes those of the account and
  // machine it runs on.
  const auto systemFile = dir.path() / "etc" / "registry.txt";
  ScopedEnv user("WBU_REGISTRY", userFile.string());
  ScopedEnv system("WBU_SYSTEM_REGISTRY", systemFile.string());

  const CommandResult registered = runRegsvr(std::string("--system ") + WBU_TEST_SERVER_PATH);
  EXPECT_EQ(registered.exitCode, 0) << registered.output;
  EXPECT_TRUE(Registry(systemFile).getValue(inprocKey(CLSID_TestGreeter), "").has_value());
  EXPECT_FALSE(std::filesystem::exists(userFile));

  IUnknown* object = nullptr;
  // The user's file does not exist at this point, which counts as having no registrations and not
  // as an error.
  ASSERT_EQ(createInstance(CLSID_TestGreeter, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
  EXPECT_EQ(object->Release(), 0u);
  unloadUnusedModules();
  EXPECT_EQ(classRegistryName(), userFile.string() + " and " + systemFile.string());

  // The user's entry is read first: one naming a missing module fails, whatever the machine has.
  Registry(userFile).setValue(inprocKey(CLSID_TestGreeter), "", (dir.path() / "libmissing.so").string());
  object = static_cast<IUnknown*>(kUntouched);
  EXPECT_EQ(createInstance(CLSID_TestGreeter, IID_IUnknown, reinterpret_cast<void**>(&object)),
            static_cast<HRESULT>(0x8007007Eu));
  EXPECT_EQ(object, nullptr);
  // Removes the broken entry. If it stayed, the last activation would still fail on the missing
  // module and say nothing about the machine's registry.
  Registry(userFile).deleteTree("CLSID");

  const CommandResult unregistered = runRegsvr(std::string("--system -u ") + WBU_TEST_SERVER_PATH);
  EXPECT_EQ(unregistered.exitCode, 0) << unregistered.output;
  EXPECT_FALSE(Registry(systemFile).keyExists("CLSID\\" + formatGuid(CLSID_TestGreeter)));
  object = static_cast<IUnknown*>(kUntouched);
  EXPECT_EQ(createInstance(CLSID_TestGreeter, IID_IUnknown, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
}

class RegsvrFailureTest : public ::testing::TestWithParam<std::string> {};

// A failed run must explain itself in a single line and must not leave a registry file behind.
TEST_P(RegsvrFailureTest, ExitsWithOneAndSaysWhy) {
  TempDir dir;
  ScopedEnv env("WBU_REGISTRY", (dir.path() / "registry.txt").string());
  const CommandResult result = runRegsvr(GetParam());
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_EQ(lineCount(result.output), 1) << result.output;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "registry.txt"));
}

// The order of options counts: "-u --system" is refused here, while "--system -u" works in the
// test above.
INSTANTIATE_TEST_SUITE_P(Arguments, RegsvrFailureTest,
                         ::testing::Values("", "/nonexistent/libnothing.so", WBU_OLE_PATH,
                                           std::string("-u ") + WBU_OLE_PATH, "-x " WBU_TEST_SERVER_PATH,
                                           "-u --system " WBU_TEST_SERVER_PATH, "a b c"));

}  // namespace
}  // namespace wbu::com
