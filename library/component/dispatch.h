#pragma once

#include <span>
#include <string_view>

#include "component/iwbutalk.h"

// Late binding of IWbuTalk: names to dispatch ids, and Invoke by id with the arguments in
// VARIANTs, as scripting callers use the interface.
namespace wbu::component::dispatch {

using Invoker = HRESULT (*)(IWbuTalk& talk, const DISPPARAMS& params, uint32_t* argErr,
                            HRESULT& methodResult);

struct Method {
  DISPID id;
  std::u16string_view name;
  Invoker invoker;
};

// Every method of the interface, in slot order.
std::span<const Method> methods();

HRESULT idsOfNames(OLECHAR** names, uint32_t count, DISPID* dispIds);

// A method that fails comes back as DISP_E_EXCEPTION with its result in the EXCEPINFO.
HRESULT invoke(IWbuTalk& talk, DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result,
               EXCEPINFO* excepInfo, uint32_t* argErr);

}  // namespace wbu::component::dispatch
