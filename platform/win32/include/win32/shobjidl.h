#pragma once
// The shell-link object: a shortcut file (the platform's binary shell-link format: the 76-byte
// header, the target's item-ID list, and the name, working folder and arguments as counted UTF-16
// strings) read and written through IPersistFile, its target through IShellLinkW. CoCreateInstance
// (win32/objbase.h) makes it without registration. IPersistFolder starts a folder object that a
// name-space junction binds to (win32/shlobj.h).
#include "files.h"
#include "heap.h"
#include "objbase.h"
#include "shlobj.h"

#include <vector>

#define STGM_READ 0x00000000
#define SLR_NO_UI 0x0001
#define SLGP_SHORTPATH 0x0001
#define SLGP_UNCPRIORITY 0x0002
#define SLGP_RAWPATH 0x0004

extern const CLSID CLSID_ShellLink;
extern const IID IID_IShellLinkW;
extern const IID IID_IPersist;
extern const IID IID_IPersistFile;
extern const IID IID_IPersistFolder;

struct IPersist : IUnknown {
  virtual HRESULT GetClassID(CLSID* clsid) = 0;

 protected:
  ~IPersist() = default;
};

struct IPersistFile : IPersist {
  virtual HRESULT IsDirty() = 0;
  // E_FAIL for a file that is not a shell link, or one whose parts run past its end.
  virtual HRESULT Load(LPCOLESTR fileName, DWORD mode) = 0;
  // A null name saves to the file loaded or saved last.
  virtual HRESULT Save(LPCOLESTR fileName, BOOL remember) = 0;
  virtual HRESULT SaveCompleted(LPCOLESTR fileName) = 0;
  virtual HRESULT GetCurFile(LPOLESTR* fileName) = 0;  // task memory

 protected:
  ~IPersistFile() = default;
};

struct IPersistFolder : IPersist {
  // The folder's absolute item-ID list (the caller keeps it; the folder copies what it keeps).
  virtual HRESULT Initialize(LPCITEMIDLIST list) = 0;

 protected:
  ~IPersistFolder() = default;
};

// The folder's absolute list: a copy (the caller's), or E_FAIL before Initialize.
struct IPersistFolder2 : IPersistFolder {
  virtual HRESULT GetCurFolder(LPITEMIDLIST* list) = 0;

 protected:
  ~IPersistFolder2() = default;
};

struct IShellLinkW : IUnknown {
  // The target's file-system path; S_FALSE and an empty path when it has none.
  virtual HRESULT GetPath(LPWSTR file, int size, WIN32_FIND_DATAW* findData, DWORD flags) = 0;
  virtual HRESULT GetIDList(LPITEMIDLIST* list) = 0;  // a copy, or S_FALSE and null without a target
  virtual HRESULT SetIDList(LPCITEMIDLIST list) = 0;
  virtual HRESULT GetDescription(LPWSTR name, int size) = 0;
  virtual HRESULT SetDescription(LPCWSTR name) = 0;
  virtual HRESULT GetWorkingDirectory(LPWSTR dir, int size) = 0;
  virtual HRESULT SetWorkingDirectory(LPCWSTR dir) = 0;
  virtual HRESULT GetArguments(LPWSTR args, int size) = 0;
  virtual HRESULT SetArguments(LPCWSTR args) = 0;
  virtual HRESULT GetHotkey(WORD* hotkey) = 0;
  virtual HRESULT SetHotkey(WORD hotkey) = 0;
  virtual HRESULT GetShowCmd(int* showCmd) = 0;
  virtual HRESULT SetShowCmd(int showCmd) = 0;
  // Without any user interface: S_OK when the target exists (a target outside the file system
  // always does), else the file-not-found error.
  virtual HRESULT Resolve(HWND window, DWORD flags) = 0;
  // The target by its path, which must exist.
  virtual HRESULT SetPath(LPCWSTR file) = 0;

 protected:
  ~IShellLinkW() = default;
};

// ---- Data objects and the windows of the shell's browsers --------------------------------------
// A shell browser window (Explorer's, a file dialog's) answers WM_GETISHELLBROWSER with its
// IShellBrowser, not counted; its active view hands out the selection as a data object, whose
// "Shell IDList Array" is a CIDA in global memory: the parent folder's absolute list and each
// item's list relative to it, at the offsets given.
#define WM_GETISHELLBROWSER (WM_USER + 7)
#define TYMED_HGLOBAL 1
#define DVASPECT_CONTENT 1
#define SVGIO_BACKGROUND 0x00000000
#define SVGIO_SELECTION 0x00000001
#define SVGIO_ALLVIEW 0x00000002
#define SVGIO_TYPE_MASK 0x0000000F
#define DV_E_FORMATETC ((HRESULT)0x80040064)
#define CFSTR_SHELLIDLIST u"Shell IDList Array"

using CLIPFORMAT = WORD;

struct FORMATETC {
  CLIPFORMAT cfFormat;
  void* ptd;  // no target device here
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};

struct STGMEDIUM {
  DWORD tymed;
  HGLOBAL hGlobal;
  IUnknown* pUnkForRelease;  // null: the receiver frees the memory
};

// Frees the medium's memory (or releases its owner).
void ReleaseStgMedium(STGMEDIUM* medium);

struct CIDA {
  UINT cidl;        // number of items; aoffset holds cidl + 1 offsets, the parent's first
  UINT aoffset[1];
};

extern const IID IID_IDataObject;
extern const IID IID_IShellView;
extern const IID IID_IShellBrowser;

#define DATADIR_GET 1
#define DATADIR_SET 2
#define DV_E_TYMED ((HRESULT)0x80040069)
#define DV_E_DVASPECT ((HRESULT)0x8004006B)
#define DATA_S_SAMEFORMATETC ((HRESULT)0x00040130)
#define OLE_S_USEREG ((HRESULT)0x00040000)
#define OLE_E_ADVISENOTSUPPORTED ((HRESULT)0x80040003)

extern const IID IID_IEnumFORMATETC;
struct IAdviseSink;
struct IEnumSTATDATA;

// A cursor over the formats a data object offers.
struct IEnumFORMATETC : IUnknown {
  virtual HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumFORMATETC** copy) = 0;

 protected:
  ~IEnumFORMATETC() = default;
};

// Data handed between programs (drag and drop, the clipboard), in the platform's slot order.
struct IDataObject : IUnknown {
  virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
  // With release TRUE the object owns the medium once it answers S_OK.
  virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) = 0;
  virtual HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT DUnadvise(DWORD connection) = 0;
  virtual HRESULT EnumDAdvise(IEnumSTATDATA** advises) = 0;

 protected:
  ~IDataObject() = default;
};

#define SVSI_DESELECT 0x0000
#define SVSI_SELECT 0x0001
#define SVSI_EDIT 0x0003  // select and start editing the name
#define SVSI_DESELECTOTHERS 0x0004
#define SVSI_ENSUREVISIBLE 0x0008
#define SVSI_FOCUSED 0x0010
#define SVUIA_DEACTIVATE 0
#define SVUIA_ACTIVATE_NOFOCUS 1
#define SVUIA_ACTIVATE_FOCUS 2
#define SVUIA_INPLACEACTIVATE 3
#define FVM_ICON 1
#define FVM_SMALLICON 2
#define FVM_LIST 3
#define FVM_DETAILS 4
#define FVM_THUMBNAIL 5
#define FVM_TILE 6
#define SBSP_SAMEBROWSER 0x0001
#define SBSP_DEFBROWSER 0x0000

// A folder's view: the slots the system's code uses.
struct IShellView : IUnknown {
  virtual HRESULT GetWindow(HWND* window) = 0;
  virtual HRESULT Refresh() = 0;
  // The item (relative to the view's folder) selected, deselected or renamed by the user as flags say.
  virtual HRESULT SelectItem(LPCITEMIDLIST item, UINT flags) = 0;
  // SVGIO_SELECTION with IID_IDataObject: the selection as a data object.
  virtual HRESULT GetItemObject(UINT what, REFIID iid, void** object) = 0;
  // SVUIA_*: the view made the active one (with the keyboard for SVUIA_ACTIVATE_FOCUS); a view
  // without the slot answers E_NOTIMPL.
  virtual HRESULT UIActivate(UINT state) {
    (void)state;
    return E_NOTIMPL;
  }

 protected:
  ~IShellView() = default;
};

// The view's items by index (the order listed), the face a file dialog's code asks a view for: the
// slots the system's code uses.
extern const IID IID_IFolderView;
struct IFolderView : IUnknown {
  // The view's folder (IID_IShellFolder), counted.
  virtual HRESULT GetFolder(REFIID iid, void** object) = 0;
  // A copy of the item's list relative to the folder (the caller frees it).
  virtual HRESULT Item(int index, LPITEMIDLIST* item) = 0;
  // SVGIO_SELECTION or SVGIO_ALLVIEW.
  virtual HRESULT ItemCount(UINT what, int* count) = 0;
  // The first selected item's index; S_FALSE and -1 without a selection.
  virtual HRESULT GetFocusedItem(int* index) = 0;
  virtual HRESULT SelectItem(int index, DWORD flags) = 0;
  // The view mode (FVM_*); an unknown mode is E_INVALIDARG.
  virtual HRESULT GetCurrentViewMode(UINT* mode) = 0;
  virtual HRESULT SetCurrentViewMode(UINT mode) = 0;

 protected:
  ~IFolderView() = default;
};

// ---- Drag and drop -------------------------------------------------------------------------------
#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
#define CF_HDROP 15

struct POINTL {
  LONG x;
  LONG y;
};

// CF_HDROP's block: this header, then the file names at pFiles, each zero-terminated, the list
// ended by an empty name (UTF-16 when fWide, else the ANSI code page). 20 bytes.
struct DROPFILES {
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
};
static_assert(sizeof(DROPFILES) == 20);

// "FileGroupDescriptorW": files that exist only in the data object ("FileContents" gives each
// one's bytes by index). One descriptor is 592 bytes; the group with one of them 596.
#define CFSTR_FILEDESCRIPTORW u"FileGroupDescriptorW"
#define CFSTR_FILECONTENTS u"FileContents"
#define FD_CLSID 0x00000001
#define FD_SIZEPOINT 0x00000002
#define FD_ATTRIBUTES 0x00000004
#define FD_CREATETIME 0x00000008
#define FD_ACCESSTIME 0x00000010
#define FD_WRITESTIME 0x00000020
#define FD_FILESIZE 0x00000040
struct FILEDESCRIPTORW {
  DWORD dwFlags;
  GUID clsid;
  SIZE sizel;
  POINT pointl;
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  WCHAR cFileName[260];
};
struct FILEGROUPDESCRIPTORW {
  UINT cItems;
  FILEDESCRIPTORW fgd[1];
};
static_assert(sizeof(FILEDESCRIPTORW) == 592 && sizeof(FILEGROUPDESCRIPTORW) == 596);
#define TYMED_ISTREAM 4

extern const IID IID_IDropTarget;
// A window's or a folder's side of a drop: keys are MK_* flags, effect DROPEFFECT_* in and out.
struct IDropTarget : IUnknown {
  virtual HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD keys, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) = 0;

 protected:
  ~IDropTarget() = default;
};

// A browser that is a common file dialog's also answers ICommDlgBrowser.
extern const IID IID_ICommDlgBrowser;
struct ICommDlgBrowser : IUnknown {
  virtual HRESULT OnDefaultCommand(IShellView* view) = 0;
  virtual HRESULT OnStateChange(IShellView* view, ULONG change) = 0;
  virtual HRESULT IncludeObject(IShellView* view, LPCITEMIDLIST item) = 0;

 protected:
  ~ICommDlgBrowser() = default;
};

struct IShellBrowser : IUnknown {
  // Shows the folder of an absolute list (SBSP_SAMEBROWSER: in this window).
  virtual HRESULT BrowseObject(LPCITEMIDLIST list, UINT flags) = 0;
  virtual HRESULT QueryActiveShellView(IShellView** view) = 0;  // counted

 protected:
  ~IShellBrowser() = default;
};

// The shell link's ANSI face: the same object and file as IShellLinkW, its texts in the ANSI code
// page.
extern const IID IID_IShellLinkA;
struct IShellLinkA : IUnknown {
  virtual HRESULT GetPath(LPSTR file, int size, WIN32_FIND_DATAA* findData, DWORD flags) = 0;
  virtual HRESULT GetIDList(LPITEMIDLIST* list) = 0;
  virtual HRESULT SetIDList(LPCITEMIDLIST list) = 0;
  virtual HRESULT GetDescription(LPSTR name, int size) = 0;
  virtual HRESULT SetDescription(LPCSTR name) = 0;
  virtual HRESULT GetWorkingDirectory(LPSTR dir, int size) = 0;
  virtual HRESULT SetWorkingDirectory(LPCSTR dir) = 0;
  virtual HRESULT GetArguments(LPSTR args, int size) = 0;
  virtual HRESULT SetArguments(LPCSTR args) = 0;
  virtual HRESULT GetHotkey(WORD* hotkey) = 0;
  virtual HRESULT SetHotkey(WORD hotkey) = 0;
  virtual HRESULT GetShowCmd(int* showCmd) = 0;
  virtual HRESULT SetShowCmd(int showCmd) = 0;
  virtual HRESULT Resolve(HWND window, DWORD flags) = 0;
  virtual HRESULT SetPath(LPCSTR file) = 0;

 protected:
  ~IShellLinkA() = default;
};

// A folder's quick way to an item's icon index; a folder without one answers E_NOTIMPL and the
// shell asks the item's icon object instead.
extern const IID IID_IShellIcon;
struct IShellIcon : IUnknown {
  virtual HRESULT GetIconOf(LPCITEMIDLIST item, UINT flags, int* index) = 0;

 protected:
  ~IShellIcon() = default;
};

// ---- Context menus -------------------------------------------------------------------------------
// A menu of commands for some items (or a folder's background): the object appends its items to the
// caller's menu with ids from first on, then carries out the one chosen by its offset from first
// (low word of the verb, high word zero) or by a verb text.
#define CMF_NORMAL 0x00000000
#define CMF_DEFAULTONLY 0x00000001
#define CMF_EXPLORE 0x00000004
#define CMF_CANRENAME 0x00000010
#define GCS_VERBA 0x00000000
#define GCS_HELPTEXTA 0x00000001
#define GCS_VALIDATEA 0x00000002
#define GCS_VERBW 0x00000004
#define GCS_HELPTEXTW 0x00000005
#define GCS_UNICODE 0x00000004

struct CMINVOKECOMMANDINFO {
  DWORD cbSize;
  DWORD fMask;
  HWND hwnd;
  LPCSTR lpVerb;  // an offset in the low word (high word 0), or a verb text
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  int nShow;
  DWORD dwHotKey;
  HANDLE hIcon;
};
using LPCMINVOKECOMMANDINFO = CMINVOKECOMMANDINFO*;

extern const IID IID_IContextMenu;
extern const IID IID_IContextMenu2;
extern const IID IID_IContextMenu3;
extern const IID IID_IShellExtInit;

struct IContextMenu : IUnknown {
  // The result's code (low 16 bits) is the largest offset used plus one.
  virtual HRESULT QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags) = 0;
  virtual HRESULT InvokeCommand(LPCMINVOKECOMMANDINFO info) = 0;
  virtual HRESULT GetCommandString(UINT_PTR command, UINT type, UINT* reserved, LPSTR name, UINT size) = 0;

 protected:
  ~IContextMenu() = default;
};

struct IContextMenu2 : IContextMenu {
  virtual HRESULT HandleMenuMsg(UINT message, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  ~IContextMenu2() = default;
};

struct IContextMenu3 : IContextMenu2 {
  virtual HRESULT HandleMenuMsg2(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;

 protected:
  ~IContextMenu3() = default;
};

// A shell extension is given its folder, selection and class key before it is used.
struct IShellExtInit : IUnknown {
  virtual HRESULT Initialize(LPCITEMIDLIST folder, IDataObject* data, HKEY key) = 0;

 protected:
  ~IShellExtInit() = default;
};

// ---- The shell's default folder view ---------------------------------------------------------
// A folder's own view made by the shell: it lists the folder's children, keeps a selection, edits
// a name (SelectItem with SVSI_EDIT, or F2 pressed while it has the keyboard) and hands the new
// name to the folder's SetNameOf, and hands out the selection's objects. It is headless: it draws
// nothing and has no window of its own, so GetWindow answers E_FAIL. The view made last (or given
// the keyboard with ovw::shell_view_focus) receives the keys of keybd_event.
#define SFVM_INVOKECOMMAND 2
#define SFVM_COLUMNCLICK 24
#define SFVM_GETZONE 58
#define SHCNE_ALLEVENTS 0x7FFFFFFF

using LPFNVIEWCALLBACK = HRESULT (*)(IShellView* view, IShellFolder* folder, HWND owner, UINT message, WPARAM wParam,
                                     LPARAM lParam);
struct CSFV {
  UINT cbSize;
  IShellFolder* pshf;
  IShellView* psvOuter;
  LPCITEMIDLIST pidl;  // the folder's absolute list
  LONG lEvents;
  LPFNVIEWCALLBACK pfnCallback;
  int fvm;
};
// A view over the folder (one reference, the caller's), listed at once; the folder is held while
// the view lives. E_INVALIDARG without a folder.
HRESULT SHCreateShellFolderViewEx(CSFV* create, IShellView** view);

namespace ovw {
// The view's children in the order listed (relative lists, the view's), its selection, the child
// whose name is being edited (null when none), and the end of an edit: the folder's SetNameOf with
// the new name (its result; the child's list is replaced by the renamed one).
std::vector<LPCITEMIDLIST> shell_view_items(IShellView* view);
std::vector<LPCITEMIDLIST> shell_view_selection(IShellView* view);
LPCITEMIDLIST shell_view_editing(IShellView* view);
HRESULT shell_view_end_edit(IShellView* view, LPCWSTR name);
// Gives the view the keyboard (null: no view has it).
void shell_view_focus(IShellView* view);
// Sends the view's callback a message as the shell would (E_NOTIMPL without a callback).
HRESULT shell_view_callback(IShellView* view, UINT message, WPARAM wParam, LPARAM lParam);
// The view's mode (FVM_*; CSFV's fvm, large icons when that is 0), whether or not the view offers
// IFolderView (the default view of Windows before XP does not).
UINT shell_view_mode(IShellView* view);
// The view menu's commands that a view's window takes as WM_COMMAND: 28713 large icons, 28714 small
// icons, 28715 list, 28716 details, 28720 tiles, 28721 thumbnails. TRUE when the id was one of them.
BOOL shell_view_command(IShellView* view, UINT id);
}  // namespace ovw

namespace ovw {
// The shell link's instance for CoCreateInstance, which makes it without registration.
HRESULT create_shell_link(IUnknown* outer, REFIID iid, void** object);
}  // namespace ovw
