#pragma once
// The context menu of namespace items and of a folder's background: its numbered commands (texts
// from the extension's string table), carried out here or through the library control: opening,
// cut, copy and paste through the OLE clipboard, favourites, renaming, deleting, compressing,
// editing an entry and saving it back, creating content, view modes and handing an entry to the
// CAD host for insertion.
#include "LibraryControl.h"
#include "PidlMgr.h"

#include <win32/com_object.h>
#include <win32/shobjidl.h>
#include <windows.h>

#include <unordered_map>
#include <vector>

class CMyShellFolder;
class COv3Material;
class COv3PlantDef;
class COv3LuminaireDef;

class CMyContextMenu final : public ovw::ComObject<IContextMenu3, IShellExtInit> {
 public:
  CMyContextMenu();

  // The folder (held), copies of its selected children (none: the background menu) and the
  // folder's shell browser (held; may be null).
  HRESULT InitFromFolder(CMyShellFolder* folder, UINT count, LPCITEMIDLIST* items, IShellBrowser* browser);

  HRESULT QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags) override;
  HRESULT InvokeCommand(LPCMINVOKECOMMANDINFO info) override;
  HRESULT GetCommandString(UINT_PTR command, UINT type, UINT* reserved, LPSTR name, UINT size) override;
  HRESULT HandleMenuMsg(UINT message, WPARAM wParam, LPARAM lParam) override;
  HRESULT HandleMenuMsg2(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  HRESULT Initialize(LPCITEMIDLIST folder, IDataObject* data, HKEY key) override;

  // Saving an edited entry back: the user chooses the place (pre-filled with library and name when
  // given), the object is saved there and the change announced. FALSE when cancelled or the save
  // fails.
  BOOL SaveMaterialToLibrary(COv3Material* material, HWND window, const WCHAR* library, const WCHAR* name);
  BOOL SavePlantToLibrary(COv3PlantDef* plant, HWND window, const WCHAR* library, const WCHAR* name);
  BOOL SaveLightToLibrary(COv3LuminaireDef* light, HWND window, const WCHAR* library, const WCHAR* name);
  BOOL NotifyItemUpdated(int type, const WCHAR* library, const WCHAR* name);

 private:
  ~CMyContextMenu() override;
  void* interface_of(REFIID iid) override;

  HRESULT query_item_menu(HMENU menu, UINT first);
  HRESULT query_background_menu(HMENU menu, UINT first);
  HRESULT add_new_menu(HMENU menu, UINT first);
  void add(HMENU menu, UINT first, USHORT offset, USHORT command, int textId, UINT flags = 0);
  HRESULT invoke_verb(LPCMINVOKECOMMANDINFO info, const char* verb);
  HRESULT run(USHORT command, LPCMINVOKECOMMANDINFO info, LPITEMIDLIST list);
  // The list a delete or compress works on for the i-th selected item.
  LPITEMIDLIST item_list(UINT i);

  HRESULT OnOpenExplore(USHORT command, HWND window, LPCITEMIDLIST list);
  HRESULT ChangeView(int mode);
  HRESULT OnCutCopy(DWORD effect);
  HRESULT OnPaste();
  HRESULT OnAddToFavorites(LPCITEMIDLIST list);
  HRESULT OnRename();
  BOOL ConfirmDelete(HWND window);
  HRESULT OnDeleteMultipleItems(HWND window);
  HRESULT OnCompressMultipleLibraries(HWND window);
  HRESULT OnInsertObject(HWND window, LPCITEMIDLIST list);
  HRESULT OnEdit(HWND window, LPCITEMIDLIST list);

  CPidlMgr m_pidls;
  CMyShellFolder* m_folder = nullptr;
  std::vector<LPITEMIDLIST> m_items;  // relative, as selected
  USHORT m_base = 0;
  CLibraryControl m_control;
  IShellBrowser* m_browser = nullptr;
  HWND m_window = nullptr;
  std::unordered_map<USHORT, USHORT> m_map;  // offset to command
  HMENU m_newPopup = nullptr;
};

// A context menu for the folder's children (none: its background).
HRESULT NseMakeContextMenu(CMyShellFolder* folder, UINT count, LPCITEMIDLIST* items, REFIID iid, void** object);
// The preferred drop effect put on a data object (which owns the block it is given).
HRESULT SetPreferredDropEffect(IDataObject* data, DWORD effect);
