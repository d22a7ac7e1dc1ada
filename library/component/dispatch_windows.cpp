// Late binding on Windows, driven by the type library the module carries: names, argument types
// and coercion are the system's, exactly as every other dual interface has them.
// windows.h comes first: the headers after it build on it.
// clang-format off
#include <windows.h>
#include <oleauto.h>
// clang-format on

#include <memory>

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

// The description of the method with this dispatch id; released with the object.
class MethodDescription {
 public:
  MethodDescription(ITypeInfo& description, DISPID dispId) : description_(description) {
    TYPEATTR* attributes = nullptr;
    if (FAILED(description.GetTypeAttr(&attributes))) return;
    for (UINT index = 0; index < attributes->cFuncs && method_ == nullptr; ++index) {
      FUNCDESC* method = nullptr;
      if (FAILED(description.GetFuncDesc(index, &method))) continue;
      if (method->memid == dispId && method->invkind == INVOKE_FUNC) {
        method_ = method;
      } else {
        description.ReleaseFuncDesc(method);
      }
    }
    description.ReleaseTypeAttr(attributes);
  }
  ~MethodDescription() {
    if (method_ != nullptr) description_.ReleaseFuncDesc(method_);
  }
  MethodDescription(const MethodDescription&) = delete;
  MethodDescription& operator=(const MethodDescription&) = delete;

  const FUNCDESC* get() const { return method_; }

 private:
  ITypeInfo& description_;
  FUNCDESC* method_ = nullptr;
};

// Script engines pass every variable by reference as a VARIANT (VT_BYREF | VT_VARIANT), whatever
// the method declares, and DispInvoke wants the declared type. ScriptArguments stands in values of
// the declared types for the call and writes what the method returned through a pointer parameter
// back into the caller's variants, as a script expects of a by-reference argument.
class ScriptArguments {
 public:
  // Prepares the parameters to call with: params itself when no argument needs adapting.
  void adapt(ITypeInfo& description, DISPID dispId, const DISPPARAMS& params) {
    call_ = params;
    bool byReference = false;
    for (UINT i = 0; i < params.cArgs; ++i)
      byReference = byReference || params.rgvarg[i].vt == (VT_BYREF | VT_VARIANT);
    if (!byReference) return;
    const MethodDescription method(description, dispId);
    if (method.get() == nullptr) return;  // DispInvoke reports the unknown member itself

    arguments_ = std::make_unique<VARIANTARG[]>(params.cArgs);
    results_ = std::make_unique<Result[]>(params.cArgs);
    call_.rgvarg = arguments_.get();
    for (UINT i = 0; i < params.cArgs; ++i) {
      VARIANTARG& argument = arguments_[i];
      argument = params.rgvarg[i];
      if (argument.vt != (VT_BYREF | VT_VARIANT) || argument.pvarVal == nullptr) continue;
      // Arguments come last first; named ones carry their parameter's position.
      const UINT position =
          i < params.cNamedArgs ? static_cast<UINT>(params.rgdispidNamedArgs[i]) : params.cArgs - 1 - i;
      if (position >= static_cast<UINT>(method.get()->cParams)) continue;
      const TYPEDESC& declared = method.get()->lprgelemdescParam[position].tdesc;
      VARIANT* const callers = params.rgvarg[i].pvarVal;
      if (declared.vt != VT_PTR) {
        argument = *callers;  // by value: the variable's value, still owned by the caller
        continue;
      }
      // The method only writes a pointed-to parameter: it starts empty (0, a null BSTR). The
      // system's Invoke passes a 32-bit integer parameter as VT_I4.
      Result& result = results_[i];
      result.value.vt = declared.lptdesc->vt == VT_INT ? VARTYPE{VT_I4} : declared.lptdesc->vt;
      result.value.llVal = 0;
      result.callers = callers;
      argument.vt = static_cast<VARTYPE>(VT_BYREF | result.value.vt);
      argument.byref = &result.value.llVal;  // the value's storage, whatever its type
    }
  }

  DISPPARAMS* parameters() { return &call_; }

  // Hands what the method wrote to the caller's variables; a failed call leaves them as they were.
  void writeBack() {
    if (!results_) return;
    for (UINT i = 0; i < call_.cArgs; ++i) {
      Result& result = results_[i];
      if (result.callers == nullptr) continue;
      ::VariantClear(result.callers);
      *result.callers = result.value;
      ::VariantInit(&result.value);
      result.callers = nullptr;
    }
  }

 private:
  struct Result {
    Result() { ::VariantInit(&value); }
    ~Result() { ::VariantClear(&value); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    VARIANT value;
    VARIANT* callers = nullptr;
  };

  DISPPARAMS call_{};
  std::unique_ptr<VARIANTARG[]> arguments_;
  std::unique_ptr<Result[]> results_;
};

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
  if (params == nullptr) return E_POINTER;
  ScriptArguments arguments;
  arguments.adapt(*description, dispId, *params);
  const HRESULT invoked =
      ::DispInvoke(&talk, description, dispId, flags, arguments.parameters(), result, excepInfo, argErr);
  if (SUCCEEDED(invoked)) arguments.writeBack();
  return invoked;
}

}  // namespace wbu::component::dispatch
