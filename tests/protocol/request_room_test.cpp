#include "protocol/request_room.h"

#include <gtest/gtest.h>

#include <string>

namespace wbu::protocol {
namespace {

TEST(RequestRoom, AValueOfTheRoomFillsTheBodyExactly) {
  const PathItem mode{"lan0", "hardware", std::nullopt, "operating mode", "ignored"};
  for (const std::size_t password : {std::size_t{0}, std::size_t{6}, kMaxPasswordLength}) {
    SCOPED_TRACE(password);
    const std::size_t room = setValueRoom(password, mode);
    PathItem written = mode;
    written.value.assign(room, 'v');
    EXPECT_EQ(encodeSetValues(std::string(password, 'p'), std::span(&written, 1)).size(), kMaxBody);
  }
  // Password, section, group, the empty qualifier, name and value, each with its zero byte.
  EXPECT_EQ(setValueRoom(6, mode), kMaxBody - (7 + 5 + 9 + 1 + 15 + 1));
}

TEST(RequestRoom, NoRoomWhenThePathAloneFillsTheBody) {
  const PathItem huge{"lan0", std::string(kMaxBody, 'g'), std::nullopt, "name", ""};
  EXPECT_EQ(setValueRoom(0, huge), 0u);
  EXPECT_EQ(setValueRoom(kMaxBody, PathItem{"a", "b", std::nullopt, "c", ""}), 0u);
}

}  // namespace
}  // namespace wbu::protocol
