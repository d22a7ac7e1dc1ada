// ANSI text on Windows: the system's code page, as the platform's own "A" functions use it.
#include <windows.h>

#include <limits>

#include "com/ansi.h"
#include "com/bstr.h"

namespace wbu::com {

std::string toAnsi(const OLECHAR* text, UINT len) {
  // WideCharToMultiByte treats a zero length as an error, so empty text returns early.
  if (text == nullptr || len == 0) return {};
  // The first call only measures: the code page may need several bytes per character, so len
  // cannot size the buffer. With an explicit length, no terminator is counted.
  const int length =
      ::WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(len), ansi.data(), length, nullptr, nullptr);
  return ansi;
}

std::string toAnsi(BSTR text) { return toAnsi(text, SysStringLen(text)); }

BSTR bstrFromAnsi(std::string_view text) {
  // The system call takes its length as an int.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return nullptr;
  // Empty text gives an allocated empty string, not null, because null tells the caller of
  // failure.
  if (text.empty()) return ::SysAllocStringLen(nullptr, 0);
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  BSTR result = ::SysAllocStringLen(nullptr, static_cast<UINT>(length));
  if (result == nullptr) return nullptr;
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result, length);
  return result;
}

}  // namespace wbu::com
