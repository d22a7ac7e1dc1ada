/*
 * Checks what the answer of the password prompt does to the manager's state. A typed text, cut to
 * fifteen characters, replaces the cached password of the selected device; nullopt stands for
 * Cancel, which sets PasswordCancelled and leaves the password alone.
 */
#include "core/password_prompt.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wbu::manager {
namespace {

ManagerState withPasswords() {
  ManagerState state;
  state.SelectedDevice = 3;
  // Fills the entire table, so a password written to the wrong entry is noticed.
  for (DeviceSettings& entry : state.Devices) entry.Password = "cached";
  return state;
}

TEST(PasswordPromptTest, OkCachesTheTypedTextForTheSelectedDeviceOnly) {
  // The cut counts characters: in the last case each one takes two bytes, and a cut after 15 bytes
  // would split the eighth.
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"s3cret", "s3cret"},
      {"", ""},  // a bridge may well have an empty password
      {"0123456789ABCDE", "0123456789ABCDE"},
      {"0123456789ABCDEF", "0123456789ABCDE"},
      // Fifteen characters, not bytes.
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3"
       "\xA9"
       "\xC3\xA9\xC3\xA9\xC3\xA9",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3"
       "\xA9"
       "\xC3\xA9\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ManagerState state = withPasswords();
    // The explicit std::string keeps "" a real answer, distinct from the nullopt of a cancelled
    // prompt.
    applyPasswordPromptAnswer(state, std::string(c.typed));
    EXPECT_EQ(state.Devices[3].Password, c.stored);
    EXPECT_EQ(state.Devices[2].Password, "cached");
    EXPECT_FALSE(state.PasswordCancelled);
  }
}

TEST(PasswordPromptTest, CancelKeepsTheCachedPasswordAndSaysSo) {
  ManagerState state = withPasswords();
  applyPasswordPromptAnswer(state, std::nullopt);
  EXPECT_TRUE(state.PasswordCancelled);
  EXPECT_EQ(state.Devices[3].Password, "cached");
}

}  // namespace
}  // namespace wbu::manager
