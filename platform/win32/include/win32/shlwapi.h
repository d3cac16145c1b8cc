#pragma once
// File-type associations as an object: what the system knows of a type (its program, verbs,
// icon). Objects that know nothing answer E_NOTIMPL to every call.
#include "shlobj.h"

using ASSOCF = DWORD;
using ASSOCSTR = int;
using ASSOCKEY = int;
using ASSOCDATA = int;
using ASSOCENUM = int;

extern const IID IID_IQueryAssociations;
struct IQueryAssociations : IUnknown {
  virtual HRESULT Init(ASSOCF flags, LPCWSTR association, HKEY programKey, HWND window) = 0;
  virtual HRESULT GetString(ASSOCF flags, ASSOCSTR what, LPCWSTR extra, LPWSTR out, DWORD* chars) = 0;
  virtual HRESULT GetKey(ASSOCF flags, ASSOCKEY what, LPCWSTR extra, HKEY* key) = 0;
  virtual HRESULT GetData(ASSOCF flags, ASSOCDATA what, LPCWSTR extra, void* out, DWORD* bytes) = 0;
  virtual HRESULT GetEnum(ASSOCF flags, ASSOCENUM what, LPCWSTR extra, REFIID iid, void** object) = 0;

 protected:
  ~IQueryAssociations() = default;
};
