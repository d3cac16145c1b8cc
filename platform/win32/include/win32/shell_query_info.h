#pragma once
// The shell's info-tip interface: the text Explorer shows when the pointer rests on an item.
#include "objbase.h"

#define QITIPF_DEFAULT 0x00000000
#define QITIPF_USENAME 0x00000001
#define QITIPF_LINKNOTARGET 0x00000002
#define QITIPF_LINKUSETARGET 0x00000004

extern const IID IID_IQueryInfo;

struct IQueryInfo : IUnknown {
  // The tip in memory of the COM task allocator (the caller frees it).
  virtual HRESULT GetInfoTip(DWORD flags, LPWSTR* tip) = 0;
  virtual HRESULT GetInfoFlags(DWORD* flags) = 0;

 protected:
  ~IQueryInfo() = default;
};
