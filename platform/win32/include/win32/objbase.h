#pragma once
// COM activation of in-process servers. A class is registered under HKEY_CLASSES_ROOT
// "CLSID\{...}": the default value of its "InprocServer32" key names the server module, found
// through the module resolver (win32/modules.h). CoGetClassObject loads that module (once per
// process: COM keeps a server loaded until the process ends) and asks its export
// "DllGetClassObject" for the class object; CoCreateInstance asks that object's IClassFactory for
// an instance. The shell's own classes (the shell link) need no registration.
// ProgIDs: HKEY_CLASSES_ROOT "<ProgID>\CLSID" holds the class's text; "CLSID\{...}\ProgID" the
// ProgID.
#include "shlobj.h"

using CLSID = GUID;
using REFCLSID = const CLSID&;
using LPCLSID = CLSID*;
using LPCOLESTR = const WCHAR*;
using LPOLESTR = WCHAR*;

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_ALL 0x17
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define REGDB_E_READREGDB ((HRESULT)0x80040150)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3)
#define CO_E_DLLNOTFOUND ((HRESULT)0x800401F8)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9)
#define CO_E_SERVER_EXEC_FAILURE ((HRESULT)0x80080005)

extern const IID IID_IClassFactory;

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// What a server module exports for its class objects.
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);

// The class object of a registered in-process server (CLSCTX_INPROC_SERVER in the context).
// REGDB_E_CLASSNOTREG when the class or its "InprocServer32" is not registered, CO_E_DLLNOTFOUND
// when the module cannot be loaded (or refuses its attach), CO_E_ERRORINDLL when it has no
// "DllGetClassObject"; otherwise what the module answers.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID serverInfo, REFIID iid, void** object);
// An instance made by the class object's IClassFactory.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hexadecimal digits of either case) or a registered
// ProgID; CO_E_CLASSSTRING for anything else.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
// The braced text in upper case; the number of characters written with the terminator (39), 0 when
// the buffer is too small.
int StringFromGUID2(const GUID& guid, LPOLESTR buffer, int size);
// The same text in task memory.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);  // CO_E_CLASSSTRING when not registered
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);  // task memory; REGDB_E_CLASSNOTREG
