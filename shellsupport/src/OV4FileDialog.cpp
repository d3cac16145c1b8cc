// The library file dialog: the common dialog inside the content type's root, its folder tree, the
// last used entry per content type, the view mode by kind of folder, the OK button's captions and
// the image turned into a material.
#include <shellsupport/OV4FileDialog.h>

#include "SectionLock.h"
#include <shellsupport/OV4ShellUtilities.h>

#include "ExtDllState.h"
#include "OV4NSEPidlMgr.h"
#include "ShellTree.h"

#include <nkt/registry.h>

#include <win32/shell.h>
#include <win32/shlobj.h>
#include <win32/text.h>

#include <string>

namespace {

// Runs the common file dialog over the library namespace and keeps one item list, m_pCurrentItem,
// as the choice shared by the constructors, the selection handlers and the OK check. A constructor
// resolves the start entry and swaps it for the content type's root if it does not fit;
// OnInitDialog then browses there. After that, folder changes move the tree and tree clicks move
// the browser, with two flags keeping one from answering the other. Selecting an entry names the
// picture to preview and marks the thumbnails, and a 100 ms tick starts the worker thread for
// them.
constexpr UINT kTemplate = 2000, kTree = 2001, kLargePreview = 2002;
constexpr UINT_PTR kTickTimer = 7, kSelectionTimer = 6;
constexpr UINT kFileAdded = WM_USER + 88;
constexpr WCHAR kViewKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Settings";
constexpr WCHAR kLibrarySettings[] = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Settings";
// Parsing names start at My Computer. GetPidlFromPath appends the content type's library name and
// then the path inside it.
constexpr WCHAR kRootPrefix[] = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}\\";

void write_hide_english(DWORD value) { CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, kLibrarySettings, u"HideEnglishStrings", value); }

// The last-used values of a content type: the path inside the library and the library.
bool last_used_names(int type, const WCHAR*& path, const WCHAR*& library) {
  // Types other than 0, 1 and 2 leave both outputs untouched, so a caller must test the result
  // before using the names.
  switch (type) {
    case 0: path = u"LastMaterialPath", library = u"LastMaterialLib"; return true;
    case 1: path = u"LastLightPath", library = u"LastLightLib"; return true;
    case 2: path = u"LastPlantPath", library = u"LastPlantLib"; return true;
    default: return false;
  }
}

ITEMIDLIST* parent_of(const ITEMIDLIST* item) {
  ITEMIDLIST* parent = ILClone(item);
  // An empty list is just its two-byte terminator and has no last item to cut. Otherwise zeroing
  // the last item's size turns it into the new terminator. The caller frees the copy.
  if (parent && ILGetSize(parent) > 2) ILFindLastID(parent)->mkid.cb = 0;
  return parent;
}

// The common dialog's own OK button, in the frame.
void set_ok_text(HWND dialog, const CString& text) {
  if (HWND frame = dialog ? ::GetParent(dialog) : nullptr) ::SetDlgItemTextW(frame, IDOK, text);
}

UINT view_command(UINT mode) {
  static const UINT kCommands[] = {28713, 28714, 28715, 28716, 28721};
  // Mode 3 takes the third entry, 28715. Modes outside 1 to 5, such as 6, give 28720 and never
  // index the table.
  return mode >= 1 && mode <= 5 ? kCommands[mode - 1] : 28720;
}

}  // namespace

// ---- The frame's OK and Cancel ------------------------------------------------------------------

void COV4CatchOnCancelMsg::OnOK() {
  // The frame's own handling: the common dialog checks the name and asks the dialog, which may
  // refuse and keep running with its tick; an accepted choice stops the tick there, and DoModal
  // clears the running mark when the dialog has ended.
  Default();
}

void COV4CatchOnCancelMsg::OnCancel() {
  // The tick is stopped and the registry flag put back to 0 before Default passes the cancel on to
  // the frame.
  if (m_pDialog) m_pDialog->KillThumbWorkerThreadTimer();
  write_hide_english(0);
  Default();
}

// ---- The dialog -----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(COV4FileDialog, COV4SSBaseFileDialog)

BEGIN_MESSAGE_MAP(COV4FileDialog, COV4SSBaseFileDialog)
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_CONTEXTMENU()
ON_WM_TIMER()
ON_NOTIFY(TVN_SELCHANGEDW, kTree, OnSelchangedShelltreectrl)
ON_MESSAGE(WM_NKT_BITMAPPREVIEW_LCLICK, OnPreviewLButtonUp)
ON_MESSAGE(WM_NKT_BITMAPPREVIEW_RCLICK, OnPreviewRButtonUp)
ON_MESSAGE(kFileAdded, OnFileAdded)
END_MESSAGE_MAP()

COV4FileDialog::COV4FileDialog(BOOL open, int type, const ITEMIDLIST* initialFolder, CWnd* parent, const WCHAR* title)
    : COV4SSBaseFileDialog(open, u"*.*", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, u"OV4 Content Files (*.*)|*.*||",
                           parent) {
  CommonCtor();
  // The type has to be set before the next two calls, which both choose the library by it.
  // CommonCtor has to run even earlier: it creates the locks these calls take and sets
  // m_pCurrentItem to null.
  m_nContentType = type;
  // The caller's list is cloned, so the caller keeps its own and the destructor frees this one.
  m_pCurrentItem = initialFolder ? ILClone(initialFolder) : GetPidlFromLastUsed();
  CheckPidlIsInsideCorrectRoot();
  if (title) m_ofn.lpstrTitle = m_pTitle = title;
}

COV4FileDialog::COV4FileDialog(BOOL open, int type, const WCHAR* initialPath, CWnd* parent, const WCHAR* title)
    : COV4SSBaseFileDialog(open, u"*.*", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, u"OV4 Content Files (*.*)|*.*||",
                           parent) {
  CommonCtor();
  m_nContentType = type;
  m_pCurrentItem = initialPath ? GetPidlFromPath(initialPath) : GetPidlFromLastUsed();
  CheckPidlIsInsideCorrectRoot();
  if (title) m_ofn.lpstrTitle = m_pTitle = title;
}

COV4FileDialog::COV4FileDialog(BOOL open, const WCHAR* defExt, const WCHAR* fileName, DWORD flags, const WCHAR* filter,
                               CWnd* parent)
    : COV4SSBaseFileDialog(open, defExt, fileName, flags, filter, parent) {
  CommonCtor();
}

COV4FileDialog::~COV4FileDialog() {
  // The worker reads the panels, the large preview and the locks, so it must have ended before
  // they are deleted. The locks go last because the panel loop still takes one.
  KillThread();
  {
    Hold hold(&m_cs[0]);
    for (COV4NSE_BitmapPreview*& panel : m_pPanels) {
      delete panel;
      panel = nullptr;
    }
  }
  delete m_pLargePreview;
  delete m_pTree;
  ILFree(m_pCurrentItem);
  delete m_pCancelCatcher;
  if (m_nChangeNotify) SHChangeNotifyDeregister(m_nChangeNotify);
  for (CRITICAL_SECTION& cs : m_cs) DeleteCriticalSection(&cs);
}

void COV4FileDialog::CommonCtor() {
  CEXTDLLState resources;  // the template is the library's
  for (CRITICAL_SECTION& cs : m_cs) InitializeCriticalSection(&cs);
  m_pCurrentItem = nullptr;
  m_bTreeSync = m_bFolderTracking = TRUE;
  m_bWorkerRunning = m_bWorkerStop = m_bThumbsDirty = FALSE;
  m_ofn.Flags |= OFN_ENABLESIZING | OFN_ENABLETEMPLATE;
  m_ofn.hInstance = AfxGetResourceHandle();
  // The Vista style dialog does not take a dialog template, and the tree and the previews live in
  // one.
  m_bVistaStyle = FALSE;
  m_ofn.lpTemplateName = MAKEINTRESOURCEW(kTemplate);
  m_pTree = new CShellTreeCtrl;
  m_pLargePreview = new COV4NSE_BitmapPreview;
  m_ofn.FlagsEx |= OFN_EX_NOPLACESBAR;
  m_strPreviewPath.Empty();
  m_pCancelCatcher = nullptr;
  m_nTickTimer = m_nSelectionTimer = 0;
}

INT_PTR COV4FileDialog::DoModal() {
  // The flag is 1 while the dialog runs and is written back to 0 whatever DoModal returns. It is a
  // per-user registry value, so it would outlast the process if left set.
  write_hide_english(1);
  const INT_PTR result = COV4SSBaseFileDialog::DoModal();
  write_hide_english(0);
  return result;
}

void COV4FileDialog::SetOkButtonText(const WCHAR* folderCaption, const WCHAR* itemCaption) {
  // The captions work as a pair: with either one null the call changes nothing, and captions set
  // earlier stay in force.
  if (!folderCaption || !itemCaption) return;
  m_strFolderCaption = folderCaption;
  m_strItemCaption = itemCaption;
  m_bOkCaptions = TRUE;
}

int COV4FileDialog::OV4FDToLT(int type) {
  // Dialog types and library types agree for 0 and 1, but dialog type 2 is library type 5.
  // Comparisons with GetLibraryType have to go through this mapping or use its results, as
  // OnFileNameOK does.
  switch (type) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 5;
    default: return -1;
  }
}

WCHAR* COV4FileDialog::GetLibraryName(int type) {
  // The string ids do not follow the type order: type 1 uses string 2 and type 2 uses string 1.
  int id = -1;
  if (type == 0) id = 0;
  else if (type == 1) id = 2;
  else if (type == 2) id = 1;
  const WCHAR* text = id >= 0 ? COV4ShellUtilities::GetNSE_WString(id) : u"???";
  // The answer is the member buffer, which the next call overwrites. This lock covers only the
  // copy, so a caller that shares the dialog with the worker holds m_cs[4] around both the call
  // and its own reading. A critical section may be entered again by its owner, so the nesting does
  // not block.
  Hold hold(&m_cs[4]);
  lstrcpynW(m_szLibraryName, text ? text : u"???", MAX_PATH);
  return m_szLibraryName;
}

WCHAR* COV4FileDialog::GetString(int id) {
  static WCHAR assign[] = u"&Assign", clear[] = u"&Clear", library[] = u"Library", path[] = u"Path", unknown[] = u"???";
  switch (id) {
    case 1: return assign;
    case 2: return clear;
    case 3: return library;
    case 4: return path;
    default: return unknown;
  }
}

const WCHAR* COV4FileDialog::GetRegistryKey() { return kViewKey; }

void COV4FileDialog::KillThumbWorkerThreadTimer() {
  // Only the tick starts the worker, so pictures marked after this stay undrawn. A worker already
  // running is not stopped; KillThread does that.
  if (m_hWnd) KillTimer(kTickTimer);
}

void COV4FileDialog::SetPreviewPath(const WCHAR* path) {
  Hold hold(&m_cs[1]);
  m_strPreviewPath = path ? path : u"";
}

CString COV4FileDialog::GetPreviewPath() {
  // The worker calls this while the window's thread may be writing the path, so it gets its own
  // string, made under the lock.
  Hold hold(&m_cs[1]);
  return m_strPreviewPath;
}

ITEMIDLIST* COV4FileDialog::GetPidlFromPath(const WCHAR* path) {
  // The name stays wide: library and entry names outside the code page resolve as well.
  std::u16string name = kRootPrefix;
  {
    Hold hold(&m_cs[4]);  // the text answered is the dialog's buffer, shared with the worker
    name += GetLibraryName(m_nContentType);
  }
  // With no path the name ends at the library, so the result is the content type's root. With
  // "Base\Oak" it is the prefix, the library name and then "\Base\Oak".
  if (path && *path) {
    name += u"\\";
    name += path;
  }
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return nullptr;
  LPITEMIDLIST list = nullptr;
  // A name that does not resolve gives null, which callers have to expect. A list that is returned
  // belongs to the caller.
  if (FAILED(desktop->ParseDisplayName(m_hWnd, nullptr, name.data(), nullptr, &list, nullptr))) list = nullptr;
  desktop->Release();
  return list;
}

ITEMIDLIST* COV4FileDialog::GetPidlFromLastUsed() {
  const WCHAR *pathName = nullptr, *libraryName = nullptr;
  std::u16string path;
  if (last_used_names(m_nContentType, pathName, libraryName)) {
    CNKTRegistry registry;
    CNKTString library, inside;
    Hold hold(&m_cs[2]);
    const WCHAR* key = GetRegistryKey();
    const bool a = registry.ReadOrCreateString(HKEY_CURRENT_USER, key, pathName, inside, u"");
    const bool b = registry.ReadOrCreateString(HKEY_CURRENT_USER, key, libraryName, library, u"");
    // Both halves are needed: library "Base" and inside "Wood\Oak" give "Base\Wood\Oak". If either
    // is missing or empty, as on first use, the path stays empty and the content type's root is
    // resolved instead.
    if (a && b && !library.IsEmpty() && !inside.IsEmpty())
      path = std::u16string(static_cast<const WCHAR*>(library)) + u"\\" + static_cast<const WCHAR*>(inside);
  }
  return GetPidlFromPath(path.c_str());
}

BOOL COV4FileDialog::UpdateLastUsed() {
  const WCHAR *pathName = nullptr, *libraryName = nullptr;
  if (!last_used_names(m_nContentType, pathName, libraryName)) return FALSE;
  WCHAR library[MAX_PATH] = {}, path[MAX_PATH] = {};
  COV4NSEPidlMgr pidls;
  // The item is split before anything is written, so an item without a library and path leaves the
  // stored pair as it was.
  if (!m_pCurrentItem || !pidls.GetLibraryNameAndPath(m_pCurrentItem, library, path)) return FALSE;
  CNKTRegistry registry;
  Hold hold(&m_cs[2]);
  const WCHAR* key = GetRegistryKey();
  registry.WriteString(HKEY_CURRENT_USER, key, pathName, path);
  registry.WriteString(HKEY_CURRENT_USER, key, libraryName, library);
  return TRUE;
}

void COV4FileDialog::GetLocalPathFromPidl(ITEMIDLIST* item, WCHAR* out) {
  WCHAR library[MAX_PATH] = {}, path[MAX_PATH] = {};
  COV4NSEPidlMgr pidls;
  // On failure the buffer is left untouched, so callers pass one that already holds an empty
  // string. It must have room for MAX_PATH characters, the limit of the copy below.
  if (!out || !pidls.GetLibraryNameAndPath(item, library, path)) return;
  std::u16string local = std::u16string(library) + u"\\" + path;
  lstrcpynW(out, local.c_str(), MAX_PATH);
}

void COV4FileDialog::SetPidlToCurrentRoot() {
  // The old list is freed here, so a pointer taken from m_pCurrentItem earlier is dead after this
  // call.
  ILFree(m_pCurrentItem);
  m_pCurrentItem = COV4ShellUtilities::GetRootPidl(OV4FDToLT(m_nContentType));
}

void COV4FileDialog::CheckPidlIsInsideCorrectRoot() {
  // A start entry that could not be resolved arrives as null and falls back to the root, for
  // unknown content types too.
  if (!m_pCurrentItem) {
    SetPidlToCurrentRoot();
    return;
  }
  if (m_nContentType < 0 || m_nContentType > 2) return;
  COV4NSEPidlMgr pidls;
  const ITEMIDLIST* last = ILFindLastID(m_pCurrentItem);
  WCHAR name[MAX_PATH] = {};
  // The last item must be one of the library's own, have the library type of this dialog (5 for
  // content type 2) and yield a parsing name. An entry from another content type's library
  // therefore opens the dialog at the right root instead.
  if (!pidls.IsOV4Pidl(last) || pidls.GetLibraryType(last) != OV4FDToLT(m_nContentType) ||
      !COV4ShellUtilities::GetStringFromPidl(m_pCurrentItem, SHGDN_FORPARSING, name))
    SetPidlToCurrentRoot();
}

BOOL COV4FileDialog::IsPidlImage(const ITEMIDLIST* item) {
  WCHAR name[MAX_PATH] = {};
  if (!item || !COV4ShellUtilities::GetStringFromPidl(item, SHGDN_FORPARSING, name)) return FALSE;
  std::u16string text = name;
  const size_t dot = text.rfind(u'.');
  // For "Oak.JPG" this is "JPG", which matches without regard to case. A name without a dot is
  // compared whole.
  const std::u16string extension = dot == std::u16string::npos ? text : text.substr(dot + 1);
  for (const WCHAR* known : {u"tif", u"tiff", u"bmp", u"tga", u"jpg", u"jpeg"})
    if (lstrcmpiW(extension.c_str(), known) == 0) return TRUE;
  return FALSE;
}

void COV4FileDialog::DoDataExchange(CDataExchange* dx) {
  COV4SSBaseFileDialog::DoDataExchange(dx);
  DDX_Control(dx, kTree, *m_pTree);
  DDX_Control(dx, kLargePreview, *m_pLargePreview);
}

BOOL COV4FileDialog::OnInitDialog() {
  COV4SSBaseFileDialog::OnInitDialog();
  SHELLFLAGSTATE settings{};
  SHGetSettings(&settings, SSF_SHOWALLOBJECTS);
  // The base OnInitDialog has run the data exchange by now, so the tree has its window and can be
  // filled. Hidden objects are listed when the user's shell settings show them.
  m_pTree->FillRoot(settings.fShowAllObjects ? SHELLTREE_HIDDEN : 0);
  if (CWnd* marker = GetDlgItem(-1)) marker->ShowWindow(SW_HIDE);
  CreatePreviewPanels();
  if (m_pCurrentItem) {
    OnFolderChange(static_cast<const ITEMIDLIST*>(m_pCurrentItem));
    SetAsCurrent(static_cast<const ITEMIDLIST*>(m_pCurrentItem));
    // The same browse and selection are repeated once after 100 ms; OnTimer kills this timer on
    // its first tick.
    m_nSelectionTimer = SetTimer(kSelectionTimer, 100, nullptr);
  }
  SetThumbsDirty();
  COV4NSE_BitmapPreview::SetLibraryString(GetString(3));
  COV4NSE_BitmapPreview::SetPathString(GetString(4));
  m_nTickTimer = SetTimer(kTickTimer, 100, nullptr);
  m_pCancelCatcher = new COV4CatchOnCancelMsg(this);
  // The OK and Cancel buttons belong to the common dialog's frame, the parent of this window, so
  // the catcher has to subclass that one.
  if (HWND frame = ::GetParent(m_hWnd)) m_pCancelCatcher->SubclassWindow(frame);
  write_hide_english(1);
  // A null list with the recursive flag watches the whole namespace from the desktop down. The
  // events arrive as kFileAdded, and OnFileAdded acts on creations alone.
  SHChangeNotifyEntry desktop{nullptr, TRUE};
  m_nChangeNotify = SHChangeNotifyRegister(m_hWnd, SHCNRF_ShellLevel,
                                           SHCNE_RENAMEITEM | SHCNE_CREATE | SHCNE_DELETE | SHCNE_MKDIR | SHCNE_RMDIR |
                                               SHCNE_ATTRIBUTES | SHCNE_UPDATEDIR | SHCNE_UPDATEITEM | SHCNE_RENAMEFOLDER,
                                           kFileAdded, 1, &desktop);
  return TRUE;
}

void COV4FileDialog::OnTimer(UINT_PTR id) {
  if (id == kTickTimer) {
    // Waiting for the old worker pumps this thread's messages, ticks included: a tick that comes
    // meanwhile leaves the pictures marked for the tick after.
    if (m_bThumbsDirty && !m_bRestarting) {
      // The mark is cleared before the restart, not after. SetThumbsDirty may run while
      // RestartThread pumps messages, and clearing afterwards would lose that request.
      m_bThumbsDirty = FALSE;
      m_bRestarting = TRUE;
      RestartThread();
      m_bRestarting = FALSE;
    }
  } else if (id == kSelectionTimer) {
    KillTimer(kSelectionTimer);
    SetAsCurrent(static_cast<const ITEMIDLIST*>(m_pCurrentItem));
    OnFolderChange(static_cast<const ITEMIDLIST*>(m_pCurrentItem));
  }
  COV4SSBaseFileDialog::OnTimer(id);
}

void COV4FileDialog::OnSize(UINT type, int cx, int cy) {
  // WM_SIZE can come before the data exchange has attached the tree. Only the height follows the
  // dialog: a client height of 400 gives a tree 365 high.
  if (m_pTree->m_hWnd) {
    CRect tree;
    m_pTree->GetWindowRect(&tree);
    ScreenToClient(&tree);
    m_pTree->SetWindowPos(nullptr, tree.left, tree.top, tree.Width(), cy - 35, SWP_NOZORDER);
  }
  LayoutPanels(cy);
  COV4SSBaseFileDialog::OnSize(type, cx, cy);
}

void COV4FileDialog::OnDestroy() {
  KillTimer(kTickTimer);
  // The catcher object lives until the destructor, but its window is about to go, so the frame
  // gets its old window procedure back first.
  if (m_pCancelCatcher && m_pCancelCatcher->m_hWnd) m_pCancelCatcher->UnsubclassWindow();
  COV4SSBaseFileDialog::OnDestroy();
}

void COV4FileDialog::OnFileNameChange() {
  auto clearPreview = [&] {
    SetPreviewPath(u"");
    Hold hold(&m_cs[3]);
    m_pLargePreview->ClearThumbnail();
  };
  IDataObject* data = nullptr;
  ITEMIDLIST* selected = nullptr;
  if (SUCCEEDED(GetSelectionObject(&data, TRUE)) && data) {
    selected = GetSelectionPidl(data);
    data->Release();
  }
  // With nothing selected m_pCurrentItem keeps its last value; only the preview and the caption
  // change.
  if (!selected) {
    clearPreview();
    if (m_bOkCaptions) set_ok_text(m_hWnd, m_strFolderCaption);
    return;
  }
  COV4NSEPidlMgr pidls;
  bool itemSelected = false;
  // An item from outside the library has no preview but still becomes the current one, because
  // OnFileNameOK may turn an image file into a material.
  if (!pidls.IsOV4Pidl(ILFindLastID(selected))) {
    clearPreview();
    ILFree(m_pCurrentItem);
    m_pCurrentItem = ILClone(selected);
  } else if (pidls.IsLeafOrPrimLight(selected)) {
    itemSelected = true;
    if (m_bOkCaptions) set_ok_text(m_hWnd, m_strItemCaption);
    WCHAR local[MAX_PATH] = {};
    GetLocalPathFromPidl(selected, local);
    {
      Hold hold(&m_cs[3]);
      m_pLargePreview->SetLoading(TRUE);
    }
    SetPreviewPath(local);
    // The worker reads the preview path after the next tick, so the path is set before the
    // pictures are marked.
    SetThumbsDirty();
    ILFree(m_pCurrentItem);
    m_pCurrentItem = ILClone(selected);
    // UpdateLastUsed splits m_pCurrentItem, so the new selection has to be stored first.
    UpdateLastUsed();
  } else {
    clearPreview();
  }
  if (m_bOkCaptions && !itemSelected) set_ok_text(m_hWnd, m_strFolderCaption);
  ILFree(selected);
}

void COV4FileDialog::OnFolderChange() {
  SetPreviewPath(u"");
  {
    Hold hold(&m_cs[3]);
    m_pLargePreview->ClearThumbnail();
  }
  // The flag is off while a tree click drives the browser. The tree is already on the right folder
  // then, and selecting it again would be an echo.
  if (!m_bFolderTracking) return;
  ITEMIDLIST* folder = nullptr;
  IFolderView* view = nullptr;
  if (SUCCEEDED(GetFolderViewObject(&view)) && view) {
    IShellFolder* shown = nullptr;
    if (SUCCEEDED(view->GetFolder(IID_IShellFolder, reinterpret_cast<void**>(&shown))) && shown) {
      IPersistFolder2* persist = nullptr;
      if (SUCCEEDED(shown->QueryInterface(IID_IPersistFolder2, reinterpret_cast<void**>(&persist))) && persist) {
        if (FAILED(persist->GetCurFolder(&folder))) folder = nullptr;
        persist->Release();
      }
      shown->Release();
    }
    view->Release();
  }
  // If the view does not tell its folder, the folder is worked out from the first item in the view
  // by cutting off that item's last part. An empty view then gives nothing, and tree and view mode
  // stay as they are.
  if (!folder) {
    IDataObject* data = nullptr;
    if (SUCCEEDED(GetSelectionObject(&data, FALSE)) && data) {
      if (ITEMIDLIST* first = GetSelectionPidl(data)) {
        folder = parent_of(first);
        ILFree(first);
      }
      data->Release();
    }
  }
  if (!folder) return;
  OnFolderChange(static_cast<const ITEMIDLIST*>(folder));
  ILFree(folder);
  COV4SSBaseFileDialog::OnFolderChange();
}

void COV4FileDialog::OnFolderChange(const ITEMIDLIST* folder) {
  // Selecting in the tree raises the same notification as a user's click. With the flag off,
  // OnSelchangedShelltreectrl ignores it and does not browse again.
  m_bTreeSync = FALSE;
  if (m_pTree->m_hWnd) m_pTree->SelectPidl(folder);
  m_bTreeSync = TRUE;
  SetViewToDefault(folder);
}

void COV4FileDialog::OnSelchangedShelltreectrl(NMHDR*, LRESULT* result) {
  *result = 0;
  if (!m_bTreeSync) return;
  IShellBrowser* browser = GetBrowserInterface();
  if (!browser) return;
  CShellPidl selected = m_pTree->GetSelectedPidl();
  m_bFolderTracking = FALSE;
  browser->BrowseObject(selected, SBSP_SAMEBROWSER);
  m_bFolderTracking = TRUE;
}

BOOL COV4FileDialog::SetAsCurrent(const ITEMIDLIST* item) {
  if (!item) return TRUE;
  COV4NSEPidlMgr pidls;
  const bool entry = pidls.IsLeafOrPrimLight(item) != FALSE;
  // An entry cannot be browsed into, so the browser goes to its parent and the entry is selected
  // there. A folder is opened itself.
  ITEMIDLIST* target = entry ? parent_of(item) : ILClone(item);
  IShellBrowser* browser = GetBrowserInterface();
  if (browser && target) {
    browser->BrowseObject(target, 0);
    IShellView* view = nullptr;
    if (entry && SUCCEEDED(browser->QueryActiveShellView(&view)) && view) {
      // The view expects an item relative to its own folder, which is the last part of the full
      // list.
      view->SelectItem(ILFindLastID(item), SVSI_SELECT | SVSI_ENSUREVISIBLE | SVSI_FOCUSED);
      view->UIActivate(SVUIA_ACTIVATE_FOCUS);
      view->Release();
    }
  }
  ILFree(target);
  return TRUE;
}

BOOL COV4FileDialog::SetAsCurrent(const WCHAR* path) {
  ITEMIDLIST* item = GetPidlFromPath(path);
  // A path that no longer resolves leaves the dialog where it is and still answers TRUE.
  if (!item) return TRUE;
  SetAsCurrent(static_cast<const ITEMIDLIST*>(item));
  ILFree(item);
  return TRUE;
}

BOOL COV4FileDialog::SetViewToDefault(const ITEMIDLIST* folder) {
  COV4NSEPidlMgr pidls;
  const ITEMIDLIST* last = folder ? ILFindLastID(folder) : nullptr;
  const int object = last && pidls.IsOV4Pidl(last) ? pidls.GetObjectType(last) : -1;
  const WCHAR* name = u"ViewModeOthers";
  DWORD fallback = 1;
  // Object type 0 reads ViewModeLibraries with fallback 3, types 1 and 2 read ViewModeFolders with
  // fallback 5, and the rest, including items from outside the library, use ViewModeOthers with 1.
  if (object == 0) name = u"ViewModeLibraries", fallback = 3;
  else if (object == 1 || object == 2) name = u"ViewModeFolders", fallback = 5;
  DWORD mode = fallback;
  CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, kViewKey, name, mode, fallback);
  IFolderView* view = nullptr;
  if (SUCCEEDED(GetFolderViewObject(&view)) && view) {
    view->SetCurrentViewMode(mode);
    view->Release();
  } else if (m_hWnd) {
    // Without a folder view object the mode is set through the matching menu command instead.
    SendMessage(WM_COMMAND, view_command(mode), 0);
  }
  return TRUE;
}

BOOL COV4FileDialog::OnFileNameOK() {
  // The base check refuses namespace entries it cannot open; the content type decides here.
  COV4SSBaseFileDialog::OnFileNameOK();
  COV4NSEPidlMgr pidls;
  const ITEMIDLIST* last = m_pCurrentItem ? ILFindLastID(m_pCurrentItem) : nullptr;
  // Items from outside the library get -1, which matches no content type. For materials that leads
  // on to the image check.
  const int library = last && pidls.IsOV4Pidl(last) ? pidls.GetLibraryType(last) : -1;
  bool accept = false;
  switch (m_nContentType) {
    case 1: accept = library == 1; break;
    case 2: accept = library == 5; break;
    case 0:
      if (library == 0) {
        accept = true;
      } else if (m_pCurrentItem && IsPidlImage(m_pCurrentItem)) {
        WCHAR material[MAX_PATH] = {};
        const CString typed = GetPathName();
        if (COV4ShellUtilities::ConvertImageToMaterial(typed, m_hWnd, material)) {
          // The new material is looked up by its path under the content type's root. Only if that
          // works does it replace the image as the current item, so a failed conversion keeps the
          // dialog open with the image still chosen.
          if (ITEMIDLIST* made = GetPidlFromPath(material)) {
            ILFree(m_pCurrentItem);
            m_pCurrentItem = made;
            accept = true;
          }
        }
      }
      break;
    default: break;
  }
  // TRUE tells the common dialog to stay open and FALSE lets it close. The tick therefore stops
  // only on acceptance, and a refused choice keeps its previews updating.
  if (!accept) return TRUE;
  KillThumbWorkerThreadTimer();
  return FALSE;
}

LRESULT COV4FileDialog::OnFileAdded(WPARAM wParam, LPARAM lParam) {
  // wParam points at the notification's two lists (a pointer: widened to the pointer size here).
  const auto* lists = reinterpret_cast<const ITEMIDLIST* const*>(wParam);
  // For a creation the first list is the new item. The dialog moves to it, so a newly made entry
  // is selected in its folder.
  if (lParam == SHCNE_CREATE && lists && lists[0]) SetAsCurrent(lists[0]);
  return 0;
}
