// The shell's name space over the path mapping: the desktop folder, file-system folder objects,
// item names and attributes, task memory through IMalloc, and COM's per-thread start.
#include "folder_drop.h"
#include "win32/files.h"
#include "win32/objbase.h"
#include "win32/registry.h"
#include "win32/shlobj.h"
#include "win32/shobjidl.h"
#include "win32/text.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Presents drives, folders and registered junctions as COM shell folders, with the names of items
// stored directly in their ID lists. A display name is split into element names, packed into a
// list by list_of, and turned back into a path by path_below; attributes_of then asks the disk or
// the registry whether that path exists. ShellFolder runs its methods through this chain, but
// hands items below a junction with an in-process server to that server's own folder object. Lists
// and returned strings are task memory that passes to the caller. The STRRET functions at the end
// consume such strings.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellFolder = {0x000214E6, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IEnumIDList = {0x000214F2, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellFolder2 = {0x93F2F68C, 0x1D1B, 0x11D3, {0xA3, 0x0E, 0x00, 0xC0, 0x4F, 0x79, 0xAB, 0xD1}};
const IID IID_IShellDetails = {0x000214EC, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersistFolder2 = {0x1AC3D9F0, 0x175C, 0x11D1, {0x95, 0xBE, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x4F}};
const IID IID_IBindCtx = {0x0000000E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// ---- COM start --------------------------------------------------------------------------------------

namespace {
// Counted per thread, as COM is started per thread: one thread's CoUninitialize cannot undo
// another's start.
thread_local int t_comStarts = 0;
}

// The first call on a thread gives S_OK and later ones S_FALSE, which is still a success code.
// Both count, so each needs its own CoUninitialize.
HRESULT CoInitialize(LPVOID) { return t_comStarts++ == 0 ? S_OK : S_FALSE; }

// A call without a matching start is ignored, so the count stays at zero or above and the next
// CoInitialize still reports a first start.
void CoUninitialize() {
  if (t_comStarts > 0) --t_comStarts;
}

// ---- Item names and paths -----------------------------------------------------------------------------

namespace {

const HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// The names of a list's items, in order; false for an item that holds no name.
bool item_names(LPCITEMIDLIST list, std::vector<std::u16string>& names) {
  if (!list) return false;
  const BYTE* p = reinterpret_cast<const BYTE*>(list);
  // Each item begins with its own byte size, which includes the two size bytes; a size of zero
  // ends the list. The size is read with memcpy because an item may lie at an odd address.
  for (USHORT cb; std::memcpy(&cb, p, sizeof cb), cb != 0; p += cb) {
    // The smallest item that can hold a name is 6 bytes: the size, one character and its
    // terminating null.
    if (cb < sizeof(USHORT) + 2 * sizeof(WCHAR)) return false;
    std::u16string name((cb - sizeof(USHORT)) / sizeof(WCHAR), u'\0');
    std::memcpy(name.data(), p + sizeof(USHORT), name.size() * sizeof(WCHAR));
    // The item's length covers the terminating null and perhaps padding after it, so the name is
    // cut at its first null. An item whose text starts with a null is refused.
    name.resize(u16len(name.c_str()));
    if (name.empty()) return false;
    names.push_back(name);
  }
  return true;
}

// Matches the root form alone, such as "C:\"; neither "C:" nor "C:\x" has the three characters in
// these places. Names from split_name are normalised to this form first.
bool is_drive_root(const std::u16string& name) { return name.size() == 3 && name[1] == u':' && name[2] == u'\\'; }

// Junctions: "::{CLSID}" items. The computer folder holds the drives; another junction exists when
// its class is registered (HKEY_CLASSES_ROOT\CLSID\{...}), on the desktop or in the computer folder.
const char16_t kComputer[] = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
// "::" plus a GUID in braces makes 2 + 38 = 40 characters. The digits inside are not checked here;
// a malformed one fails later, in the registry or in CLSIDFromString.
bool is_junction(const std::u16string& name) {
  return name.size() == 40 && name.compare(0, 3, u"::{") == 0 && name.back() == u'}';
}
bool is_computer(const std::u16string& name) { return u16icmp(name.c_str(), kComputer) == 0; }
// Dropping the leading "::" leaves "{...}", the name of the class's key under CLSID. Being able to
// open that key for reading is the whole test.
bool junction_registered(const std::u16string& name) {
  HKEY key = nullptr;
  const std::u16string sub = u"CLSID\\" + name.substr(2);
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}
// A junction whose class names an in-process server: the server's folder object answers for the
// items below it.
bool junction_server(const std::u16string& name, CLSID& clsid) {
  // The computer folder is answered by this code itself, so it is ruled out even if its class
  // names a server.
  if (!is_junction(name) || is_computer(name)) return false;
  const std::u16string text = name.substr(2);
  if (FAILED(CLSIDFromString(text.c_str(), &clsid))) return false;
  HKEY key = nullptr;
  const std::u16string sub = u"CLSID\\" + text + u"\\InprocServer32";
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A path of the name space outside the file system: one or two junctions.
bool is_junction_path(const std::u16string& path) { return path.compare(0, 2, u"::") == 0; }

// The path of the items below a folder (the desktop when folder is empty, whose items start with a
// drive root). The empty list gives the folder itself.
bool path_below(const std::u16string& folder, LPCITEMIDLIST list, std::u16string& path) {
  std::vector<std::u16string> names;
  if (!item_names(list, names)) return false;
  path = folder;
  for (const std::u16string& name : names) {
    if (is_junction(name)) {
      // The computer folder is accepted only as the first step from the desktop, and is stored in
      // the spelling of kComputer whatever case the item used.
      if (path.empty() && is_computer(name)) {
        path = kComputer;
        continue;
      }
      // Other junctions are joined to the computer's path or stand alone on the desktop. Once one
      // is taken, path is neither empty nor the computer, so a second one after it is refused.
      if ((path.empty() || is_computer(path)) && !is_computer(name) && junction_registered(name)) {
        path = path.empty() ? name : path + u"\\" + name;
        continue;
      }
      return false;
    }
    // A drive root replaces the computer's path instead of being added to it, so a file has the
    // same path whether it was reached through the computer folder or straight from the desktop.
    if (path.empty() || is_computer(path)) {
      if (!is_drive_root(name)) return false;
      path = name;
      continue;
    }
    if (is_junction_path(path)) return false;  // nothing lies inside another junction here
    // One item stands for one level. A separator inside a name would let a single item reach
    // several levels down.
    if (is_drive_root(name) || name.find(u'\\') != std::u16string::npos) return false;
    // A drive root already ends in a backslash and other folders do not, so "C:\" and "C:\Windows"
    // both join with exactly one.
    if (path.back() != u'\\') path += u'\\';
    path += name;
  }
  return true;
}

// Packs each name as a size, its characters and a null, then a zero size as the terminator. "C:\"
// takes 2 + 4 * 2 = 10 bytes, so a list of it alone is 12. No names give the bare terminator,
// which is the desktop's own list. The caller owns the result and frees it as task memory; null
// means the allocation failed.
LPITEMIDLIST list_of(const std::vector<std::u16string>& names) {
  size_t size = sizeof(USHORT);
  for (const std::u16string& name : names) size += sizeof(USHORT) + (name.size() + 1) * sizeof(WCHAR);
  auto* list = static_cast<BYTE*>(CoTaskMemAlloc(size));
  if (!list) return nullptr;
  // Clearing the block supplies the null after each name and the final zero size, neither of which
  // is written below.
  std::memset(list, 0, size);
  BYTE* p = list;
  for (const std::u16string& name : names) {
    const USHORT cb = USHORT(sizeof(USHORT) + (name.size() + 1) * sizeof(WCHAR));
    std::memcpy(p, &cb, sizeof cb);
    std::memcpy(p + sizeof cb, name.data(), name.size() * sizeof(WCHAR));
    p += cb;
  }
  return reinterpret_cast<LPITEMIDLIST>(list);
}

// A list from the desktop or the computer folder that passes a junction with a server: the class,
// the byte size of the items up to and with the junction, and the items below it (at the list's
// terminator when the list ends at the junction).
struct ServerJunction {
  CLSID clsid{};
  size_t head = 0;
  LPCITEMIDLIST rest = nullptr;
};

// Looks for a junction with a server as the first item, or as the second after the computer's. For
// a lone junction item, head is 2 + 41 * 2 = 84 bytes; behind the computer's item it is 168.
// out.rest points into the caller's list, so that list must outlive out. When the result is false,
// out is not to be used.
bool through_server(const std::u16string& folder, LPCITEMIDLIST list, ServerJunction& out) {
  // Servers are looked for only from the desktop or the computer folder, the two places where
  // path_below accepts a junction.
  if (!list || !(folder.empty() || is_computer(folder))) return false;
  const BYTE* start = reinterpret_cast<const BYTE*>(list);
  bool inComputer = !folder.empty();
  for (const BYTE* p = start;;) {
    USHORT cb;
    std::memcpy(&cb, p, sizeof cb);
    // This also ends the walk: the terminator's size of zero is below the minimum, so a list that
    // runs out gives false.
    if (cb < sizeof(USHORT) + 2 * sizeof(WCHAR)) return false;
    std::u16string name((cb - sizeof(USHORT)) / sizeof(WCHAR), u'\0');
    std::memcpy(name.data(), p + sizeof(USHORT), name.size() * sizeof(WCHAR));
    name.resize(u16len(name.c_str()));
    // The computer's item may be stepped over once, at the very start and only from the desktop.
    // Anywhere else it reaches junction_server, which refuses it.
    if (is_computer(name) && !inComputer && p == start) {
      inComputer = true;
      p += cb;
      continue;
    }
    if (!junction_server(name, out.clsid)) return false;
    out.head = size_t(p + cb - start);
    out.rest = reinterpret_cast<LPCITEMIDLIST>(p + cb);
    return true;
  }
}

// The server's folder object for the junction, started with the junction's absolute list (the
// folder's own items, then those of the list up to the junction).
HRESULT bind_server(const std::u16string& folder, LPCITEMIDLIST list, const ServerJunction& junction,
                    IShellFolder** server) {
  *server = nullptr;
  // The folder is either the desktop or the computer here, as through_server demands, so its own
  // list has no item or one.
  std::vector<std::u16string> own;
  if (!folder.empty()) own.push_back(folder);
  LPITEMIDLIST prefix = list_of(own);
  // In the caller's list the junction may be followed by further items. The part up to it is
  // copied so that a terminator can be put directly behind it.
  std::vector<BYTE> head(reinterpret_cast<const BYTE*>(list), reinterpret_cast<const BYTE*>(list) + junction.head);
  head.resize(head.size() + sizeof(USHORT), 0);
  LPITEMIDLIST absolute = ILCombine(prefix, reinterpret_cast<LPCITEMIDLIST>(head.data()));
  CoTaskMemFree(prefix);
  if (!absolute) return E_OUTOFMEMORY;
  IShellFolder* made = nullptr;
  HRESULT hr = CoCreateInstance(junction.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellFolder, reinterpret_cast<void**>(&made));
  if (SUCCEEDED(hr)) {
    IPersistFolder* persist = nullptr;
    // A server without IPersistFolder is still used, just without being told its place. One that
    // has the interface but fails to initialise is released and its error returned.
    if (SUCCEEDED(made->QueryInterface(IID_IPersistFolder, reinterpret_cast<void**>(&persist)))) {
      hr = persist->Initialize(absolute);
      persist->Release();
    }
    if (FAILED(hr)) {
      made->Release();
      made = nullptr;
    }
  }
  // The list is lent to Initialize for the length of the call and freed here on success and
  // failure alike.
  ILFree(absolute);
  *server = made;
  return hr;
}

// The elements of a name: for the desktop an absolute path ("C:" or "C:\..." first), below a folder
// a relative one. Either separator is taken; empty elements are skipped.
bool split_name(const std::u16string& text, bool absolute, std::vector<std::u16string>& names) {
  size_t start = 0;
  // A text that starts with "::" is split this way whatever absolute says, because junctions carry
  // their own starting point.
  if (text.compare(0, 2, u"::") == 0) {
    // Junctions and, after the computer's, a drive ("X:" alone is its root).
    while (start < text.size()) {
      size_t end = text.find_first_of(u"\\/", start);
      if (end == std::u16string::npos) end = text.size();
      std::u16string name = text.substr(start, end - start);
      // Turns "c:" into the drive root item "C:\", without which path_below would refuse it after
      // the computer's item.
      if (name.size() == 2 && name[1] == u':' && u16isalpha(name[0])) name = std::u16string(1, WCHAR(u16toupper(name[0]))) + u":\\";
      if (!name.empty()) {
        if (name == u"." || name == u"..") return false;
        names.push_back(name);
      }
      start = end + 1;
    }
    return !names.empty();
  }
  if (absolute) {
    // A colon must be followed by the end or a separator: "C:" and "C:/x" pass, while the
    // drive-relative "C:x" does not.
    if (text.size() < 2 || text[1] != u':' || !u16isalpha(text[0]) || (text.size() > 2 && text[2] != u'\\' && text[2] != u'/'))
      return false;
    names.push_back(std::u16string(1, WCHAR(u16toupper(text[0]))) + u":\\");
    // Scanning resumes behind the colon, so the separator there only yields an empty element,
    // which is skipped.
    start = 2;
  }
  while (start < text.size()) {
    size_t end = text.find_first_of(u"\\/", start);
    if (end == std::u16string::npos) end = text.size();
    if (end > start) {
      const std::u16string name = text.substr(start, end - start);
      if (name == u"." || name == u"..") return false;
      names.push_back(name);
    }
    start = end + 1;
  }
  return !names.empty();
}

// Needs a folder path that is not empty, as its last character is read. A folder that cannot be
// searched counts as having no subfolders.
bool has_subfolder(const std::u16string& folder) {
  std::u16string pattern = folder;
  if (pattern.back() != u'\\') pattern += u'\\';
  pattern += u'*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do {
    // The entries "." and ".." are directories too; counting them would make almost every folder
    // look as if it had subfolders.
    const bool dots = u16cmp(found.cFileName, u".") == 0 || u16cmp(found.cFileName, u"..") == 0;
    any = !dots && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  } while (!any && FindNextFileW(search, &found));
  FindClose(search);
  return any;
}

// What the shell says of a file or folder; 0 when there is none at the path.
SFGAOF attributes_of(const std::u16string& path) {
  if (is_computer(path)) return SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
  // The last colon is the second of the last junction's "::", so one place before it that junction
  // begins. For "::{A}\::{B}" the part looked up is "::{B}".
  if (is_junction_path(path)) return junction_registered(path.substr(path.rfind(u':') - 1)) ? SFGAO_FOLDER : 0;
  const DWORD a = GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return 0;
  SFGAOF result = SFGAO_FILESYSTEM | SFGAO_CANCOPY;
  // The root of a drive can be copied from but not moved, renamed or deleted.
  if (!is_drive_root(path)) result |= SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE;
  if (a & FILE_ATTRIBUTE_DIRECTORY) {
    result |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
    if (has_subfolder(path)) result |= SFGAO_HASSUBFOLDER;
  } else {
    result |= SFGAO_STREAM;
  }
  if (a & FILE_ATTRIBUTE_READONLY) result |= SFGAO_READONLY;
  if (a & FILE_ATTRIBUTE_HIDDEN) result |= SFGAO_HIDDEN;
  return result;
}

// Hands the text over as a task-memory copy that whoever takes the STRRET must free; take_name
// does so. On failure the record is left untouched.
HRESULT wide_name(const std::u16string& text, STRRET* name) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  name->uType = STRRET_WSTR;
  name->pOleStr = copy;
  return S_OK;
}

// The children a file-system folder listed when it was asked, handed out as copies.
class ListEnumerator final : public IEnumIDList {
 public:
  // The names are fixed at this point, so files made or deleted later do not change the
  // enumeration. The object starts with one reference, which belongs to whoever receives it.
  explicit ListEnumerator(std::vector<std::u16string> names) : m_names(std::move(names)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IEnumIDList) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IEnumIDList*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ULONG(++m_references); }
  ULONG Release() override {
    const LONG left = --m_references;
    if (left == 0) delete this;
    return ULONG(left);
  }
  HRESULT Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) override {
    // When several items are asked for, fetched is required, since the caller could not otherwise
    // tell how many slots were filled.
    if (!items || (count > 1 && !fetched)) return E_INVALIDARG;
    ULONG given = 0;
    while (given < count && m_cursor < m_names.size()) {
      // Each item is a fresh one-name list relative to the enumerated folder, and the caller frees
      // it. If memory runs out, the cursor stays on the name that failed, so a later call tries it
      // again.
      items[given] = list_of({m_names[m_cursor]});
      if (!items[given]) break;
      ++given;
      ++m_cursor;
    }
    if (fetched) *fetched = given;
    // S_FALSE means fewer than asked for, and the items counted in fetched are still valid. With 3
    // names left and 5 asked for, fetched is 3.
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    // The cursor is held at the end of the names, so Next after a large skip gives nothing.
    m_cursor = std::min(m_names.size(), m_cursor + count);
    return m_cursor < m_names.size() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_cursor = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumIDList** copy) override {
    if (!copy) return E_INVALIDARG;
    // The copy has its own names and reference count and continues from the same position; moving
    // one enumerator does not move the other.
    auto* made = new ListEnumerator(m_names);
    made->m_cursor = m_cursor;
    *copy = made;
    return S_OK;
  }

 private:
  // Private, so that the object ends through Release and cannot be put on the stack.
  ~ListEnumerator() = default;
  std::vector<std::u16string> m_names;
  size_t m_cursor = 0;
  std::atomic<LONG> m_references{1};
};

// Holds bind options and keeps registered objects alive by owning one reference to each, until
// they are revoked, released together or the context itself goes. There is no lock around the list
// or the options; only the reference count is atomic.
class BindContext final : public IBindCtx {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IBindCtx) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IBindCtx*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ULONG(++m_references); }
  ULONG Release() override {
    const LONG left = --m_references;
    if (left == 0) {
      // Gives back the references still held; the vector stores plain pointers and would not
      // release them itself.
      ReleaseBoundObjects();
      delete this;
    }
    return ULONG(left);
  }
  // The same object may be registered more than once; each registration holds a reference of its
  // own.
  HRESULT RegisterObjectBound(IUnknown* object) override {
    if (!object) return E_INVALIDARG;
    object->AddRef();
    m_bound.push_back(object);
    return S_OK;
  }
  HRESULT RevokeObjectBound(IUnknown* object) override {
    // Finds the first matching pointer only, so an object registered twice needs two revokes.
    auto it = std::find(m_bound.begin(), m_bound.end(), object);
    if (it == m_bound.end()) return MK_E_NOTBOUND;
    (*it)->Release();
    m_bound.erase(it);
    return S_OK;
  }
  HRESULT ReleaseBoundObjects() override {
    for (IUnknown* object : m_bound) object->Release();
    m_bound.clear();
    return S_OK;
  }
  HRESULT SetBindOptions(BIND_OPTS* options) override {
    // A larger structure from a caller is accepted, but only the BIND_OPTS part is kept, and the
    // stored size is set back to match it.
    if (!options || options->cbStruct < sizeof(BIND_OPTS)) return E_INVALIDARG;
    m_options = *options;
    m_options.cbStruct = sizeof(BIND_OPTS);
    return S_OK;
  }
  HRESULT GetBindOptions(BIND_OPTS* options) override {
    if (!options || options->cbStruct < sizeof(BIND_OPTS)) return E_INVALIDARG;
    *options = m_options;
    return S_OK;
  }

 private:
  ~BindContext() = default;
  BIND_OPTS m_options{sizeof(BIND_OPTS), 0, 2, 0};
  std::vector<IUnknown*> m_bound;
  std::atomic<LONG> m_references{1};
};

// A folder of the name space: the desktop (empty path) or a file-system folder. It tells its
// absolute list (IPersistFolder2): the one it was initialised with, else the list of its path.
class ShellFolder final : public IShellFolder, public IPersistFolder2 {
 public:
  explicit ShellFolder(std::u16string path) : m_path(std::move(path)) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The class has two bases that each contain an IUnknown. IUnknown is answered through
    // IShellFolder every time, because COM compares these pointers to tell whether two interfaces
    // belong to one object.
    if (iid == IID_IUnknown || iid == IID_IShellFolder) *object = static_cast<IShellFolder*>(this);
    else if (iid == IID_IPersist || iid == IID_IPersistFolder || iid == IID_IPersistFolder2)
      *object = static_cast<IPersistFolder2*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID{};  // the shell's own folders have no class here
    return S_OK;
  }
  // Sets only the list that GetCurFolder reports. Items are still resolved against m_path, which
  // does not change.
  HRESULT Initialize(LPCITEMIDLIST list) override {
    ILFree(m_absolute);
    m_absolute = ILClone(list);
    return S_OK;
  }
  HRESULT GetCurFolder(LPITEMIDLIST* list) override {
    if (!list) return E_POINTER;
    *list = nullptr;
    if (m_absolute) {
      *list = ILClone(m_absolute);
    } else {
      std::vector<std::u16string> names;
      // The desktop has no names and gets the bare terminator as its list. Other paths are split
      // as absolute ones, so "C:\Windows" gives the items "C:\" and "Windows".
      if (!m_path.empty() && !split_name(m_path, true, names)) return E_FAIL;
      *list = list_of(names);
    }
    return *list ? S_OK : E_OUTOFMEMORY;
  }
  ULONG AddRef() override { return ULONG(++m_references); }
  ULONG Release() override {
    const LONG left = --m_references;
    if (left == 0) delete this;
    return ULONG(left);
  }

  HRESULT ParseDisplayName(HWND owner, IBindCtx* bindContext, LPWSTR displayName, ULONG* eaten, LPITEMIDLIST* list,
                           ULONG* attributes) override {
    if (!displayName || !list) return E_INVALIDARG;
    *list = nullptr;
    // Junction servers come first, since path_below would refuse items below a junction. S_FALSE
    // means that no server was involved and the name is handled here.
    const HRESULT below = parse_through_server(owner, bindContext, displayName, eaten, list, attributes);
    if (below != S_FALSE) return below;
    std::vector<std::u16string> names;
    if (!split_name(displayName, m_path.empty(), names)) return E_INVALIDARG;
    LPITEMIDLIST made = list_of(names);
    if (!made) return E_OUTOFMEMORY;
    std::u16string path;
    // The new list is resolved back to a path and must exist, so a well-formed name for a missing
    // file ends as not found and its list is freed.
    const SFGAOF found = path_below(m_path, made, path) ? attributes_of(path) : 0;
    if (!found) {
      CoTaskMemFree(made);
      return kNotFound;
    }
    if (eaten) *eaten = ULONG(u16len(displayName));
    // On input the caller's flags say which attributes it wants; those the item lacks are cleared.
    if (attributes) *attributes &= found;
    *list = made;
    return S_OK;
  }

  // The desktop and the computer folder list the drives (their roots, as folders); other junctions
  // list nothing of their own here.
  HRESULT EnumObjects(HWND, SHCONTF flags, IEnumIDList** items) override {
    if (!items) return E_INVALIDARG;
    *items = nullptr;
    if (m_path.empty() || is_computer(m_path)) {
      std::vector<std::u16string> drives;
      // Without SHCONTF_FOLDERS the loop does not run and the enumerator is empty, since drives
      // count as folders. Letters with no readable root are left out.
      for (char16_t letter = u'A'; (flags & SHCONTF_FOLDERS) && letter <= u'Z'; ++letter) {
        const std::u16string root{letter, u':', u'\\'};
        if (attributes_of(root) & SFGAO_FOLDER) drives.push_back(root);
      }
      *items = new ListEnumerator(std::move(drives));
      return S_OK;
    }
    if (is_junction_path(m_path)) return E_NOTIMPL;
    std::u16string pattern = m_path;
    if (pattern.back() != u'\\') pattern += u'\\';
    pattern += u'*';
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (u16cmp(found.cFileName, u".") == 0 || u16cmp(found.cFileName, u"..") == 0) continue;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !(flags & SHCONTF_INCLUDEHIDDEN)) continue;
        const bool folder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        if (folder ? (flags & SHCONTF_FOLDERS) : (flags & SHCONTF_NONFOLDERS)) names.push_back(found.cFileName);
      } while (FindNextFileW(search, &found));
      FindClose(search);
    } else if (!(attributes_of(m_path) & SFGAO_FOLDER)) {
      return kNotFound;
    }
    *items = new ListEnumerator(std::move(names));
    return S_OK;
  }

  HRESULT BindToStorage(LPCITEMIDLIST, IBindCtx*, REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOTIMPL;
  }

  // Folders before files, then by path without regard to case.
  HRESULT CompareIDs(LPARAM, LPCITEMIDLIST first, LPCITEMIDLIST second) override {
    std::u16string a, b;
    if (!path_below(m_path, first, a) || !path_below(m_path, second, b)) return E_INVALIDARG;
    const bool fa = attributes_of(a) & SFGAO_FOLDER, fb = attributes_of(b) & SFGAO_FOLDER;
    int order = fa != fb ? (fa ? -1 : 1) : u16icmp(a.c_str(), b.c_str());
    order = order < 0 ? -1 : order > 0 ? 1 : 0;
    // The order travels in the low 16 bits of a success code: -1 becomes 0xFFFF, and the caller
    // reads it back as a signed short. SUCCEEDED therefore holds for all three orders.
    return MAKE_HRESULT(0, 0, USHORT(short(order)));
  }

  HRESULT CreateViewObject(HWND, REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }

  // A file-system folder of this folder gives its drop target (IID_IDropTarget, one item).
  HRESULT GetUIObjectOf(HWND, UINT count, LPCITEMIDLIST* items, REFIID iid, UINT*, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IDropTarget || count != 1 || !items) return E_NOINTERFACE;
    std::u16string path;
    // A path equal to m_path means the list was empty and names this folder itself, not an item in
    // it.
    if (!path_below(m_path, items[0], path) || path == m_path || is_junction_path(path)) return E_INVALIDARG;
    if (!(attributes_of(path) & SFGAO_FOLDER)) return E_NOINTERFACE;
    *object = static_cast<IDropTarget*>(ovw::make_folder_drop_target(path));
    return S_OK;
  }

  // Renames a file or folder of this folder in place.
  HRESULT SetNameOf(HWND, LPCITEMIDLIST item, LPCWSTR name, DWORD, LPITEMIDLIST* out) override {
    if (out) *out = nullptr;
    std::u16string path;
    // Renaming works only inside file-system folders: the desktop and junctions hold drives and
    // classes, not files. An empty list is refused too, as it would rename this folder.
    if (!name || !*name || m_path.empty() || is_junction_path(m_path) || !path_below(m_path, item, path) || path == m_path)
      return E_INVALIDARG;
    const std::u16string newName = name;
    // With a separator in it, the new name would move the item to another folder.
    if (newName.find_first_of(u"\\/") != std::u16string::npos) return E_INVALIDARG;
    // Keeps everything up to the last backslash: "C:\a\b.txt" renamed to "c.txt" becomes
    // "C:\a\c.txt".
    std::u16string target = path.substr(0, path.rfind(u'\\') + 1) + newName;
    if (!MoveFileW(path.c_str(), target.c_str())) return HRESULT_FROM_WIN32(GetLastError());
    if (out) {
      *out = list_of({newName});
      if (!*out) return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT BindToObject(LPCITEMIDLIST list, IBindCtx* bindContext, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    ServerJunction junction;
    if (through_server(m_path, list, junction)) {
      IShellFolder* server = nullptr;
      const HRESULT hr = bind_server(m_path, list, junction, &server);
      if (FAILED(hr)) return hr;
      // A size of two bytes or less is a bare terminator, meaning that the list ends at the
      // junction: the server's folder is then itself the object asked for. Otherwise the server
      // binds the remaining items.
      const HRESULT bound = ILGetSize(junction.rest) <= sizeof(USHORT) ? server->QueryInterface(iid, object)
                                                                        : server->BindToObject(junction.rest, bindContext, iid, object);
      // Drops the reference from bind_server; the object handed out carries its own.
      server->Release();
      return bound;
    }
    if (iid != IID_IShellFolder && iid != IID_IUnknown) return E_NOINTERFACE;
    std::u16string path;
    if (!list || ILGetSize(list) <= sizeof(USHORT) || !path_below(m_path, list, path)) return E_INVALIDARG;
    // Files cannot be bound to as folders and give the same error as missing items.
    if (!(attributes_of(path) & SFGAO_FOLDER)) return kNotFound;
    *object = static_cast<IShellFolder*>(new ShellFolder(path));
    return S_OK;
  }

  HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST* items, SFGAOF* inOut) override {
    if (!inOut || (count && !items)) return E_INVALIDARG;
    // Starts with every bit set and loses those that an item lacks, so what remains is common to
    // all of them. With no items the caller's flags come back unchanged.
    SFGAOF common = ~SFGAOF(0);
    for (UINT i = 0; i < count; ++i) {
      ServerJunction junction;
      // The server is asked only about items below its junction. The junction itself is an item of
      // this name space and goes through attributes_of.
      if (through_server(m_path, items[i], junction) && ILGetSize(junction.rest) > sizeof(USHORT)) {
        // The server gets its own copy of the request, as it overwrites the flags; the caller's
        // value is needed unchanged for the items that follow.
        SFGAOF asked = *inOut;
        IShellFolder* server = nullptr;
        HRESULT hr = bind_server(m_path, items[i], junction, &server);
        if (SUCCEEDED(hr)) {
          hr = server->GetAttributesOf(1, &junction.rest, &asked);
          server->Release();
        }
        if (FAILED(hr)) return hr;
        common &= asked;
        continue;
      }
      std::u16string path;
      if (!path_below(m_path, items[i], path) || path == m_path) return E_INVALIDARG;
      const SFGAOF found = attributes_of(path);
      if (!found) return kNotFound;
      common &= found;
    }
    *inOut &= common;
    return S_OK;
  }

  HRESULT GetDisplayNameOf(LPCITEMIDLIST item, DWORD flags, STRRET* name) override {
    if (!name) return E_INVALIDARG;
    ServerJunction junction;
    // As with attributes, only items below the junction go to the server; the junction's own name
    // is made here.
    if (through_server(m_path, item, junction) && ILGetSize(junction.rest) > sizeof(USHORT)) {
      IShellFolder* server = nullptr;
      HRESULT hr = bind_server(m_path, item, junction, &server);
      if (FAILED(hr)) return hr;
      hr = server->GetDisplayNameOf(junction.rest, flags, name);
      server->Release();
      return hr;
    }
    std::u16string path;
    if (!path_below(m_path, item, path)) return E_INVALIDARG;
    if (path.empty()) {  // the desktop itself
      if (!(flags & SHGDN_FORPARSING)) return wide_name(u"Desktop", name);
      WCHAR folder[MAX_PATH];
      if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, folder))) return E_FAIL;
      return wide_name(folder, name);
    }
    // The full path is given only for parsing without SHGDN_INFOLDER; the other combinations get a
    // name relative to the parent.
    if ((flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER)) return wide_name(path, name);
    // A root has nothing behind its last backslash, so "C:\" is shown as "C:" instead of as an
    // empty name.
    if (is_drive_root(path)) return wide_name(path.substr(0, 2), name);
    // "C:\Windows\a.txt" gives "a.txt". For a lone junction there is no backslash: rfind returns
    // npos, adding 1 wraps to 0, and the whole text is used.
    return wide_name(path.substr(path.rfind(u'\\') + 1), name);
  }

 private:
  ~ShellFolder() { ILFree(m_absolute); }

  // A name that goes through a junction with a server and on below it: the server parses the rest,
  // and the list is the junction's items joined with the server's. S_FALSE for any other name.
  HRESULT parse_through_server(HWND owner, IBindCtx* bindContext, LPCWSTR displayName, ULONG* eaten,
                               LPITEMIDLIST* list, ULONG* attributes) {
    if (!(m_path.empty() || is_computer(m_path))) return S_FALSE;
    const std::u16string text = displayName;
    if (text.compare(0, 2, u"::") != 0) return S_FALSE;
    std::vector<std::u16string> names;
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find_first_of(u"\\/", start);
      if (end == std::u16string::npos) end = text.size();
      std::u16string name = text.substr(start, end - start);
      start = end + 1;
      if (name.empty()) continue;
      // A drive after the computer's junction, as in "::{...}\C:\x", is not a server matter and
      // goes back to the ordinary parsing.
      if (!is_junction(name)) return S_FALSE;
      names.push_back(name);
      // The computer's junction is only a step on the way; the next element may be a junction with
      // a server.
      if (is_computer(name)) continue;
      if (start >= text.size()) return S_FALSE;  // the junction itself: the name space's own answer
      LPITEMIDLIST head = list_of(names);
      if (!head) return E_OUTOFMEMORY;
      ServerJunction junction;
      if (!through_server(m_path, head, junction)) {
        CoTaskMemFree(head);
        return S_FALSE;
      }
      IShellFolder* server = nullptr;
      HRESULT hr = bind_server(m_path, head, junction, &server);
      LPITEMIDLIST inner = nullptr;
      if (SUCCEEDED(hr)) {
        // A writable copy, because ParseDisplayName takes a non-const string. For "::{S}\x\y" the
        // server sees just "x\y".
        std::u16string rest = text.substr(start);
        // No eaten count is asked of the server, as it would cover only its part; the whole length
        // is reported below instead.
        hr = server->ParseDisplayName(owner, bindContext, rest.data(), nullptr, &inner, attributes);
        server->Release();
      }
      if (SUCCEEDED(hr)) {
        *list = ILCombine(head, inner);
        if (!*list) hr = E_OUTOFMEMORY;
        else if (eaten) *eaten = ULONG(text.size());
      }
      ILFree(inner);
      CoTaskMemFree(head);
      return hr;
    }
    return S_FALSE;
  }

  // Empty for the desktop, otherwise a junction path or a file-system path. It is what each item
  // list is resolved against.
  std::u16string m_path;
  // Owned by this object and null until Initialize is called; GetCurFolder then falls back to
  // m_path.
  LPITEMIDLIST m_absolute = nullptr;
  std::atomic<LONG> m_references{1};
};

// Task memory as an object.
class TaskAllocator final : public IMalloc {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IMalloc) return E_NOINTERFACE;
    *object = static_cast<IMalloc*>(this);
    return S_OK;
  }
  // One object for the process, never freed: counting references would change nothing.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void* Alloc(SIZE_T size) override { return CoTaskMemAlloc(size); }
  // A size of zero is raised to one, since realloc with zero may free the block and return null,
  // which would look like a failure. std::realloc accepts only blocks of the C heap, so
  // CoTaskMemAlloc has to draw from that same heap.
  void* Realloc(void* block, SIZE_T size) override { return std::realloc(block, size ? size : 1); }
  void Free(void* block) override { CoTaskMemFree(block); }
  // Block sizes and ownership are not tracked. For DidAlloc, -1 is the interface's answer for
  // "cannot tell".
  SIZE_T GetSize(void*) override { return SIZE_T(-1); }
  int DidAlloc(void*) override { return -1; }
  void HeapMinimize() override {}
};

}  // namespace

// The empty path makes the folder the desktop. Each call gives a new object with one reference,
// which the caller releases.
HRESULT SHGetDesktopFolder(IShellFolder** folder) {
  if (!folder) return E_INVALIDARG;
  *folder = new ShellFolder(std::u16string());
  return S_OK;
}

HRESULT CreateBindCtx(DWORD, IBindCtx** context) {
  if (!context) return E_INVALIDARG;
  *context = new BindContext();
  return S_OK;
}

HRESULT SHGetMalloc(IMalloc** allocator) {
  if (!allocator) return E_INVALIDARG;
  // Made on the first call and shared by all later ones; the caller's Release has no effect on it.
  static TaskAllocator task;
  *allocator = &task;
  return S_OK;
}

// ---- Names out of STRRET ------------------------------------------------------------------------------

namespace {

// limit bounds the search for the terminating null, for text in a fixed array that may be filled
// to its end. Text that cannot be converted gives an empty string.
std::u16string wide_of_ansi(const char* text, size_t limit) {
  const int bytes = int(strnlen(text, limit));
  if (bytes == 0) return {};
  // The first call only measures and the second converts. As the byte count is passed explicitly,
  // no terminating null is counted or written.
  const int n = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
  std::u16string out(size_t(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, bytes, out.data(), n);
  return out;
}

// The name a STRRET holds; a task-memory text is freed and the record no longer points at it.
bool take_name(STRRET* name, LPCITEMIDLIST item, std::u16string& out) {
  switch (name->uType) {
    case STRRET_WSTR:
      out = name->pOleStr ? name->pOleStr : u"";
      CoTaskMemFree(name->pOleStr);
      // Clearing the pointer keeps a second use of the same record from freeing the text twice; it
      // then yields an empty name.
      name->pOleStr = nullptr;
      return true;
    case STRRET_OFFSET:
      if (!item) return false;
      // The text lies inside the item itself, uOffset bytes from its start, and has no limit other
      // than its own terminating null.
      out = wide_of_ansi(reinterpret_cast<const char*>(item) + name->uOffset, size_t(-1));
      return true;
    case STRRET_CSTR: out = wide_of_ansi(name->cStr, sizeof name->cStr); return true;
    default: return false;
  }
}

}  // namespace

// Uses up the record: a task-memory text is freed even when the buffer is too small for it. cch
// counts characters including the terminating null.
HRESULT StrRetToBufW(STRRET* name, LPCITEMIDLIST item, LPWSTR buffer, UINT cch) {
  if (!name || !buffer || cch == 0) return E_INVALIDARG;
  std::u16string text;
  if (!take_name(name, item, text)) {
    buffer[0] = 0;
    return E_FAIL;
  }
  // Longer names are cut without an error: with cch 4, "Desktop" becomes "Des" and the result is
  // still S_OK.
  const size_t n = std::min(text.size(), size_t(cch - 1));
  std::memcpy(buffer, text.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return S_OK;
}

HRESULT StrRetToBufA(STRRET* name, LPCITEMIDLIST item, LPSTR buffer, UINT cch) {
  if (!name || !buffer || cch == 0) return E_INVALIDARG;
  // Set first, so that each failure below leaves an empty string in the buffer.
  buffer[0] = 0;
  if (name->uType == STRRET_CSTR || name->uType == STRRET_OFFSET) {
    // Already ANSI: copied as it stands.
    if (name->uType == STRRET_OFFSET && !item) return E_FAIL;
    const char* text = name->uType == STRRET_CSTR ? name->cStr : reinterpret_cast<const char*>(item) + name->uOffset;
    const size_t limit = name->uType == STRRET_CSTR ? sizeof name->cStr : size_t(-1);
    // Here cch counts bytes, and one is kept for the terminating null.
    const size_t n = std::min(strnlen(text, limit), size_t(cch - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return S_OK;
  }
  std::u16string text;
  if (!take_name(name, item, text)) return E_FAIL;
  // Converting zero characters would be an error for WideCharToMultiByte; the buffer already holds
  // the empty string.
  if (text.empty()) return S_OK;
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string ansi(size_t(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), ansi.data(), bytes, nullptr, nullptr);
  // The conversion goes into a string of full size first and is cut afterwards, because
  // WideCharToMultiByte fails on a short buffer instead of shortening the text.
  const size_t n = std::min(ansi.size(), size_t(cch - 1));
  std::memcpy(buffer, ansi.data(), n);
  buffer[n] = 0;
  return S_OK;
}
