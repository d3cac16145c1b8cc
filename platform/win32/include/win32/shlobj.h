#pragma once
// The shell's folder objects and the folder-browse dialog, over the path mapping's file system.
//  - Folders: the desktop folder is the root of the name space; its children are the drive roots
//    ("C:\"), and a file-system folder's children are its files and folders. Item ids are those of
//    win32/shell.h: one path element each. A folder object answers for one folder path; lists given
//    to it are relative to it (absolute lists for the desktop).
//  - Names: SHGDN_FORPARSING gives the full path (only the item's own name with SHGDN_INFOLDER);
//    the normal name is the item's own name ("C:" for a drive root).
//  - COM: objects are reference counted; CoInitialize only counts the calls of the thread.
//  - SHBrowseForFolderW shows nothing: the scriptable user answers it with its next file answer
//    (ovw::script_file_answer). A folder path chooses that folder, an empty answer presses OK on the
//    folder selected at that moment (BFFM_SETSELECTIONW from the callback), and a cancelled answer,
//    no answer, or an answer that names no existing folder cancels the dialog.
#include "shell.h"

#include <string>
#include "types.h"

// ---- COM basics -------------------------------------------------------------------------------------
struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using IID = GUID;
using REFIID = const IID&;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

#define E_NOINTERFACE ((HRESULT)0x80004002)
#define HRESULT_FROM_WIN32(code) \
  ((HRESULT)(code) <= 0 ? (HRESULT)(code) : (HRESULT)(((code) & 0x0000FFFF) | (7 << 16) | 0x80000000))

extern const IID IID_IUnknown;
extern const IID IID_IMalloc;
extern const IID IID_IShellFolder;

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct IMalloc : IUnknown {
  virtual void* Alloc(SIZE_T size) = 0;
  virtual void* Realloc(void* block, SIZE_T size) = 0;
  virtual void Free(void* block) = 0;
  virtual SIZE_T GetSize(void* block) = 0;  // (SIZE_T)-1 when unknown
  virtual int DidAlloc(void* block) = 0;    // -1: cannot tell
  virtual void HeapMinimize() = 0;

 protected:
  ~IMalloc() = default;
};

// S_OK for the first call of the thread, S_FALSE for the later ones; each call wants its
// CoUninitialize.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();

// ---- Names of items --------------------------------------------------------------------------------
#define STRRET_WSTR 0x0000
#define STRRET_OFFSET 0x0001
#define STRRET_CSTR 0x0002

struct STRRET {
  UINT uType;
  union {
    LPWSTR pOleStr;  // task memory; StrRetToBuf frees it
    UINT uOffset;    // of an ANSI text inside the item id
    char cStr[MAX_PATH];
  };
};

#define SHGDN_NORMAL 0x0000
#define SHGDN_INFOLDER 0x0001
#define SHGDN_FOREDITING 0x1000
#define SHGDN_FORADDRESSBAR 0x4000
#define SHGDN_FORPARSING 0x8000

// The name into the buffer (cch units, always terminated); a STRRET_WSTR text is freed.
HRESULT StrRetToBufW(STRRET* name, LPCITEMIDLIST item, LPWSTR buffer, UINT cch);
HRESULT StrRetToBufA(STRRET* name, LPCITEMIDLIST item, LPSTR buffer, UINT cch);  // ANSI code page

// ---- Attributes -------------------------------------------------------------------------------------
using SFGAOF = ULONG;
#define SFGAO_CANCOPY 0x00000001
#define SFGAO_CANMOVE 0x00000002
#define SFGAO_CANRENAME 0x00000010
#define SFGAO_CANDELETE 0x00000020
#define SFGAO_READONLY 0x00040000
#define SFGAO_HIDDEN 0x00080000
#define SFGAO_STREAM 0x00400000
#define SFGAO_FILESYSANCESTOR 0x10000000
#define SFGAO_FOLDER 0x20000000
#define SFGAO_FILESYSTEM 0x40000000
#define SFGAO_HASSUBFOLDER 0x80000000

// ---- Folders ----------------------------------------------------------------------------------------
// A bind context carries the caller's bind options to a parse (STGM_CREATE: the name may be new);
// the file-system folders ignore it.
#define STGM_CREATE 0x00001000
#define MK_E_NOTBOUND ((HRESULT)0x800401E9)
struct BIND_OPTS {
  DWORD cbStruct;
  DWORD grfFlags;
  DWORD grfMode;
  DWORD dwTickCountDeadline;
};
extern const IID IID_IBindCtx;
// The first slots of the platform's bind context: the bound objects and the options.
struct IBindCtx : IUnknown {
  virtual HRESULT RegisterObjectBound(IUnknown* object) = 0;
  virtual HRESULT RevokeObjectBound(IUnknown* object) = 0;
  virtual HRESULT ReleaseBoundObjects() = 0;
  virtual HRESULT SetBindOptions(BIND_OPTS* options) = 0;
  virtual HRESULT GetBindOptions(BIND_OPTS* options) = 0;

 protected:
  ~IBindCtx() = default;
};
// A new bind context (one reference) with default options (grfMode 2, read and write).
HRESULT CreateBindCtx(DWORD reserved, IBindCtx** context);

// What EnumObjects lists.
using SHCONTF = DWORD;
#define SHCONTF_FOLDERS 0x0020
#define SHCONTF_NONFOLDERS 0x0040
#define SHCONTF_INCLUDEHIDDEN 0x0080

// CompareIDs' answer: the code (-1, 0 or 1 as a 16-bit value) in a success result.
#define MAKE_HRESULT(sev, fac, code) ((HRESULT)(((unsigned long)(sev) << 31) | ((unsigned long)(fac) << 16) | ((unsigned long)(code))))
#define HRESULT_CODE(hr) ((hr) & 0xFFFF)

extern const IID IID_IEnumIDList;

// A cursor over a folder's children: each list handed out is a one-item list the caller frees.
struct IEnumIDList : IUnknown {
  // Up to count lists; S_FALSE when fewer were left.
  virtual HRESULT Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumIDList** copy) = 0;

 protected:
  ~IEnumIDList() = default;
};

// The platform's slot order of a folder object.
struct IShellFolder : IUnknown {
  // The list of a display name (a path below this folder, or an absolute path for the desktop);
  // eaten receives the characters used; attributes, when given, is narrowed to those of the item.
  virtual HRESULT ParseDisplayName(HWND owner, IBindCtx* bindContext, LPWSTR displayName, ULONG* eaten,
                                   LPITEMIDLIST* list, ULONG* attributes) = 0;
  // The folder's children as the flags ask (a file-system folder: its files and folders, hidden ones
  // with SHCONTF_INCLUDEHIDDEN, in the order the file system lists them).
  virtual HRESULT EnumObjects(HWND owner, SHCONTF flags, IEnumIDList** items) = 0;
  // A folder object for a folder below this one.
  virtual HRESULT BindToObject(LPCITEMIDLIST list, IBindCtx* bindContext, REFIID iid, void** object) = 0;
  virtual HRESULT BindToStorage(LPCITEMIDLIST list, IBindCtx* bindContext, REFIID iid, void** object) = 0;
  // MAKE_HRESULT(0, 0, code): code -1 (as a 16-bit value) when the first sorts first, 0, or 1.
  virtual HRESULT CompareIDs(LPARAM column, LPCITEMIDLIST first, LPCITEMIDLIST second) = 0;
  virtual HRESULT CreateViewObject(HWND owner, REFIID iid, void** object) = 0;
  // On entry the attributes asked for; on return those that all the items have.
  virtual HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST* items, SFGAOF* inOut) = 0;
  // An object for some children (a context menu, a data object, a drop target).
  virtual HRESULT GetUIObjectOf(HWND owner, UINT count, LPCITEMIDLIST* items, REFIID iid, UINT* reserved,
                                void** object) = 0;
  virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST item, DWORD flags, STRRET* name) = 0;
  // Renames a child; the new child's list (the caller's) goes to out when it is given.
  virtual HRESULT SetNameOf(HWND owner, LPCITEMIDLIST item, LPCWSTR name, DWORD flags, LPITEMIDLIST* out) = 0;

 protected:
  ~IShellFolder() = default;
};

// ---- Details columns --------------------------------------------------------------------------------
#define LVCFMT_LEFT 0x0000
#define SHCOLSTATE_TYPE_STR 0x00000001
#define SHCOLSTATE_TYPE_INT 0x00000002
#define SHCOLSTATE_TYPE_DATE 0x00000003
#define SHCOLSTATE_ONBYDEFAULT 0x00000010
#define SHCOLSTATE_HIDDEN 0x00000100
using SHCOLSTATEF = DWORD;

// A column's heading (item null) or an item's value in it.
struct SHELLDETAILS {
  int fmt;
  int cxChar;
  STRRET str;
};

// A property of an item: its format and id.
struct SHCOLUMNID {
  GUID fmtid;
  DWORD pid;
};

extern const IID IID_IShellFolder2;
extern const IID IID_IShellDetails;
extern const IID IID_IPersistFolder2;

struct VARIANT;  // win32/oleauto.h
struct IEnumExtraSearch;

struct IShellFolder2 : IShellFolder {
  virtual HRESULT GetDefaultSearchGUID(GUID* guid) = 0;
  virtual HRESULT EnumSearches(IEnumExtraSearch** searches) = 0;
  virtual HRESULT GetDefaultColumn(DWORD reserved, ULONG* sort, ULONG* display) = 0;
  virtual HRESULT GetDefaultColumnState(UINT column, SHCOLSTATEF* state) = 0;
  virtual HRESULT GetDetailsEx(LPCITEMIDLIST item, const SHCOLUMNID* property, VARIANT* value) = 0;
  virtual HRESULT GetDetailsOf(LPCITEMIDLIST item, UINT column, SHELLDETAILS* details) = 0;
  virtual HRESULT MapColumnToSCID(UINT column, SHCOLUMNID* property) = 0;

 protected:
  ~IShellFolder2() = default;
};

// The older form of the details columns.
struct IShellDetails : IUnknown {
  virtual HRESULT GetDetailsOf(LPCITEMIDLIST item, UINT column, SHELLDETAILS* details) = 0;
  virtual HRESULT ColumnClick(UINT column) = 0;

 protected:
  ~IShellDetails() = default;
};

HRESULT SHGetDesktopFolder(IShellFolder** folder);
HRESULT SHGetMalloc(IMalloc** allocator);  // task memory (CoTaskMemAlloc)

// ---- Folder browsing --------------------------------------------------------------------------------
#define BIF_RETURNONLYFSDIRS 0x0001
#define BIF_DONTGOBELOWDOMAIN 0x0002
#define BIF_STATUSTEXT 0x0004
#define BIF_RETURNFSANCESTORS 0x0008
#define BIF_EDITBOX 0x0010
#define BIF_VALIDATE 0x0020
#define BIF_NEWDIALOGSTYLE 0x0040

#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_VALIDATEFAILEDW 4
#define BFFM_SETSTATUSTEXTW 0x0468  // WM_USER + 104
#define BFFM_ENABLEOK 0x0465        // WM_USER + 101
#define BFFM_SETSELECTIONW 0x0467   // WM_USER + 103; wParam TRUE: lParam is a path, FALSE: a list

using BFFCALLBACK = int (*)(HWND dialog, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFOW {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  LPWSTR pszDisplayName;  // MAX_PATH units: receives the chosen item's normal name
  LPCWSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};
using LPBROWSEINFOW = BROWSEINFOW*;

// The chosen folder's absolute list (task memory), or null when the dialog was cancelled. The
// dialog holds a "SysTreeView32" child whose caret item is the selection (its display name) and a
// status line that BFFM_SETSTATUSTEXTW sets; the scriptable user moves the selection
// (ovw::script_browse_select), each move reaching the callback as BFFM_SELCHANGED with the new
// item list, before it answers. A folder outside the file system (a name without a path) can be
// chosen: its list has one item of that name.
LPITEMIDLIST SHBrowseForFolderW(LPBROWSEINFOW info);

namespace ovw {
// What the status line of the last folder-browse dialog showed when it closed (a recorder).
std::u16string browse_last_status_text();
}  // namespace ovw
