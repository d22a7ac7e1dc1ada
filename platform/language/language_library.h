#pragma once

// The optional language library: a module named Language.DLL that exports
//
//   int16_t GetResourceString(int32_t id, char* buffer, int32_t size)
//
// which writes the text for `id` into `buffer` as a NUL-terminated Windows-1252 string and
// returns non-zero, or returns zero when it has no text for `id`. The manager asks it first for
// every UI text and falls back to its built-in table.
//
// LanguageLibrary is the seam between that lookup (manager/core) and the loading of the module
// (LanguageDll, or a scripted stand-in in tests).

#include <cstdint>
#include <span>

// The calling convention of GetResourceString: stdcall on 32-bit Windows, where the library
// comes from; on every other target stdcall does not exist and the platform's C convention is
// the one.
#if defined(_WIN32) && !defined(_WIN64)
#define WBU_LANGUAGE_CALL __stdcall
#else
#define WBU_LANGUAGE_CALL
#endif

// What a language library marks its GetResourceString with.
#if defined(_WIN32)
#define WBU_LANGUAGE_EXPORT __declspec(dllexport)
#else
#define WBU_LANGUAGE_EXPORT __attribute__((visibility("default")))
#endif

namespace wbu::platform {

using GetResourceStringFn = int16_t(WBU_LANGUAGE_CALL*)(int32_t id, char* buffer, int32_t size);

inline constexpr const char* kLanguageLibraryFileName = "Language.DLL";
inline constexpr const char* kGetResourceStringName = "GetResourceString";

enum class LanguageLoad : uint8_t {
  Called,           // GetResourceString ran; its result is in LanguageCall::result
  NotFound,         // there is no library file
  NotLoadable,      // the file is there but does not load as a library
  FunctionMissing,  // the library loaded but has no GetResourceString
};

struct LanguageCall {
  LanguageLoad load = LanguageLoad::NotFound;
  int16_t result = 0;  // GetResourceString's result; only when load is Called
};

class LanguageLibrary {
 public:
  virtual ~LanguageLibrary() = default;

  // Loads the library when it is not loaded yet and calls GetResourceString with the buffer and
  // its size. Every failure is reported, none is remembered: the next call tries again.
  virtual LanguageCall GetResourceString(int32_t id, std::span<char> buffer) = 0;
};

}  // namespace wbu::platform
