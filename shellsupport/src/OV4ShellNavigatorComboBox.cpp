// The location combo box: the current folder's path below the desktop and, dropped down, the
// desktop's and the computer's folders, each with its small icon and indentation.
#include <shellsupport/OV4ShellNavigatorComboBox.h>

#include <win32/shell.h>
#include <win32/shell_extract.h>
#include <win32/shellapi.h>
#include <win32/text.h>

#include <cstring>

namespace {

// The parsing name of the computer folder, the folder whose contents the drop-down lists too.
const WCHAR kComputer[] = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

// A list of the first item of list alone (null for an empty list).
ITEMIDLIST* CloneFirst(const ITEMIDLIST* list) {
  if (!list || !list->mkid.cb) return nullptr;
  const USHORT cb = list->mkid.cb;
  // Room for the item and a zero size field to end the list: a 20-byte item takes 22 bytes. The
  // shell's task allocator is used so that ILFree can release it.
  auto* out = static_cast<ITEMIDLIST*>(CoTaskMemAlloc(cb + sizeof(USHORT)));
  if (!out) return nullptr;
  std::memcpy(out, list, cb);
  std::memset(reinterpret_cast<BYTE*>(out) + cb, 0, sizeof(USHORT));
  return out;
}

CString NameOf(IShellFolder* folder, const ITEMIDLIST* item, DWORD flags) {
  STRRET name{};
  WCHAR text[MAX_PATH] = {};
  if (!folder || FAILED(folder->GetDisplayNameOf(item, flags, &name))) return CString();
  // StrRetToBufW also frees the string the folder may have allocated inside name. Any failure
  // gives an empty string.
  if (FAILED(StrRetToBufW(&name, item, text, MAX_PATH))) return CString();
  return CString(text);
}

// The folder's order of two of its items: the low 16 bits of CompareIDs as a signed number.
int FolderOrder(IShellFolder* folder, const ITEMIDLIST* a, const ITEMIDLIST* b) {
  // The cast to short restores the sign: a low word of 0xFFFF becomes -1, so a sorts before b.
  return short(LOWORD(folder->CompareIDs(0, a, b)));
}

}  // namespace

COV4ShellNavigatorComboBox::COV4ShellNavigatorComboBox() {
  WCHAR path[MAX_PATH] = {};
  // Kept so that GetCodeFromCLSID can recognise the documents folder by its file path; if the
  // lookup fails it stays empty and that test is skipped.
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, path))) m_documentsPath = path;
}

COV4ShellNavigatorComboBox::~COV4ShellNavigatorComboBox() {
  // The entries' lists go with the window; a window destroyed earlier freed them in OnDestroy.
  if (m_hWnd && ::IsWindow(m_hWnd)) ClearListData();
  ILFree(m_pidlCurrent);
  if (m_images) ImageList_Destroy(m_images);
}

BOOL COV4ShellNavigatorComboBox::Create(const RECT& rect, CWnd* parent, UINT id) {
  const BOOL made = CComboBoxEx::Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, rect, parent, id);
  if (made) CreateList(TRUE);
  return made;
}

void COV4ShellNavigatorComboBox::PreSubclassWindow() {
  CreateList(TRUE);
  CComboBoxEx::PreSubclassWindow();
}

void COV4ShellNavigatorComboBox::SetCurrentFolder(const ITEMIDLIST* folder) {
  // Cloned before the old list is freed, so passing the current list itself is harmless. Null
  // stands for the desktop.
  ITEMIDLIST* copy = folder ? ILClone(folder) : nullptr;
  ILFree(m_pidlCurrent);
  m_pidlCurrent = copy;
  CreateList(TRUE);
}

BOOL COV4ShellNavigatorComboBox::OnDropDown() {
  // The full list is built just before it drops down; at other times the box holds only the path
  // to the current folder.
  CreateList(FALSE);
  return FALSE;  // the parent sees the notification too
}

BOOL COV4ShellNavigatorComboBox::OnSelChange() {
  const int at = GetCurSel();
  if (at >= 0) {
    ILFree(m_pidlCurrent);
    const auto* data = reinterpret_cast<const ITEMIDLIST*>(GetItemData(at));
    // A clone is needed because the entry's own list is freed at the next rebuild. The desktop
    // entry carries no list, so choosing it sets the current folder to null.
    m_pidlCurrent = data ? ILClone(data) : nullptr;
  }
  return FALSE;
}

void COV4ShellNavigatorComboBox::OnDestroy() {
  // Must happen while the window still exists, since the lists can be reached only through its
  // entries.
  ClearListData();
  Default();
}

void COV4ShellNavigatorComboBox::ClearListData() {
  if (!m_hWnd) return;
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    ILFree(reinterpret_cast<ITEMIDLIST*>(GetItemData(i)));
    // Zeroed so that a second pass, from a rebuild or the destructor, does not free the same list
    // again.
    SendMessage(CB_SETITEMDATA, WPARAM(i), 0);
  }
}

// Rebuilds the box from nothing. The entries' lists are freed before ResetContent drops the
// pointers to them, and the path goes in before the folder contents, which are then sorted in
// around it.
void COV4ShellNavigatorComboBox::CreateList(BOOL pathOnly) {
  if (!m_hWnd) return;
  ClearListData();
  HIMAGELIST images = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                       ILC_COLOR32 | ILC_MASK, 0, 20);
  // The control gets the new image list before the old one is destroyed, so it never refers to a
  // dead list.
  SetImageList(images);
  if (m_images) ImageList_Destroy(m_images);
  m_images = images;
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return;
  ResetContent();
  AddPathToCurrentLocation(desktop);
  if (!pathOnly) AddFolderContents(desktop, nullptr);
  desktop->Release();
}

// Takes over absolute: the entry keeps the pointer and ClearListData frees it later, so callers
// pass a clone. item is relative to folder.
int COV4ShellNavigatorComboBox::InsertFolder(int at, int indent, const ITEMIDLIST* item, IShellFolder* folder,
                                             ITEMIDLIST* absolute) {
  CString text = NameOf(folder, item, SHGDN_INFOLDER | SHGDN_FORADDRESSBAR);
  COMBOBOXEXITEMW entry{};
  entry.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_INDENT | CBEIF_LPARAM;
  entry.iItem = at;
  entry.pszText = const_cast<LPWSTR>(text.GetString());
  entry.iImage = entry.iSelectedImage = GetImageIndex(item, folder);
  entry.iIndent = indent;
  entry.lParam = reinterpret_cast<LPARAM>(absolute);
  return InsertItem(&entry);
}

void COV4ShellNavigatorComboBox::AddPathToCurrentLocation(IShellFolder* desktop) {
  // The desktop: its own name and icon, no list of its own.
  ITEMIDLIST empty{};
  CString desktopName = NameOf(desktop, &empty, SHGDN_INFOLDER | SHGDN_FORADDRESSBAR);
  COMBOBOXEXITEMW top{};
  top.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_INDENT | CBEIF_LPARAM;
  top.iItem = 0;
  top.pszText = const_cast<LPWSTR>(desktopName.GetString());
  top.iImage = top.iSelectedImage = 0;
  // lParam stays zero, so this entry has a null list; CompareFQPidls matches it with the null
  // parent of the first level.
  InsertItem(&top);
  if (!m_pidlCurrent) {
    SetCurSel(0);
    return;
  }
  IShellFolder* folder = desktop;
  // The loop releases each folder it leaves. The extra reference lets it treat the desktop like
  // the others while the caller's own reference stays valid.
  folder->AddRef();
  ITEMIDLIST* parent = nullptr;
  int indent = 1;
  // On each turn folder is the one that holds the item, parent is that folder's absolute list
  // (null for the desktop) and indent is the item's depth. For Computer then C: the entries get
  // depths 1 and 2.
  for (const ITEMIDLIST* level = m_pidlCurrent; level && level->mkid.cb; level = ILGetNext(level), ++indent) {
    ITEMIDLIST* item = CloneFirst(level);
    if (!item) break;
    ITEMIDLIST* joined = ILCombine(parent, item);
    const int at = FindItemPosition(indent, item, folder, parent);
    // The entry needs its own copy, because joined becomes the next parent and is freed by this
    // loop.
    if (at >= 0 && joined) InsertFolder(at, indent, item, folder, ILClone(joined));
    IShellFolder* next = nullptr;
    const HRESULT bound = folder->BindToObject(item, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&next));
    ILFree(item);
    folder->Release();
    ILFree(parent);
    parent = joined;
    if (FAILED(bound) || !next) {
      // The old folder is already released, so null keeps the release after the loop from doing it
      // twice.
      folder = nullptr;
      break;
    }
    folder = next;
  }
  if (folder) folder->Release();
  ILFree(parent);
  // Nothing but the path is listed at this point, so the last entry is the deepest level reached,
  // normally the current folder.
  SetCurSel(GetCount() - 1);
}

void COV4ShellNavigatorComboBox::AddFolderContents(IShellFolder* folder, const ITEMIDLIST* parent) {
  // The depth of the children added by this call; the recursion raises it once more and each call
  // restores it. Starting from 0, desktop children get 1 and the computer's contents 2.
  ++m_indent;
  IEnumIDList* children = nullptr;
  if (SUCCEEDED(folder->EnumObjects(GetSafeHwnd(), SHCONTF_FOLDERS, &children)) && children) {
    // The computer folder as the desktop's child, whose contents are listed one level deeper.
    ITEMIDLIST* computer = nullptr;
    // Looked up only in the outer call. In the nested call computer stays null, which ends the
    // recursion after one level.
    if (!parent) {
      WCHAR name[64];
      // ParseDisplayName wants a writable buffer; sizeof includes the terminator.
      std::memcpy(name, kComputer, sizeof kComputer);
      IShellFolder* desktop = nullptr;
      if (SUCCEEDED(SHGetDesktopFolder(&desktop)) && desktop) {
        desktop->ParseDisplayName(nullptr, nullptr, name, nullptr, &computer, nullptr);
        desktop->Release();
      }
    }
    ITEMIDLIST* child = nullptr;
    ULONG fetched = 0;
    while (children->Next(1, &child, &fetched) == S_OK && fetched == 1) {
      ITEMIDLIST* joined = ILCombine(parent, child);
      const int at = FindItemPosition(m_indent, child, folder, parent);
      // Folders already shown as part of the path give -1 and are not listed twice.
      if (at >= 0 && joined) InsertFolder(at, m_indent, child, folder, ILClone(joined));
      // Tested whether or not the child was inserted just now, so the computer's contents are
      // added even when the computer is already there as part of the path.
      if (computer && joined && FolderOrder(folder, child, computer) == 0) {
        IShellFolder* sub = nullptr;
        if (SUCCEEDED(folder->BindToObject(child, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&sub))) && sub) {
          AddFolderContents(sub, joined);
          sub->Release();
        }
      }
      ILFree(joined);
      ILFree(child);
      child = nullptr;
    }
    ILFree(computer);
    children->Release();
  }
  --m_indent;
}

// Gives -1 when the entry cannot be read, a depth that matches no parent.
int COV4ShellNavigatorComboBox::EntryIndent(int at) const {
  COMBOBOXEXITEMW entry{};
  entry.mask = CBEIF_INDENT;
  entry.iItem = at;
  return GetItem(&entry) ? entry.iIndent : -1;
}

// Finds the parent entry one level up, then the place among its children. Returns the index to
// insert at, or -1 if the item is already listed; without a matching parent the end is used. With
// Desktop 0, Documents 1, Computer 1, C: 2, Network 1, adding D: under Computer passes C: and
// stops at Network, giving 4.
int COV4ShellNavigatorComboBox::FindItemPosition(int indent, const ITEMIDLIST* item, IShellFolder* folder,
                                                 const ITEMIDLIST* parent) {
  const int count = GetCount();
  int at = 0;
  for (; at < count; ++at)
    if (EntryIndent(at) == indent - 1 &&
        CompareFQPidls(reinterpret_cast<const ITEMIDLIST*>(GetItemData(at)), parent) == 0)
      break;
  if (at == count) return count;
  for (++at; at < count; ++at) {
    const int depth = EntryIndent(at);
    // A shallower entry ends the parent's subtree, so the new item becomes its last child.
    if (depth < indent) return at;
    // Deeper entries belong to a sibling's subtree and have no bearing on the order.
    if (depth > indent) continue;
    // The folder compares items relative to itself, so only the last item of the stored absolute
    // list is used.
    const ITEMIDLIST* listed = ILFindLastID(reinterpret_cast<const ITEMIDLIST*>(GetItemData(at)));
    if (!listed) continue;
    if (FolderOrder(folder, item, listed) == 0) return -1;
    // Children of the desktop follow the fixed ranking of CompareDesktopItems; deeper levels use
    // their folder's own order.
    const int order = indent == 1 ? CompareDesktopItems(item, listed, folder) : FolderOrder(folder, item, listed);
    if (order < 0) return at;
  }
  return count;
}

// Ranked folders come first by code: 2 against 3 gives -1. Two unranked items, both 20, fall back
// on the folder's order.
int COV4ShellNavigatorComboBox::CompareDesktopItems(const ITEMIDLIST* a, const ITEMIDLIST* b, IShellFolder* desktop) {
  const int codeA = GetCodeFromCLSID(NameOf(desktop, a, SHGDN_FORPARSING));
  const int codeB = GetCodeFromCLSID(NameOf(desktop, b, SHGDN_FORPARSING));
  if (codeA == 20 && codeB == 20) return FolderOrder(desktop, a, b);
  return codeA - codeB;
}

int COV4ShellNavigatorComboBox::GetCodeFromCLSID(const WCHAR* parsingName) const {
  if (!parsingName) return 20;
  // The documents folder may be reported by its file path instead of a class ID, so both forms
  // give 1.
  if (!m_documentsPath.IsEmpty() && m_documentsPath.CompareNoCase(parsingName) == 0) return 1;
  static const struct {
    const WCHAR* name;
    int code;
  } kCodes[] = {
      {u"::{450D8FBA-AD25-11D0-98A8-0800361B1103}", 1}, {u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", 2},
      {u"::{208D2C60-3AEA-1069-A2D7-08002B30309D}", 3}, {u"::{645FF040-5081-101B-9F08-00AA002F954E}", 4},
      {u"::{871C5380-42A0-1069-A2EA-08002B30309D}", 5}, {u"::{21EC2020-3AEA-1069-A2DD-08002B30309D}", 6},
  };
  for (const auto& code : kCodes)
    if (lstrcmpiW(parsingName, code.name) == 0) return code.code;
  // Larger than every code in the table, which places ordinary items after the ranked ones.
  return 20;
}

// Walks both lists down from the desktop and compares each pair of items through the folder
// holding them. The result is 0 or 1, not an order, and a failed step counts as different. A null
// list stands for the desktop and matches only null.
int COV4ShellNavigatorComboBox::CompareFQPidls(const ITEMIDLIST* a, const ITEMIDLIST* b) {
  if (!a && !b) return 0;
  if (!a || !b) return 1;
  IShellFolder* folder = nullptr;
  if (FAILED(SHGetDesktopFolder(&folder)) || !folder) return 1;
  int result = 0;
  const ITEMIDLIST* levelA = a;
  const ITEMIDLIST* levelB = b;
  while (levelA->mkid.cb) {
    ITEMIDLIST* itemA = CloneFirst(levelA);
    ITEMIDLIST* itemB = levelB ? CloneFirst(levelB) : nullptr;
    const bool same = itemA && itemB && FolderOrder(folder, itemA, itemB) == 0;
    IShellFolder* next = nullptr;
    const ITEMIDLIST* nextA = ILGetNext(levelA);
    // The next folder is bound only if a goes deeper, and before itemA is freed, since the call
    // needs it.
    if (same && nextA && nextA->mkid.cb)
      folder->BindToObject(itemA, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&next));
    ILFree(itemA);
    ILFree(itemB);
    if (!same) {
      result = 1;
      break;
    }
    levelA = nextA;
    levelB = ILGetNext(levelB);
    if (!levelA || !levelA->mkid.cb) break;
    // There are more levels to compare but no folder to compare them with.
    if (!next) {
      result = 1;
      break;
    }
    folder->Release();
    folder = next;
  }
  folder->Release();
  return result;
}

// Adds the item's small icon to m_images and returns its index. Every failure returns 0, so the
// entry shows the first image of the list.
int COV4ShellNavigatorComboBox::GetImageIndex(const ITEMIDLIST* item, IShellFolder* folder) {
  if (!item || !folder || !m_images) return 0;
  IExtractIconW* extract = nullptr;
  LPCITEMIDLIST items[] = {item};
  if (FAILED(folder->GetUIObjectOf(GetSafeHwnd(), 1, items, IID_IExtractIconW, nullptr,
                                   reinterpret_cast<void**>(&extract))) ||
      !extract)
    return 0;
  WCHAR file[MAX_PATH] = {};
  int index = 0;
  UINT flags = 0;
  HICON small = nullptr;
  if (SUCCEEDED(extract->GetIconLocation(GIL_FORSHELL, file, MAX_PATH, &index, &flags))) {
    // With this flag the location is no file that ExtractIconExW could open, so the extractor must
    // make the icon itself.
    if (flags & GIL_NOTFILENAME) {
      HICON large = nullptr;
      // The low word is the large size and the high word the small one: 32 and 16 give 0x00100020.
      const UINT sizes = MAKELONG(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CXSMICON));
      // Only the small icon is used; the large one is ours to destroy as well.
      if (extract->Extract(file, UINT(index), &large, &small, sizes) == S_OK && large) DestroyIcon(large);
    } else {
      ExtractIconExW(file, index, nullptr, &small, 1);
    }
  }
  extract->Release();
  if (!small) return 0;
  const int image = ImageList_AddIcon(m_images, small);
  // The image list keeps its own copy of the picture, so the icon can go.
  DestroyIcon(small);
  return image < 0 ? 0 : image;
}

void COV4ShellNavigatorComboBox::PrintShellPidl(const ITEMIDLIST* item, IShellFolder* folder) {
  NameOf(folder, item, SHGDN_NORMAL);
}

BEGIN_MESSAGE_MAP(COV4ShellNavigatorComboBox, CComboBoxEx)
  ON_CONTROL_REFLECT_EX(CBN_DROPDOWN, OnDropDown)
  ON_CONTROL_REFLECT_EX(CBN_SELCHANGE, OnSelChange)
  ON_WM_DESTROY()
END_MESSAGE_MAP()
