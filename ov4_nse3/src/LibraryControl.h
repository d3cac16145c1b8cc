#pragma once
// Every change the namespace makes to content libraries goes through the library control: creating
// libraries, folders and entries, deleting, copying, moving and renaming them, compressing library
// files, and whether an item exists. Items are absolute item-ID lists of the namespace; each change
// is announced to the shell.
#include "PidlMgr.h"

#include <win32/shell.h>
#include <windows.h>

#include <memory>

class COv3Library;
struct IShellFolder2;
class CMyShellFolder;

// Transfer flags.
constexpr int kTransferKeepSource = 1, kTransferReplace = 2, kTransferRename = 4;
// Delete flag: the delete is announced by the caller (a rename).
constexpr int kDeleteQuiet = 8;

// The questions the control asks. Replace: TRUE for OK (the target is overwritten). Plant type: the
// kind (0 tree, 1 creeper, 2 groundcover), or -1 when cancelled: nothing is replaced and no plant
// is made. The control asks with the extension's dialogs unless others are set; null sets those
// again.
using NseReplaceQuestion = BOOL (*)(HWND parent, LPCITEMIDLIST source, LPCITEMIDLIST target);
using NsePlantTypeQuestion = int (*)(HWND parent);
void SetNseReplaceQuestion(NseReplaceQuestion question);
void SetNsePlantTypeQuestion(NsePlantTypeQuestion question);

class CLibraryControl {
 public:
  CLibraryControl();
  explicit CLibraryControl(CMyShellFolder* folder);
  ~CLibraryControl();
  CLibraryControl(const CLibraryControl&) = delete;
  CLibraryControl& operator=(const CLibraryControl&) = delete;

  void Init(CMyShellFolder* folder);
  void SetParentWindow(HWND window) { m_parent = window; }

  // kind 1 library (in a root folder), 2 folder, 4 entry (in a library or a folder of one).
  HRESULT CreateItem(LPCITEMIDLIST folderItem, int kind);
  HRESULT DeleteItem(LPCITEMIDLIST item, int flags);
  // Copies (kTransferKeepSource), moves or renames (kTransferRename) a library, folder or entry.
  HRESULT TransferItem(LPCITEMIDLIST source, LPCITEMIDLIST target, int flags);
  BOOL AllowOverwrite(LPCITEMIDLIST source, LPCITEMIDLIST target);
  HRESULT CompressLibrary(LPCITEMIDLIST item);
  BOOL PidlExists(LPCITEMIDLIST item);
  BOOL PidlSeek(LPCITEMIDLIST item, COv3Library* library);
  // Data of the library entry an absolute list names, by selector (1: its modification time as a
  // FILETIME, zeroed first). FALSE when the entry's data cannot be read.
  static BOOL GetItemData(LPCITEMIDLIST list, void* out, int selector);
  void EditItemLabel(LPCITEMIDLIST item);
  // SHChangeNotify; item lists of the namespace are made absolute first.
  void DoShellNofify(LONG event, UINT flags, LPCVOID item1, LPCVOID item2);
  LPITEMIDLIST GetPidlFQ(LPCITEMIDLIST list);
  static CNKTString AddCounterToName(int n, const WCHAR* base);

 private:
  HRESULT create_new_library(LPCITEMIDLIST folderItem);
  HRESULT create_new_folder(LPCITEMIDLIST folderItem);
  HRESULT create_new_file(LPCITEMIDLIST folderItem);
  HRESULT create_new_entry(LPCITEMIDLIST folderItem, int type);
  HRESULT announce_new(LPCITEMIDLIST folderItem, const WCHAR* text, MYPIDLTYPE kind, MYLIBRARYTYPE type,
                       MYOBJECTTYPE object, LONG event);
  HRESULT delete_library(LPCITEMIDLIST item, int flags);
  HRESULT delete_file_or_folder(LPCITEMIDLIST item, int flags);
  HRESULT copy_library(LPCITEMIDLIST source, LPCITEMIDLIST target, int flags);
  HRESULT copy_entry(LPCITEMIDLIST source, LPCITEMIDLIST target, int flags);
  HRESULT copy_folder(const WCHAR* sourceLibrary, const WCHAR* targetLibrary, const WCHAR* sourceKey,
                      const WCHAR* targetKey, int type);
  HRESULT copy_folder_contents(COv3Library* target, const WCHAR* sourceLibrary, const WCHAR* targetLibrary,
                               const WCHAR* sourceKey, const WCHAR* targetPrefix, int type);
  HRESULT copy_one(int type, const WCHAR* sourceLibrary, const WCHAR* targetLibrary, const WCHAR* sourceKey,
                   const WCHAR* targetKey);
  LPITEMIDLIST ensure_unique_name(LPCITEMIDLIST target);
  LPITEMIDLIST add_full_path_to_target(LPCITEMIDLIST source, LPCITEMIDLIST target);
  LPITEMIDLIST replace_last(LPCITEMIDLIST list, const WCHAR* text);
  BOOL library_read_only(LPCITEMIDLIST item);
  // The library file of the item's library (full path); FALSE when it is not found.
  BOOL library_file(LPCITEMIDLIST item, WCHAR* path);
  std::unique_ptr<COv3Library> open_library(LPCITEMIDLIST item, WCHAR* key);
  void update_parent(LPCITEMIDLIST item);

  CPidlMgr m_pidls;
  CMyShellFolder* m_folder = nullptr;
  HWND m_parent = nullptr;
};

// The toolkit's library object of a content type (material, lighting or plant library) and its
// extension (".mlib", ".llib", ".plib"); null for other types.
std::unique_ptr<COv3Library> InstantiateLibrary(int type, const WCHAR** extension = nullptr);
