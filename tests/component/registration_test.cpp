/*
 * Checks what registering and unregistering the server leave in a registry file. The fixture gives
 * each test a temporary directory with its own registry, so tests share no entries and may run in
 * any order. A test first plants foreign or outdated entries where it needs them, then calls
 * registerServer or unregisterServer, and reads the keys back through the same Registry object.
 */
#include "component/registration.h"

#include <gtest/gtest.h>

#include "com/registry.h"
#include "test_support.h"

namespace wbu::component {
namespace {

constexpr const char* kClass = "CLSID\\{FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEB}";

class Registration : public ::testing::Test {
 protected:
  com::test::TempDir directory;
  com::Registry registry{directory.path() / "registry.txt"};
};

TEST_F(Registration, WritesTheClassItsProgIdsAndItsTypeLibrary) {
  registerServer(registry, "/opt/tarnwell/lib/libWbuCore.so");
  // An empty name stands for the key's default value, so only ThreadingModel is a named one.
  struct Value {
    std::string key, name, value;
  };
  const Value expected[] = {
      {"WbuCore.WbuTalk.1", "", "WbuTalk Class"},
      {"WbuCore.WbuTalk.1\\CLSID", "", "{FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEB}"},
      {"WbuCore.WbuTalk", "", "WbuTalk Class"},
      {"WbuCore.WbuTalk\\CLSID", "", "{FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEB}"},
      {"WbuCore.WbuTalk\\CurVer", "", "WbuCore.WbuTalk.1"},
      {kClass, "", "WbuTalk Class"},
      {std::string(kClass) + "\\ProgID", "", "WbuCore.WbuTalk.1"},
      {std::string(kClass) + "\\VersionIndependentProgID", "", "WbuCore.WbuTalk"},
      {std::string(kClass) + "\\InprocServer32", "", "/opt/tarnwell/lib/libWbuCore.so"},
      {std::string(kClass) + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {std::string(kClass) + "\\TypeLib", "", "{1941BFE4-73E6-49BF-AABD-CE3AE5B932F2}"},
      {"TypeLib\\{1941BFE4-73E6-49BF-AABD-CE3AE5B932F2}\\1.0", "", "WbuCore 1.0 Type Library"},
  };
  for (const Value& v : expected)
    EXPECT_EQ(registry.getValue(v.key, v.name), v.value) << v.key << " " << v.name;
  EXPECT_TRUE(registry.keyExists(std::string(kClass) + "\\Programmable"));
  // The key exists but has no default value, which getValue tells apart from an empty string.
  EXPECT_EQ(registry.getValue(std::string(kClass) + "\\Programmable", ""), std::nullopt);
  // ProgID, VersionIndependentProgID, InprocServer32, TypeLib and Programmable; a sixth would be a
  // leftover.
  EXPECT_EQ(registry.subkeys(kClass).size(), 5u);
}

TEST_F(Registration, ReplacesAnOlderRegistrationOfTheClass) {
  registry.setValue(std::string(kClass) + "\\InprocServer32", "", "/old/libWbuCore.so");
  // Registering writes no LocalServer32 and no value named stale, so both vanish only if the old
  // class key is removed before the new one is written. Overwriting would leave them.
  registry.setValue(std::string(kClass) + "\\LocalServer32", "", "/old/wbucore-server");
  registry.setValue(std::string(kClass) + "\\Programmable", "stale", "1");
  registerServer(registry, "/new/libWbuCore.so");
  EXPECT_EQ(registry.getValue(std::string(kClass) + "\\InprocServer32", ""), "/new/libWbuCore.so");
  EXPECT_FALSE(registry.keyExists(std::string(kClass) + "\\LocalServer32"));
  EXPECT_EQ(registry.getValue(std::string(kClass) + "\\Programmable", "stale"), std::nullopt);
}

TEST_F(Registration, UnregisterRemovesItsEntriesButNotTheClassRoot) {
  // A neighbour under CLSID shows that only the server's own key is deleted, not the root it
  // shares with other classes.
  registry.setValue("CLSID\\{00000000-0000-0000-0000-000000000001}", "", "another class");
  registerServer(registry, "/opt/tarnwell/lib/libWbuCore.so");
  unregisterServer(registry);
  for (const char* gone :
       {"WbuCore.WbuTalk.1", "WbuCore.WbuTalk", kClass, "TypeLib\\{1941BFE4-73E6-49BF-AABD-CE3AE5B932F2}",
        "Interface\\{678CEB8F-7FA6-4D31-BEB2-C616C96B80F5}"}) {
    EXPECT_FALSE(registry.keyExists(gone)) << gone;
  }
  EXPECT_TRUE(registry.keyExists("CLSID"));
  EXPECT_EQ(registry.getValue("CLSID\\{00000000-0000-0000-0000-000000000001}", ""), "another class");
}

}  // namespace
}  // namespace wbu::component
