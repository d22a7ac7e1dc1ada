#pragma once

#include "component/iwbutalk.h"

// Late binding of IWbuTalk, as scripting callers use the interface: names to dispatch ids, and
// Invoke by id with the arguments in VARIANTs. On Windows the type library in the module drives
// it; elsewhere our own table of the methods does (dispatch_table.h).
namespace wbu::component::dispatch {

// How many type descriptions the object offers (GetTypeInfoCount), and the one there is.
HRESULT typeInfoCount(UINT* count);
HRESULT typeInfo(UINT index, LCID lcid, ITypeInfo** typeInfo);

HRESULT idsOfNames(OLECHAR** names, UINT count, LCID lcid, DISPID* dispIds);

// A method that fails comes back as DISP_E_EXCEPTION with its result in the EXCEPINFO.
HRESULT invoke(IWbuTalk& talk, DISPID dispId, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
               EXCEPINFO* excepInfo, UINT* argErr);

}  // namespace wbu::component::dispatch
