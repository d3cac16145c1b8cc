// A server registered by its own script: a plain object that tells its class, and a folder that a
// name-space junction binds to. The folder's items are names in the shell's own item layout; it
// answers its items' display names as "<junction's parsing name>|<names below it>".
#include <atlbase.h>

#include <win32/dllmain.h>
#include <win32/resource_types.h>
#include <win32/resources.h>
#include <win32/shobjidl.h>
#include <win32/text.h>

#include <cstring>
#include <string>
#include <vector>

// Serves a small object and a shell folder from one library. DllMain ties the global module to the
// object table when the library is loaded, and the other exports pass their calls to that module,
// so it has to be initialised before them. Registration uses the script resources whose ids stand
// in the table. The folder carries its parsing name along: Initialize takes it from the junction,
// BindToObject extends it in a new folder, and GetDisplayNameOf puts it before the names of the
// items.
const CLSID CLSID_TestObject = {0x7D1C0A11, 0x3B6E, 0x4F2A, {0x9C, 0x41, 0x5E, 0x0D, 0x6B, 0x7A, 0x22, 0x10}};
const CLSID CLSID_TestFolder = {0x7D1C0A12, 0x3B6E, 0x4F2A, {0x9C, 0x41, 0x5E, 0x0D, 0x6B, 0x7A, 0x22, 0x10}};
const CLSID CLSID_TestLater = {0x7D1C0A13, 0x3B6E, 0x4F2A, {0x9C, 0x41, 0x5E, 0x0D, 0x6B, 0x7A, 0x22, 0x10}};

namespace {

// A count kept as a member, so the owner passes itself in for deletion. It starts at 1, the
// reference that belongs to whoever created the object.
template <class Self>
struct Counted {
  std::atomic<LONG> references{1};
  ULONG add() { return ULONG(++references); }
  ULONG release(Self* self) {
    // The result is kept in a local because the counter is destroyed along with its owner.
    const LONG left = --references;
    if (left == 0) delete self;
    return ULONG(left);
  }
};

class TestObject final : public IPersist {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IPersist) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IPersist*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return m_count.add(); }
  ULONG Release() override { return m_count.release(this); }
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = CLSID_TestObject;
    return S_OK;
  }

 private:
  Counted<TestObject> m_count;
};

// Reads items made of a two-byte size that counts itself, then a UTF-16 name with its closing
// zero. "Grey" has size 12, giving (12 - 2) / 2 = 5 characters, cut to 4 at the zero. A null list
// gives no names.
std::vector<std::u16string> names_of(LPCITEMIDLIST list) {
  std::vector<std::u16string> names;
  for (const BYTE* p = reinterpret_cast<const BYTE*>(list); p;) {
    USHORT cb;
    // Copied bytewise, since an item need not start at an aligned address.
    std::memcpy(&cb, p, 2);
    // Stops at the terminator's size of 0, which would otherwise never advance, and at sizes too
    // small for one character.
    if (cb < 4) break;
    std::u16string name((cb - 2) / 2, u'\0');
    std::memcpy(name.data(), p + 2, name.size() * 2);
    name.resize(u16len(name.c_str()));
    names.push_back(name);
    p += cb;
  }
  return names;
}

// Builds the layout that names_of reads. The caller owns the result, which is null when there are
// no names.
LPITEMIDLIST list_of(const std::vector<std::u16string>& names) {
  LPITEMIDLIST list = nullptr;
  for (const std::u16string& name : names) {
    // The two extra bytes are the zero terminator that makes the single item a complete list for
    // ILCombine: "Grey" takes 12 + 2 = 14 bytes.
    std::vector<BYTE> item(2 + (name.size() + 1) * 2 + 2, 0);
    const USHORT cb = USHORT(2 + (name.size() + 1) * 2);
    std::memcpy(item.data(), &cb, 2);
    std::memcpy(item.data() + 2, name.c_str(), name.size() * 2);
    LPITEMIDLIST joined = ILCombine(list, reinterpret_cast<LPCITEMIDLIST>(item.data()));
    // ILCombine returns a new list, so the shorter one is freed in each round.
    ILFree(list);
    list = joined;
  }
  return list;
}

class TestFolder final : public IShellFolder, public IPersistFolder {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    // Both bases contain an IUnknown, so that request must go to the same base every time to keep
    // one identity.
    if (iid == IID_IUnknown || iid == IID_IShellFolder) *object = static_cast<IShellFolder*>(this);
    else if (iid == IID_IPersistFolder || iid == IID_IPersist) *object = static_cast<IPersistFolder*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return m_count.add(); }
  ULONG Release() override { return m_count.release(this); }
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = CLSID_TestFolder;
    return S_OK;
  }
  // Receives the junction's own list and asks the desktop for its parsing name. If the desktop
  // cannot tell, the name stays empty and the call still succeeds.
  HRESULT Initialize(LPCITEMIDLIST list) override {
    IShellFolder* desktop = nullptr;
    SHGetDesktopFolder(&desktop);
    STRRET name{};
    WCHAR text[MAX_PATH] = u"";
    if (SUCCEEDED(desktop->GetDisplayNameOf(list, SHGDN_FORPARSING, &name))) StrRetToBufW(&name, list, text, MAX_PATH);
    desktop->Release();
    m_self = text;
    return S_OK;
  }
  HRESULT ParseDisplayName(HWND, IBindCtx*, LPWSTR displayName, ULONG* eaten, LPITEMIDLIST* list, ULONG* attributes) override {
    // Starts with one empty name, so an empty input is refused below, as are doubled and trailing
    // backslashes.
    std::vector<std::u16string> names(1);
    for (const WCHAR* c = displayName; *c; ++c) {
      if (*c == u'\\') names.emplace_back();
      else names.back() += *c;
    }
    for (const auto& name : names)
      if (name.empty() || name == u"missing") return E_INVALIDARG;
    *list = list_of(names);
    if (eaten) *eaten = ULONG(u16len(displayName));
    // Only clears bits, so an attribute that was not asked for is never reported.
    if (attributes) *attributes &= SFGAO_FOLDER;
    return S_OK;
  }
  // The list may span several levels, and all of them are added at once. Releasing the creation
  // reference leaves the caller's alone, or deletes the new folder if the interface was refused.
  HRESULT BindToObject(LPCITEMIDLIST list, IBindCtx*, REFIID iid, void** object) override {
    auto* below = new TestFolder;
    below->m_self = m_self;
    for (const auto& name : names_of(list)) below->m_self += u"\\" + name;
    const HRESULT hr = below->QueryInterface(iid, object);
    below->Release();
    return hr;
  }
  // Slots the tests do not reach.
  HRESULT EnumObjects(HWND, SHCONTF, IEnumIDList**) override { return E_NOTIMPL; }
  HRESULT BindToStorage(LPCITEMIDLIST, IBindCtx*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT CompareIDs(LPARAM, LPCITEMIDLIST, LPCITEMIDLIST) override { return E_NOTIMPL; }
  HRESULT CreateViewObject(HWND, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT GetUIObjectOf(HWND, UINT, LPCITEMIDLIST*, REFIID, UINT*, void**) override { return E_NOTIMPL; }
  HRESULT SetNameOf(HWND, LPCITEMIDLIST, LPCWSTR, DWORD, LPITEMIDLIST*) override { return E_NOTIMPL; }
  HRESULT GetAttributesOf(UINT, LPCITEMIDLIST*, SFGAOF* inOut) override {
    *inOut &= SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
    return S_OK;
  }
  // With the own name X and the items Stone and Grey the text is X|/Stone/Grey; with an empty list
  // it is X|.
  HRESULT GetDisplayNameOf(LPCITEMIDLIST item, DWORD, STRRET* name) override {
    std::u16string text = m_self + u"|";
    for (const auto& part : names_of(item)) text += u"/" + part;
    name->uType = STRRET_WSTR;
    // STRRET_WSTR hands this memory to the receiver, which frees it with the task allocator, so it
    // must come from there.
    name->pOleStr = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * 2));
    std::memcpy(name->pOleStr, text.c_str(), (text.size() + 1) * 2);
    return S_OK;
  }

 private:
  std::u16string m_self;
  Counted<TestFolder> m_count;
};

// The numbers 101 and 102 must match the script ids in resources. The third class has neither a
// script nor a creator.
const _ATL_OBJMAP_ENTRY kObjects[] = {{&CLSID_TestObject, 101, &CComCreator<TestObject>::CreateInstance},
                                      {&CLSID_TestFolder, 102, &CComCreator<TestFolder>::CreateInstance},
                                      {&CLSID_TestLater, 0, nullptr},
                                      {nullptr, 0, nullptr}};

CComModule g_module;

std::vector<uint8_t> bytes_of(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

// NoRemove protects the CLSID parent shared with other servers, while ForceRemove clears the
// server's own key before writing it.
ovw::res::Module resources() {
  ovw::res::Module m;
  m.data.push_back({.type = ovw::res::named_type(u"REGISTRY"), .id = 101, .bytes = bytes_of(R"(HKCR
{
	AtlTest.Object.1 = s 'Test Object'
	{
		CLSID = s '{7D1C0A11-3B6E-4F2A-9C41-5E0D6B7A2210}'
	}
	AtlTest.Object = s 'Test Object'
	{
		CLSID = s '{7D1C0A11-3B6E-4F2A-9C41-5E0D6B7A2210}'
		CurVer = s 'AtlTest.Object.1'
	}
	NoRemove CLSID
	{
		ForceRemove {7D1C0A11-3B6E-4F2A-9C41-5E0D6B7A2210} = s 'Test Object'
		{
			ProgID = s 'AtlTest.Object.1'
			VersionIndependentProgID = s 'AtlTest.Object'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Apartment'
			}
			'TypeLib' = s '{7D1C0A1F-3B6E-4F2A-9C41-5E0D6B7A2210}'
		}
	}
}
)")});
  m.data.push_back({.type = ovw::res::named_type(u"REGISTRY"), .id = 102, .bytes = bytes_of(R"(HKCR
{
	NoRemove CLSID
	{
		ForceRemove {7D1C0A12-3B6E-4F2A-9C41-5E0D6B7A2210} = s 'Test Folder'
		{
			InprocServer32 = s '%MODULE%'
		}
	}
}
)")});
  // Holds the library's id, version and title, one to a line. The id must equal the TypeLib value
  // in script 101.
  m.data.push_back({.type = ovw::res::named_type(u"TYPELIB"), .id = 1, .bytes = bytes_of("{7D1C0A1F-3B6E-4F2A-9C41-5E0D6B7A2210}\r\n1.0\r\nAtlTest 1.0 Type Library\r\n")});
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

extern "C" {
__attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // The instance identifies this library to the module, so attach must come before any other
  // export is used.
  if (reason == DLL_PROCESS_ATTACH) g_module.Init(kObjects, instance);
  if (reason == DLL_PROCESS_DETACH) g_module.Term();
  return TRUE;
}
__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return g_module.GetClassObject(clsid, iid, object);
}
// Allows unloading only while the module counts no locks.
__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return g_module.GetLockCount() == 0 ? S_OK : S_FALSE; }
// TRUE takes in the type library as well, and unregistering passes the same so that those keys go
// too.
__attribute__((visibility("default"))) HRESULT DllRegisterServer() { return g_module.RegisterServer(TRUE); }
__attribute__((visibility("default"))) HRESULT DllUnregisterServer() { return g_module.UnregisterServer(TRUE); }
}
