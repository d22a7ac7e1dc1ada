#pragma once

#include <span>

#include "component/iwbutalk.h"

// The table that late binding answers from where the platform has no type libraries.
namespace wbu::component::dispatch {

using Invoker = HRESULT (*)(IWbuTalk& talk, const DISPPARAMS& params, UINT* argErr, HRESULT& methodResult);

struct Method {
  DISPID id;
  com::OleStringView name;
  Invoker invoker;
};

// Every method of the interface, in slot order.
std::span<const Method> methods();

}  // namespace wbu::component::dispatch
