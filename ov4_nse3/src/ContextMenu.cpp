// The context menu of the content-library namespace.
#include "ContextMenu.h"

#include "DataObject.h"
#include "MyOv3Toolkit.h"
#include "NseHelpers.h"
#include "Settings.h"
#include "ShellFolder.h"
#include "ov4_nse3.h"

#include <ov3objects/light.h>
#include <ov3objects/material.h>
#include <ov3objects/plant.h>

#include <nkt/file_utils.h>

#include <afxwin.h>
#include <win32/heap.h>
#include <win32/keyboard.h>
#include <win32/messagebox.h>
#include <win32/modules.h>
#include <win32/ole2.h>
#include <win32/shellapi.h>
#include <win32/text.h>
#include <win32/user.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Command bases: the folder menu, the entry menu, the background menu.
constexpr USHORT kFolderBase = 32770, kEntryBase = 32780, kBackgroundBase = 32790;
// Lies well below the three bases, so it cannot be mistaken for a command of the folder, entry or
// background menus.
constexpr USHORT kInsertObject = 128;

// One row of a fixed menu. The offset is what the shell hands back when the entry is chosen, and
// the command is what run switches on; the command is also the number of the entry's text.
struct MenuRow {
  USHORT offset;  // 0: a separator
  USHORT command;
};

// Offsets count the real entries only and skip the separators, so they stay consecutive and
// ascending. query_item_menu relies on this, as it takes the last offset as the highest one used.
constexpr MenuRow kFolderMenu[] = {{1, 32770}, {2, 32771}, {0, 0},     {3, 32772}, {4, 32773}, {5, 32774}, {6, 32775},
                                   {0, 0},     {7, 32776}, {8, 32777}, {9, 32778}, {0, 0},     {10, 32779}};
constexpr MenuRow kEntryMenu[] = {{1, 32780}, {0, 0}, {2, 32781}, {3, 32782}, {4, 32783}, {5, 32784},
                                  {0, 0},     {6, 32785}, {0, 0}, {7, 32786}};

// The extension is loaded into its host's process, so finding the program's module here means that
// this process is the CAD program.
bool inside_cad_host() { return GetModuleHandleW(u"acad.exe") != nullptr; }

std::u16string nse_text(int id) { return theApp.GetNSEString(id); }

// Puts a value into a message text without a format call, so a percent sign in an item's name
// stays plain text. A text without the marker comes back unchanged.
std::u16string replace_first(std::u16string text, const std::u16string& marker, const std::u16string& with) {
  const size_t at = text.find(marker);
  if (at != std::u16string::npos) text.replace(at, marker.size(), with);
  return text;
}

CWnd* window_of(HWND window) { return window ? CWnd::FromHandle(window) : nullptr; }

// The list of a namespace path below the junction, made absolute by the control that announces it.
LPITEMIDLIST list_of_entry(int type, const WCHAR* library, const WCHAR* name) {
  // The path has three parts: the root folder of the content type, the library, the entry. The
  // caller deletes the returned list and must allow for null.
  const std::u16string path = std::u16string(GetRootFolderName(type).Wide()) + u"\\" + library + u"\\" + name;
  CPidlMgr pidls;
  return pidls.GetPidlFromPath(path.c_str(), FALSE);
}

}  // namespace

// Attaches the four-byte effect by which a paste tells a cut from a copy. OnCutCopy writes it and
// OnPaste reads it back.
HRESULT SetPreferredDropEffect(IDataObject* data, DWORD effect) {
  if (!data) return E_INVALIDARG;
  FORMATETC format{CLIPFORMAT(g_cfPreferredDropEffect), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{TYMED_HGLOBAL, GlobalAlloc(GHND, sizeof(DWORD)), nullptr};
  if (!medium.hGlobal) return E_OUTOFMEMORY;
  if (void* p = GlobalLock(medium.hGlobal)) {
    std::memcpy(p, &effect, sizeof effect);
    GlobalUnlock(medium.hGlobal);
  }
  // TRUE hands the memory to the data object, but only if the call succeeds. After a failure it
  // still belongs to this function, hence the release below.
  const HRESULT hr = data->SetData(&format, &medium, TRUE);
  if (FAILED(hr)) ReleaseStgMedium(&medium);
  return hr;
}

CMyContextMenu::CMyContextMenu() = default;

CMyContextMenu::~CMyContextMenu() {
  for (LPITEMIDLIST item : m_items) m_pidls.Delete(item);
  if (m_folder) static_cast<IShellFolder2*>(m_folder)->Release();
  if (m_browser) m_browser->Release();
  if (m_newPopup) DestroyMenu(m_newPopup);
}

// One pointer serves all three context menu interfaces, as each extends the one before it. Null
// means that the interface is not offered.
void* CMyContextMenu::interface_of(REFIID iid) {
  if (iid == IID_IContextMenu || iid == IID_IContextMenu2 || iid == IID_IContextMenu3)
    return static_cast<IContextMenu3*>(this);
  if (iid == IID_IShellExtInit) return static_cast<IShellExtInit*>(this);
  return nullptr;
}

// Copies the item lists and takes references on the folder and browser, so the caller may free its
// own at once. The browser may be null: opening then goes through the shell, and renaming fails.
// No items means a menu for the folder's background.
HRESULT CMyContextMenu::InitFromFolder(CMyShellFolder* folder, UINT count, LPCITEMIDLIST* items, IShellBrowser* browser) {
  if (!folder || (count && !items)) return E_INVALIDARG;
  m_folder = folder;
  static_cast<IShellFolder2*>(m_folder)->AddRef();
  for (UINT i = 0; i < count; ++i) m_items.push_back(m_pidls.Copy(items[i]));
  // A background menu's commands count from its base even before it is shown.
  if (!count) m_base = kBackgroundBase;
  m_control.Init(folder);
  m_browser = browser;
  if (m_browser) m_browser->AddRef();
  return S_OK;
}

// Nothing is taken from the shell here, because folder and items have already come through
// InitFromFolder.
HRESULT CMyContextMenu::Initialize(LPCITEMIDLIST, IDataObject*, HKEY) { return S_OK; }
HRESULT CMyContextMenu::HandleMenuMsg(UINT, WPARAM, LPARAM) { return E_NOTIMPL; }
HRESULT CMyContextMenu::HandleMenuMsg2(UINT, WPARAM, LPARAM, LRESULT*) { return E_NOTIMPL; }

// ---- Building the menu ------------------------------------------------------------------------------

void CMyContextMenu::add(HMENU menu, UINT first, USHORT offset, USHORT command, int textId, UINT flags) {
  // The menu needs an ID within the range the shell assigned, so the offset is added to its first
  // ID. The shell takes that first ID off again before it calls back, which is why the map is
  // keyed by the bare offset.
  AppendMenuW(menu, MF_STRING | flags, first + offset, nse_text(textId).c_str());
  m_map[offset] = command;
}

// Entries are appended at the end of the menu; the position, the highest ID and the flags are not
// used. The map is cleared first, so that no offset of a previously built menu keeps its old
// meaning.
HRESULT CMyContextMenu::QueryContextMenu(HMENU menu, UINT, UINT first, UINT, UINT) {
  if (!m_folder) return E_FAIL;
  m_map.clear();
  return m_items.empty() ? query_background_menu(menu, first) : query_item_menu(menu, first);
}

// The success code carries the highest offset used plus one, which tells the shell how many IDs
// are taken. A result of 0 means that nothing was added.
HRESULT CMyContextMenu::query_item_menu(HMENU menu, UINT first) {
  // Reached with no items when query_background_menu passes on view types 0 and 2, which thus add
  // nothing.
  if (m_items.empty()) return MAKE_HRESULT(0, 0, 0);
  // The first item decides which menu the whole selection gets.
  LPCITEMIDLIST last = ov4item::last_of(m_items[0]);
  if (!m_pidls.IsOV4Pidl(last)) return MAKE_HRESULT(0, 0, 0);
  const MYLIBRARYTYPE content = m_pidls.GetLibraryType(last);
  const MYOBJECTTYPE object = m_pidls.GetObjectType(last);
  if (content == LT_ROOTFILE1 || content == LT_ROOTFILE2 || content == LT_NONE) return MAKE_HRESULT(0, 0, 0);
  USHORT used = 0;
  auto rows = [&](const MenuRow* table, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (!table[i].offset) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        continue;
      }
      // The table's command doubles as the text number, and the first row becomes the default
      // entry, shown in bold.
      add(menu, first, table[i].offset, table[i].command, table[i].command, i == 0 ? MF_DEFAULT : 0);
      used = table[i].offset;
    }
  };
  if (object == OT_ROOTFOLDER || object == OT_LIBRARY || object == OT_FOLDER) {
    m_base = kFolderBase;
    rows(kFolderMenu, std::size(kFolderMenu));
  } else if (object == OT_LEAF) {
    m_base = kEntryBase;
    rows(kEntryMenu, std::size(kEntryMenu));
    const int text = content == LT_MATERIALS ? 42794
                     : (content == LT_LIGHTS || content == LT_PLANTS || content == LT_ROOTFILE1 || content == LT_ROOTFILE2)
                         ? 42795
                         : 0;
    // Inserting is offered for a single entry, inside the CAD program, and not from a file dialog
    // there. A content type without an insert text leaves it out too.
    if (text && m_items.size() == 1 && inside_cad_host() && !m_folder->IsInCommonDialog()) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      // Offset 8 follows on from the entry table, whose last offset is 7.
      add(menu, first, 8, kInsertObject, text);
      used = 8;
    }
  } else if (object >= OT_FIRST_PRIMITIVE_LIGHT && object <= OT_LAST_PRIMITIVE_LIGHT) {
    m_base = kEntryBase;
    // A primitive light has nothing but the insert command, so outside the CAD program its menu
    // stays empty.
    if (!inside_cad_host()) return MAKE_HRESULT(0, 0, 0);
    add(menu, first, 1, kInsertObject, 42795);
    used = 1;
  } else {
    return MAKE_HRESULT(0, 0, 0);
  }
  // A folder menu ends at offset 10 and returns 11; an entry menu returns 8, or 9 with the insert
  // entry.
  return MAKE_HRESULT(0, 0, USHORT(used + 1));
}

HRESULT CMyContextMenu::query_background_menu(HMENU menu, UINT first) {
  m_base = kBackgroundBase;
  switch (m_folder->GetCurrentViewType()) {
    case OV4VT_CABINET: return add_new_menu(menu, first);
    case 0:
    case 2: return query_item_menu(menu, first);
    default: return E_FAIL;
  }
}

HRESULT CMyContextMenu::add_new_menu(HMENU menu, UINT first) {
  // The last ID of the folder's own list tells what kind of folder this is. A missing or foreign
  // ID counts as OT_NONE and gets no popup.
  LPCITEMIDLIST own = ov4item::last_of(m_folder->GetPidl());
  const MYOBJECTTYPE object = own && m_pidls.IsOV4Pidl(own) ? m_pidls.GetObjectType(own) : OT_NONE;
  if (object != OT_ROOTFOLDER && object != OT_LIBRARY && object != OT_FOLDER) return MAKE_HRESULT(0, 0, USHORT(first + 1));
  if (m_newPopup) DestroyMenu(m_newPopup);
  m_newPopup = CreatePopupMenu();
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // The first entry is live in a root folder only, the other two in a library or folder only. What
  // does not apply is greyed, not left out, so the offsets stay the same everywhere.
  const UINT inRoot = object == OT_ROOTFOLDER ? 0 : MF_GRAYED;
  const UINT inLibrary = object == OT_ROOTFOLDER ? MF_GRAYED : 0;
  // These offsets agree with the fallback of base plus offset: 32790 + 1 = 32791. The command
  // therefore runs the same whether or not the menu was built first.
  add(m_newPopup, first, 1, 32791, 32791, inRoot);
  AppendMenuW(m_newPopup, MF_SEPARATOR, 0, nullptr);
  add(m_newPopup, first, 2, 32792, 32792, inLibrary);
  add(m_newPopup, first, 3, 32793, 32793, inLibrary);
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(m_newPopup), nse_text(42806).c_str());
  return MAKE_HRESULT(0, 0, USHORT(first + 3));
}

HRESULT CMyContextMenu::GetCommandString(UINT_PTR id, UINT type, UINT*, LPSTR name, UINT size) {
  // GCS_HELPTEXTA is 1 and its wide form is 5, so this one bit picks out both help requests. Verb
  // and validate requests lack it and return with the buffer untouched.
  if (!(type & GCS_HELPTEXTA) || !name || !size) return S_OK;
  const auto found = m_map.find(USHORT(id));
  const USHORT command = found != m_map.end() ? found->second : USHORT(m_base + id);
  // Help texts lie 10000 above their commands: 32770 has its help at 42770.
  const std::u16string text = nse_text(command + 10000);
  // The buffer is declared 8-bit in the interface but is wide when GCS_UNICODE is set. The size
  // counts characters in both cases, and both copies cut the text to fit and end it with a zero.
  if (type & GCS_UNICODE) lstrcpynW(reinterpret_cast<LPWSTR>(name), text.c_str(), int(size));
  else lstrcpynA(name, utf16_to_ansi(text).c_str(), int(size));
  return S_OK;
}

// ---- Carrying out a command -------------------------------------------------------------------------

HRESULT CMyContextMenu::InvokeCommand(LPCMINVOKECOMMANDINFO info) {
  if (!info) return E_FAIL;
  // The field holds either a menu offset or a pointer to a verb's name. An offset fits in 16 bits,
  // so a greater value is taken as a pointer.
  const auto verb = reinterpret_cast<UINT_PTR>(info->lpVerb);
  m_control.SetParentWindow(info->hwnd);
  m_window = info->hwnd;
  // The absolute list of the command's target: the folder itself for a background menu, else the
  // folder plus the first item. Commands on a whole selection ignore it and go through m_items.
  LPITEMIDLIST list = m_items.empty() ? m_pidls.Copy(m_folder->GetPidl()) : m_pidls.Concatenate(m_folder->GetPidl(), m_items[0]);
  HRESULT hr;
  if (verb > 0xFFFF) {
    hr = invoke_verb(info, info->lpVerb);
  } else {
    const auto found = m_map.find(USHORT(verb));
    // The map comes first because in the fixed menus an offset is not simply added to the base:
    // offset 1 of the entry menu is 32780, not 32781. An offset not in the map counts from the
    // base, so background verb 4 becomes 32794 and switches the view.
    hr = run(found != m_map.end() ? found->second : USHORT(m_base + verb), info, list);
  }
  m_pidls.Delete(list);
  return hr;
}

// Verbs by name work without a menu having been built, as they use neither the map nor the base.
// Case is ignored.
HRESULT CMyContextMenu::invoke_verb(LPCMINVOKECOMMANDINFO info, const char* verb) {
  if (lstrcmpiA(verb, "delete") == 0) return OnDeleteMultipleItems(info->hwnd);
  if (lstrcmpiA(verb, "rename") == 0) return OnRename();
  if (lstrcmpiA(verb, "cut") == 0) return OnCutCopy(DROPEFFECT_MOVE);
  if (lstrcmpiA(verb, "copy") == 0) return OnCutCopy(DROPEFFECT_COPY);
  if (lstrcmpiA(verb, "paste") == 0) return OnPaste();
  return E_FAIL;
}

// The folder and entry menus have their own numbers for the same action, so most cases come in
// pairs. The numbers from 32794 up are in no menu built here and are reached as base plus verb.
HRESULT CMyContextMenu::run(USHORT command, LPCMINVOKECOMMANDINFO info, LPITEMIDLIST list) {
  switch (command) {
    case kInsertObject: return OnInsertObject(info->hwnd, list);
    case 32770:
    case 32771: return OnOpenExplore(command, info->hwnd, list);
    case 32772:
    case 32781: return OnCutCopy(DROPEFFECT_MOVE);
    case 32773:
    case 32782: return OnCutCopy(DROPEFFECT_COPY);
    case 32774:
    case 32783: return OnPaste();
    case 32775:
    case 32784: return OnAddToFavorites(list);
    case 32776:
    case 32785: return OnRename();
    case 32777:
    case 32786: return OnDeleteMultipleItems(info->hwnd);
    case 32778: return OnCompressMultipleLibraries(info->hwnd);
    case 32780: {
      // An editor never runs while the thumbnail thread renders a preview.
      CMyOv3Toolkit* toolkit = theApp.GetToolkit();
      if (!toolkit) return OnEdit(info->hwnd, list);
      // Held until the editor has closed and the result is saved, not just while it opens. The
      // mutex is recursive, so code called from the editor may take it again on this thread.
      std::lock_guard<std::recursive_mutex> hold(toolkit->GetLock());
      return OnEdit(info->hwnd, list);
    }
    case 32791:
    // The second argument picks the kind of item to create: 1, 2 or 4, matching the three entries
    // of the popup in their order.
    case 32815: return m_control.CreateItem(list, 1);
    case 32792:
    case 32816: return m_control.CreateItem(list, 2);
    case 32793:
    case 32817: return m_control.CreateItem(list, 4);
    case 32794:
    case 32807: return ChangeView(1);
    case 32795:
    case 32808: return ChangeView(2);
    case 32796:
    case 32809: return ChangeView(3);
    case 32797:
    case 32810: return ChangeView(4);
    case 32790:
    case 32798: return ChangeView(5);
    case 32803: {
      IShellView* view = m_folder->GetShellView();
      return view ? view->Refresh() : E_FAIL;
    }
    default: return E_FAIL;  // 32779 among them: it does nothing
  }
}

HRESULT CMyContextMenu::OnOpenExplore(USHORT command, HWND window, LPCITEMIDLIST list) {
  // With a browser the folder opens in the same window and the command makes no difference. The
  // list must be absolute, since no relative flag is passed.
  if (m_browser) return m_browser->BrowseObject(list, SBSP_SAMEBROWSER);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // The two flags make the shell use the ID list in place of a file name, and take the verb from
  // the folder class in place of an extension.
  info.fMask = SEE_MASK_IDLIST | SEE_MASK_CLASSNAME;
  info.hwnd = window;
  info.lpVerb = command == 32771 ? u"explore" : u"open";
  info.lpIDList = const_cast<ITEMIDLIST*>(list);
  info.lpClass = u"folder";
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteExW(&info);
  return S_OK;
}

// The existing view is not altered: the mode is stored in the user's settings, then the folder is
// opened again on itself. The setting has to be written first, to be in place when that happens.
HRESULT CMyContextMenu::ChangeView(int mode) {
  if (!m_folder) return E_FAIL;
  SetUserDWORDValue(u"ViewMode", DWORD(mode));
  LPITEMIDLIST own = m_pidls.Copy(m_folder->GetPidl());
  // Command 0 is not the explore command, so without a browser the plain open verb is used.
  const HRESULT hr = OnOpenExplore(0, m_folder->GetOwnerWindow(), own);
  m_pidls.Delete(own);
  return hr;
}

// Cut and copy differ only in the effect stored with the data object; a cut moves nothing until
// something is pasted.
HRESULT CMyContextMenu::OnCutCopy(DWORD effect) {
  IDataObject* data = nullptr;
  HRESULT hr = m_folder->GetUIObjectOf(m_window, UINT(m_items.size()), const_cast<LPCITEMIDLIST*>(m_items.data()),
                                       IID_IDataObject, nullptr, reinterpret_cast<void**>(&data));
  if (FAILED(hr) || !data) return FAILED(hr) ? hr : E_FAIL;
  // The clipboard takes its own reference, so the object lives on after the release below.
  hr = OleSetClipboard(data);
  SetPreferredDropEffect(data, effect);
  data->Release();
  return hr;
}

// A paste is played as a drag and drop: the folder's drop target gets the clipboard's data object
// through DragEnter and Drop, as if dragged there with the mouse.
HRESULT CMyContextMenu::OnPaste() {
  IDropTarget* target = nullptr;
  HRESULT hr = m_folder->GetUIObjectOf(m_window, UINT(m_items.size()), const_cast<LPCITEMIDLIST*>(m_items.data()),
                                       IID_IDropTarget, nullptr, reinterpret_cast<void**>(&target));
  if (FAILED(hr) || !target) return FAILED(hr) ? hr : E_FAIL;
  IDataObject* data = nullptr;
  hr = OleGetClipboard(&data);
  if (SUCCEEDED(hr) && data) {
    // Stands when the clipboard carries no preferred effect, so such data is copied, not moved.
    DWORD effect = DROPEFFECT_COPY;
    FORMATETC format{CLIPFORMAT(g_cfPreferredDropEffect), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (SUCCEEDED(data->GetData(&format, &medium))) {
      // The block may come from another program, so its size is checked before four bytes are
      // copied out of it.
      if (medium.tymed == TYMED_HGLOBAL && GlobalSize(medium.hGlobal) >= sizeof(DWORD))
        if (const void* p = GlobalLock(medium.hGlobal)) {
          std::memcpy(&effect, p, sizeof effect);
          GlobalUnlock(medium.hGlobal);
        }
      ReleaseStgMedium(&medium);
    }
    const POINTL origin{0, 0};
    // The target may change the effect here. An effect of 0 is its refusal, and then nothing is
    // dropped.
    hr = target->DragEnter(data, MK_RBUTTON, origin, &effect);
    if (SUCCEEDED(hr) && effect) {
      target->Drop(data, MK_RBUTTON, origin, &effect);
      hr = S_OK;
    }
    data->Release();
  }
  target->Release();
  return hr;
}

// Saves a shell link that points at the item by its ID list, as an entry of the namespace need not
// have a file path of its own. The link's file is named after the item's text, and its description
// holds the item's type.
HRESULT CMyContextMenu::OnAddToFavorites(LPCITEMIDLIST list) {
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))) ||
      !link)
    return S_OK;
  LPCITEMIDLIST last = ov4item::last_of(list);
  WCHAR type[MAX_PATH] = {}, text[MAX_PATH] = {};
  m_pidls.getItemStorageType(last, type, MAX_PATH);
  m_pidls.getItemText(last, text, MAX_PATH, TRUE);
  link->SetIDList(list);
  link->SetDescription(utf16_to_ansi(type).c_str());
  IPersistFile* file = nullptr;
  HRESULT hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr) && file) {
    WCHAR common[MAX_PATH] = {};
    NKTGetSpecialFolderPath(nullptr, common, NKT_FOLDER_COMMON_APPDATA, false);
    std::u16string folder = common;
    while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
    const std::u16string path = folder + u"\\Orvista\\Favorites\\" + nse_text(19) + u" " + text + u".lnk";
    hr = file->Save(path.c_str(), TRUE);
    file->Release();
  }
  link->Release();
  return hr;
}

HRESULT CMyContextMenu::OnRename() {
  if (!m_browser) return E_FAIL;
  IShellView* view = nullptr;
  // The view is asked for only to be sure that one is active. The key itself goes into the
  // keyboard input and so reaches the window that has the focus.
  if (FAILED(m_browser->QueryActiveShellView(&view)) || !view) return E_FAIL;
  // F2 to the view, which starts editing the selected item's name; the new name reaches the
  // folder's SetNameOf.
  keybd_event(VK_F2, 0xBC, 0, 0);
  view->Release();
  return S_OK;
}

// A single item is asked about by name, a selection by its count. Anything but Yes, closing the
// box included, counts as no.
BOOL CMyContextMenu::ConfirmDelete(HWND window) {
  std::u16string text;
  if (m_items.size() == 1) {
    WCHAR name[MAX_PATH] = {};
    m_pidls.getItemText(ov4item::last_of(m_items[0]), name, MAX_PATH, TRUE);
    text = replace_first(nse_text(42768), u"%s", name);
  } else {
    std::u16string count;
    // Decimal digits have the same codes in UTF-16, so each char can be widened as it is.
    for (char c : std::to_string(m_items.size())) count += char16_t(c);
    text = replace_first(nse_text(42769), u"%d", count);
  }
  return MessageBoxW(window, text.c_str(), nse_text(9).c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// In view type 0 the item's list is used as it stands. In the other views only its last ID is
// taken and put after the folder's own list. Either way the caller deletes the result.
LPITEMIDLIST CMyContextMenu::item_list(UINT i) {
  if (m_folder->GetCurrentViewType() == 0) return m_pidls.Copy(m_items[i]);
  LPITEMIDLIST last = m_pidls.GetLastItem(m_items[i]);
  return m_pidls.Concatenate(m_folder->GetPidl(), last);
}

// One question covers the whole selection, and declining it is not an error. The items then go one
// by one, and the first failure ends the loop: those deleted before it stay deleted, those after
// it are not tried.
HRESULT CMyContextMenu::OnDeleteMultipleItems(HWND window) {
  if (!ConfirmDelete(window)) return S_OK;
  for (UINT i = 0; i < m_items.size(); ++i) {
    LPITEMIDLIST list = item_list(i);
    const HRESULT hr = m_control.DeleteItem(list, 0);
    m_pidls.Delete(list);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CMyContextMenu::OnCompressMultipleLibraries(HWND window) {
  m_control.SetParentWindow(window);
  for (UINT i = 0; i < m_items.size(); ++i) {
    // Each list is freed before its result is looked at, so leaving early on a failure leaks
    // nothing.
    LPITEMIDLIST list = item_list(i);
    const HRESULT hr = m_control.CompressLibrary(list);
    m_pidls.Delete(list);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CMyContextMenu::OnInsertObject(HWND window, LPCITEMIDLIST list) {
  // The menu's owner may be a view deep inside the program; the message has to reach the top-level
  // window.
  HWND top = window ? GetAncestor(window, GA_ROOT) : nullptr;
  if (!top) return E_FAIL;
  // Windows gives the same number to everyone who registers this name, so sender and receiver need
  // only agree on the string. One registration per process is enough.
  static const UINT insert = RegisterWindowMessageW(u"HVX.Orvista4.InsertObject");
  // The plug-in inserts the entry before the send returns; the list is freed after it.
  SendMessageW(top, insert, reinterpret_cast<WPARAM>(list), 0);
  return S_OK;
}

// Loads the entry from its library, opens its editor and, when the editor returns 1, offers to
// save the result. The last ID gives the content type, while library and entry name are taken from
// the whole list.
HRESULT CMyContextMenu::OnEdit(HWND window, LPCITEMIDLIST list) {
  theApp.SetDocumentScale();
  LPCITEMIDLIST last = ov4item::last_of(list);
  const MYLIBRARYTYPE content = m_pidls.GetLibraryType(last);
  WCHAR library[MAX_PATH] = {}, path[MAX_PATH] = {};
  m_pidls.GetLibraryNameAndPath(list, library, path);
  CMyOv3Toolkit* toolkit = theApp.GetToolkit();
  // The extension names the kind of library to look at. Without a toolkit there is nothing to ask,
  // and the library counts as writable.
  auto writable = [&](const WCHAR* extension) { return !toolkit || !toolkit->IsLibraryReadOnly(library, extension); };
  switch (content) {
    case LT_MATERIALS: {
      auto material = std::make_unique<COv3Material>();
      if (!material->Load(path, library) || material->Edit(window, 0) != 1) return E_FAIL;
      const bool ok = writable(u"mlib");
      // For a read-only library both names are passed as null. The user can then still save the
      // edited material, but starts from its own name with no library suggested.
      SaveMaterialToLibrary(material.get(), window, ok ? library : nullptr, ok ? path : nullptr);
      return S_OK;
    }
    case LT_LIGHTS: {
      auto light = std::make_unique<COv3LuminaireDef>();
      if (!light->Load(path, library)) return E_FAIL;
      if (light->Edit(window, 0) == 1) {
        const bool ok = writable(u"llib");
        // As with materials, a read-only library is not suggested as the place to save.
        SaveLightToLibrary(light.get(), window, ok ? library : nullptr, ok ? path : nullptr);
      }
      return S_OK;
    }
    case LT_PLANTS: {
      auto plant = std::make_unique<COv3PlantDef>(0);
      if (!plant->Load(path, library)) return E_FAIL;
      if (plant->Edit(window, 0) == 1) {
        const bool ok = writable(u"plib");
        SavePlantToLibrary(plant.get(), window, ok ? library : nullptr, ok ? path : nullptr);
      }
      return S_OK;
    }
    default: return E_FAIL;
  }
}

// ---- Saving back ------------------------------------------------------------------------------------

namespace {

// The place the user chooses for an edited material, plant or luminaire (pre-filled with library
// and name when both are given, else with the object's own name and no library), and the object
// saved there. FALSE when the choice is cancelled or the save fails.
template <class Definition>
bool choose_and_save(Definition* definition, int type, HWND window, const WCHAR* library, const WCHAR* name,
                     WCHAR* chosenLibrary, WCHAR* chosenName) {
  // Both are needed to name an entry; if either is missing, the other is ignored. The two output
  // buffers must hold MAX_PATH characters, to which each copy is cut.
  if (library && name) {
    lstrcpynW(chosenLibrary, library, MAX_PATH);
    lstrcpynW(chosenName, name, MAX_PATH);
  } else {
    WCHAR own[512] = {};
    definition->Name(own);
    chosenLibrary[0] = 0;
    lstrcpynW(chosenName, own, MAX_PATH);
  }
  // The buffers go in as the suggestion and are used below as the choice, so the object may be
  // saved under another name or library than it was loaded from.
  if (!GetSavedLocation(window_of(window), type, chosenLibrary, chosenName)) return false;
  return definition->Save(chosenName, chosenLibrary, nullptr) > 0;
}

}  // namespace

// The shell is told twice after a save: first that the entry changed, for views that show it
// already, then that it was created, for a name that is new. Both notices name the place chosen in
// the dialog, not the one passed in.
BOOL CMyContextMenu::SaveMaterialToLibrary(COv3Material* material, HWND window, const WCHAR* library, const WCHAR* name) {
  WCHAR chosenLibrary[MAX_PATH] = {}, chosenName[MAX_PATH] = {};
  if (!choose_and_save(material, LT_MATERIALS, window, library, name, chosenLibrary, chosenName)) return FALSE;
  NotifyItemUpdated(LT_MATERIALS, chosenLibrary, chosenName);
  if (LPITEMIDLIST made = list_of_entry(LT_MATERIALS, chosenLibrary, chosenName)) {
    m_control.DoShellNofify(SHCNE_CREATE, SHCNF_IDLIST, made, nullptr);
    m_pidls.Delete(made);
  }
  return TRUE;
}

// Plants and lights: no create notice; a save that fails announces nothing.
BOOL CMyContextMenu::SavePlantToLibrary(COv3PlantDef* plant, HWND window, const WCHAR* library, const WCHAR* name) {
  WCHAR chosenLibrary[MAX_PATH] = {}, chosenName[MAX_PATH] = {};
  if (!choose_and_save(plant, LT_PLANTS, window, library, name, chosenLibrary, chosenName)) return FALSE;
  // Sent after the save has succeeded, so that a view refreshing on the notice finds the new
  // content.
  NotifyItemUpdated(LT_PLANTS, chosenLibrary, chosenName);
  return TRUE;
}

BOOL CMyContextMenu::SaveLightToLibrary(COv3LuminaireDef* light, HWND window, const WCHAR* library, const WCHAR* name) {
  WCHAR chosenLibrary[MAX_PATH] = {}, chosenName[MAX_PATH] = {};
  if (!choose_and_save(light, LT_LIGHTS, window, library, name, chosenLibrary, chosenName)) return FALSE;
  NotifyItemUpdated(LT_LIGHTS, chosenLibrary, chosenName);
  return TRUE;
}

BOOL CMyContextMenu::NotifyItemUpdated(int type, const WCHAR* library, const WCHAR* name) {
  // An empty part would yield a path that names something other than an entry, so no notice is
  // sent for it.
  if (!library || !name || !*library || !*name) return FALSE;
  LPITEMIDLIST list = list_of_entry(type, library, name);
  if (!list) return FALSE;
  m_control.DoShellNofify(SHCNE_UPDATEITEM, SHCNF_IDLIST, list, nullptr);
  m_pidls.Delete(list);
  return TRUE;
}

// The new object starts with the creator's reference, which is dropped at the end in every case.
// After a successful QueryInterface the caller's reference keeps it alive; after a failure that
// last release destroys it, with whatever it had taken on.
HRESULT NseMakeContextMenu(CMyShellFolder* folder, UINT count, LPCITEMIDLIST* items, REFIID iid, void** object) {
  auto* made = new CMyContextMenu();
  HRESULT hr = made->InitFromFolder(folder, count, items, folder ? folder->GetShellBrowser() : nullptr);
  if (SUCCEEDED(hr)) hr = made->QueryInterface(iid, object);
  made->Release();
  return hr;
}
