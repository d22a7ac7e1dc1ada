#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace wbu::protocol {

enum class ComponentKind : std::uint16_t { Hardware = 256, Product = 257, Software = 258 };

// A hardware, product or software component as bridges and firmware images describe it:
// 16 bytes, big-endian on the wire and in files, kept here in host order.
struct ComponentRecord {
  std::uint16_t kind = 0;
  std::uint16_t aux = 0;
  std::uint16_t component = 0;
  std::uint16_t variant = 0;
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::array<std::uint16_t, 2> extra{};  // a hardware record's 32-bit value is extra[0] << 16 | extra[1]

  static constexpr std::size_t kSize = 16;

  // Converts from the wire. Only the three known kinds have their fields converted; for any
  // other kind the remaining fields stay as the bytes lie, which reads them low byte first.
  static ComponentRecord fromNetwork(std::span<const std::uint8_t, kSize> bytes);
  std::array<std::uint8_t, kSize> toNetwork() const;

  bool isKnownKind() const;
};

// The equality rule of component matching: kinds equal, then the fields that the kind makes
// significant (none for unknown kinds).
bool sameComponent(const ComponentRecord& a, const ComponentRecord& b);

}  // namespace wbu::protocol
