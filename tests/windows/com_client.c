/* A C client of the registered WbuCore.dll, as administrators' own programs use it: activation by
 * class id, every method group through the virtual table, late binding through IDispatch by
 * dispatch id and by name, and creation inside an aggregate. It runs against simulated bridges with the
 * factory password "public" and firmware 1.05 (wbusim --count 2) and prints one line per failed check, then
 * "N passed, N failed".
 *
 *   wbu_com_client activate         create the object and release it; prints the HRESULT on failure
 *   wbu_com_client all IMAGE        every check; IMAGE takes firmware 1.x to 1.06
 *   wbu_com_client module DLL       the module's identity as installers and clients read it, without
 *                                   registration: version block, resources, type library, exports */
#define COBJMACROS
/* windows.h comes first: the headers after it build on it. */
// clang-format off
#include <windows.h>
#include <oleauto.h>
// clang-format on
#include <stdio.h>
#include <string.h>

#include "wbucore.h"

// The checks compare with this exact value rather than use FAILED, so another error code counts as
// a failed check.
static const HRESULT kFailure = (HRESULT)0x80000000;

static int passed;
static int failed;

static void check(int condition, const char* what, int line) {
  if (condition) {
    ++passed;
  } else {
    ++failed;
    printf("FAILED (line %d): %s\n", line, what);
  }
}
// The condition is evaluated once, so it may be a call with side effects. As a macro, it passes on
// the line of the check itself and its source text.
#define CHECK(condition) check((condition) != 0, #condition, __LINE__)

/* Text of a BSTR result in UTF-8, freed with the BSTR; "" for null. */
static char text[1024];
// The result lives in one shared buffer that the next call overwrites, so use it before calling
// again. The BSTR is gone afterwards, which is why callers set their variable back to NULL before
// reusing it.
static const char* take(BSTR value) {
  text[0] = '\0';
  if (value != NULL) WideCharToMultiByte(CP_UTF8, 0, value, -1, text, sizeof text, NULL, NULL);
  SysFreeString(value);
  return text;
}

// Each call allocates a new BSTR, which the caller frees.
static BSTR password(void) { return SysAllocString(L"public"); }

// Runs first in the full set of checks: it opens the session and scans, and the later groups use
// the bridges found here by index, 0 and 1.
static void identityThroughTheTable(IWbuTalk* talk) {
  int count = -1;
  BSTR value = NULL;
  CHECK(IWbuTalk_OpenSession(talk) == S_OK);
  CHECK(IWbuTalk_Scan(talk) == S_OK);
  CHECK(IWbuTalk_GetDeviceCount(talk, &count) == S_OK);
  CHECK(count == 2);

  CHECK(IWbuTalk_GetStationName(talk, &value, 0) == S_OK);
  CHECK(strcmp(take(value), "bridge-001") == 0);
  value = NULL;
  CHECK(IWbuTalk_GetIpAddressStr(talk, &value, 1) == S_OK);
  CHECK(strncmp(take(value), "10.", 3) == 0);
  value = NULL;
  CHECK(IWbuTalk_GetMacAddressStr(talk, &value, 0) == S_OK);
  // Six pairs of hexadecimal digits with five separators make 17 characters.
  CHECK(strlen(take(value)) == 17);
  value = NULL;
  CHECK(IWbuTalk_GetDeviceSerialNumber(talk, &value, 0) == S_OK);
  CHECK(strlen(take(value)) > 0);
  value = NULL;
  CHECK(IWbuTalk_GetFirmwareVersion(talk, &value, 0) == S_OK);
  CHECK(strcmp(take(value), "1.05") == 0);

  /* An index outside the table fails and leaves the variable alone. */
  value = NULL;
  // With two bridges, 2 is the first index outside the table.
  CHECK(IWbuTalk_GetStationName(talk, &value, 2) == kFailure);
  CHECK(value == NULL);
}

static void valuesThroughTheTable(IWbuTalk* talk) {
  BSTR pw = password();
  BSTR value = NULL;
  BSTR name = SysAllocString(L"north tower");
  BSTR wrong = SysAllocString(L"secret");
  int verdict = -1;

  CHECK(IWbuTalk_GetESSID(talk, &value, pw, 0) == S_OK);
  CHECK(strcmp(take(value), "area-1") == 0);
  value = NULL;
  CHECK(IWbuTalk_GetChannel(talk, &value, pw, 0) == S_OK);
  CHECK(strlen(take(value)) > 0);
  value = NULL;
  // This renames the second bridge. GetStationNameEx must give the new name, while lateBinding,
  // later in the same run, still expects bridge-002 from GetStationName.
  CHECK(IWbuTalk_SetStationName(talk, name, pw, 1) == S_OK);
  CHECK(IWbuTalk_GetStationNameEx(talk, &value, pw, 1) == S_OK);
  CHECK(strcmp(take(value), "north tower") == 0);

  /* The password: the right one passes the challenge, another is refused and reads nothing. */
  CHECK(IWbuTalk_ChallengePassword(talk, 0, pw, &verdict) == S_OK);
  CHECK(verdict == 0);
  CHECK(IWbuTalk_ChallengePassword(talk, 0, wrong, &verdict) == S_OK);
  // A refused password is not a failed call: the result is S_OK both times, and the verdict tells
  // them apart, 0 for accepted and 1 for refused.
  CHECK(verdict == 1);
  value = NULL;
  CHECK(IWbuTalk_GetESSID(talk, &value, wrong, 0) == kFailure);

  SysFreeString(wrong);
  SysFreeString(name);
  SysFreeString(pw);
}

static void logsSignalAndChannels(IWbuTalk* talk) {
  BSTR pw = password();
  BSTR log = NULL;
  int status = -1;
  int map = 0;
  int stats[10];

  CHECK(IWbuTalk_ReadEventLog(talk, &log, 0) == S_OK);
  CHECK(log != NULL);
  SysFreeString(log);
  CHECK(IWbuTalk_ClearEventLog(talk, 0) == S_OK);
  log = NULL;
  CHECK(IWbuTalk_ReadForwardTable(talk, &log, 0) == S_OK);
  SysFreeString(log);

  CHECK(IWbuTalk_GetRSSI_Enable(talk, 0, &status) == S_OK);
  CHECK(status == 0);
  // Set back to -1 so that the 0 left by the call before cannot pass for this call's answer.
  status = -1;
  // Nine numbers come back before the status. Their values are not checked, only that the call
  // succeeds between enabling and disabling.
  CHECK(IWbuTalk_GetRSSI_GetStats(talk, 0, &stats[0], &stats[1], &stats[2], &stats[3], &stats[4], &stats[5],
                                  &stats[6], &stats[7], &stats[8], &status) == S_OK);
  CHECK(status == 0);
  status = -1;
  CHECK(IWbuTalk_GetRSSI_Disable(talk, 0, &status) == S_OK);
  CHECK(status == 0);

  /* Generated bridges take channels 1 to 13, then 1 to 11. */
  status = -1;
  CHECK(IWbuTalk_GetSupportedChannelMap(talk, 0, pw, &map, &status) == S_OK);
  CHECK(status == 0);
  // Bit 0 stands for channel 1, so channels 1 to 13 set the low thirteen bits, 0x1FFF, and
  // channels 1 to 11 the low eleven, 0x7FF.
  CHECK(map == 0x1FFF);
  CHECK(IWbuTalk_GetSupportedChannelMap(talk, 1, pw, &map, &status) == S_OK);
  CHECK(map == 0x7FF);
  SysFreeString(pw);
}

/* The upgrade in the interface's order, with its result codes; the restart at the end puts 1.06
 * into effect. */
enum { kReady = 1, kBlockSent = 2, kComponentComplete = 3, kChecksumAccepted = 4, kAnnouncementAccepted = 5 };

// Prepares the image, announces its one component, uploads it block by block, confirms the
// checksum, cleans up and restarts the bridge. The identity checks expect 1.05 on this bridge, so
// they have to run before it.
static void firmwareUpgrade(IWbuTalk* talk, const char* image) {
  BSTR pw = password();
  WCHAR wideImage[MAX_PATH];
  BSTR file;
  BSTR version = NULL;
  int components = 0;
  // Zero is none of the codes above, so a call that leaves result alone fails its check.
  int result = 0;
  int percent = 0;
  int blocks = 0;

  MultiByteToWideChar(CP_UTF8, 0, image, -1, wideImage, MAX_PATH);
  file = SysAllocString(wideImage);
  CHECK(IWbuTalk_FWUpgPrep(talk, pw, 0, file, &components, &result) == S_OK);
  CHECK(result == kReady);
  CHECK(components == 1);
  // Without a prepared image the upload steps have nothing to work on, so they are skipped; the
  // clean-up below still runs.
  if (result == kReady && components == 1) {
    CHECK(IWbuTalk_FWUPGSeekComp(talk, 0, 0, pw, &result) == S_OK);
    CHECK(result == kAnnouncementAccepted);
    // Each pass makes one upload call and goes on while the answer is kBlockSent. The count stops
    // the loop after 1000 calls if completion never comes, and the check after it then fails.
    do {
      CHECK(IWbuTalk_FWUPGUpload(talk, 0, 0, pw, &percent, &result) == S_OK);
    } while (result == kBlockSent && ++blocks < 1000);
    CHECK(result == kComponentComplete);
    CHECK(percent >= 100);
    CHECK(IWbuTalk_FWUPGFinalChecksum(talk, 0, pw, &result) == S_OK);
    CHECK(result == kChecksumAccepted);
  }
  CHECK(IWbuTalk_FWUPGCleanUp(talk) == S_OK);
  CHECK(IWbuTalk_ResetWbu(talk, pw, 0) == S_OK);
  // Asked after the restart, since the new version is not in effect before it.
  CHECK(IWbuTalk_GetFirmwareVersionEx(talk, &version, pw, 0) == S_OK);
  CHECK(strcmp(take(version), "1.06") == 0);
  SysFreeString(file);
  SysFreeString(pw);
}

/* One text of the version block's US English, Unicode block; "" when it is missing. */
static const char* versionText(const void* block, const WCHAR* name) {
  // The fixed part takes 25 characters, which leaves room for a name of up to 102 and the
  // terminator.
  WCHAR path[128] = L"\\StringFileInfo\\040904B0\\";
  WCHAR* value = NULL;
  UINT length = 0;
  wcscat(path, name);
  if (!VerQueryValueW(block, path, (void**)&value, &length) || value == NULL) return "";
  // The length counts the terminating null, so "WbuCore" is reported as 8 and 7 characters are
  // copied. The value points into the block; the copy is what take frees.
  return take(SysAllocStringLen(value, length > 0 ? length - 1 : 0));
}

// Reads the DLL by its path in three ways: as a file with a version block, as a loaded module, and
// as a type library. None of them needs the class to be registered.
static void moduleIdentity(const char* dll) {
  WCHAR path[MAX_PATH];
  DWORD size;
  void* block;
  VS_FIXEDFILEINFO* fixed = NULL;
  UINT length = 0;
  HMODULE module;
  WCHAR project[32] = L"";
  ITypeLib* library = NULL;

  MultiByteToWideChar(CP_UTF8, 0, dll, -1, path, MAX_PATH);
  size = GetFileVersionInfoSizeW(path, NULL);
  CHECK(size > 0);
  block = HeapAlloc(GetProcessHeap(), 0, size > 0 ? size : 1);
  if (size > 0 && GetFileVersionInfoW(path, 0, size, block)) {
    // The path "\\" asks for the fixed part of the version block. The pointer leads into block, so
    // it is good only until the block is freed.
    CHECK(VerQueryValueW(block, L"\\", (void**)&fixed, &length) && fixed != NULL);
    if (fixed != NULL) {
      // Each half packs two 16-bit numbers, high word first: 0x00010000 and 0x00000001 together
      // read 1.0.0.1.
      CHECK(fixed->dwFileVersionMS == 0x00010000 && fixed->dwFileVersionLS == 0x00000001);
      CHECK(fixed->dwProductVersionMS == 0x00010000 && fixed->dwProductVersionLS == 0x00000001);
      CHECK(fixed->dwFileType == VFT_DLL);
    }
    CHECK(strcmp(versionText(block, L"FileDescription"), "WbuCore Module") == 0);
    CHECK(strcmp(versionText(block, L"ProductName"), "WbuCore Module") == 0);
    CHECK(strcmp(versionText(block, L"InternalName"), "WbuCore") == 0);
    CHECK(strcmp(versionText(block, L"OriginalFilename"), "WbuCore.DLL") == 0);
    // Only the presence of this entry matters. The call reuses fixed as a place for the pointer,
    // so from here it no longer leads to the fixed part.
    CHECK(VerQueryValueW(block, L"\\StringFileInfo\\040904B0\\OLESelfRegister", (void**)&fixed, &length));
  } else {
    // A string literal is never null, so its negation is a check that always fails and prints this
    // text.
    CHECK(!"version block readable");
  }
  HeapFree(GetProcessHeap(), 0, block);

  module = LoadLibraryExW(path, NULL, 0);
  CHECK(module != NULL);
  if (module != NULL) {
    CHECK(LoadStringW(module, 100, project, 32) > 0 && wcscmp(project, L"WbuCore") == 0);
    CHECK(GetProcAddress(module, "DllCanUnloadNow") != NULL);
    CHECK(GetProcAddress(module, "DllGetClassObject") != NULL);
    CHECK(GetProcAddress(module, "DllRegisterServer") != NULL);
    CHECK(GetProcAddress(module, "DllUnregisterServer") != NULL);
    FreeLibrary(module);
  }

  /* Type library 1: WBUCORELib 1.0 with its help string, and IWbuTalk with its 61 methods. */
  CHECK(LoadTypeLibEx(path, REGKIND_NONE, &library) == S_OK);
  if (library != NULL) {
    TLIBATTR* attributes = NULL;
    BSTR name = NULL;
    BSTR help = NULL;
    ITypeInfo* dispatch = NULL;
    CHECK(ITypeLib_GetLibAttr(library, &attributes) == S_OK);
    if (attributes != NULL) {
      CHECK(IsEqualGUID(&attributes->guid, &LIBID_WBUCORELib));
      CHECK(attributes->wMajorVerNum == 1 && attributes->wMinorVerNum == 0);
      // The attributes belong to the library and go back through it, not through a free function;
      // the type attributes below follow the same rule.
      ITypeLib_ReleaseTLibAttr(library, attributes);
    }
    // Index -1 means the library itself rather than one of its types.
    CHECK(ITypeLib_GetDocumentation(library, -1, &name, &help, NULL, NULL) == S_OK);
    CHECK(strcmp(take(name), "WBUCORELib") == 0);
    CHECK(strcmp(take(help), "WbuCore 1.0 Type Library") == 0);
    CHECK(ITypeLib_GetTypeInfoOfGuid(library, &IID_IWbuTalk, &dispatch) == S_OK);
    if (dispatch != NULL) {
      HREFTYPE reference = 0;
      ITypeInfo* vtable = NULL;
      TYPEATTR* type = NULL;
      // take has already freed the library's help string, so the old pointer must not be used
      // again.
      help = NULL;
      CHECK(ITypeInfo_GetDocumentation(dispatch, MEMBERID_NIL, NULL, &help, NULL, NULL) == S_OK);
      CHECK(strcmp(take(help), "IWbuTalk Interface") == 0);
      /* The dual interface's vtable side. */
      CHECK(ITypeInfo_GetRefTypeOfImplType(dispatch, -1, &reference) == S_OK);
      // The reference has a meaning only within the type description that gave it, so it is
      // resolved through dispatch.
      CHECK(ITypeInfo_GetRefTypeInfo(dispatch, reference, &vtable) == S_OK);
      if (vtable != NULL) {
        CHECK(ITypeInfo_GetTypeAttr(vtable, &type) == S_OK);
        if (type != NULL) {
          CHECK(type->typekind == TKIND_INTERFACE);
          // On this side the count covers the interface's own methods, without those inherited
          // from IDispatch.
          CHECK(type->cFuncs == 61);
          // Comparing with the whole mask demands both flags; a plain test for non-zero would pass
          // with one.
          CHECK((type->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION)) ==
                (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION));
          ITypeInfo_ReleaseTypeAttr(vtable, type);
        }
        ITypeInfo_Release(vtable);
      }
      ITypeInfo_Release(dispatch);
    }
    ITypeLib_Release(library);
  }
}

// Calls a method with positional arguments only. No place for a return value is given, so results
// come back through the by-reference arguments. The exception is cleared first, so its strings are
// null unless the call fills them.
static HRESULT invoke(IDispatch* dispatch, DISPID id, VARIANTARG* arguments, UINT count,
                      EXCEPINFO* exception) {
  DISPPARAMS parameters = {arguments, NULL, count, 0};
  memset(exception, 0, sizeof *exception);
  return IDispatch_Invoke(dispatch, id, &IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, NULL,
                          exception, NULL);
}

// Works on the object that was already scanned, so no session is opened here. Arguments are stored
// in reverse: the last parameter is in slot 0.
static void lateBinding(IWbuTalk* talk) {
  IDispatch* dispatch = NULL;
  ITypeInfo* description = NULL;
  UINT count = 0;
  EXCEPINFO exception;
  VARIANTARG arguments[4];
  int number = -1;
  BSTR value = NULL;
  OLECHAR* names[] = {L"GetESSID", L"GetSupportedChannelMap", L"NoSuchMethod"};
  DISPID ids[1] = {0};
  int map = 0;
  int status = -1;

  CHECK(IWbuTalk_QueryInterface(talk, &IID_IDispatch, (void**)&dispatch) == S_OK);
  if (dispatch == NULL) return;
  CHECK(IDispatch_GetTypeInfoCount(dispatch, &count) == S_OK);
  CHECK(count == 1);
  CHECK(IDispatch_GetTypeInfo(dispatch, 0, LOCALE_USER_DEFAULT, &description) == S_OK);
  if (description != NULL) {
    BSTR name = NULL;
    // 7 is the member id of GetStationName, the same number that the calls by dispatch id use
    // below.
    CHECK(ITypeInfo_GetDocumentation(description, 7, &name, NULL, NULL, NULL) == S_OK);
    CHECK(strcmp(take(name), "GetStationName") == 0);
    ITypeInfo_Release(description);
  }

  /* By dispatch id: GetDeviceCount (4) and GetStationName (7); arguments go last first. */
  V_VT(&arguments[0]) = VT_BYREF | VT_I4;
  // The cast is sound because int and LONG are both 32 bits wide on Windows.
  V_I4REF(&arguments[0]) = (LONG*)&number;
  CHECK(invoke(dispatch, 4, arguments, 1, &exception) == S_OK);
  CHECK(number == 2);
  V_VT(&arguments[1]) = VT_BYREF | VT_BSTR;
  V_BSTRREF(&arguments[1]) = &value;
  V_VT(&arguments[0]) = VT_BSTR; /* the index as text: the type library coerces it */
  V_BSTR(&arguments[0]) = SysAllocString(L"1");
  CHECK(invoke(dispatch, 7, arguments, 2, &exception) == S_OK);
  CHECK(strcmp(take(value), "bridge-002") == 0);
  // Invoke does not take over the argument strings, so the caller frees them.
  SysFreeString(V_BSTR(&arguments[0]));

  /* A failing method comes back as an exception carrying its result. */
  value = NULL;
  V_VT(&arguments[0]) = VT_I4;
  // Index 9 is beyond the two bridges. Slot 1 still refers to value from the call before.
  V_I4(&arguments[0]) = 9;
  CHECK(invoke(dispatch, 7, arguments, 2, &exception) == DISP_E_EXCEPTION);
  CHECK(exception.scode == kFailure);
  // The strings in the exception belong to the caller, and SysFreeString accepts null for those
  // not filled in.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);

  /* By name. */
  CHECK(IDispatch_GetIDsOfNames(dispatch, &IID_NULL, &names[0], 1, LOCALE_USER_DEFAULT, ids) == S_OK);
  CHECK(ids[0] == 10);
  // GetESSID takes the result, the password and the index, so they go into slots 2, 1 and 0.
  V_VT(&arguments[2]) = VT_BYREF | VT_BSTR;
  V_BSTRREF(&arguments[2]) = &value;
  V_VT(&arguments[1]) = VT_BSTR;
  V_BSTR(&arguments[1]) = password();
  V_VT(&arguments[0]) = VT_I4;
  V_I4(&arguments[0]) = 1;
  // The slot holds the address of value, not its content, so clearing it at this point still
  // counts.
  value = NULL;
  CHECK(invoke(dispatch, ids[0], arguments, 3, &exception) == S_OK);
  CHECK(strcmp(take(value), "area-2") == 0);

  CHECK(IDispatch_GetIDsOfNames(dispatch, &IID_NULL, &names[1], 1, LOCALE_USER_DEFAULT, ids) == S_OK);
  CHECK(ids[0] == 63);
  // This method takes the index first, then the password, the map and the status, so the index
  // goes into slot 3 and the status into slot 0.
  V_VT(&arguments[3]) = VT_I4;
  V_I4(&arguments[3]) = 1;
  // This copies the pointer, not the string. Slot 1 is then overwritten, so one owner is left and
  // the string is freed once, through slot 2.
  arguments[2] = arguments[1]; /* the password */
  V_VT(&arguments[1]) = VT_BYREF | VT_I4;
  V_I4REF(&arguments[1]) = (LONG*)&map;
  V_VT(&arguments[0]) = VT_BYREF | VT_I4;
  V_I4REF(&arguments[0]) = (LONG*)&status;
  CHECK(invoke(dispatch, ids[0], arguments, 4, &exception) == S_OK);
  CHECK(status == 0);
  CHECK(map == 0x7FF);
  SysFreeString(V_BSTR(&arguments[2]));

  CHECK(IDispatch_GetIDsOfNames(dispatch, &IID_NULL, &names[2], 1, LOCALE_USER_DEFAULT, ids) ==
        DISP_E_UNKNOWNNAME);
  IDispatch_Release(dispatch);
}

/* An object that aggregates WbuTalk, as a client builds one: it holds the inner object's own
 * unknown and hands out the inner's interfaces as its own. It lives on the caller's stack. */
typedef struct {
  IUnknown unknown;
  IUnknown* inner;
  ULONG references;
} Aggregate;

static HRESULT STDMETHODCALLTYPE aggregateQueryInterface(IUnknown* self, REFIID iid, void** object) {
  if (IsEqualIID(iid, &IID_IUnknown)) {
    *object = self;
    IUnknown_AddRef(self);
    return S_OK;
  }
  return IUnknown_QueryInterface(((Aggregate*)self)->inner, iid, object);
}
static ULONG STDMETHODCALLTYPE aggregateAddRef(IUnknown* self) { return ++((Aggregate*)self)->references; }
static ULONG STDMETHODCALLTYPE aggregateRelease(IUnknown* self) { return --((Aggregate*)self)->references; }
static IUnknownVtbl aggregateMethods = {aggregateQueryInterface, aggregateAddRef, aggregateRelease};

/* Created inside an aggregate, the object's interfaces count on the outer object and answer for
 * its identity; its own unknown keeps it alive. Any interface but IUnknown is refused then. Runs
 * after a scan: the aggregated object sees the same devices. */
static void aggregation(void) {
  Aggregate outer = {{&aggregateMethods}, NULL, 1};
  IClassFactory* factory = NULL;
  IWbuTalk* talk = NULL;
  IUnknown* identity = NULL;
  void* refused = (void*)1;
  int count = -1;

  CHECK(CoCreateInstance(&CLSID_WbuTalk, &outer.unknown, CLSCTX_INPROC_SERVER, &IID_IUnknown,
                         (void**)&outer.inner) == S_OK);
  if (outer.inner == NULL) return;
  CHECK(outer.references == 1);
  CHECK(IUnknown_QueryInterface(&outer.unknown, &IID_IWbuTalk, (void**)&talk) == S_OK);
  if (talk != NULL) {
    CHECK((void*)talk != (void*)outer.inner);
    CHECK(outer.references == 2);
    CHECK(IWbuTalk_QueryInterface(talk, &IID_IUnknown, (void**)&identity) == S_OK);
    CHECK(identity == &outer.unknown);
    if (identity != NULL) IUnknown_Release(identity);
    CHECK(IWbuTalk_GetDeviceCount(talk, &count) == S_OK);
    CHECK(count == 2);
    IWbuTalk_Release(talk);
  }
  CHECK(outer.references == 1);
  CHECK(IUnknown_Release(outer.inner) == 0);

  CHECK(FAILED(
      CoCreateInstance(&CLSID_WbuTalk, &outer.unknown, CLSCTX_INPROC_SERVER, &IID_IWbuTalk, &refused)));
  CHECK(refused == NULL);
  CHECK(CoGetClassObject(&CLSID_WbuTalk, CLSCTX_INPROC_SERVER, NULL, &IID_IClassFactory, (void**)&factory) ==
        S_OK);
  if (factory != NULL) {
    refused = (void*)1;
    CHECK(IClassFactory_CreateInstance(factory, &outer.unknown, &IID_IDispatch, &refused) == E_NOINTERFACE);
    CHECK(refused == NULL);
    IClassFactory_Release(factory);
  }
}

int main(int argc, char** argv) {
  IWbuTalk* talk = NULL;
  HRESULT created;
  if (argc < 2 || (strcmp(argv[1], "activate") != 0 && argc < 3)) {
    fprintf(stderr, "usage: wbu_com_client activate | all IMAGE | module DLL\n");
    return 2;
  }
  CoInitialize(NULL);
  if (strcmp(argv[1], "module") == 0) {
    moduleIdentity(argv[2]);
    printf("%d passed, %d failed\n", passed, failed);
    CoUninitialize();
    return failed == 0 ? 0 : 1;
  }
  created = CoCreateInstance(&CLSID_WbuTalk, NULL, CLSCTX_INPROC_SERVER, &IID_IWbuTalk, (void**)&talk);
  if (FAILED(created)) {
    printf("activation failed: 0x%08lX\n", (unsigned long)created);
    CoUninitialize();
    return 1;
  }
  if (strcmp(argv[1], "all") == 0) {
    identityThroughTheTable(talk);
    valuesThroughTheTable(talk);
    logsSignalAndChannels(talk);
    lateBinding(talk);
    firmwareUpgrade(talk, argv[2]);
    aggregation();
    CHECK(IWbuTalk_CloseSession(talk) == S_OK);
    printf("%d passed, %d failed\n", passed, failed);
  }
  IWbuTalk_Release(talk);
  CoUninitialize();
  return failed == 0 ? 0 : 1;
}
