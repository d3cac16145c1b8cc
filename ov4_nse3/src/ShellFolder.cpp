// The namespace's shell folder.
#include "ShellFolder.h"

#include "ContextMenu.h"
#include "DataObject.h"
#include "EnumIDList.h"
#include "ExtractIcon.h"
#include "ExtractImage.h"
#include "ItemDialogs.h"
#include "LibraryControl.h"
#include "NseHelpers.h"
#include "Settings.h"
#include "ov4_nse3.h"

#include <nkt/file_utils.h>

#include <win32/com_object.h>
#include <win32/kernel.h>
#include <win32/oleauto.h>
#include <win32/send_timeout.h>
#include <win32/shlwapi.h>
#include <win32/text.h>
#include <win32/user.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace {

// The storage property set the details columns map to.
const GUID kStorageFormat = {0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}};
// Indexed by column number. MapColumnToSCID reads it forwards and GetDetailsEx searches it
// backwards, so the values must stay distinct: column 3 gives 14, and 14 leads back to column 3.
constexpr DWORD kColumnProperty[5] = {10, 12, 4, 14, 11};
constexpr int kColumnWidth[5] = {20, 10, 30, 20, 20};

// A one-shot flag shared by the folder objects of the module. parse_name sets it when a caller
// binds with STGM_CREATE, and the next parsing name built by the older naming rules clears it.
std::atomic<bool> g_createOnce{false};

// Strips every slash at the end, so callers can append exactly one: "C:\" becomes "C:", and a text
// of separators alone becomes empty.
std::u16string without_trailing_separators(std::u16string text) {
  while (!text.empty() && (text.back() == u'\\' || text.back() == u'/')) text.pop_back();
  return text;
}

// Answers inside the STRRET itself, so nothing is allocated. Text longer than the buffer is cut to
// leave room for the terminator.
HRESULT ansi_strret(const std::u16string& text, STRRET* out) {
  out->uType = STRRET_CSTR;
  const std::string narrow = CNKTString(text.c_str()).Ansi();
  const size_t n = std::min(narrow.size(), sizeof out->cStr - 1);
  std::memcpy(out->cStr, narrow.data(), n);
  out->cStr[n] = 0;
  return S_OK;
}

HRESULT wide_strret(const std::u16string& text, STRRET* out) {
  // The receiver of a STRRET_WSTR frees the string with the COM task allocator, so it must come
  // from there. The STRRET stays untouched when memory runs out.
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  out->uType = STRRET_WSTR;
  out->pOleStr = copy;
  return S_OK;
}

// The interfaces BindToObject can deliver; it refuses others before it creates anything.
bool is_folder_interface(REFIID iid) {
  return iid == IID_IShellFolder || iid == IID_IShellFolder2 || iid == IID_IPersistFolder || iid == IID_IPersistFolder2;
}

// These content types live in real directories, so the file system's own folder objects serve
// them. Each type listed here needs a path in bind_special, or binding to its root fails.
bool is_file_system_root(DWORD content) {
  return content == LT_OBJECTS || content == LT_CONTENT || content == LT_FAVORITES || content == LT_IMAGES;
}

CNKTString common_data_folder() {
  WCHAR folder[MAX_PATH] = {};
  NKTGetSpecialFolderPath(nullptr, folder, NKT_FOLDER_COMMON_APPDATA, false);
  // bind_special appends a path that begins with a separator, hence the stripping.
  return CNKTString(without_trailing_separators(folder).c_str());
}

}  // namespace

CMyShellFolder::CMyShellFolder() = default;

CMyShellFolder::~CMyShellFolder() {
  m_pidls.Delete(m_absolute);
  m_pidls.Delete(m_relative);
}

bool CMyShellFolder::CreateFlagSet() { return g_createOnce.load(); }

HRESULT CMyShellFolder::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // IUnknown must answer the same pointer at every request, because COM compares it for identity.
  // The casts matter because each base interface has its own address within the object.
  if (iid == IID_IUnknown || iid == IID_IShellFolder2 || iid == IID_IShellFolder)
    *object = static_cast<IShellFolder2*>(this);
  else if (iid == IID_IPersistFolder2 || iid == IID_IPersistFolder || iid == IID_IPersist)
    *object = static_cast<IPersistFolder2*>(this);
  else if (iid == IID_IShellIcon)
    *object = static_cast<IShellIcon*>(this);
  else if (iid == IID_IShellDetails)
    *object = static_cast<IShellDetails*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG CMyShellFolder::AddRef() { return ULONG(++m_references); }

ULONG CMyShellFolder::Release() {
  // The count is kept in a local because the member is gone after the delete.
  const LONG left = --m_references;
  if (left == 0) delete this;
  return ULONG(left);
}

// ---- Persistence ------------------------------------------------------------------------------------

HRESULT CMyShellFolder::GetClassID(CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  *clsid = CLSID_Ov4Nse3Junction;
  return S_OK;
}

// The shell passes the absolute list of the folder. A folder without a relative list was not made
// by BindToObject, so its list is taken as the stem of the namespace.
HRESULT CMyShellFolder::Initialize(LPCITEMIDLIST list) {
  m_pidls.Delete(m_absolute);
  m_absolute = m_pidls.Copy(list);
  if (!m_relative) theApp.SetPidlStem(list);
  return S_OK;
}

HRESULT CMyShellFolder::GetCurFolder(LPITEMIDLIST* list) {
  // The caller receives a copy of its own to free. Before Initialize there is no list, and the
  // answer is E_FAIL.
  if (!list) return E_INVALIDARG;
  *list = m_absolute ? m_pidls.Copy(m_absolute) : nullptr;
  return *list ? S_OK : E_FAIL;
}

// BindToObject calls this before Initialize; in the other order a subfolder's list would replace
// the namespace's stem.
HRESULT CMyShellFolder::Init(LPCITEMIDLIST relative, const WCHAR* filter) {
  m_pidls.Delete(m_relative);
  m_relative = m_pidls.Copy(relative);
  // Kept apart from the text, so that an empty filter still counts as a filter while null means
  // none.
  m_filtered = filter != nullptr;
  m_filter = filter ? filter : u"";
  return S_OK;
}

// ---- Listing and comparing --------------------------------------------------------------------------

HRESULT CMyShellFolder::EnumObjects(HWND, SHCONTF flags, IEnumIDList** items) {
  if (!items) return E_NOTIMPL;
  *items = nullptr;
  auto* made = new CMyEnumIDList();
  // Both forms list the children of m_absolute; the folder's filter, inherited from its parent in
  // BindToObject, selects the first.
  const HRESULT hr = m_filtered ? made->Init(static_cast<IShellFolder2*>(this), m_absolute, flags, m_filter.c_str())
                                : made->Init(static_cast<IShellFolder2*>(this), m_absolute, flags, 0);
  if (FAILED(hr)) {
    made->Release();
    return E_FAIL;
  }
  *items = made;
  return S_OK;
}

HRESULT CMyShellFolder::CompareIDs(LPARAM column, LPCITEMIDLIST first, LPCITEMIDLIST second) {
  // Lists of different length are ordered by length alone, the shorter first. Equal lengths are
  // compared as absolute lists, built only for the call.
  const UINT a = m_pidls.GetPidlLength(first), b = m_pidls.GetPidlLength(second);
  int order;
  if (a != b) {
    order = a < b ? -1 : 1;
  } else {
    LPITEMIDLIST fa = m_pidls.Concatenate(m_absolute, first), fb = m_pidls.Concatenate(m_absolute, second);
    order = m_pidls.Compare(column & 0xFFFF, fa, fb);
    m_pidls.Delete(fa);
    m_pidls.Delete(fb);
  }
  // The order travels in the low 16 bits of a success code: -1 becomes 0x0000FFFF, which the shell
  // reads back as a signed short.
  return MAKE_HRESULT(0, 0, USHORT(short(order)));
}

// ---- Binding ----------------------------------------------------------------------------------------

HRESULT CMyShellFolder::BindToObject(LPCITEMIDLIST list, IBindCtx*, REFIID iid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (!is_folder_interface(iid)) return E_NOINTERFACE;
  if (!list || ov4item::cb_of(list) == 0) return E_INVALIDARG;
  // On an OS code above 5 a leaf cannot be opened as a folder. The last item decides, since the
  // list may reach down several levels.
  if (theApp.GetOSCode() > 5 && m_pidls.GetObjectType(ov4item::last_of(list)) == OT_LEAF) return E_FAIL;
  // The first item tells which content root the list starts in. Below a file-system root the
  // answer is the file system's folder object, not one of this class.
  if (m_pidls.IsOV4Pidl(list) && is_file_system_root(m_pidls.GetLibraryType(list))) return bind_special(list, iid, object);
  auto* made = new CMyShellFolder();
  // The new folder takes the whole list as its relative list and inherits the filter. This must
  // come before Initialize, which tests the relative list.
  made->Init(list, m_filtered ? m_filter.c_str() : nullptr);
  LPITEMIDLIST absolute = m_pidls.Concatenate(m_absolute, list);
  made->Initialize(absolute);
  m_pidls.Delete(absolute);
  // The query adds the caller's reference and the release drops the creating one, so a failed
  // query also destroys the object.
  const HRESULT hr = made->QueryInterface(iid, object);
  made->Release();
  return hr;
}

HRESULT CMyShellFolder::bind_special(LPCITEMIDLIST list, REFIID iid, void** object) {
  const WCHAR* below = nullptr;
  switch (m_pidls.GetLibraryType(list)) {
    case LT_OBJECTS: below = u"\\Orvista\\Objects"; break;
    case LT_CONTENT: below = u"\\Orvista\\RPCs"; break;
    case LT_IMAGES: below = u"\\Orvista\\Images"; break;
    case LT_FAVORITES: below = u"\\Orvista\\Favorites"; break;
    default: return E_FAIL;
  }
  // Gives a desktop parsing name that leads through My Computer, such as
  // "::{20D04FE0-...}\C:\ProgramData\Orvista\Objects".
  std::u16string path = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\" + std::u16string(common_data_folder().Wide()) + below;
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return E_FAIL;
  LPITEMIDLIST parsed = nullptr;
  HRESULT hr = desktop->ParseDisplayName(nullptr, nullptr, path.data(), nullptr, &parsed, nullptr);
  if (FAILED(hr)) {
    desktop->Release();
    return hr;
  }
  // Step by step from the desktop: the file-system folder, then the given items below the root.
  IShellFolder* current = desktop;
  // Walks a list by binding one item at a time. Each success releases the folder just left and
  // moves on to the next. A failure leaves the current folder referenced, and the code after the
  // walk releases it.
  auto step = [&](LPCITEMIDLIST items) -> HRESULT {
    for (LPCITEMIDLIST p = items; p && ov4item::cb_of(p) != 0; p = ov4item::next_of(p)) {
      LPITEMIDLIST one = m_pidls.GetSimplePidl(p, 0);
      void* next = nullptr;
      const HRESULT bound = current->BindToObject(one, nullptr, iid, &next);
      m_pidls.Delete(one);
      if (FAILED(bound)) return bound;
      current->Release();
      current = static_cast<IShellFolder*>(next);
    }
    return S_OK;
  };
  hr = step(parsed);
  // The first item stands for the content root, which the parsed path has already reached, so the
  // walk continues with the item after it.
  if (SUCCEEDED(hr)) hr = step(ov4item::next_of(list));
  m_pidls.Delete(parsed);
  if (FAILED(hr)) {
    current->Release();
    return hr;
  }
  *object = current;
  return S_OK;
}

HRESULT CMyShellFolder::BindToStorage(LPCITEMIDLIST, IBindCtx*, REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOTIMPL;
}

// ---- Views and objects ------------------------------------------------------------------------------

void CMyShellFolder::SetCommDlg() {
  // Finds out whether the folder is shown in a common file dialog, which changes the parsing names
  // under the older rules. An OS code above 5 needs an owner window; older systems fall back on
  // the last cabinet window.
  if (!m_owner && theApp.GetOSCode() > 5) return;
  // The browser is looked up until it is found once; after that the stored answer stands.
  if (m_browser) return;
  HWND window = m_owner ? m_owner : theApp.GetSafeLastCabinetWindow();
  DWORD_PTR answer = 0;
  // The wait is limited to 100 ms, so a hung window cannot hold up the shell for long. A zero
  // answer means that the window has no shell browser.
  if (!window || !SendMessageTimeoutW(window, WM_GETISHELLBROWSER, 0, 0, SMTO_NORMAL, 100, &answer) || !answer) return;
  m_browser = reinterpret_cast<IShellBrowser*>(answer);
  ICommDlgBrowser* dialog = nullptr;
  // A browser that also implements ICommDlgBrowser belongs to a file dialog. The query serves only
  // as a test, so its reference is released at once.
  if (SUCCEEDED(m_browser->QueryInterface(IID_ICommDlgBrowser, reinterpret_cast<void**>(&dialog))) && dialog) {
    m_inCommonDialog = TRUE;
    dialog->Release();
  }
}

namespace {

bool is_context_menu(REFIID iid) {
  return iid == IID_IContextMenu || iid == IID_IContextMenu2 || iid == IID_IContextMenu3;
}

// The default view's callback: an invoked command without a menu id switches the view mode through
// the background menu; the shell sorts on a column click; the folder is a trusted site.
HRESULT view_callback(IShellView*, IShellFolder* folder, HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case SFVM_INVOKECOMMAND: {
      // A nonzero menu id is left to the default view.
      if (wParam != 0 || !folder) return E_NOTIMPL;
      IContextMenu* menu = nullptr;
      if (SUCCEEDED(folder->CreateViewObject(nullptr, IID_IContextMenu, reinterpret_cast<void**>(&menu))) && menu) {
        CMINVOKECOMMANDINFO info{sizeof info, 0, nullptr, nullptr, nullptr, nullptr, SW_SHOWNORMAL, 0, nullptr};
        menu->InvokeCommand(&info);  // offset 0 of the background menu: its command 32790
        menu->Release();
      }
      // Returned even after the command has run, so the default view still does its own handling.
      return E_NOTIMPL;
    }
    case SFVM_COLUMNCLICK: return S_FALSE;
    case SFVM_GETZONE:
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = 2;
      return S_OK;
    default: return E_NOTIMPL;
  }
}

}  // namespace

HRESULT CMyShellFolder::CreateViewObject(HWND owner, REFIID iid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  // The owner is stored before SetCommDlg, which looks for the browser through it. Each call
  // replaces it, even with null, as when view_callback asks for the background menu.
  m_owner = owner;
  theApp.SetSafeLastCabinetWindow(owner);
  SetCommDlg();
  if (iid == IID_IShellView) {
    // The shell's default view does the display: it lists this folder through IShellFolder,
    // watches m_absolute for changes and turns to view_callback for the few things decided here.
    CSFV create{sizeof(CSFV), static_cast<IShellFolder2*>(this), nullptr, m_absolute, SHCNE_ALLEVENTS, view_callback, 0};
    IShellView* view = nullptr;
    const HRESULT hr = SHCreateShellFolderViewEx(&create, &view);
    if (FAILED(hr)) return hr;
    m_view = view;
    m_viewType = OV4VT_CABINET;
    *object = view;
    return hr;
  }
  // A null item makes the folder itself the drop target. The menu below likewise gets a count of 0
  // for the background.
  if (iid == IID_IDropTarget) return NseMakeDropTarget(this, nullptr, iid, object);
  if (is_context_menu(iid)) return NseMakeContextMenu(this, 0, nullptr, iid, object);
  return E_NOINTERFACE;
}

namespace {
// The folder's items have no file-type associations: every question answers E_NOTIMPL.
class NoAssociations : public ovw::ComObject<IQueryAssociations> {
 public:
  NoAssociations() = default;
  HRESULT Init(ASSOCF, LPCWSTR, HKEY, HWND) override { return E_NOTIMPL; }
  HRESULT GetString(ASSOCF, ASSOCSTR, LPCWSTR, LPWSTR, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetKey(ASSOCF, ASSOCKEY, LPCWSTR, HKEY*) override { return E_NOTIMPL; }
  HRESULT GetData(ASSOCF, ASSOCDATA, LPCWSTR, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetEnum(ASSOCF, ASSOCENUM, LPCWSTR, REFIID, void**) override { return E_NOTIMPL; }

 private:
  void* interface_of(REFIID iid) override {
    return iid == IID_IQueryAssociations ? static_cast<IQueryAssociations*>(this) : nullptr;
  }
};
}  // namespace

// Menus and data objects receive the whole selection. The other handlers serve one item and use
// the first, or null when nothing is selected.
HRESULT CMyShellFolder::GetUIObjectOf(HWND, UINT count, LPCITEMIDLIST* items, REFIID iid, UINT*, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (is_context_menu(iid)) return NseMakeContextMenu(this, count, items, iid, object);
  if (iid == IID_IExtractIconA) {
    auto* icon = new (std::nothrow) CMyExtractIcon();
    if (!icon) return E_OUTOFMEMORY;
    icon->Init(count && items ? items[0] : nullptr);
    *object = static_cast<IExtractIconA*>(icon);
    // The reference the object was created with passes to the caller, so neither a query nor a
    // release follows.
    return S_OK;
  }
  if (iid == IID_IExtractImage || iid == IID_IExtractImage2) {
    OutputDebugStringW(u"GetUIObjectOf_IID=ExtractImage/2\n");
    auto* image = new (std::nothrow) CMyExtractImage();
    if (!image) return E_OUTOFMEMORY;
    // The image handler gets an absolute list when asked for by an image interface. The
    // IPersistFile branch further down gives it the item relative to this folder.
    LPITEMIDLIST absolute = count && items ? m_pidls.Concatenate(m_absolute, items[0]) : nullptr;
    image->Init(absolute);
    m_pidls.Delete(absolute);
    const HRESULT hr = image->QueryInterface(iid, object);
    image->Release();
    return hr;
  }
  if (iid == IID_IQueryInfo) {
    auto* tip = new (std::nothrow) COV4QueryInfo();
    if (!tip) return E_OUTOFMEMORY;
    tip->Init(count && items ? items[0] : nullptr);
    *object = static_cast<IQueryInfo*>(tip);
    return S_OK;
  }
  if (iid == IID_IQueryAssociations) {
    auto* associations = new (std::nothrow) NoAssociations();
    if (!associations) return E_OUTOFMEMORY;
    *object = static_cast<IQueryAssociations*>(associations);
    return S_OK;
  }
  if (iid == IID_IPersistFile) {
    auto* image = new (std::nothrow) CMyExtractImage();
    if (!image) return E_OUTOFMEMORY;
    image->Init(count && items ? items[0] : nullptr);
    *object = static_cast<IPersistFile*>(image);
    return S_OK;
  }
  if (iid == IID_IDataObject) return NseMakeDataObject(this, count, items, iid, object);
  if (iid == IID_IDropTarget) return NseMakeDropTarget(this, count && items ? items[0] : nullptr, iid, object);
  // Known requests that are refused without a trace line; icons are served through the ANSI
  // interface only.
  if (iid == IID_IShellLinkW || iid == IID_IShellLinkA || iid == IID_IExtractIconW) return E_NOINTERFACE;
  OutputDebugStringW(u"GetUIObjectOf requests: ");
  return E_NOINTERFACE;
}

// ---- Attributes -------------------------------------------------------------------------------------

bool CMyShellFolder::has_subfolder(LPCITEMIDLIST item) {
  LPCITEMIDLIST last = ov4item::last_of(item);
  // Answered without a listing: file-system roots always show as expandable, and leaves never do.
  if (is_file_system_root(m_pidls.GetLibraryType(last))) return true;
  if (m_pidls.GetObjectType(last) == OT_LEAF) return false;
  LPITEMIDLIST absolute = m_pidls.Concatenate(m_absolute, item);
  auto* children = new CMyEnumIDList();
  const HRESULT hr = children->Init(static_cast<IShellFolder2*>(this), absolute, SHCONTF_FOLDERS, 1);
  // One subfolder is enough. A failed listing also counts as yes, so the item still shows as
  // expandable.
  const bool yes = FAILED(hr) || children->GetItemCount() > 0;
  children->Release();
  m_pidls.Delete(absolute);
  return yes;
}

HRESULT CMyShellFolder::GetAttributesOf(UINT count, LPCITEMIDLIST* items, SFGAOF* inOut) {
  if (!inOut) return E_INVALIDARG;
  // No items means that the question concerns the folder itself. The mask equals the full set of a
  // folder item with subfolders: 0x40000037 | 0xB8000104 = 0xF8000137.
  if (count == 0 || !items) {
    *inOut &= 0xF8000137;
    return S_OK;
  }
  for (UINT i = 0; i < count; ++i) {
    const MYOBJECTTYPE object = m_pidls.GetObjectType(ov4item::last_of(items[i]));
    // Root folders lack the bits 0x30 that other items have. Container types add a second set,
    // whose top bit, 0x80000000, says whether there are subfolders. An empty library thus gets
    // 0x78000137 and a leaf 0x40000037.
    SFGAOF value = object != OT_ROOTFOLDER ? 0x40000037 : 0x40000007;
    if (object == OT_ROOTFOLDER || object == OT_LIBRARY || object == OT_FOLDER)
      value |= has_subfolder(items[i]) ? 0xB8000104 : 0x38000104;
    *inOut &= value;
  }
  return S_OK;
}

// ---- Names ------------------------------------------------------------------------------------------

HRESULT CMyShellFolder::display_name(LPCITEMIDLIST item, DWORD flags, std::u16string& out, bool modern) {
  const bool translate = GetUserDWORDValue(u"HideEnglishStrings", 0) != 0;
  const bool empty = !item || ov4item::cb_of(item) == 0;
  auto item_text = [&](BOOL translated) {
    WCHAR text[MAX_PATH + 1] = {};
    // Uses the last item only, so a deeper list still gives a plain name. An empty item gives
    // empty text.
    if (!empty) m_pidls.getItemText(ov4item::last_of(item), text, MAX_PATH, translated);
    return std::u16string(text);
  };
  auto text_path = [&](LPCITEMIDLIST list, BOOL translated) {
    WCHAR text[MAX_PATH * 4] = {};
    m_pidls.getPidlPath(list, text, MAX_PATH * 4, translated);
    return std::u16string(text);
  };
  auto full_path = [&](BOOL translated) {
    // The text path is taken from the absolute list, so it starts at the top of the list and not
    // at this folder.
    LPITEMIDLIST absolute = m_pidls.Concatenate(m_absolute, item);
    std::u16string path = text_path(absolute, translated);
    m_pidls.Delete(absolute);
    return path;
  };
  if (modern) {
    // The high byte says what the name is for, the low byte whether it is relative to the folder.
    // 0x8001 asks for a parsing name within the folder; 0x1001 has a high byte outside the
    // accepted three and is refused.
    const DWORD high = flags & 0xFF00, low = flags & 0xFF;
    if ((high == 0 || high == 0x4000 || high == 0x8000) && (low == 0 || low == 1)) {
      // With "IEISupport" on, a full parsing name is the path of one fixed file in the
      // installation folder, whatever the item.
      if (high == 0x8000 && low == 0 && GetUserDWORDValue(u"IEISupport", 0) != 0) {
        CNKTString root;
        GetNseRootFolder(root);
        out = std::u16string(root.Wide()) + u"\\nse_iei.ov4";
        return S_OK;
      }
      const BOOL translated = high == 0x8000 ? translate : TRUE;
      out = low == 1 ? item_text(translated) : full_path(translated);
      return S_OK;
    }
    Beep(768, 20);
    return E_INVALIDARG;
  }
  // Must come before the next test, which reads m_inCommonDialog.
  SetCommDlg();
  const bool parsingMode =
      GetUserDWORDValue(u"IEISupport", 0) != 0 || m_inCommonDialog || g_createOnce.load();
  if ((flags & SHGDN_FORPARSING) && parsingMode) {
    WCHAR temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The exchange reads and clears the create flag in one step, so "nse_iei.not" is answered once
    // for each create request and "nse_iei.ov4" afterwards.
    out = without_trailing_separators(temp) + (g_createOnce.exchange(false) ? u"\\nse_iei.not" : u"\\nse_iei.ov4");
    return S_OK;
  }
  // An empty item stands for the folder itself. The comparison is exact: another bit in the high
  // byte gives the display name instead of the junction path.
  if (empty) {
    out = (flags & 0xFF00) == SHGDN_FORPARSING ? std::u16string(kJunctionPath) : u"Orvista Libraries";
    return S_OK;
  }
  if (!(flags & SHGDN_FORPARSING)) {
    out = (flags & SHGDN_INFOLDER) ? item_text(TRUE) : full_path(TRUE);
    return S_OK;
  }
  if (flags & SHGDN_INFOLDER) {
    out = item_text(translate);
    return S_OK;
  }
  // The folder's own parsing name as the desktop gives it, then the item's path below it.
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return E_FAIL;
  STRRET own{};
  WCHAR buffer[MAX_PATH * 4] = {};
  HRESULT hr = desktop->GetDisplayNameOf(m_absolute, SHGDN_FORPARSING, &own);
  desktop->Release();
  // StrRetToBufW also frees a string that the desktop allocated for the answer.
  if (FAILED(hr) || FAILED(StrRetToBufW(&own, m_absolute, buffer, MAX_PATH * 4))) return E_FAIL;
  // The stripping leaves exactly one separator between the folder's name and the item's path.
  out = without_trailing_separators(buffer) + u"\\" + text_path(item, translate);
  return S_OK;
}

HRESULT CMyShellFolder::GetDisplayNameOf(LPCITEMIDLIST item, DWORD flags, STRRET* name) {
  if (!name) return E_INVALIDARG;
  std::u16string text;
  const HRESULT hr = display_name(item, flags, text, theApp.GetOSCode() > 5);
  if (FAILED(hr)) return hr;
  return wide_strret(text, name);
}

HRESULT CMyShellFolder::parse_name(HWND owner, IBindCtx* context, LPWSTR name, ULONG* eaten, LPITEMIDLIST* list,
                                   ULONG* attributes, bool modern) {
  // The two sets of rules report an unusable name with different codes.
  const HRESULT failed = modern ? E_NOTIMPL : E_FAIL;
  bool create = false;
  if (!modern && context) {
    BIND_OPTS options{sizeof(BIND_OPTS), 0, 0, 0};
    // A caller that binds with STGM_CREATE may name an item that does not exist yet. The request
    // is honoured under the older rules only, and it also sets the flag that display_name
    // consumes.
    if (SUCCEEDED(context->GetBindOptions(&options)) && (options.grfMode & STGM_CREATE)) {
      create = true;
      g_createOnce = true;
    }
  }
  if (eaten) *eaten = 0;
  const std::u16string given = name;
  const std::u16string whole = without_trailing_separators(given);
  const size_t removed = given.size() - whole.size();
  // This level resolves only the first segment: "Wood\Oak\" loses its end separator, then splits
  // into "Wood" here and "Oak" for the subfolder. Without a backslash the whole text is the
  // segment and the rest stays empty.
  const size_t slash = whole.find(u'\\');
  const std::u16string segment = whole.substr(0, slash);
  const std::u16string rest = slash == std::u16string::npos ? std::u16string() : whole.substr(slash + 1);
  // Covers an empty name, one of separators only, and one that begins with a backslash.
  if (segment.empty()) return failed;

  auto* children = new CMyEnumIDList();
  // Hidden items are included, since a name may be parsed that the view does not show. The segment
  // serves as the filter.
  children->Init(static_cast<IShellFolder2*>(this), m_absolute, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
                 segment.c_str());
  LPITEMIDLIST match = nullptr, child = nullptr;
  ULONG fetched = 0;
  // Each child belongs to this loop: a mismatch is freed at once, and the first match is kept and
  // ends the search.
  while (!match && children->Next(1, &child, &fetched) == S_OK) {
    if (!m_pidls.IsOV4Pidl(child)) {
      Beep(1280, 10);
      m_pidls.Delete(child);
      children->Release();
      return failed;
    }
    // The filter is not relied on for the match; the item's text must equal the segment, apart
    // from case.
    if (lstrcmpiW(ov4item::wide_text_of(child).c_str(), segment.c_str()) == 0) match = child;
    else m_pidls.Delete(child);
  }
  children->Release();

  ULONG used = ULONG(segment.size());
  LPITEMIDLIST answer = nullptr;
  if (!match) {
    if (modern) return E_NOTIMPL;
    if (!create) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    WIN32_FIND_DATAW none{};
    // The new item carries the whole remaining text as its name, including any backslashes, and
    // has empty file data.
    answer = m_pidls.createItem(nullptr, whole.c_str(), PT_FILE, none, LT_MATERIALS, OT_LEAF);
    if (!answer) return E_OUTOFMEMORY;
    used = ULONG(whole.size());
  } else if (!rest.empty()) {
    IShellFolder* below = nullptr;
    // Binding through BindToObject means that the rest below a file-system root is parsed by the
    // file system's folder, and elsewhere by this method one level down.
    if (FAILED(BindToObject(match, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&below))) || !below) {
      m_pidls.Delete(match);
      return failed;
    }
    std::u16string restText = rest;
    LPITEMIDLIST inner = nullptr;
    ULONG innerEaten = 0;
    // Attributes are not requested here; they are worked out below on the joined list, whose last
    // item is the one named.
    const HRESULT hr = below->ParseDisplayName(owner, context, restText.data(), &innerEaten, &inner, nullptr);
    below->Release();
    if (FAILED(hr)) {
      m_pidls.Delete(match);
      return failed;
    }
    // The inner list is relative to the match, so the two are joined to be relative to this
    // folder. Both parts are freed, and only the joined list goes to the caller.
    answer = m_pidls.Concatenate(match, inner);
    m_pidls.Delete(inner);
    m_pidls.Delete(match);
    used += innerEaten;
  } else {
    answer = match;
  }
  if (!answer) return E_OUTOFMEMORY;
  if (eaten) *eaten = used > removed ? ULONG(used - removed) : 0;
  *list = answer;
  if (attributes) {
    if (modern) *attributes = 0;
    else GetAttributesOf(1, const_cast<LPCITEMIDLIST*>(reinterpret_cast<LPITEMIDLIST*>(list)), attributes);
  }
  return S_OK;
}

HRESULT CMyShellFolder::ParseDisplayName(HWND owner, IBindCtx* context, LPWSTR name, ULONG* eaten, LPITEMIDLIST* list,
                                         ULONG* attributes) {
  if (!name || !list) return E_INVALIDARG;
  *list = nullptr;
  return parse_name(owner, context, name, eaten, list, attributes, theApp.GetOSCode() > 5);
}

HRESULT CMyShellFolder::SetNameOf(HWND owner, LPCITEMIDLIST item, LPCWSTR name, DWORD, LPITEMIDLIST* out) {
  if (out) *out = nullptr;
  if (!item || !name) return E_INVALIDARG;
  LPCITEMIDLIST last = ov4item::last_of(item);
  WIN32_FIND_DATAW none{};
  // The renamed item keeps the kind, library type and object type of the old one; only the text
  // changes.
  LPITEMIDLIST renamed = m_pidls.createItem(nullptr, name, m_pidls.getType(item), none, m_pidls.GetLibraryType(last),
                                            m_pidls.GetObjectType(last));
  // CLibraryControl works on absolute lists, so both the old and the new item are prefixed with
  // this folder's list.
  LPITEMIDLIST before = m_pidls.Concatenate(m_absolute, item);
  LPITEMIDLIST after = renamed ? m_pidls.Concatenate(m_absolute, renamed) : nullptr;
  // The renamed item may exist although a joined list does not, so all three are freed here.
  if (!before || !after) {
    m_pidls.Delete(before);
    m_pidls.Delete(after);
    m_pidls.Delete(renamed);
    return E_FAIL;
  }
  CLibraryControl control(this);
  control.SetParentWindow(owner);
  control.TransferItem(before, after, 4);
  m_pidls.Delete(before);
  m_pidls.Delete(after);
  // The new item goes to a caller that asked for it, who must free it; otherwise it is freed here.
  if (out) *out = renamed;
  else m_pidls.Delete(renamed);
  return S_OK;
}

// ---- Details ----------------------------------------------------------------------------------------

bool CMyShellFolder::has_column4() const {
  // The helper's methods are not const, so the cast is needed to call them from a const method.
  CPidlMgr& pidls = const_cast<CPidlMgr&>(m_pidls);
  LPCITEMIDLIST own = ov4item::last_of(m_absolute);
  if (!own || !pidls.IsOV4Pidl(own)) return false;
  const MYOBJECTTYPE object = pidls.GetObjectType(own);
  // The fifth column depends on the folder shown: a root folder lists library paths, and plant
  // libraries and their folders list botanical names. Other folders have no such column.
  if (object == OT_ROOTFOLDER) return true;
  return (object == OT_LIBRARY || object == OT_FOLDER) && pidls.GetLibraryType(own) == LT_PLANTS;
}

std::u16string CMyShellFolder::column_text(LPCITEMIDLIST item, UINT column) {
  LPCITEMIDLIST last = ov4item::last_of(item);
  // Stays empty when a column has nothing to show; column 1 has no case and gives empty text.
  WCHAR text[MAX_PATH + 1] = {};
  switch (column) {
    // The name column shows the untranslated text, unlike the display names from display_name.
    case 0: m_pidls.getItemText(last, text, MAX_PATH, FALSE); break;
    case 2: m_pidls.getItemStorageType(last, text, MAX_PATH); break;
    case 3: m_pidls.GetDateModified(last, text, MAX_PATH); break;
    case 4: {
      // Both lookups below take the absolute list, since the item alone does not say which library
      // it is in.
      LPITEMIDLIST absolute = m_pidls.Concatenate(m_absolute, item);
      LPCITEMIDLIST own = ov4item::last_of(m_absolute);
      if (own && m_pidls.IsOV4Pidl(own) && m_pidls.GetObjectType(own) == OT_ROOTFOLDER)
        m_pidls.GetPathToLibrary(absolute, text, MAX_PATH);
      else
        GetBotanicalName(absolute, text);
      m_pidls.Delete(absolute);
      break;
    }
    default: break;
  }
  return text;
}

HRESULT CMyShellFolder::GetDetailsOf(LPCITEMIDLIST item, UINT column, SHELLDETAILS* details) {
  // The shell asks for rising column numbers until one fails, so this refusal ends the list of
  // columns.
  if (!details || column > 4) return E_NOTIMPL;
  details->fmt = LVCFMT_LEFT;
  details->cxChar = kColumnWidth[column];
  // A null item asks for the column's heading. Column 4 is withheld here when the folder has no
  // use for it, which leaves four columns.
  if (!item) {
    if (column == 4 && !has_column4()) return E_NOTIMPL;
    // Headings are strings 1200 to 1203 for the first four columns. Column 4 uses 1204 in a root
    // folder and 1205 in a plant library or folder.
    int id = 1200 + int(column);
    if (column == 4) {
      LPCITEMIDLIST own = ov4item::last_of(m_absolute);
      id = m_pidls.GetObjectType(own) == OT_ROOTFOLDER ? 1204 : 1205;
    }
    return ansi_strret(theApp.GetNSEString(id), &details->str);
  }
  return ansi_strret(column_text(item, column), &details->str);
}

HRESULT CMyShellFolder::GetDetailsEx(LPCITEMIDLIST item, const SHCOLUMNID* property, VARIANT* value) {
  if (!item || !property || !value) return E_FAIL;
  // A property from another set falls back to column 0, the name; an unknown one within the
  // storage set is refused.
  UINT column = 0;
  if (property->fmtid == kStorageFormat) {
    const DWORD* found = std::find(std::begin(kColumnProperty), std::end(kColumnProperty), property->pid);
    if (found == std::end(kColumnProperty)) return E_NOTIMPL;
    column = UINT(found - std::begin(kColumnProperty));
  }
  const std::u16string text = column_text(item, column);
  value->vt = VT_BSTR;
  // The caller owns the string and frees it by clearing the VARIANT.
  value->bstrVal = SysAllocString(text.c_str());
  return value->bstrVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMyShellFolder::MapColumnToSCID(UINT column, SHCOLUMNID* property) {
  if (column > 4) return E_NOTIMPL;
  if (!property) return E_INVALIDARG;
  property->fmtid = kStorageFormat;
  property->pid = kColumnProperty[column];
  return S_OK;
}

HRESULT CMyShellFolder::GetDefaultColumn(DWORD, ULONG* sort, ULONG* display) {
  // Either pointer may be null. Sorting and display both start with the name column.
  if (sort) *sort = 0;
  if (display) *display = 0;
  return S_OK;
}

HRESULT CMyShellFolder::GetDefaultColumnState(UINT column, SHCOLSTATEF* state) {
  if (!state) return E_INVALIDARG;
  *state = column == 2   ? SHCOLSTATE_TYPE_STR | SHCOLSTATE_HIDDEN
           : column == 3 ? SHCOLSTATE_TYPE_DATE | SHCOLSTATE_ONBYDEFAULT
                         : SHCOLSTATE_TYPE_STR | SHCOLSTATE_ONBYDEFAULT;
  return S_OK;
}

HRESULT CMyShellFolder::GetIconOf(LPCITEMIDLIST, UINT, int*) { return E_NOTIMPL; }
HRESULT CMyShellFolder::GetDefaultSearchGUID(GUID*) { return E_NOTIMPL; }
HRESULT CMyShellFolder::EnumSearches(IEnumExtraSearch**) { return E_NOTIMPL; }
// S_FALSE leaves the sorting to the shell, as view_callback does for the same click.
HRESULT CMyShellFolder::ColumnClick(UINT) { return S_FALSE; }
