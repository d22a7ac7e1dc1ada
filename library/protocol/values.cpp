#include "protocol/values.h"

#include <algorithm>
#include <cctype>

#include "protocol/byte_reader.h"

namespace wbu::protocol {
namespace {

void putText(std::vector<std::uint8_t>& body, std::string_view text) {
  body.insert(body.end(), text.begin(), text.end());
  body.push_back(0);
}

void putZeros(std::vector<std::uint8_t>& body, std::size_t count) { body.insert(body.end(), count, 0); }

// The shared skeleton of both encoders; they differ in how many zero bytes mark a change of
// section or group, and in what each item carries.
template <typename PutItem>
std::vector<std::uint8_t> encode(std::string_view password, std::span<const PathItem> items,
                                 std::size_t sectionChangeZeros, std::size_t groupChangeZeros,
                                 PutItem putItem) {
  std::vector<std::uint8_t> body;
  putText(body, password);
  const PathItem* previous = nullptr;
  for (const PathItem& item : items) {
    if (previous == nullptr || previous->section != item.section) {
      if (previous != nullptr) putZeros(body, sectionChangeZeros);
      putText(body, item.section);
      putText(body, item.group);
    } else if (previous->group != item.group) {
      putZeros(body, groupChangeZeros);
      putText(body, item.group);
    }
    putItem(body, item);
    previous = &item;
  }
  return body;
}

// Reads zero-terminated texts and runs of zero bytes off the front of a list.
class ListCursor {
 public:
  explicit ListCursor(std::span<const std::uint8_t> list) : in_(list) {}

  bool atEnd() const { return offset_ >= in_.size(); }
  std::size_t offset() const { return offset_; }

  // The next text and its terminating zero; nothing when the list ends before the zero.
  std::optional<std::string> text(TextSpan* where = nullptr) {
    for (std::size_t end = offset_; const auto byte = in_.u8(end); ++end) {
      if (*byte != 0) continue;
      std::string result = in_.text(offset_, end - offset_);
      if (where != nullptr) *where = {offset_, end - offset_};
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
  ByteReader in_;
  std::size_t offset_ = 0;
};

// What each item carries after its section and group, read into item (and the reading).
using ItemReader = bool (*)(ListCursor& cursor, PathItem& item, ListReading& reading);

// The shared grammar of both lists: they differ in the zero counts that mark a change of
// section or group, and in what each item carries. A text can never be empty where a run of
// zeros would make it ambiguous, so an empty section, group or name is malformed. Whatever
// fails, the list reads well up to the end of the last whole item.
ListReading readList(std::span<const std::uint8_t> list, std::size_t sectionChangeZeros,
                     std::size_t groupChangeZeros, ItemReader readItem) {
  ListReading reading;
  ListCursor cursor(list);
  if (cursor.atEnd()) return reading;
  PathItem item;
  std::size_t wellFormed = 0;
  auto section = cursor.nonEmptyText();
  auto group = cursor.nonEmptyText();
  for (;;) {
    if (!section || !group) break;
    item.section = *section;
    item.group = *group;
    if (!readItem(cursor, item, reading)) break;
    reading.items.push_back(item);
    wellFormed = cursor.offset();
    if (cursor.atEnd()) return reading;
    const std::size_t zeros = cursor.zerosAhead();
    if (zeros == sectionChangeZeros) {
      cursor.skip(zeros);
      section = cursor.nonEmptyText();
      group = cursor.nonEmptyText();
    } else if (zeros == groupChangeZeros) {
      cursor.skip(zeros);
      group = cursor.nonEmptyText();
    }
  }
  reading.unreadFrom = wellFormed;
  return reading;
}

bool readGetItem(ListCursor& cursor, PathItem& item, ListReading&) {
  auto name = cursor.nonEmptyText();
  if (!name) return false;
  item.name = std::move(*name);
  return true;
}

bool readSetItem(ListCursor& cursor, PathItem& item, ListReading& reading) {
  TextSpan valueSpan;
  auto qualifier = cursor.text();
  auto name = cursor.nonEmptyText();
  auto value = cursor.text(&valueSpan);
  if (!qualifier || !name || !value) return false;
  item.qualifier = qualifier->empty() ? std::nullopt : std::move(qualifier);
  item.name = std::move(*name);
  item.value = std::move(*value);
  reading.values.push_back(valueSpan);
  return true;
}

std::optional<std::vector<PathItem>> whole(ListReading reading) {
  if (reading.unreadFrom) return std::nullopt;
  return std::move(reading.items);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

ListReading readGetList(std::span<const std::uint8_t> list) { return readList(list, 2, 1, &readGetItem); }

ListReading readSetList(std::span<const std::uint8_t> list) { return readList(list, 4, 3, &readSetItem); }

std::optional<std::vector<PathItem>> parseGetList(std::span<const std::uint8_t> list) {
  return whole(readGetList(list));
}

std::optional<std::vector<PathItem>> parseSetList(std::span<const std::uint8_t> list) {
  return whole(readSetList(list));
}

std::string pathOf(const PathItem& item) { return item.section + "/" + item.group + "/" + item.name; }

bool isSecretPath(std::string_view path) {
  const std::string_view name = path.substr(path.rfind('/') + 1);
  constexpr std::string_view kPassword = "password";
  return (name.size() == kPassword.size() && startsWithIgnoringCase(name, kPassword)) ||
         startsWithIgnoringCase(name, "encryption key");
}

std::vector<std::uint8_t> encodeGetValues(std::string_view password, std::span<const PathItem> items) {
  return encode(password, items, 2, 1,
                [](std::vector<std::uint8_t>& body, const PathItem& item) { putText(body, item.name); });
}

std::vector<std::uint8_t> encodeSetValues(std::string_view password, std::span<const PathItem> items) {
  return encode(password, items, 4, 3, [](std::vector<std::uint8_t>& body, const PathItem& item) {
    // A missing qualifier is sent as an empty text, so the name and value keep their positions.
    putText(body, item.qualifier.value_or(""));
    putText(body, item.name);
    putText(body, item.value);
  });
}

Status decodeGetValuesAnswer(std::span<const std::uint8_t> data, std::span<PathItem> items) {
  if (data.size() == 1 && data[0] != 0) return static_cast<Status>(data[0]);
  std::size_t offset = 0;
  for (PathItem& item : items) {
    const auto rest = data.subspan(std::min(offset, data.size()));
    const auto end = std::find(rest.begin(), rest.end(), std::uint8_t{0});
    const auto length = static_cast<std::size_t>(end - rest.begin());
    item.value.assign(rest.begin(),
                      rest.begin() + static_cast<std::ptrdiff_t>(std::min(length, kMaxValueLength)));
    offset += length + 1;
  }
  return Status::Success;
}

std::string textUpToZero(std::span<const std::uint8_t> data) {
  const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
  return std::string(data.begin(), end);
}

}  // namespace wbu::protocol
