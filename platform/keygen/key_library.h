#pragma once

// The pass-phrase key library: a module named Qelvox.dll that exports
//
//   void KeyGen(const char* phrase, unsigned char* key1, unsigned char* key2, unsigned char* key3,
//               unsigned char* key4, int32_t keyLength)
//
// which derives the four WEP keys of a pass phrase the way the bridges' own set-up does, so a
// phrase typed in the manager gives the keys the bridge derives from it.
//
// - `phrase` is NUL-terminated, in the Windows ANSI code page; its bytes are taken as they are.
// - Each key buffer holds keyLength bytes and a NUL and arrives zero-filled; KeyGen writes
//   keyLength bytes into each. keyLength 5 is 40-bit WEP, 13 is 128-bit WEP; for any other
//   keyLength, or a null pointer, it writes nothing.
//
// 40-bit: the phrase is folded into a 32-bit seed (byte i XORed in at bits 8*(i%4)); then 20
// times seed = seed * 0x343FD + 0x269EC3 (mod 2^32), each giving the key byte (seed >> 16) & 0xFF.
// Keys 1-4 are bytes 0-4, 5-9, 10-14 and 15-19. The empty phrase is seed 0.
//
// 128-bit: the phrase is repeated to fill 64 bytes; key 1 is the first 13 bytes of their MD5.
// Keys 2-4 have no common rule; ours: key n is the first 13 bytes of the MD5 of the same 64 bytes
// followed by the decimal digit n (65 bytes), so the four keys differ for every phrase, however
// long. The empty phrase fills nothing: its 64 bytes are zeros.
//
// KeyLibrary is the seam between the key dialog and the loading of the module (QelvoxDll, or a
// stand-in in tests).

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// The calling convention of KeyGen: stdcall on 32-bit Windows, where the library comes from; on
// every other target stdcall does not exist and the platform's C convention is the one.
#if defined(_WIN32) && !defined(_WIN64)
#define WBU_KEYGEN_CALL __stdcall
#else
#define WBU_KEYGEN_CALL
#endif

// What a key library marks its KeyGen with.
#if defined(_WIN32)
#define WBU_KEYGEN_EXPORT __declspec(dllexport)
#else
#define WBU_KEYGEN_EXPORT __attribute__((visibility("default")))
#endif

namespace wbu::platform {

using KeyGenFn = void(WBU_KEYGEN_CALL*)(const char* phrase, unsigned char* key1, unsigned char* key2,
                                        unsigned char* key3, unsigned char* key4, int32_t keyLength);

inline constexpr const char* kKeyLibraryFileName = "Qelvox.dll";
inline constexpr const char* kKeyGenName = "KeyGen";

inline constexpr int32_t kKeyLength40 = 5;    // bytes of a 40-bit WEP key
inline constexpr int32_t kKeyLength128 = 13;  // bytes of a 128-bit WEP key

enum class KeyGenLoad : uint8_t {
  Called,           // KeyGen ran; the keys are in KeyGenCall::keys
  NotFound,         // there is no library file
  NotLoadable,      // the file is there but does not load as a library
  FunctionMissing,  // the library loaded but has no KeyGen
};

struct KeyGenCall {
  KeyGenLoad load = KeyGenLoad::NotFound;
  // Keys 1-4, keyLength bytes each (none for a negative keyLength); only when load is Called.
  // A keyLength the library does not know leaves them zero.
  std::array<std::vector<uint8_t>, 4> keys{};
};

class KeyLibrary {
 public:
  virtual ~KeyLibrary() = default;

  // Loads the library when it is not loaded yet and calls KeyGen with `ansiPhrase` (Windows-1252
  // bytes; it ends at its first NUL, as the library reads a C string) and four zero-filled buffers
  // of keyLength + 1 bytes. keyLength is a key size in bytes, kKeyLength40 or kKeyLength128; the
  // buffers are made that large. Every failure is reported, none is remembered: the next call
  // tries again.
  virtual KeyGenCall KeyGen(std::string_view ansiPhrase, int32_t keyLength) = 0;
};

}  // namespace wbu::platform
