/*
 * Converts component records between their 16 wire bytes and host-order fields, and compares them.
 * Kind and aux are big-endian in both directions; the kind then picks the byte order of the
 * remaining fields. Since reading and writing pick alike, a record read and written again gives
 * the same bytes.
 */
#include "protocol/component_record.h"

namespace wbu::protocol {
namespace {

std::uint16_t be16(std::span<const std::uint8_t, ComponentRecord::kSize> b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
// The bytes 0x12 0x34 give 0x3412 here and 0x1234 through be16.
std::uint16_t le16(std::span<const std::uint8_t, ComponentRecord::kSize> b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at + 1] << 8) | b[at]);
}
void putBe(std::array<std::uint8_t, ComponentRecord::kSize>& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v >> 8);
  out[at + 1] = static_cast<std::uint8_t>(v);
}
void putLe(std::array<std::uint8_t, ComponentRecord::kSize>& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

bool isKnown(std::uint16_t kind) { return kind >= 256 && kind <= 258; }

}  // namespace

ComponentRecord ComponentRecord::fromNetwork(std::span<const std::uint8_t, kSize> bytes) {
  ComponentRecord record;
  record.kind = be16(bytes, 0);
  record.aux = be16(bytes, 2);
  // The kind must be decoded before this choice, and toNetwork has to make the same one, or
  // records of unknown kinds would go out with swapped bytes.
  const auto read = isKnown(record.kind) ? be16 : le16;
  record.component = read(bytes, 4);
  record.variant = read(bytes, 6);
  record.major = read(bytes, 8);
  record.minor = read(bytes, 10);
  record.extra = {read(bytes, 12), read(bytes, 14)};
  return record;
}

std::array<std::uint8_t, ComponentRecord::kSize> ComponentRecord::toNetwork() const {
  std::array<std::uint8_t, kSize> bytes{};
  putBe(bytes, 0, kind);
  putBe(bytes, 2, aux);
  const auto write = isKnown(kind) ? putBe : putLe;
  write(bytes, 4, component);
  write(bytes, 6, variant);
  write(bytes, 8, major);
  write(bytes, 10, minor);
  write(bytes, 12, extra[0]);
  write(bytes, 14, extra[1]);
  return bytes;
}

bool ComponentRecord::isKnownKind() const { return isKnown(kind); }

bool sameComponent(const ComponentRecord& a, const ComponentRecord& b) {
  if (a.kind != b.kind) return false;
  switch (static_cast<ComponentKind>(a.kind)) {
    case ComponentKind::Hardware:
    case ComponentKind::Product:
      return a.component == b.component && a.variant == b.variant && a.major == b.major;
    // Minor counts for software alone: versions 1.2 and 1.3 differ here but are equal for hardware
    // and products.
    case ComponentKind::Software:
      return a.component == b.component && a.variant == b.variant && a.major == b.major && a.minor == b.minor;
  }
  return true;
}

}  // namespace wbu::protocol
