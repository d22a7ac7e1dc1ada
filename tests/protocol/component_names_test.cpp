/*
 * Checks the table that links component names and 16-bit values in both directions, and that
 * neither side repeats, so a lookup has one possible answer.
 */
#include "protocol/component_names.h"

#include <gtest/gtest.h>

#include <set>

namespace wbu::protocol {
namespace {

TEST(ComponentNames, LookupIsExactAndCaseSensitive) {
  EXPECT_EQ(findComponentValue("COMP_ANY"), 61440);
  EXPECT_EQ(findComponentValue("SW_COMP_RMU_FILE"), 0x8802);
  EXPECT_EQ(findComponentValue("SW_COPT_MAIN_NONE"), 0x9800);
  EXPECT_EQ(findComponentValue("comp_any"), std::nullopt);
  EXPECT_EQ(componentNameOf(0x8002), "PR_COMP_QUILLMERE");
  EXPECT_EQ(componentNameOf(0), std::nullopt);
}

TEST(ComponentNames, TableHasNoDuplicatesAndNoZero) {
  std::set<std::string_view> names;
  std::set<std::uint16_t> values;
  for (const ComponentName& entry : componentNames()) {
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    EXPECT_TRUE(values.insert(entry.value).second) << entry.name;
    // componentNameOf(0) must stay empty, so no entry may use zero.
    EXPECT_NE(entry.value, 0) << entry.name;
  }
  // Pins the table size: adding or removing an entry means changing this count.
  EXPECT_EQ(names.size(), 41u);
}

}  // namespace
}  // namespace wbu::protocol
