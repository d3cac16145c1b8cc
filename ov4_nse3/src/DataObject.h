#pragma once
// Items of the namespace dragged, cut or copied: the data object the folder hands out (its drop
// block of namespace paths, the shell's item-list array, the preferred drop effect), announced to
// every top-level window as it is made and as it goes; and the drop target of a namespace folder.
#include "DropBlocks.h"
#include "PidlMgr.h"

#include <win32/shobjidl.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

class CMyShellFolder;

class CMyDataObject final : public IDataObject, public IEnumFORMATETC {
 public:
  CMyDataObject();  // one reference

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // The folder's items (relative lists); broadcasts "HVX.Orvista4.DragDrop.Activate".
  HRESULT Init(CMyShellFolder* folder, UINT count, LPCITEMIDLIST* items);

  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT QueryGetData(FORMATETC* format) override;
  HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
  HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
  HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
  HRESULT DUnadvise(DWORD connection) override;
  HRESULT EnumDAdvise(IEnumSTATDATA** advises) override;

  HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumFORMATETC** copy) override;

  DWORD GetPreferredEffect() const { return m_effect; }

 private:
  ~CMyDataObject();
  HGLOBAL drop_block();
  HGLOBAL id_list_array();

  std::atomic<LONG> m_references{1};
  CPidlMgr m_pidls;
  CMyShellFolder* m_folder = nullptr;
  std::vector<LPITEMIDLIST> m_lists;  // absolute
  DWORD m_effect = DROPEFFECT_LINK;
  std::vector<FORMATETC> m_formats;
  size_t m_cursor = 0;
};

class CMyDropTarget final : public IDropTarget {
 public:
  CMyDropTarget();  // one reference

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // The folder, and the child the shell asked about (relative; none: the folder itself).
  HRESULT Init(CMyShellFolder* folder, LPCITEMIDLIST item);

  HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT DragOver(DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

  // 3 (copy and move) when the data may be dropped here, else 0.
  DWORD AcceptedEffects(IDataObject* data);
  static DWORD ChooseEffect(DWORD keys, DWORD allowed);

 private:
  ~CMyDropTarget();
  void carry_out(const std::vector<std::u16string>& paths, bool move);
  void file_drop(const std::u16string& path, bool move, int type);
  void namespace_drop(const std::u16string& path, bool move);

  std::atomic<LONG> m_references{1};
  CPidlMgr m_pidls;
  CMyShellFolder* m_folder = nullptr;
  LPITEMIDLIST m_target = nullptr;
  DWORD m_accepted = 0;
};

// The objects the folder hands out.
HRESULT NseMakeDataObject(CMyShellFolder* folder, UINT count, LPCITEMIDLIST* items, REFIID iid, void** object);
HRESULT NseMakeDropTarget(CMyShellFolder* folder, LPCITEMIDLIST item, REFIID iid, void** object);
// A namespace path parsed by a new junction folder (a list below the junction, the caller's).
LPITEMIDLIST NseParseNamespacePath(const std::u16string& path);
