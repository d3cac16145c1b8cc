// A name space outside the file system for the shell tests, the server of a junction in the
// computer folder: its root holds the folder "Shelf", which holds the items "Red" and "Blue". An
// item is its name; the parse name of an item is the junction's followed by the names below it.
#include <win32/com_object.h>
#include <win32/shobjidl.h>
#include <win32/text.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::u16string>;

// Start of a full parse name. The item "Red" is this text followed by \Shelf\Red.
constexpr char16_t kJunction[] = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{6A0C3E52-7D41-4F1B-9B2E-5C8D0A1F3E74}";

// The children of a folder by its path below the root; a path that is no folder has none.
Names children_of(const Names& path) {
  // The tree is written down twice, here and in is_folder. A new folder has to go into both, or it
  // would list children and still refuse to be bound.
  if (path.empty()) return {u"Shelf"};
  if (path == Names{u"Shelf"}) return {u"Red", u"Blue"};
  return {};
}
bool is_folder(const Names& path) { return path.empty() || path == Names{u"Shelf"}; }

// Packs one item per name: a two-byte size that counts itself, then the UTF-16 name with its
// terminator. "Red" takes 2 + 4 * 2 = 10 bytes, and the closing zero size makes the list 12. No
// names give the empty list of two bytes. The memory comes from CoTaskMemAlloc and passes to the
// caller.
LPITEMIDLIST list_of(const Names& names) {
  size_t size = sizeof(USHORT);
  for (const std::u16string& name : names) size += sizeof(USHORT) + (name.size() + 1) * sizeof(WCHAR);
  auto* list = static_cast<BYTE*>(CoTaskMemAlloc(size));
  // The loop writes neither the terminators nor the closing zero size; both come from this fill.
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

// The reverse of list_of. A null list gives no names, like an empty one.
Names names_of(LPCITEMIDLIST list) {
  Names names;
  for (const BYTE* p = reinterpret_cast<const BYTE*>(list); p;) {
    USHORT cb;
    std::memcpy(&cb, p, sizeof cb);
    if (cb == 0) break;
    std::u16string name((cb - sizeof(USHORT)) / sizeof(WCHAR), u'\0');
    std::memcpy(name.data(), p + sizeof(USHORT), name.size() * sizeof(WCHAR));
    // The item's size counts the terminator too, so "Red" arrives as (10 - 2) / 2 = 4 units and is
    // cut to 3 here.
    name.resize(u16len(name.c_str()));
    names.push_back(name);
    p += cb;
  }
  return names;
}

// Whether the path names something of the name space.
bool exists(const Names& path) {
  Names at;
  // Walks down from the root, with the part already found in "at". An empty path passes without a
  // step, so the root exists.
  for (const std::u16string& name : path) {
    bool found = false;
    for (const std::u16string& child : children_of(at)) found = found || lstrcmpiW(child.c_str(), name.c_str()) == 0;
    if (!found) return false;
    at.push_back(name);
  }
  return true;
}

// Enumerates a snapshot of names. The items it gives out are one level deep, relative to the
// folder that was asked, and belong to the caller.
class Children final : public ovw::ComObject<IEnumIDList> {
 public:
  explicit Children(Names names) : m_names(std::move(names)) {}
  HRESULT Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) override {
    ULONG given = 0;
    // Asked for five items when two are left, this gives two and returns S_FALSE, so the caller
    // must go by the fetched count.
    for (; given < count && m_cursor < m_names.size(); ++given) items[given] = list_of({m_names[m_cursor++]});
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    m_cursor += count;
    return m_cursor < m_names.size() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_cursor = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumIDList**) override { return E_NOTIMPL; }

 private:
  void* interface_of(REFIID iid) override { return iid == IID_IEnumIDList ? static_cast<IEnumIDList*>(this) : nullptr; }
  Names m_names;
  size_t m_cursor = 0;
};

// A folder is nothing but its path below the root. The class factory makes the root through the
// default constructor, and BindToObject makes the deeper ones.
class Folder final : public ovw::ComObject<IShellFolder, IPersistFolder> {
 public:
  Folder() = default;
  explicit Folder(Names path) : m_path(std::move(path)) {}

  HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
  // The place in the shell's tree is not kept: paths count from this root and the full names start
  // with a constant.
  HRESULT Initialize(LPCITEMIDLIST) override { return S_OK; }
  HRESULT ParseDisplayName(HWND, IBindCtx*, LPWSTR name, ULONG* eaten, LPITEMIDLIST* list, ULONG*) override {
    Names below;
    // Splits at backslashes and drops empty pieces, so "Shelf\Red" and "\Shelf\\Red\" both give
    // Shelf, Red.
    for (size_t start = 0; name[start];) {
      const std::u16string rest = name + start;
      const size_t end = rest.find(u'\\');
      if (end != 0) below.push_back(rest.substr(0, end));
      if (end == std::u16string::npos) break;
      start += end + 1;
    }
    // Existence is judged on the path from the root, while the list handed back holds just the
    // names below this folder.
    Names whole = m_path;
    whole.insert(whole.end(), below.begin(), below.end());
    // An empty name is refused explicitly, since exists would accept the folder's own path.
    if (below.empty() || !exists(whole)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    *list = list_of(below);
    if (eaten) *eaten = ULONG(u16len(name));
    return S_OK;
  }
  HRESULT EnumObjects(HWND, SHCONTF, IEnumIDList** items) override {
    *items = new Children(children_of(m_path));
    return S_OK;
  }
  HRESULT BindToObject(LPCITEMIDLIST list, IBindCtx*, REFIID iid, void** object) override {
    *object = nullptr;
    // The list may go down several levels at once. The joined path must exist and be a folder, so
    // binding to "Red" fails.
    Names path = m_path;
    for (const std::u16string& name : names_of(list)) path.push_back(name);
    if (!exists(path) || !is_folder(path)) return E_INVALIDARG;
    auto* made = new Folder(path);
    const HRESULT hr = made->QueryInterface(iid, object);
    // Gives up the creating reference. After a successful query the caller's is the one left;
    // after a failed one the folder goes away.
    made->Release();
    return hr;
  }
  HRESULT CompareIDs(LPARAM, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
    // Compares the last name of each list, ignoring case, and does not look at the levels above
    // it.
    const Names first = names_of(a), second = names_of(b);
    const int c = lstrcmpiW(first.empty() ? u"" : first.back().c_str(), second.empty() ? u"" : second.back().c_str());
    // The order travels in the low 16 bits of a success code. "Less" is stored as 0xFFFF, which
    // the caller reads back as the short -1.
    return MAKE_HRESULT(0, 0, USHORT(short(c < 0 ? -1 : c > 0 ? 1 : 0)));
  }
  HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST* items, SFGAOF* inOut) override {
    // Starts with every bit set, so the loop leaves what the items have in common; one item that
    // is no folder clears the rest. With no items the caller's mask comes back unchanged.
    SFGAOF common = ~SFGAOF(0);
    for (UINT i = 0; i < count; ++i) {
      Names path = m_path;
      for (const std::u16string& name : names_of(items[i])) path.push_back(name);
      common &= is_folder(path) ? SFGAOF(SFGAO_FOLDER) : 0;
    }
    *inOut &= common;
    return S_OK;
  }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST item, DWORD flags, STRRET* name) override {
    Names path = m_path;
    for (const std::u16string& one : names_of(item)) path.push_back(one);
    std::u16string text;
    // The full form is used for parsing outside the folder. Other requests get the last name
    // alone, which for the root is empty.
    if ((flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER)) {
      text = kJunction;
      for (const std::u16string& one : path) text += u"\\" + one;
    } else if (!path.empty()) {
      text = path.back();
    }
    // STRRET_WSTR hands the string over to the caller, who frees it with CoTaskMemFree, so it
    // needs an allocation of its own.
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
    std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    name->uType = STRRET_WSTR;
    name->pOleStr = copy;
    return S_OK;
  }
  HRESULT BindToStorage(LPCITEMIDLIST, IBindCtx*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT CreateViewObject(HWND, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT GetUIObjectOf(HWND, UINT, LPCITEMIDLIST*, REFIID, UINT*, void**) override { return E_NOTIMPL; }
  HRESULT SetNameOf(HWND, LPCITEMIDLIST, LPCWSTR, DWORD, LPITEMIDLIST*) override { return E_NOTIMPL; }

 private:
  // The two interfaces are separate bases with different addresses, so the cast must pick the
  // matching one before the pointer becomes void*. IPersist is reached through IPersistFolder.
  void* interface_of(REFIID iid) override {
    if (iid == IID_IShellFolder) return static_cast<IShellFolder*>(this);
    if (iid == IID_IPersistFolder || iid == IID_IPersist) return static_cast<IPersistFolder*>(this);
    return nullptr;
  }
  Names m_path;
};

}  // namespace

// The requested class is not looked at: any class id gets the factory for Folder. The factory is a
// static made on the first call and shared by later ones.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID, REFIID iid, void** object) {
  static ovw::StaticClassFactory<Folder> factory;
  return factory.QueryInterface(iid, object);
}
