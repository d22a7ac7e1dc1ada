#pragma once

// The COM vocabulary: the platform's own on Windows, our stand-in elsewhere. Code above the
// platform layer names only what both give (HRESULT, GUID, BSTR, OLECHAR, UINT, IUnknown,
// IDispatch, ...) and writes BSTR text with OLESTR and OleString, never with a character type
// of its own: OLECHAR is wchar_t on Windows and char16_t here.

#include <optional>
#include <string>
#include <string_view>

#include "com/export.h"

#if defined(_WIN32)
// windows.h comes first: the headers after it build on it.
// clang-format off
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
// clang-format on
#define WBU_STDMETHODCALLTYPE STDMETHODCALLTYPE
#else
#include "com/standin_types.h"
#endif

namespace wbu::com {

// Text in BSTR units.
using OleString = std::basic_string<OLECHAR>;
using OleStringView = std::basic_string_view<OLECHAR>;

// Registry form "{FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEB}". Parsing accepts either hex
// case; anything else (missing braces, wrong length, stray characters) is rejected.
WBU_OLE_API std::optional<GUID> parseGuid(std::string_view text);
// Always upper-case hex, braces included.
WBU_OLE_API std::string formatGuid(const GUID& guid);

}  // namespace wbu::com
