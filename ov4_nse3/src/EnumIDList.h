#pragma once
// The children of a folder of the content-library namespace: the typed root folders and the two
// root files below the junction, the primitive lights and the library files below a root folder,
// and the folders and entries inside a library file. The whole list is built when the enumerator
// is initialised; the cursor then hands out copies.
#include "PidlMgr.h"

#include <win32/shlobj.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

class CMyEnumIDList final : public IEnumIDList {
 public:
  CMyEnumIDList();  // one reference

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // Builds the children of the list (an absolute list; the part below the junction counts) as the
  // flags ask (SHCONTF_*); mode 1 stops at the first child found. The folder is held while the
  // enumerator lives. E_NOTIMPL without a folder; E_FAIL for a library that cannot be read (with
  // the children found before).
  HRESULT Init(IUnknown* folder, LPCITEMIDLIST list, DWORD flags, int mode);
  // Only the child of that name (without regard to case) is listed.
  HRESULT Init(IUnknown* folder, LPCITEMIDLIST list, DWORD flags, const WCHAR* filter);

  HRESULT Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumIDList** copy) override;
  int GetItemCount() const { return int(m_items.size()); }

 private:
  ~CMyEnumIDList();
  HRESULT build(LPCITEMIDLIST list);
  HRESULT root_level(LPCITEMIDLIST parent);
  HRESULT library_list(LPCITEMIDLIST parent, int type);
  HRESULT library_contents(LPCITEMIDLIST parent);
  // Adds a made item; false when it could not be made.
  bool add(LPITEMIDLIST item);
  bool filtered_out(const std::u16string& name) const;

  std::atomic<LONG> m_references{1};
  IUnknown* m_folder = nullptr;
  CPidlMgr m_pidls;
  DWORD m_flags = 0;
  int m_mode = 0;
  std::u16string m_filter;
  std::vector<LPITEMIDLIST> m_items;
  size_t m_cursor = 0;
};
