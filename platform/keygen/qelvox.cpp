// Qelvox.dll, the pass-phrase key library: KeyGen derives the four WEP keys of a phrase as the
// bridges' own set-up does (the rules are in key_library.h).

#include <openssl/evp.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "keygen/key_library.h"

namespace {

using Keys = std::array<unsigned char*, 4>;

void keys40(std::string_view phrase, const Keys& keys) {
  uint32_t seed = 0;
  for (std::size_t i = 0; i < phrase.size(); ++i) {
    // Through unsigned char: a byte above 0x7F must not spread its sign into the other seed bytes.
    seed ^= static_cast<uint32_t>(static_cast<unsigned char>(phrase[i])) << (8 * (i % 4));
  }
  for (unsigned char* key : keys) {
    for (int32_t i = 0; i < wbu::platform::kKeyLength40; ++i) {
      seed = seed * 0x343FDu + 0x269EC3u;
      key[i] = static_cast<unsigned char>((seed >> 16) & 0xFFu);
    }
  }
}

// The first 13 bytes of the MD5 of `data` into `key`. Should MD5 be unavailable (a FIPS-only
// configuration), the key stays zero, which the key dialog refuses, rather than becoming one the
// bridge would not derive.
void md5Key(std::span<const unsigned char> data, unsigned char* key) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_md5(), nullptr) != 1 ||
      size < static_cast<unsigned int>(wbu::platform::kKeyLength128)) {
    return;
  }
  std::memcpy(key, digest.data(), static_cast<std::size_t>(wbu::platform::kKeyLength128));
}

void keys128(std::string_view phrase, const Keys& keys) {
  // The phrase repeated over 64 bytes (zeros for the empty phrase), and one more byte for the
  // digit of keys 2-4: appended after the 64 bytes rather than to the phrase, where a phrase of
  // 64 bytes or more would push it out and give four equal keys.
  std::array<unsigned char, 65> block{};
  if (!phrase.empty()) {
    for (std::size_t i = 0; i < 64; ++i) block[i] = static_cast<unsigned char>(phrase[i % phrase.size()]);
  }
  md5Key(std::span(block).first(64), keys[0]);
  for (std::size_t n = 2; n <= keys.size(); ++n) {
    block[64] = static_cast<unsigned char>('0' + n);
    md5Key(block, keys[n - 1]);
  }
}

}  // namespace

extern "C" WBU_KEYGEN_EXPORT void WBU_KEYGEN_CALL KeyGen(const char* phrase, unsigned char* key1,
                                                         unsigned char* key2, unsigned char* key3,
                                                         unsigned char* key4, int32_t keyLength) {
  if (phrase == nullptr || key1 == nullptr || key2 == nullptr || key3 == nullptr || key4 == nullptr) return;
  const Keys keys{key1, key2, key3, key4};
  if (keyLength == wbu::platform::kKeyLength40) {
    keys40(phrase, keys);
  } else if (keyLength == wbu::platform::kKeyLength128) {
    keys128(phrase, keys);
  }
}

static_assert(std::is_same_v<decltype(&KeyGen), wbu::platform::KeyGenFn>);
