/*
 * Checks what happens to the text typed at the password prompt. checkTypedPassword decides whether
 * the text can be taken and names the message if not; applyPasswordPromptAnswer then stores an
 * answer, or notes a cancel, in the ManagerState. The two are tested apart, and storing cuts the
 * text to fifteen characters.
 */
#include "core/password_prompt.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wbu::manager {
namespace {

// Each device starts with the same cached password, so a write to the wrong entry shows.
ManagerState withPasswords() {
  ManagerState state;
  state.SelectedDevice = 3;
  for (DeviceSettings& entry : state.Devices) entry.Password = "cached";
  return state;
}

TEST(PasswordPromptTest, OkCachesTheTypedTextForTheSelectedDeviceOnly) {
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
    applyPasswordPromptAnswer(state, std::string(c.typed));
    // The last case types sixteen two-byte characters and keeps fifteen, which is 30 bytes. A cut
    // at byte 15 would have split the eighth character.
    EXPECT_EQ(state.Devices[3].Password, c.stored);
    EXPECT_EQ(state.Devices[2].Password, "cached");
    EXPECT_FALSE(state.PasswordCancelled);
  }
}

// The three refusals differ in text but share the title and put the focus back in the box. 13101
// is for a character outside Windows-1252, 13102 for a control character such as the tab, and
// 13103 for broken UTF-8: the final C3 opens a two-byte character that has no second byte.
TEST(PasswordPromptTest, OkRefusesAPasswordTheBridgeWouldNotGetAsTyped) {
  const struct {
    const char* typed;
    int32_t textId;  // 0: taken
  } cases[] = {
      {"s3cret", 0},
      {"", 0},
      {"p\xC3\xA4ss\xE2\x82\xAC", 0},       // "päss€": Windows-1252 has both
      {"pass\xE2\x84\xA2\xCF\x89", 13101},  // ™ is there, ω is not
      {"pass\tword", 13102},
      {"pass\xC3", 13103},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::optional<InputRefusal> refusal = checkTypedPassword(c.typed);
    EXPECT_EQ(refusal.has_value(), c.textId != 0);
    if (refusal) {
      EXPECT_EQ(refusal->textId, c.textId);
      EXPECT_EQ(refusal->titleId, 13100);
      EXPECT_EQ(refusal->focus, InputControl::PasswordBox);
    }
  }
}

// No answer is distinct from an empty one: nullopt leaves the cache alone, while an empty string
// replaces it.
TEST(PasswordPromptTest, CancelKeepsTheCachedPasswordAndSaysSo) {
  ManagerState state = withPasswords();
  applyPasswordPromptAnswer(state, std::nullopt);
  EXPECT_TRUE(state.PasswordCancelled);
  EXPECT_EQ(state.Devices[3].Password, "cached");
}

}  // namespace
}  // namespace wbu::manager
