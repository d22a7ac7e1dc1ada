/*
 * Converts configuration items to request bodies and answers back to values. Both encoders pass
 * their separator lengths and an item writer to one shared template. Answers carry no names, so
 * decoding must be given the same items in the same order as the request.
 */
#include "protocol/values.h"

#include <algorithm>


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
                                 std::size_t sectionChangeZeros, std::size_t groupChangeZeros, PutItem putItem) {
  std::vector<std::uint8_t> body;
  putText(body, password);
  const PathItem* previous = nullptr;
  for (const PathItem& item : items) {
    // A new section repeats the group even if its name is unchanged.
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

}  // namespace

std::vector<std::uint8_t> encodeGetValues(std::string_view password, std::span<const PathItem> items) {
  return encode(password, items, 2, 1, [](std::vector<std::uint8_t>& body, const PathItem& item) {
    putText(body, item.name);
  });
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
  // A single zero byte is not a refusal but one empty text.
  if (data.size() == 1 && data[0] != 0) return static_cast<Status>(data[0]);
  std::size_t offset = 0;
  for (PathItem& item : items) {
    // After an unterminated last text the offset is one past the data; the clamp keeps subspan
    // valid and leaves the remaining items empty.
    const auto rest = data.subspan(std::min(offset, data.size()));
    const auto end = std::find(rest.begin(), rest.end(), std::uint8_t{0});
    const auto length = static_cast<std::size_t>(end - rest.begin());
    item.value.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(std::min(length, kMaxValueLength)));
    // Advances by the full length, even when the stored value was cut, to land on the next text.
    offset += length + 1;
  }
  return Status::Success;
}

std::string textUpToZero(std::span<const std::uint8_t> data) {
  const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
  return std::string(data.begin(), end);
}

}  // namespace wbu::protocol
