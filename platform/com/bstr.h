#pragma once

// BSTR allocation: the platform's own on Windows. The stand-in keeps its layout: a 4-byte
// length in BYTES, then the UTF-16 characters, then one zero unit; the BSTR points at the first
// character. Every BSTR is allocated and freed inside libWbuOle, so a string made by a
// component can be freed by its caller and the other way round.

#include <cstdint>
#include <new>
#include <string_view>
#include <utility>

#include "com/export.h"
#include "com/types.h"

#if !defined(_WIN32)
extern "C" {
// Null in, null out. Null also on allocation failure.
WBU_OLE_API BSTR SysAllocString(const OLECHAR* text);
// Copies len units (embedded zeros included); a null source gives len zero units to fill in.
WBU_OLE_API BSTR SysAllocStringLen(const OLECHAR* text, UINT len);
WBU_OLE_API void SysFreeString(BSTR text);
// Length in characters; 0 for null.
WBU_OLE_API UINT SysStringLen(BSTR text);
}
#endif

namespace wbu::com {

// Owns one BSTR. Move-only.
class Bstr {
 public:
  Bstr() = default;
  // Copies text; throws std::bad_alloc when the allocation fails.
  explicit Bstr(OleStringView text) : value_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
    if (value_ == nullptr) throw std::bad_alloc();
  }
  // Takes ownership of a string someone handed over.
  static Bstr adopt(BSTR owned) noexcept {
    Bstr result;
    result.value_ = owned;
    return result;
  }

  Bstr(Bstr&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  Bstr& operator=(Bstr&& other) noexcept {
    if (this != &other) {
      SysFreeString(value_);
      value_ = std::exchange(other.value_, nullptr);
    }
    return *this;
  }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(value_); }

  BSTR get() const noexcept { return value_; }
  UINT length() const noexcept { return SysStringLen(value_); }
  OleStringView view() const noexcept { return {value_ == nullptr ? OLESTR("") : value_, length()}; }

  // Gives up ownership; the caller frees the result.
  BSTR release() noexcept { return std::exchange(value_, nullptr); }

  // For BSTR* out-parameters: frees what is held now, so a callee can write a fresh string.
  BSTR* out() noexcept {
    SysFreeString(std::exchange(value_, nullptr));
    return &value_;
  }

 private:
  BSTR value_ = nullptr;
};

}  // namespace wbu::com
