#pragma once

// Entry points of an in-process server module. A module includes this header so its
// definitions are checked against these signatures and exported despite
// -fvisibility=hidden (on Windows its .def file exports them); the loaders use the function
// types to call them.

#include "com/types.h"

#if defined(__GNUC__) && !defined(_WIN32)
#define WBU_SERVER_EXPORT __attribute__((visibility("default")))
#else
#define WBU_SERVER_EXPORT
#endif

namespace wbu::com {

using DllGetClassObjectFn = HRESULT WBU_STDMETHODCALLTYPE(const CLSID& clsid, const IID& iid, void** object);
using DllCanUnloadNowFn = HRESULT WBU_STDMETHODCALLTYPE();
using DllRegisterServerFn = HRESULT WBU_STDMETHODCALLTYPE();

}  // namespace wbu::com

extern "C" {
// Hands out the class factory for clsid, queried for iid (normally IID_IClassFactory).
WBU_SERVER_EXPORT HRESULT WBU_STDMETHODCALLTYPE DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                  void** object);
// S_OK when no object or server lock is outstanding and the module may be unloaded.
WBU_SERVER_EXPORT HRESULT WBU_STDMETHODCALLTYPE DllCanUnloadNow();
WBU_SERVER_EXPORT HRESULT WBU_STDMETHODCALLTYPE DllRegisterServer();
WBU_SERVER_EXPORT HRESULT WBU_STDMETHODCALLTYPE DllUnregisterServer();
}
