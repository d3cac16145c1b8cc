// The library control: changes to content libraries.
#include "LibraryControl.h"

#include "ItemDialogs.h"

#include "MyOv3Toolkit.h"
#include "NseHelpers.h"
#include "Settings.h"
#include "ShellFolder.h"
#include "ov4_nse3.h"

#include <ov3objects/library.h>
#include <ov3objects/light.h>
#include <ov3objects/material.h>
#include <ov3objects/plant.h>

#include <afxwin.h>
#include <win32/files.h>
#include <win32/messagebox.h>
#include <win32/text.h>

#include <mutex>
#include <string>

namespace {

// Creates, deletes, copies, moves and renames libraries, folders and entries that are named by
// shell item lists, and tells the shell what changed. An item list is first resolved to a library
// name, a key inside the library and the library's file; entries and folders are then changed
// through toolkit objects, while whole libraries are deleted and copied as files. Changes are
// announced through DoShellNofify, followed by a refresh of the parent folder. The control holds a
// reference to its shell folder, without which the changing operations fail. The two question
// pointers below are shared by all controls.
NseReplaceQuestion g_replace = &NseAskReplace;
NsePlantTypeQuestion g_plantType = &NseAskPlantType;

HRESULT ReturnError(int captionId, int textId) {
  MessageBoxW(nullptr, theApp.GetNSEString(textId), theApp.GetNSEString(captionId), MB_OK | MB_ICONERROR);
  return E_FAIL;
}

void display_error(HWND parent, int textId) {
  CWnd owner;
  owner.m_hWnd = parent;
  DisplayError(parent ? &owner : nullptr, 120, textId);
  // The CWnd only borrows the handle. It is cleared before the destructor runs, because a CWnd
  // that still holds a window destroys it.
  owner.m_hWnd = nullptr;
}

const WCHAR* extension_of(int type) {
  return type == LT_MATERIALS ? u".mlib" : type == LT_LIGHTS ? u".llib" : type == LT_PLANTS ? u".plib" : nullptr;
}

// The last component of a key or name.
std::u16string last_component(const std::u16string& key) {
  const size_t slash = key.rfind(u'\\');
  return slash == std::u16string::npos ? key : key.substr(slash + 1);
}

// Loads an entry of a content type (material, luminaire, plant) into a new toolkit object and saves
// it elsewhere; or just tells whether it loads.
int load_entry(int type, const WCHAR* key, const WCHAR* library) {
  switch (type) {
    case LT_MATERIALS: {
      COv3Material material;
      return material.Load(key, library);
    }
    case LT_LIGHTS: {
      COv3LuminaireDef light;
      return light.Load(key, library);
    }
    case LT_PLANTS: {
      COv3PlantDef plant(0);
      return plant.Load(key, library);
    }
    // The result 0 reads as "does not load", which create_new_entry takes for a free name, so
    // create_new_file lets only the three known types through.
    default: return 0;
  }
}

}  // namespace

// A null question brings back the built-in dialog, so the pointer is not left empty.
void SetNseReplaceQuestion(NseReplaceQuestion question) { g_replace = question ? question : &NseAskReplace; }
void SetNsePlantTypeQuestion(NsePlantTypeQuestion question) {
  g_plantType = question ? question : &NseAskPlantType;
}

// Object and extension go together: an unknown type yields null for both, so a caller that has
// tested the object may append the extension.
std::unique_ptr<COv3Library> InstantiateLibrary(int type, const WCHAR** extension) {
  if (extension) *extension = extension_of(type);
  switch (type) {
    case LT_MATERIALS: return std::make_unique<COv3MaterialLibrary>();
    case LT_LIGHTS: return std::make_unique<COv3LightingLibrary>();
    case LT_PLANTS: return std::make_unique<COv3PlantLibrary>();
    default: return nullptr;
  }
}

CLibraryControl::CLibraryControl() = default;
CLibraryControl::CLibraryControl(CMyShellFolder* folder) { Init(folder); }
CLibraryControl::~CLibraryControl() {
  if (m_folder) m_folder->Release();
}

void CLibraryControl::Init(CMyShellFolder* folder) {
  // The first folder given stays for the control's life and later calls change nothing. This keeps
  // the one reference taken here matched with the one Release in the destructor.
  if (m_folder || !folder) return;
  m_folder = folder;
  m_folder->AddRef();
}

// The number follows in brackets: base "Oak" with n = 2 gives "Oak (2)".
CNKTString CLibraryControl::AddCounterToName(int n, const WCHAR* base) {
  return CNKTString(base) + u" (" + CNKTString(std::to_string(n).c_str()) + u")";
}

// ---- Looking libraries up ---------------------------------------------------------------------------

BOOL CLibraryControl::library_file(LPCITEMIDLIST item, WCHAR* path) {
  WCHAR library[MAX_PATH] = {}, key[MAX_PATH] = {};
  if (!m_pidls.GetLibraryNameAndPath(item, library, key)) return FALSE;
  const WCHAR* extension = extension_of(m_pidls.GetLibraryType(ov4item::last_of(item)));
  CMyOv3Toolkit* toolkit = theApp.GetToolkit();
  // The toolkit searches by file name, so a plant library "Trees" is looked up as "Trees.plib".
  // The extension is tested first because appending a null one would be undefined.
  return extension && toolkit && toolkit->Ov4FindLibraryFile((std::u16string(library) + extension).c_str(), path);
}

// Returns a library object that is set to the item's file but not yet positioned; the caller owns
// it and does its own seek. The key is written only on success, and its buffer must hold MAX_PATH
// characters.
std::unique_ptr<COv3Library> CLibraryControl::open_library(LPCITEMIDLIST item, WCHAR* key) {
  WCHAR library[MAX_PATH] = {}, inner[MAX_PATH] = {}, path[MAX_PATH] = {};
  if (!m_pidls.GetLibraryNameAndPath(item, library, inner) || !library_file(item, path)) return nullptr;
  std::unique_ptr<COv3Library> opened = InstantiateLibrary(m_pidls.GetLibraryType(ov4item::last_of(item)));
  if (!opened) return nullptr;
  opened->SetName(path);
  if (key) lstrcpynW(key, inner, MAX_PATH);
  return opened;
}

// An item that can't be resolved also gives FALSE, so callers can't take that answer as proof that
// the library exists; the steps after it have to check for themselves.
BOOL CLibraryControl::library_read_only(LPCITEMIDLIST item) {
  WCHAR library[MAX_PATH] = {}, key[MAX_PATH] = {};
  CMyOv3Toolkit* toolkit = theApp.GetToolkit();
  return toolkit && m_pidls.GetLibraryNameAndPath(item, library, key) &&
         toolkit->IsLibraryReadOnly(library, int(m_pidls.GetLibraryType(ov4item::last_of(item))));
}

// On success the library stays positioned at the item, except for a library item, where finding
// its file is enough. The object passed in must be of the item's own library type, because the
// file is looked up by that type.
BOOL CLibraryControl::PidlSeek(LPCITEMIDLIST item, COv3Library* library) {
  WCHAR path[MAX_PATH] = {}, name[MAX_PATH] = {}, key[MAX_PATH] = {};
  if (!library || !m_pidls.GetLibraryNameAndPath(item, name, key) || !library_file(item, path)) return FALSE;
  library->SetName(path);
  switch (m_pidls.GetObjectType(ov4item::last_of(item))) {
    case OT_LIBRARY: return TRUE;
    // The entry kind is compared as well as the key, so a folder item does not match a record, nor
    // a leaf item a folder.
    case OT_FOLDER: return library->PointerSeek(key) > 0 && library->PointerEntryType() == OV3_LIBENTRY_FOLDER;
    case OT_LEAF: return library->PointerSeek(key) > 0 && library->PointerEntryType() == OV3_LIBENTRY_RECORD;
    default: return FALSE;
  }
}

BOOL CLibraryControl::PidlExists(LPCITEMIDLIST item) {
  std::unique_ptr<COv3Library> library = InstantiateLibrary(m_pidls.GetLibraryType(ov4item::last_of(item)));
  return library && PidlSeek(item, library.get());
}

BOOL CLibraryControl::GetItemData(LPCITEMIDLIST list, void* out, int selector) {
  if (!out) return FALSE;
  // The output is treated as a FILETIME and cleared before the first check that can fail after it,
  // so the caller reads a zero time when no date is found.
  auto* time = static_cast<FILETIME*>(out);
  *time = FILETIME{};
  if (!(selector & 1)) return FALSE;
  // A control without a folder will do here, because open_library needs only the item list and the
  // toolkit.
  CLibraryControl control;
  WCHAR key[MAX_PATH] = {};
  std::unique_ptr<COv3Library> library = control.open_library(list, key);
  if (!library || library->PointerSeek(key) <= 0 || library->PointerEntryType() != OV3_LIBENTRY_RECORD) return FALSE;
  library->PointerLastModified(time);
  return TRUE;
}

BOOL CLibraryControl::AllowOverwrite(LPCITEMIDLIST source, LPCITEMIDLIST target) {
  // The question is asked only when another item would be overwritten: a free target and an item
  // put onto itself both pass without it.
  if (!PidlExists(target) || m_pidls.Compare(0, source, target) == 0) return TRUE;
  return g_replace && g_replace(m_parent, source, target);
}

HRESULT CLibraryControl::CompressLibrary(LPCITEMIDLIST item) {
  if (!m_folder) return E_FAIL;
  std::unique_ptr<COv3Library> library = open_library(item, nullptr);
  if (!library) return E_FAIL;
  library->Compress(m_parent);
  return S_OK;
}

// ---- Notifications ----------------------------------------------------------------------------------

LPITEMIDLIST CLibraryControl::GetPidlFQ(LPCITEMIDLIST list) {
  if (!list) return nullptr;
  if (!m_pidls.IsOV4Pidl(list)) return m_pidls.Copy(list);
  if (m_pidls.GetObjectType(list) != OT_ROOTFOLDER) return nullptr;
  return m_pidls.Concatenate(theApp.GetPidlStem(), list);
}

void CLibraryControl::DoShellNofify(LONG event, UINT flags, LPCVOID item1, LPCVOID item2) {
  // SHCNF_IDLIST is 0, so a set low bit means that the items are not id lists, and they go to the
  // shell unchanged.
  if (flags & 1) {
    SHChangeNotify(event, flags, item1, item2);
    return;
  }
  LPITEMIDLIST a = GetPidlFQ(static_cast<LPCITEMIDLIST>(item1)), b = GetPidlFQ(static_cast<LPCITEMIDLIST>(item2));
  SHChangeNotify(event, flags, a, b);
  // SHChangeNotify does not take over the lists, so the full copies are released here.
  m_pidls.Delete(a);
  m_pidls.Delete(b);
}

void CLibraryControl::update_parent(LPCITEMIDLIST item) {
  // Dropping the last id leaves the containing folder, whose view is then asked to read its
  // contents again.
  LPITEMIDLIST parent = m_pidls.Truncate(item);
  DoShellNofify(SHCNE_UPDATEDIR, SHCNF_IDLIST | SHCNF_FLUSH, parent, nullptr);
  m_pidls.Delete(parent);
}

void CLibraryControl::EditItemLabel(LPCITEMIDLIST item) {
  IShellView* view = m_folder ? m_folder->GetShellView() : nullptr;
  // The view expects an id relative to its own folder, hence only the last one is passed.
  // SVSI_EDIT opens the name for editing at once.
  if (view) view->SelectItem(ov4item::last_of(item), SVSI_SELECT | SVSI_EDIT);
}

// ---- Creating ---------------------------------------------------------------------------------------

HRESULT CLibraryControl::CreateItem(LPCITEMIDLIST folderItem, int kind) {
  if (!folderItem || !m_folder) return E_FAIL;
  if (library_read_only(folderItem)) {
    display_error(m_parent, 126);
    return E_FAIL;
  }
  switch (kind) {
    case 1: return create_new_library(folderItem);
    case 2: return create_new_folder(folderItem);
    case 4: return create_new_file(folderItem);
    default: return ReturnError(1010, 1009);
  }
}

HRESULT CLibraryControl::announce_new(LPCITEMIDLIST folderItem, const WCHAR* text, MYPIDLTYPE kind, MYLIBRARYTYPE type,
                                      MYOBJECTTYPE object, LONG event) {
  WIN32_FIND_DATAW find{};
  // Only the attributes are filled in, so the announced item carries a zero size and date.
  find.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  LPITEMIDLIST item = m_pidls.createItem(folderItem, text, kind, find, type, object);
  LPITEMIDLIST made = item ? m_pidls.Concatenate(folderItem, item) : nullptr;
  m_pidls.Delete(item);
  if (!made) return E_OUTOFMEMORY;
  // The order matters: the view has to learn of the new item before it can select it, so the event
  // and the parent's refresh come ahead of EditItemLabel.
  DoShellNofify(event, SHCNF_IDLIST | SHCNF_FLUSH, made, nullptr);
  update_parent(folderItem);
  EditItemLabel(made);
  m_pidls.Delete(made);
  return S_OK;
}

HRESULT CLibraryControl::create_new_file(LPCITEMIDLIST folderItem) {
  theApp.SetDocumentScale();
  CMyOv3Toolkit* toolkit = theApp.GetToolkit();
  if (!toolkit) return E_FAIL;
  // The editor stays open under the lock, so no preview renders meanwhile.
  std::lock_guard<std::recursive_mutex> hold(toolkit->GetLock());
  const int type = m_pidls.GetLibraryType(ov4item::last_of(folderItem));
  if (type != LT_MATERIALS && type != LT_LIGHTS && type != LT_PLANTS) return E_FAIL;
  return create_new_entry(folderItem, type);
}

HRESULT CLibraryControl::create_new_entry(LPCITEMIDLIST folderItem, int type) {
  WCHAR library[MAX_PATH] = {}, key[MAX_PATH] = {};
  if (!m_pidls.GetLibraryNameAndPath(folderItem, library, key)) return E_FAIL;
  int plantKind = 0;
  if (type == LT_PLANTS) {
    // The kind is asked before a name is sought or anything is saved, so cancelling leaves the
    // library as it was.
    plantKind = g_plantType ? g_plantType(m_parent) : -1;
    if (plantKind < 0) return E_FAIL;
  }
  const int stringId = type == LT_MATERIALS ? 10 : type == LT_PLANTS ? 11 : 12;
  // The folder's key serves as the prefix of the new entry's key, so the entry lands inside that
  // folder.
  const CNKTString base = CNKTString(key) + theApp.GetNSEString(stringId);
  CNKTString name;
  bool found = false;
  // The plain name is tried first, then the numbers 1 to 199; a name counts as free when no entry
  // loads under it. If all 200 are taken the creation fails.
  for (int n = 0; n < 200 && !found; ++n) {
    name = n == 0 ? base : AddCounterToName(n, base.Wide());
    found = load_entry(type, name.Wide(), library) <= 0;
  }
  if (!found) return E_FAIL;
  // A new entry is saved whether or not its editor was confirmed: it is made from the menu and then
  // shown in the folder, where the user may edit or delete it.
  switch (type) {
    case LT_MATERIALS: {
      COv3Material material;
      // Name and library are set before the editor opens, because the Save below is given no
      // target of its own.
      material.SetName(name.Wide());
      material.SetLibrary(library);
      material.Edit(m_parent, 0);
      material.Save(nullptr);
      break;
    }
    case LT_PLANTS: {
      COv3PlantDef plant(plantKind);
      plant.SetName(name.Wide());
      plant.SetLibrary(library);
      plant.Edit(m_parent, 1);
      plant.Save(nullptr);
      break;
    }
    default: {
      COv3LuminaireDef light;
      light.SetName(name.Wide());
      light.SetLibrary(library);
      light.Edit(m_parent, 1);
      light.Save(nullptr);
      break;
    }
  }
  // The library stores the whole key but a shell item holds just its own level: "Trees\Oak" is
  // announced as "Oak".
  const std::u16string text = last_component(name.Wide());
  return announce_new(folderItem, text.c_str(), PT_FILE, MYLIBRARYTYPE(type), OT_LEAF, SHCNE_CREATE);
}

HRESULT CLibraryControl::create_new_folder(LPCITEMIDLIST folderItem) {
  WCHAR key[MAX_PATH] = {};
  std::unique_ptr<COv3Library> library = open_library(folderItem, key);
  if (!library) return E_FAIL;
  const CNKTString base = CNKTString(key) + theApp.GetNSEString(13);
  CNKTString name;
  bool found = false;
  for (int n = 0; n < 200 && !found; ++n) {
    name = n == 0 ? base : AddCounterToName(n, base.Wide());
    // Folder keys end in a backslash, for the search here as well as for AddFolder below. The name
    // is kept without it, since last_component would otherwise return an empty text.
    const CNKTString folder = name + u"\\";
    // Only a folder makes the name taken; a record found under the key does not.
    found = !(library->PointerSeek(folder.Wide()) > 0 && library->PointerEntryType() == OV3_LIBENTRY_FOLDER);
  }
  if (!found || library->AddFolder((name + u"\\").Wide()) <= 0) return E_FAIL;
  const std::u16string text = last_component(name.Wide());
  return announce_new(folderItem, text.c_str(), PT_FOLDER, m_pidls.GetLibraryType(ov4item::last_of(folderItem)),
                      OT_FOLDER, SHCNE_MKDIR);
}

HRESULT CLibraryControl::create_new_library(LPCITEMIDLIST folderItem) {
  theApp.SetDocumentScale();
  const int type = m_pidls.GetLibraryType(ov4item::last_of(folderItem));
  const WCHAR* extension = nullptr;
  std::unique_ptr<COv3Library> library = InstantiateLibrary(type, &extension);
  CMyOv3Toolkit* toolkit = theApp.GetToolkit();
  if (!library || !toolkit) return E_FAIL;
  const CNKTString base = theApp.GetNSEString(14);
  CNKTString name;
  bool found = false;
  WCHAR path[MAX_PATH] = {};
  for (int n = 0; n < 200 && !found; ++n) {
    name = n == 0 ? base : AddCounterToName(n, base.Wide());
    // A name is taken when the toolkit finds such a file anywhere it looks, not just in the folder
    // that will receive the new one. Libraries are later found by name alone, so a second file of
    // that name would be ambiguous.
    found = !toolkit->Ov4FindLibraryFile((name + extension).Wide(), path);
  }
  if (!found) return E_FAIL;
  COV4LibraryEnumerator folders(0);
  CNKTString folder;
  // The new file goes into the first path the enumerator reports; without one there is nowhere to
  // create it.
  if (!folders.GetCurLibPath(0, folder, 0)) return E_FAIL;
  const CNKTString file = folder + u"\\" + name + extension;
  // The path has to fit a MAX_PATH buffer with its terminator, so 259 characters is the longest
  // accepted.
  if (u16len(file.Wide()) >= MAX_PATH) return E_FAIL;
  library->SetName(file.Wide());
  if (library->Create(0) <= 0) return E_FAIL;
  // A library is announced as a new folder because it is browsed like one, although on disk it is
  // a file.
  return announce_new(folderItem, name.Wide(), PT_FOLDER, MYLIBRARYTYPE(type), OT_LIBRARY, SHCNE_MKDIR);
}

// ---- Deleting ---------------------------------------------------------------------------------------

HRESULT CLibraryControl::DeleteItem(LPCITEMIDLIST item, int flags) {
  if (!item || !m_folder) return E_FAIL;
  if (library_read_only(item)) {
    display_error(m_parent, 125);
    return E_FAIL;
  }
  switch (m_pidls.GetObjectType(ov4item::last_of(item))) {
    case OT_LIBRARY: return delete_library(item, flags);
    case OT_FOLDER:
    case OT_LEAF: return delete_file_or_folder(item, flags);
    default: return ReturnError(1001, 1000);
  }
}

HRESULT CLibraryControl::delete_file_or_folder(LPCITEMIDLIST item, int flags) {
  WCHAR key[MAX_PATH] = {};
  std::unique_ptr<COv3Library> library = open_library(item, key);
  if (!library) return E_FAIL;
  library->PointerSeek(key);
  // The kind is read before the deletion, since it decides afterwards whether the shell hears of a
  // removed folder or a removed file.
  const int type = library->PointerEntryType();
  // The root is refused so that an item without an inner key can't reach DeleteEntry; whole
  // libraries go through delete_library.
  if (type == OV3_LIBENTRY_NONE || type == OV3_LIBENTRY_ROOT) return E_FAIL;
  if (library->DeleteEntry(key) <= 0) return E_FAIL;
  // The quiet flag holds back only the removal event; the parent folder is refreshed either way.
  if (!(flags & kDeleteQuiet))
    DoShellNofify(type == OV3_LIBENTRY_FOLDER ? SHCNE_RMDIR : SHCNE_DELETE, SHCNF_IDLIST | SHCNF_FLUSH, item, nullptr);
  update_parent(item);
  return S_OK;
}

HRESULT CLibraryControl::delete_library(LPCITEMIDLIST item, int flags) {
  // The extra character makes room for the double terminator SHFileOperationW requires: a path of
  // 259 characters ends at index 259 and the second zero goes to index 260.
  WCHAR path[MAX_PATH + 1] = {};
  if (!library_file(item, path)) return E_FAIL;
  path[u16len(path) + 1] = 0;  // the list's second terminator
  SHFILEOPSTRUCTW operation{};
  operation.hwnd = m_folder->GetOwnerWindow();
  operation.wFunc = FO_DELETE;
  operation.pFrom = path;
  // FOF_ALLOWUNDO asks for the recycle bin where there is one, and FOF_NOCONFIRMATION keeps the
  // shell from putting its own question.
  operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION;
  // A library that could not be deleted is still there: nothing is announced and the caches that
  // know it stay right.
  if (SHFileOperationW(&operation) != 0 || operation.fAnyOperationsAborted) return E_FAIL;
  // The cache is dropped after the file is gone but before the shell is told, so that a view
  // refreshing in response does not get the old state.
  if (CMyOv3Toolkit* toolkit = theApp.GetToolkit()) toolkit->HoseCache();
  if (!(flags & kDeleteQuiet)) DoShellNofify(SHCNE_RMDIR, SHCNF_IDLIST | SHCNF_FLUSH, item, nullptr);
  update_parent(item);
  return S_OK;
}

// ---- Transfers --------------------------------------------------------------------------------------

LPITEMIDLIST CLibraryControl::replace_last(LPCITEMIDLIST list, const WCHAR* text) {
  LPCITEMIDLIST last = ov4item::last_of(list);
  MYPIDLDATA data;
  if (!ov4item::read(last, data)) return nullptr;
  WIN32_FIND_DATAW find{};
  find.nFileSizeHigh = data.sizeHigh;
  find.nFileSizeLow = data.sizeLow;
  find.dwFileAttributes = data.attributes;
  find.ftLastWriteTime = data.time;
  LPITEMIDLIST parent = m_pidls.Truncate(list);
  LPITEMIDLIST item = m_pidls.createItem(parent, text, MYPIDLTYPE(data.type), find, MYLIBRARYTYPE(data.libraryType),
                                         MYOBJECTTYPE(data.objectType));
  LPITEMIDLIST joined = item ? m_pidls.Concatenate(parent, item) : nullptr;
  m_pidls.Delete(item);
  m_pidls.Delete(parent);
  return joined;
}

LPITEMIDLIST CLibraryControl::add_full_path_to_target(LPCITEMIDLIST source, LPCITEMIDLIST target) {
  LPCITEMIDLIST root = m_pidls.GetPointerToRoot(source);
  // A list with nothing below the root has no path to add, so the target keeps its name.
  if (m_pidls.GetPidlLength(root) < 2) return m_pidls.Copy(target);
  WCHAR path[MAX_PATH * 4] = {};
  m_pidls.getPidlPath(ov4item::next_of(root), path, MAX_PATH * 4, FALSE);
  std::u16string text = path;
  // Commas replace the backslashes because a backslash in a name would split it into levels: a
  // source at "Lib\Trees\Oak" gives the target name "Lib,Trees,Oak".
  for (WCHAR& c : text)
    if (c == u'\\') c = u',';
  return replace_last(target, text.c_str());
}

LPITEMIDLIST CLibraryControl::ensure_unique_name(LPCITEMIDLIST target) {
  if (!PidlExists(target)) return m_pidls.Copy(target);
  // Each number is added to the original name, not to the previous attempt, so the candidates run
  // "Oak (1)", "Oak (2)" and not "Oak (1) (1)".
  const std::u16string base = ov4item::wide_text_of(ov4item::last_of(target));
  for (int n = 1;; ++n) {
    LPITEMIDLIST candidate = replace_last(target, AddCounterToName(n, base.c_str()).Wide());
    // The loop has no upper limit; it ends at the first free name, or with null when no candidate
    // can be built.
    if (!candidate || !PidlExists(candidate)) return candidate;
    m_pidls.Delete(candidate);
  }
}

// Settles the final target name first and then leaves the work to copy_library or copy_entry. A
// move or rename is a copy followed by deleting the source; kTransferKeepSource makes it a plain
// copy. Both lists must end in the same kind of object, so an entry can't be transferred onto a
// folder.
HRESULT CLibraryControl::TransferItem(LPCITEMIDLIST source, LPCITEMIDLIST givenTarget, int flags) {
  if (!source || !givenTarget || !m_folder) return E_FAIL;
  const MYOBJECTTYPE object = m_pidls.GetObjectType(ov4item::last_of(source));
  if (object != m_pidls.GetObjectType(ov4item::last_of(givenTarget))) return E_FAIL;
  LPITEMIDLIST target = nullptr;
  // A copy onto the item itself can't keep its name, so the localized text 18 and a space are put
  // in front of it.
  if ((flags & kTransferKeepSource) && m_pidls.Compare(0, source, givenTarget) == 0) {
    WCHAR text[MAX_PATH + 1] = {};
    m_pidls.getItemText(ov4item::last_of(givenTarget), text, MAX_PATH, TRUE);
    target = replace_last(givenTarget, (CNKTString(theApp.GetNSEString(18)) + u" " + text).Wide());
  } else {
    target = m_pidls.Copy(givenTarget);
  }
  if (!target) return E_FAIL;
  // From here on each exit goes through this helper, which frees the target. It captures by
  // reference, so it frees the list held at that moment, even after swap_target has exchanged it.
  auto done = [&](HRESULT hr) {
    m_pidls.Delete(target);
    return hr;
  };
  if (library_read_only(source)) {
    display_error(m_parent, 124);
    return done(E_FAIL);
  }
  // Takes ownership of the new list. The argument is built from the old target before that is
  // deleted, and on null the old one stays in place for done to release.
  auto swap_target = [&](LPITEMIDLIST made) {
    if (!made) return false;
    m_pidls.Delete(target);
    target = made;
    return true;
  };
  // The source path is worked into the name only for single entries, only when the user setting is
  // on, and not for renames, where the given name has to stand.
  if (object == OT_LEAF && !(flags & kTransferRename) && GetUserDWORDValue(u"AddFolderNamesOnCopy", 0) != 0 &&
      !swap_target(add_full_path_to_target(source, target)))
    return done(E_FAIL);
  // A copy moves on to a free name when its target exists. A move or rename keeps the name it was
  // given, and kTransferReplace decides later whether an existing target gives way; onto itself it
  // is refused.
  if (m_pidls.Compare(0, source, target) != 0) {
    if ((flags & kTransferKeepSource) && !swap_target(ensure_unique_name(target))) return done(E_FAIL);
  } else if (!(flags & kTransferKeepSource)) {
    display_error(m_parent, 127);
    return done(E_FAIL);
  } else if (!swap_target(ensure_unique_name(target))) {
    return done(E_FAIL);
  }
  switch (object) {
    case OT_LIBRARY: return done(copy_library(source, target, flags));
    case OT_FOLDER:
    case OT_LEAF: return done(copy_entry(source, target, flags));
    default: return done(ReturnError(1012, 1011));
  }
}

HRESULT CLibraryControl::copy_library(LPCITEMIDLIST source, LPCITEMIDLIST target, int flags) {
  LPITEMIDLIST parent = m_pidls.Truncate(target);
  // Libraries may sit only directly under the namespace's root folder, so the target's parent must
  // be that root.
  const bool inRoot = m_pidls.IsOV4Pidl(ov4item::last_of(parent)) && m_pidls.GetObjectType(ov4item::last_of(parent)) == OT_ROOTFOLDER;
  m_pidls.Delete(parent);
  if (!inRoot) return ReturnError(1012, 1013);
  const BOOL exists = PidlExists(target);
  if (!(flags & kTransferReplace) && exists) return ReturnError(1005, 1006);
  WCHAR from[MAX_PATH] = {};
  if (!library_file(source, from)) return E_FAIL;
  const WCHAR* extension = extension_of(m_pidls.GetLibraryType(ov4item::last_of(source)));
  std::u16string to = from;
  // The copy stays in the source's directory and takes its extension; the + 1 keeps the backslash.
  // For example "C:\Lib\Trees.plib" with the target "Trees (1)" becomes "C:\Lib\Trees (1).plib".
  to = to.substr(0, to.rfind(u'\\') + 1) + ov4item::wide_text_of(ov4item::last_of(target)) + extension;
  if ((flags & kTransferReplace) && exists && FAILED(DeleteItem(target, 0))) return E_FAIL;
  if (CMyOv3Toolkit* toolkit = theApp.GetToolkit()) toolkit->HoseCache();
  if (!CopyFileW(from, to.c_str(), FALSE)) return E_FAIL;
  // The source is deleted only once the file copy has succeeded, so a failed copy leaves it in
  // place.
  if (!(flags & kTransferKeepSource)) DeleteItem(source, 0);
  // A rename is reported as one event with both lists, so the shell can link the old item to the
  // new one.
  if (flags & kTransferRename)
    DoShellNofify(SHCNE_RENAMEITEM, SHCNF_IDLIST | SHCNF_FLUSH, source, target);
  else
    DoShellNofify(SHCNE_CREATE, SHCNF_IDLIST | SHCNF_FLUSH, target, nullptr);
  update_parent(source);
  update_parent(target);
  return S_OK;
}

// Copies by loading the entry into a new toolkit object and saving that under the target's key and
// library. The source is fully read before anything is written, so both may lie in the same
// library.
HRESULT CLibraryControl::copy_one(int type, const WCHAR* sourceLibrary, const WCHAR* targetLibrary,
                                  const WCHAR* sourceKey, const WCHAR* targetKey) {
  if (!m_folder) return E_FAIL;
  theApp.SetDocumentScale();
  switch (type) {
    case LT_MATERIALS: {
      COv3Material material;
      if (material.Load(sourceKey, sourceLibrary) <= 0) return E_FAIL;
      return material.Save(targetKey, targetLibrary, nullptr) > 0 ? S_OK : E_FAIL;
    }
    case LT_LIGHTS: {
      COv3LuminaireDef light;
      if (light.Load(sourceKey, sourceLibrary) <= 0) return E_FAIL;
      return light.Save(targetKey, targetLibrary, nullptr) > 0 ? S_OK : E_FAIL;
    }
    case LT_PLANTS: {
      COv3PlantDef plant(0);
      if (plant.Load(sourceKey, sourceLibrary) <= 0) return E_FAIL;
      return plant.Save(targetKey, targetLibrary, nullptr) > 0 ? S_OK : E_FAIL;
    }
    default: return E_FAIL;
  }
}

HRESULT CLibraryControl::copy_entry(LPCITEMIDLIST source, LPCITEMIDLIST target, int flags) {
  const BOOL exists = PidlExists(target);
  if (!(flags & kTransferReplace) && exists) return ReturnError(1005, 1006);
  // The source is checked before an existing target is deleted below, so a missing source does not
  // cost the user the target.
  if (!PidlExists(source)) return E_FAIL;
  WCHAR sourceLibrary[MAX_PATH] = {}, sourceKey[MAX_PATH] = {}, targetLibrary[MAX_PATH] = {}, targetKey[MAX_PATH] = {};
  if (!m_pidls.GetLibraryNameAndPath(source, sourceLibrary, sourceKey) ||
      !m_pidls.GetLibraryNameAndPath(target, targetLibrary, targetKey))
    return E_FAIL;
  if ((flags & kTransferReplace) && exists && FAILED(DeleteItem(target, 0))) return E_FAIL;
  const int type = m_pidls.GetLibraryType(ov4item::last_of(source));
  const HRESULT copied = m_pidls.GetObjectType(ov4item::last_of(source)) == OT_FOLDER
                             ? copy_folder(sourceLibrary, targetLibrary, sourceKey, targetKey, type)
                             : copy_one(type, sourceLibrary, targetLibrary, sourceKey, targetKey);
  if (FAILED(copied)) return E_FAIL;
  // For a rename the removal event is held back and no creation event follows; the refresh of both
  // parent folders below shows the change instead.
  if (!(flags & kTransferKeepSource)) DeleteItem(source, (flags & kTransferRename) ? kDeleteQuiet : 0);
  if (!(flags & kTransferRename)) DoShellNofify(SHCNE_CREATE, SHCNF_IDLIST | SHCNF_FLUSH, target, nullptr);
  update_parent(source);
  update_parent(target);
  return S_OK;
}

HRESULT CLibraryControl::copy_folder(const WCHAR* sourceLibrary, const WCHAR* targetLibrary, const WCHAR* sourceKey,
                                     const WCHAR* targetKey, int type) {
  const WCHAR* extension = nullptr;
  std::unique_ptr<COv3Library> target = InstantiateLibrary(type, &extension);
  CMyOv3Toolkit* toolkit = theApp.GetToolkit();
  WCHAR path[MAX_PATH] = {};
  if (!target || !toolkit || !toolkit->Ov4FindLibraryFile((std::u16string(targetLibrary) + extension).c_str(), path))
    return E_FAIL;
  target->SetName(path);
  // The target folder must exist before its contents are copied, and this also creates it when the
  // source folder is empty.
  if (target->AddFolder(targetKey) <= 0) return E_FAIL;
  return copy_folder_contents(target.get(), sourceLibrary, targetLibrary, sourceKey, targetKey, type);
}

HRESULT CLibraryControl::copy_folder_contents(COv3Library* target, const WCHAR* sourceLibrary, const WCHAR* targetLibrary,
                                              const WCHAR* sourceKey, const WCHAR* targetPrefix, int type) {
  const WCHAR* extension = nullptr;
  // Each level opens a source object of its own, while the one target object is handed down
  // through the whole recursion.
  std::unique_ptr<COv3Library> source = InstantiateLibrary(type, &extension);
  CMyOv3Toolkit* toolkit = theApp.GetToolkit();
  WCHAR path[MAX_PATH] = {};
  if (!source || !toolkit || !toolkit->Ov4FindLibraryFile((std::u16string(sourceLibrary) + extension).c_str(), path))
    return E_FAIL;
  source->SetName(path);
  // The children are read first: the copies below may go into the same file.
  std::vector<std::u16string> folders, entries;
  WCHAR name[OV3_LIBRARY_MAX_KEY + 1] = {};
  // Folders and entries are gathered in two walks. Each begins with its own seek, because the walk
  // before it has moved the position away from the parent.
  if (source->PointerSeek(sourceKey) > 0 && source->PointerFirstChildBranch() == 1) {
    do {
      source->PointerEntryName(name);
      folders.emplace_back(name);
    } while (source->PointerNext() == 1);
  }
  if (source->PointerSeek(sourceKey) > 0 && source->PointerFirstChildLeaf() == 1) {
    do {
      source->PointerEntryName(name);
      entries.emplace_back(name);
    } while (source->PointerNext() == 1);
  }
  for (const std::u16string& folder : folders) {
    // The backslash makes the result a folder key that can serve as the prefix for the next level:
    // "Trees\" with the child "Oak" gives "Trees\Oak\".
    const std::u16string childKey = std::u16string(sourceKey) + folder + u"\\";
    const std::u16string targetKey = std::u16string(targetPrefix) + folder + u"\\";
    // The subfolder is added before the recursion, which fills it but does not create it.
    target->AddFolder(targetKey.c_str());
    copy_folder_contents(target, sourceLibrary, targetLibrary, childKey.c_str(), targetKey.c_str(), type);
  }
  for (const std::u16string& entry : entries)
    copy_one(type, sourceLibrary, targetLibrary, (std::u16string(sourceKey) + entry).c_str(),
             (std::u16string(targetPrefix) + entry).c_str());
  return S_OK;
}
