// Late binding on Windows, driven by the type library the module carries: names, argument types
// and coercion are the system's, exactly as every other dual interface has them.
// windows.h comes first: the headers after it build on it.
// clang-format off
#include <windows.h>
#include <oleauto.h>
// clang-format on

#include "com/activation.h"
#include "com/wide_text.h"
#include "component/dispatch.h"

namespace wbu::component::dispatch {
namespace {

// The description of IWbuTalk from type library 1 of this module, loaded at its first use and
// kept for the life of the module; null when it cannot be loaded.
ITypeInfo* interfaceDescription() {
  static ITypeInfo* const description = []() -> ITypeInfo* {
    const auto path = com::registerModulePath(reinterpret_cast<const void*>(&interfaceDescription));
    if (!path) return nullptr;
    ITypeLib* library = nullptr;
    if (FAILED(::LoadTypeLibEx(com::wideFromUtf8(*path).c_str(), REGKIND_NONE, &library))) return nullptr;
    ITypeInfo* found = nullptr;
    if (FAILED(library->GetTypeInfoOfGuid(IID_IWbuTalk, &found))) found = nullptr;
    library->Release();
    return found;
  }();
  return description;
}

}  // namespace

HRESULT typeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = interfaceDescription() == nullptr ? 0 : 1;
  return S_OK;
}

HRESULT typeInfo(UINT index, LCID, ITypeInfo** typeInfo) {
  if (typeInfo == nullptr) return E_POINTER;
  *typeInfo = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  ITypeInfo* description = interfaceDescription();
  if (description == nullptr) return TYPE_E_CANTLOADLIBRARY;
  description->AddRef();
  *typeInfo = description;
  return S_OK;
}

HRESULT idsOfNames(OLECHAR** names, UINT count, LCID, DISPID* dispIds) {
  ITypeInfo* description = interfaceDescription();
  if (description == nullptr) return TYPE_E_CANTLOADLIBRARY;
  return ::DispGetIDsOfNames(description, names, count, dispIds);
}

HRESULT invoke(IWbuTalk& talk, DISPID dispId, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
               EXCEPINFO* excepInfo, UINT* argErr) {
  ITypeInfo* description = interfaceDescription();
  if (description == nullptr) return TYPE_E_CANTLOADLIBRARY;
  return ::DispInvoke(&talk, description, dispId, flags, params, result, excepInfo, argErr);
}

}  // namespace wbu::component::dispatch
