#pragma once
// The shell-link object: a shortcut file (the platform's binary shell-link format: the 76-byte
// header, the target's item-ID list, and the name, working folder and arguments as counted UTF-16
// strings) read and written through IPersistFile, its target through IShellLinkW. CoCreateInstance
// makes the shell's own classes (the shell link); any other class is not registered here.
#include "files.h"
#include "shlobj.h"

using CLSID = GUID;
using REFCLSID = const CLSID&;
using LPCOLESTR = const WCHAR*;
using LPOLESTR = WCHAR*;

#define CLSCTX_INPROC_SERVER 0x1
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define STGM_READ 0x00000000
#define SLR_NO_UI 0x0001
#define SLGP_SHORTPATH 0x0001
#define SLGP_UNCPRIORITY 0x0002
#define SLGP_RAWPATH 0x0004

extern const CLSID CLSID_ShellLink;
extern const IID IID_IShellLinkW;
extern const IID IID_IPersist;
extern const IID IID_IPersistFile;

struct IPersist : IUnknown {
  virtual HRESULT GetClassID(CLSID* clsid) = 0;

 protected:
  ~IPersist() = default;
};

struct IPersistFile : IPersist {
  virtual HRESULT IsDirty() = 0;
  // E_FAIL for a file that is not a shell link, or one whose parts run past its end.
  virtual HRESULT Load(LPCOLESTR fileName, DWORD mode) = 0;
  // A null name saves to the file loaded or saved last.
  virtual HRESULT Save(LPCOLESTR fileName, BOOL remember) = 0;
  virtual HRESULT SaveCompleted(LPCOLESTR fileName) = 0;
  virtual HRESULT GetCurFile(LPOLESTR* fileName) = 0;  // task memory

 protected:
  ~IPersistFile() = default;
};

struct IShellLinkW : IUnknown {
  // The target's file-system path; S_FALSE and an empty path when it has none.
  virtual HRESULT GetPath(LPWSTR file, int size, WIN32_FIND_DATAW* findData, DWORD flags) = 0;
  virtual HRESULT GetIDList(LPITEMIDLIST* list) = 0;  // a copy, or S_FALSE and null without a target
  virtual HRESULT SetIDList(LPCITEMIDLIST list) = 0;
  virtual HRESULT GetDescription(LPWSTR name, int size) = 0;
  virtual HRESULT SetDescription(LPCWSTR name) = 0;
  virtual HRESULT GetWorkingDirectory(LPWSTR dir, int size) = 0;
  virtual HRESULT SetWorkingDirectory(LPCWSTR dir) = 0;
  virtual HRESULT GetArguments(LPWSTR args, int size) = 0;
  virtual HRESULT SetArguments(LPCWSTR args) = 0;
  virtual HRESULT GetHotkey(WORD* hotkey) = 0;
  virtual HRESULT SetHotkey(WORD hotkey) = 0;
  virtual HRESULT GetShowCmd(int* showCmd) = 0;
  virtual HRESULT SetShowCmd(int showCmd) = 0;
  // Without any user interface: S_OK when the target exists (a target outside the file system
  // always does), else the file-not-found error.
  virtual HRESULT Resolve(HWND window, DWORD flags) = 0;
  // The target by its path, which must exist.
  virtual HRESULT SetPath(LPCWSTR file) = 0;

 protected:
  ~IShellLinkW() = default;
};

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
