#pragma once
// The running-object table and class monikers, and the shell's AutoPlay question that looks there.
// The table is the process's: objects registered in it are found by monikers made in the same
// process. A registration holds a reference to its object until it is revoked; with
// ROTFLAGS_REGISTRATIONKEEPSALIVE that reference is what keeps the object alive.
#include "objbase.h"

#define ROTFLAGS_REGISTRATIONKEEPSALIVE 0x1
#define ROTFLAGS_ALLOWANYCLIENT 0x2
#define MK_S_MONIKERALREADYREGISTERED ((HRESULT)0x000401E7)
#define MK_E_UNAVAILABLE ((HRESULT)0x800401E3)

extern const IID IID_IMoniker;
extern const IID IID_IRunningObjectTable;
extern const IID IID_IQueryCancelAutoPlay;

// A moniker names an object. The class moniker names a class by its CLSID; two monikers are equal
// when they name the same class.
struct IMoniker : IUnknown {
  virtual HRESULT IsEqual(IMoniker* other) = 0;  // S_OK or S_FALSE
  // "clsid:XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX:", in task memory.
  virtual HRESULT GetDisplayName(IBindCtx* context, IMoniker* left, LPOLESTR* name) = 0;

 protected:
  ~IMoniker() = default;
};

HRESULT CreateClassMoniker(REFCLSID clsid, IMoniker** moniker);

struct IRunningObjectTable : IUnknown {
  // Registers the object under the moniker; the cookie revokes it. A moniker registered already is
  // registered again, with MK_S_MONIKERALREADYREGISTERED.
  virtual HRESULT Register(DWORD flags, IUnknown* object, IMoniker* name, DWORD* cookie) = 0;
  // E_INVALIDARG for a cookie that is not registered.
  virtual HRESULT Revoke(DWORD cookie) = 0;
  virtual HRESULT IsRunning(IMoniker* name) = 0;                      // S_OK or S_FALSE
  virtual HRESULT GetObject(IMoniker* name, IUnknown** object) = 0;  // MK_E_UNAVAILABLE when absent

 protected:
  ~IRunningObjectTable() = default;
};

HRESULT GetRunningObjectTable(DWORD reserved, IRunningObjectTable** table);

// The shell asks this of the object of each class listed under HKEY_LOCAL_MACHINE
// "Software\Microsoft\Windows\CurrentVersion\Explorer\AutoplayHandlers\CancelAutoplay\CLSID"
// (value names are class ids without braces) that is in the running-object table; S_FALSE cancels.
struct IQueryCancelAutoPlay : IUnknown {
  virtual HRESULT AllowAutoPlay(LPCWSTR path, DWORD contentType, LPCWSTR label, DWORD serialNumber) = 0;

 protected:
  ~IQueryCancelAutoPlay() = default;
};

namespace ovw {
// What the shell does when a disc arrives in the drive: true when AutoPlay starts, false when a
// running object of a listed class cancelled it.
bool shell_autoplay_allowed(LPCWSTR drive, DWORD contentType, LPCWSTR label, DWORD serialNumber);
}  // namespace ovw
