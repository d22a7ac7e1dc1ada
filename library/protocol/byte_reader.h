#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace wbu::protocol {

// Read-only view of bytes that came from outside (the wire or a file). Every read names its
// offset and either yields a value that lies wholly inside the bytes or nothing: no read can
// reach past what arrived.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  bool has(std::size_t offset, std::size_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }

  std::optional<std::uint8_t> u8(std::size_t offset) const {
    if (!has(offset, 1)) return std::nullopt;
    return bytes_[offset];
  }
  std::optional<std::uint16_t> be16(std::size_t offset) const {
    if (!has(offset, 2)) return std::nullopt;
    return static_cast<std::uint16_t>((bytes_[offset] << 8) | bytes_[offset + 1]);
  }
  std::optional<std::uint16_t> le16(std::size_t offset) const {
    if (!has(offset, 2)) return std::nullopt;
    return static_cast<std::uint16_t>((bytes_[offset + 1] << 8) | bytes_[offset]);
  }
  std::optional<std::uint32_t> be32(std::size_t offset) const {
    if (!has(offset, 4)) return std::nullopt;
    return (std::uint32_t{bytes_[offset]} << 24) | (std::uint32_t{bytes_[offset + 1]} << 16) |
           (std::uint32_t{bytes_[offset + 2]} << 8) | std::uint32_t{bytes_[offset + 3]};
  }

  // The bytes from offset on, at most count of them: shorter (possibly empty) where the input ends.
  std::span<const std::uint8_t> upTo(std::size_t offset, std::size_t count) const {
    if (offset >= bytes_.size()) return {};
    return bytes_.subspan(offset, std::min(count, bytes_.size() - offset));
  }

  // A fixed-width text field: the bytes before the first zero byte, at most width of them, and
  // nothing of the field where the input ends.
  std::string text(std::size_t offset, std::size_t width) const {
    std::string result;
    for (std::uint8_t byte : upTo(offset, width)) {
      if (byte == 0) break;
      result.push_back(static_cast<char>(byte));
    }
    return result;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Writers for building outgoing bytes into storage the caller sized beforehand.
inline void putBe16(std::span<std::uint8_t> out, std::size_t offset, std::uint16_t value) {
  out[offset] = static_cast<std::uint8_t>(value >> 8);
  out[offset + 1] = static_cast<std::uint8_t>(value);
}
inline void putBe32(std::span<std::uint8_t> out, std::size_t offset, std::uint32_t value) {
  putBe16(out, offset, static_cast<std::uint16_t>(value >> 16));
  putBe16(out, offset + 2, static_cast<std::uint16_t>(value));
}

}  // namespace wbu::protocol
