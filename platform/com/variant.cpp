/*
 * Resets variants to empty; clearing frees a BSTR before the reset drops its pointer, so a
 * repeated clear is harmless.
 */
#include "com/bstr.h"
#include "com/types.h"

extern "C" {

void VariantInit(VARIANT* variant) {
  if (variant == nullptr) return;
  variant->vt = VT_EMPTY;
  variant->plVal = nullptr;
}

HRESULT VariantClear(VARIANT* variant) {
  if (variant == nullptr) return E_POINTER;
  if (variant->vt == VT_BSTR) SysFreeString(variant->bstrVal);
  VariantInit(variant);
  return S_OK;
}

}  // extern "C"
