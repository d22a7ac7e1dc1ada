#pragma once

// The COM vocabulary for platforms without COM. Only what a dual interface with INT, INT*,
// BSTR and BSTR* parameters needs; names, types and slot orders follow the platform so that
// component code reads the same on either side. Included through com/types.h only.

#include <cstdint>

#include "com/export.h"

#define WBU_STDMETHODCALLTYPE

using HRESULT = int32_t;
using ULONG = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using BOOL = int32_t;
using DISPID = int32_t;
using LCID = uint32_t;
using WORD = uint16_t;
using VARTYPE = uint16_t;
// char16_t rather than wchar_t: wchar_t is 32 bits here, BSTRs are UTF-16.
using OLECHAR = char16_t;
using BSTR = OLECHAR*;
// A literal of OLECHARs.
#define OLESTR(text) u##text

// Written as the unsigned 32-bit values everyone quotes; the cast wraps them into HRESULT.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_READREGDB = static_cast<HRESULT>(0x80040150u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);

// Operating-system error codes folded into HRESULTs, as activation reports them.
constexpr uint32_t ERROR_MOD_NOT_FOUND = 126;
constexpr uint32_t ERROR_PROC_NOT_FOUND = 127;

constexpr HRESULT HRESULT_FROM_WIN32(uint32_t error) {
  return error == 0 ? S_OK : static_cast<HRESULT>((error & 0xFFFFu) | 0x80070000u);
}

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];

  friend bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;

// Namespace-scope constexpr has internal linkage, so a server module never carries
// a process-unique copy that would pin it in memory after dlclose.
constexpr IID IID_NULL{0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

constexpr WORD DISPATCH_METHOD = 1;
constexpr WORD DISPATCH_PROPERTYGET = 2;
constexpr DISPID DISPID_UNKNOWN = -1;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_BYREF = 0x4000;

struct VARIANT {
  VARTYPE vt;
  union {
    int32_t lVal;
    BSTR bstrVal;
    int32_t* plVal;
    BSTR* pbstrVal;
  };
};

// rgvarg holds the arguments last to first, the order late-bound callers push them.
struct DISPPARAMS {
  VARIANT* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

// Filled by Invoke when it returns DISP_E_EXCEPTION; the caller frees the strings.
struct EXCEPINFO {
  WORD wCode;
  BSTR bstrSource;
  BSTR bstrDescription;
  HRESULT scode;
};

extern "C" {
WBU_OLE_API void VariantInit(VARIANT* variant);
// Frees a BSTR the variant owns (VT_BSTR); by-reference values belong to someone else.
WBU_OLE_API HRESULT VariantClear(VARIANT* variant);
}

// No virtual destructor: the vtable slot order is the binary contract between
// separately built modules. Objects are destroyed only through Release.
struct IUnknown {
  virtual HRESULT WBU_STDMETHODCALLTYPE QueryInterface(const IID& iid, void** object) = 0;
  virtual ULONG WBU_STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG WBU_STDMETHODCALLTYPE Release() = 0;

 protected:
  ~IUnknown() = default;
};

// Type information is not offered here: GetTypeInfoCount answers 0, so nobody asks for one.
struct ITypeInfo;

struct IDispatch : IUnknown {
  virtual HRESULT WBU_STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT WBU_STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** typeInfo) = 0;
  virtual HRESULT WBU_STDMETHODCALLTYPE GetIDsOfNames(const IID& iid, OLECHAR** names, UINT count, LCID lcid,
                                                      DISPID* dispIds) = 0;
  virtual HRESULT WBU_STDMETHODCALLTYPE Invoke(DISPID dispId, const IID& iid, LCID lcid, WORD flags,
                                               DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                                               UINT* argErr) = 0;

 protected:
  ~IDispatch() = default;
};

struct IClassFactory : IUnknown {
  virtual HRESULT WBU_STDMETHODCALLTYPE CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
  virtual HRESULT WBU_STDMETHODCALLTYPE LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};
