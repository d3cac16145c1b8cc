// A namespace folder for the tests, registered under the extension's junction class: it names
// "<root>\<library>[\<folder>...][\<entry>.<extension>]" with the extension's items (an element
// with a dot is an entry), the way the extension's own folder names its items.
#include <ov4_nse3/ItemData.h>

#include <win32/com_object.h>
#include <win32/shobjidl.h>
#include <win32/text.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// Each character is cut to one byte, so names should stay within ASCII. The caller frees the list
// with ILFree.
LPITEMIDLIST item(const std::u16string& name, MYPIDLTYPE kind, MYLIBRARYTYPE library, MYOBJECTTYPE object) {
  std::string text;
  for (char16_t c : name) text += char(c);
  WIN32_FIND_DATAW find{};
  find.dwFileAttributes = object == OT_ROOTFOLDER ? 128 : 1;
  const UINT size = ov4item::allocation_size(text, kind, find);
  // Shell item lists belong to the COM task allocator; memory from new or malloc could not be
  // passed to ILFree.
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(size));
  // Cleared first, so that bytes the writer does not set are zero and equal names give equal
  // items.
  std::memset(block, 0, size);
  ov4item::write(block, size, text, kind, find, library, object);
  return reinterpret_cast<LPITEMIDLIST>(block);
}

class Folder final : public IShellFolder, public IPersistFolder {
 public:
  // Both bases carry an IUnknown, so the request for it is always answered through IShellFolder,
  // which gives the object a single identity. The output is null when the interface is refused.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IShellFolder) *object = static_cast<IShellFolder*>(this);
    else if (iid == IID_IPersistFolder || iid == IID_IPersist) *object = static_cast<IPersistFolder*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ULONG(++m_references); }
  ULONG Release() override {
    // The count is kept in a local, because the member is gone once the object has deleted itself.
    const LONG left = --m_references;
    if (left == 0) delete this;
    return ULONG(left);
  }
  HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT Initialize(LPCITEMIDLIST) override { return S_OK; }
  // Builds the list element by element without looking at a disk, so names that exist nowhere
  // parse too. Materials\Rock\Granite\Grey.x gives a root folder, the library Rock, the folder
  // Granite and the leaf Grey.
  HRESULT ParseDisplayName(HWND, IBindCtx*, LPWSTR name, ULONG* eaten, LPITEMIDLIST* list, ULONG*) override {
    // Starts with one empty element, so back() is valid at once and an empty name fails the type
    // check below.
    std::vector<std::u16string> parts(1);
    for (const WCHAR* c = name; *c; ++c) {
      if (*c == u'\\') parts.emplace_back();
      else parts.back() += *c;
    }
    const MYLIBRARYTYPE type = parts[0] == u"Materials" ? LT_MATERIALS : parts[0] == u"Plants" ? LT_PLANTS : parts[0] == u"Lights" ? LT_LIGHTS : LT_NONE;
    if (type == LT_NONE) return E_INVALIDARG;
    LPITEMIDLIST made = item(parts[0], PT_FOLDER, type, OT_ROOTFOLDER);
    for (size_t i = 1; i < parts.size(); ++i) {
      // A doubled or closing backslash leaves an empty element. The list built so far is freed
      // before the refusal.
      if (parts[i].empty()) return ILFree(made), E_INVALIDARG;
      const bool entry = parts[i].find(u'.') != std::u16string::npos;
      // The text is cut at its first dot. The second element counts as a library whether it has a
      // dot or not.
      LPITEMIDLIST next = item(entry ? parts[i].substr(0, parts[i].find(u'.')) : parts[i], entry ? PT_FILE : PT_FOLDER, type,
                               i == 1 ? OT_LIBRARY : entry ? OT_LEAF : OT_FOLDER);
      // ILCombine makes a new list, so both parts are freed on each round.
      LPITEMIDLIST joined = ILCombine(made, next);
      ILFree(made);
      ILFree(next);
      made = joined;
    }
    *list = made;
    if (eaten) *eaten = ULONG(u16len(name));
    return S_OK;
  }
  HRESULT BindToObject(LPCITEMIDLIST, IBindCtx*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT GetAttributesOf(UINT, LPCITEMIDLIST*, SFGAOF* inOut) override {
    *inOut &= SFGAO_FOLDER;
    return S_OK;
  }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST, DWORD, STRRET*) override { return E_NOTIMPL; }
  // Slots the tests do not reach.
  HRESULT EnumObjects(HWND, SHCONTF, IEnumIDList**) override { return E_NOTIMPL; }
  HRESULT BindToStorage(LPCITEMIDLIST, IBindCtx*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT CompareIDs(LPARAM, LPCITEMIDLIST, LPCITEMIDLIST) override { return E_NOTIMPL; }
  HRESULT CreateViewObject(HWND, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT GetUIObjectOf(HWND, UINT, LPCITEMIDLIST*, REFIID, UINT*, void**) override { return E_NOTIMPL; }
  HRESULT SetNameOf(HWND, LPCITEMIDLIST, LPCWSTR, DWORD, LPITEMIDLIST*) override { return E_NOTIMPL; }

 private:
  // Private, so that the object can only end through Release.
  ~Folder() = default;
  // Starts at 1, the reference of whoever creates the object.
  std::atomic<LONG> m_references{1};
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID, REFIID iid, void** object) {
  // Static, so the factory outlives each caller's use of it. The class asked for is not looked at:
  // any class id gets this folder.
  static ovw::StaticClassFactory<Folder> factory;
  return factory.QueryInterface(iid, object);
}
