#pragma once

// The interface and class served by the test server module (test_server.cpp).

#include "com/types.h"

constexpr CLSID CLSID_TestGreeter{
    0x5E1D0A3C, 0x7B21, 0x4C4E, {0x9A, 0x55, 0x0B, 0x6F, 0x3D, 0x21, 0xC8, 0x14}};
constexpr IID IID_ITestGreeter{0x8F0C6B2E, 0x41D7, 0x4F0A, {0xB3, 0x9E, 0x62, 0x17, 0xAA, 0x04, 0x5D, 0x93}};

struct ITestGreeter : IUnknown {
  // greeting = "Hello, " + name; allocated by the server, freed by the caller.
  virtual HRESULT WBU_STDMETHODCALLTYPE Greet(BSTR name, BSTR* greeting) = 0;

 protected:
  ~ITestGreeter() = default;
};
