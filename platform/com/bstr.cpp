/*
 * Implements BSTR allocation on malloc, with the byte count, characters and terminator in one
 * block. Callers hold a pointer just past the count, and freeing or measuring steps back from it
 * to the block's start. Only pointers made by these allocators may therefore be passed back in.
 */
#include "com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr std::size_t kPrefixBytes = sizeof(uint32_t);

// The text must not be null; both callers check first.
std::byte* blockOf(BSTR text) { return reinterpret_cast<std::byte*>(text) - kPrefixBytes; }

}  // namespace

extern "C" {

// Copies up to the first zero unit; text with embedded zeros needs SysAllocStringLen.
BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  return SysAllocStringLen(text, static_cast<uint32_t>(std::char_traits<OLECHAR>::length(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, uint32_t len) {
  // The prefix counts bytes in 32 bits, which caps the length below 2^31 characters.
  constexpr uint32_t kMaxLen = (std::numeric_limits<uint32_t>::max() - kPrefixBytes) / sizeof(OLECHAR) - 1;
  // The limit is 2147483644 characters, which keeps prefix, text and terminator together within 32
  // bits.
  if (len > kMaxLen) return nullptr;
  const uint32_t byteLength = len * static_cast<uint32_t>(sizeof(OLECHAR));
  // Three characters take 4 + 6 + 2 = 12 bytes, and the prefix stores 6: the terminator is not
  // counted.
  auto* block = static_cast<std::byte*>(std::malloc(kPrefixBytes + byteLength + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &byteLength, kPrefixBytes);
  auto* chars = reinterpret_cast<OLECHAR*>(block + kPrefixBytes);
  // Zero rather than leave garbage when the caller only wants a buffer to fill.
  if (text == nullptr) {
    std::memset(chars, 0, byteLength);
  } else {
    std::memcpy(chars, text, byteLength);
  }
  chars[len] = u'\0';
  return chars;
}

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(blockOf(text));
}

uint32_t SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  uint32_t byteLength = 0;
  std::memcpy(&byteLength, blockOf(text), kPrefixBytes);
  return byteLength / static_cast<uint32_t>(sizeof(OLECHAR));
}

}  // extern "C"
