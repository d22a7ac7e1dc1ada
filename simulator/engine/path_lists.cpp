#include "engine/path_lists.h"

#include "protocol/byte_reader.h"

namespace wbu::sim {
namespace {

// Reads zero-terminated texts and runs of zero bytes off the front of a list.
class ListCursor {
 public:
  explicit ListCursor(std::span<const std::uint8_t> list) : in_(list) {}

  bool atEnd() const { return offset_ >= in_.size(); }

  // The next text and its terminating zero; nothing when the list ends before the zero.
  std::optional<std::string> text() {
    for (std::size_t end = offset_; const auto byte = in_.u8(end); ++end) {
      if (*byte != 0) continue;
      std::string result = in_.text(offset_, end - offset_);
      offset_ = end + 1;
      return result;
    }
    return std::nullopt;
  }

  std::optional<std::string> nonEmptyText() {
    auto result = text();
    if (!result || result->empty()) return std::nullopt;
    return result;
  }

  std::size_t zerosAhead() const {
    std::size_t count = 0;
    while (in_.u8(offset_ + count) == std::uint8_t{0}) ++count;
    return count;
  }

  void skip(std::size_t count) { offset_ += count; }

 private:
  protocol::ByteReader in_;
  std::size_t offset_ = 0;
};

// What each item carries after its section and group, read into item.
using ItemReader = bool (*)(ListCursor& cursor, protocol::PathItem& item);

// The shared grammar of both lists: they differ in the zero counts that mark a change of
// section or group, and in what each item carries. A text can never be empty where a run of
// zeros would make it ambiguous, so an empty section, group or name is malformed.
std::optional<std::vector<protocol::PathItem>> parseList(std::span<const std::uint8_t> list,
                                                         std::size_t sectionChangeZeros,
                                                         std::size_t groupChangeZeros, ItemReader readItem) {
  std::vector<protocol::PathItem> items;
  ListCursor cursor(list);
  if (cursor.atEnd()) return items;
  protocol::PathItem item;
  auto section = cursor.nonEmptyText();
  auto group = cursor.nonEmptyText();
  if (!section || !group) return std::nullopt;
  for (;;) {
    item.section = *section;
    item.group = *group;
    if (!readItem(cursor, item)) return std::nullopt;
    items.push_back(item);
    if (cursor.atEnd()) return items;
    const std::size_t zeros = cursor.zerosAhead();
    if (zeros == sectionChangeZeros) {
      cursor.skip(zeros);
      section = cursor.nonEmptyText();
      group = cursor.nonEmptyText();
    } else if (zeros == groupChangeZeros) {
      cursor.skip(zeros);
      group = cursor.nonEmptyText();
    }
    if (!section || !group) return std::nullopt;
  }
}

bool readGetItem(ListCursor& cursor, protocol::PathItem& item) {
  auto name = cursor.nonEmptyText();
  if (!name) return false;
  item.name = std::move(*name);
  return true;
}

bool readSetItem(ListCursor& cursor, protocol::PathItem& item) {
  auto qualifier = cursor.text();
  auto name = cursor.nonEmptyText();
  auto value = cursor.text();
  if (!qualifier || !name || !value) return false;
  item.qualifier = qualifier->empty() ? std::nullopt : std::move(qualifier);
  item.name = std::move(*name);
  item.value = std::move(*value);
  return true;
}

}  // namespace

std::optional<std::vector<protocol::PathItem>> parseGetList(std::span<const std::uint8_t> list) {
  return parseList(list, 2, 1, &readGetItem);
}

std::optional<std::vector<protocol::PathItem>> parseSetList(std::span<const std::uint8_t> list) {
  return parseList(list, 4, 3, &readSetItem);
}

}  // namespace wbu::sim
