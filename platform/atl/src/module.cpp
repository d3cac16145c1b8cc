// The server's module object: class objects from its table and its registration.
#include "atlbase.h"
#include "atlcom.h"

#include <win32/modules.h>
#include <win32/resources.h>
#include <win32/text.h>

#include <cstring>

namespace {

// The class object of one table entry: it makes the entry's instances and holds the server while
// it is locked.
class ClassFactory final : public IClassFactory {
 public:
  // Both references are borrowed, so the module and its object table must outlive the factory.
  ClassFactory(CComModule& module, const _ATL_OBJMAP_ENTRY& entry) : m_module(module), m_entry(entry) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ULONG(++m_references); }
  ULONG Release() override {
    // The count is copied out first because the member is gone after the delete.
    const LONG left = --m_references;
    if (left == 0) delete this;
    return ULONG(left);
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    // Aggregation is left to the entry's creator, which receives the outer object unchanged.
    return m_entry.pfnCreateInstance(outer, iid, object);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock) m_module.Lock();
    else m_module.Unlock();
    return S_OK;
  }

 private:
  ~ClassFactory() = default;
  CComModule& m_module;
  const _ATL_OBJMAP_ENTRY& m_entry;
  std::atomic<LONG> m_references{1};
};

const HRESULT kTypeLibNotRegistered = ((HRESULT)0x8002801D);  // TYPE_E_LIBNOTREGISTERED

// The module's type library record: id, version and name (three lines of its "TYPELIB" 1).
bool type_library(HINSTANCE module, std::u16string& id, std::u16string& version, std::u16string& name) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), u"TYPELIB");
  // A missing resource stays null through all three steps and is caught by the one test below.
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return false;
  const std::u16string text = ovatl::script_text(bytes, SizeofResource(module, found));
  // Starting with one empty line means that text without a line break still counts as a line;
  // "a\r\nb\r\nc" gives three.
  std::vector<std::u16string> lines(1);
  for (WCHAR c : text) {
    if (c == u'\r') continue;
    if (c == u'\n') lines.emplace_back();
    else lines.back() += c;
  }
  // The name may be empty, but the id and version may not, as they become parts of a registry
  // path.
  if (lines.size() < 3 || lines[0].empty() || lines[1].empty()) return false;
  GUID parsed;
  if (FAILED(CLSIDFromString(lines[0].c_str(), &parsed))) return false;
  id = lines[0], version = lines[1], name = lines[2];
  return true;
}

// Creates the key along with missing parents, so a deep path can be written in one call. A null
// valueName sets the key's default value.
LSTATUS set_string(HKEY root, const std::u16string& keyName, const WCHAR* valueName, const std::u16string& text) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(root, keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  // The size is in bytes and includes the terminator, so "0" is stored as 4 bytes.
  status = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          DWORD((text.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  return status;
}

bool key_is_empty(HKEY root, const std::u16string& name) {
  HKEY key = nullptr;
  // A key that cannot be opened counts as not empty, which keeps the caller from deleting it.
  if (RegOpenKeyExW(root, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD subKeys = 0, values = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return subKeys == 0 && values == 0;
}

}  // namespace

namespace {
// The module object of the server this copy of the stand-in is linked into.
CComModule* g_server = nullptr;
}  // namespace

namespace ovatl {
CComModule* module_of_server() { return g_server; }
}  // namespace ovatl

HRESULT CComModule::Init(const _ATL_OBJMAP_ENTRY* map, HINSTANCE instance) {
  // One pointer serves the whole server, so the module initialised last is the one
  // module_of_server returns.
  g_server = this;
  m_map = map;
  m_instance = instance;
  return S_OK;
}

// With a null map the lookup and registration loops find no entries; the instance handle is kept.
void CComModule::Term() { m_map = nullptr; }

std::u16string CComModule::ModuleFile() const {
  // The zeroed buffer turns a failed call into an empty path.
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(m_instance, path, MAX_PATH);
  return path;
}

HRESULT CComModule::GetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The table ends at the entry whose pclsid is null, and a null map is treated as an empty table.
  for (const _ATL_OBJMAP_ENTRY* entry = m_map; entry && entry->pclsid; ++entry) {
    if (*entry->pclsid != clsid) continue;
    // An entry without a creator can still carry a registration script, but it has no class object
    // to give.
    if (!entry->pfnCreateInstance) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new ClassFactory(*this, *entry);
    const HRESULT hr = factory->QueryInterface(iid, object);
    // The factory starts with one reference and QueryInterface adds the caller's. Dropping the
    // first leaves the caller as owner, or destroys the factory when the interface was refused.
    factory->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CComModule::UpdateRegistryFromResource(UINT id, BOOL doRegister,
                                               const std::vector<std::pair<std::u16string, std::u16string>>* replacements) {
  CRegObject registrar;
  // MODULE is added before the caller's pairs. The first match wins during replacement, so a
  // caller's pair of the same name has no effect.
  registrar.AddReplacement(u"MODULE", ModuleFile().c_str());
  if (replacements)
    for (const auto& [key, item] : *replacements) registrar.AddReplacement(key.c_str(), item.c_str());
  return doRegister ? registrar.ResourceRegister(m_instance, id, u"REGISTRY")
                    : registrar.ResourceUnregister(m_instance, id, u"REGISTRY");
}

// A null clsid selects the whole table, and entries with registryId 0 are skipped. The first
// failure ends the loop, leaving earlier entries registered and the type library untouched.
HRESULT CComModule::RegisterServer(BOOL typeLib, const CLSID* clsid) {
  for (const _ATL_OBJMAP_ENTRY* entry = m_map; entry && entry->pclsid; ++entry) {
    if ((clsid && *clsid != *entry->pclsid) || !entry->registryId) continue;
    const HRESULT hr = UpdateRegistryFromResource(entry->registryId, TRUE);
    if (FAILED(hr)) return hr;
  }
  return typeLib ? RegisterTypeLib() : S_OK;
}

// Walks the table in the same order as registration, running the same scripts in the removing
// direction. The type library is reached only if no script failed.
HRESULT CComModule::UnregisterServer(BOOL typeLib, const CLSID* clsid) {
  for (const _ATL_OBJMAP_ENTRY* entry = m_map; entry && entry->pclsid; ++entry) {
    if ((clsid && *clsid != *entry->pclsid) || !entry->registryId) continue;
    const HRESULT hr = UpdateRegistryFromResource(entry->registryId, FALSE);
    if (FAILED(hr)) return hr;
  }
  return typeLib ? UnRegisterTypeLib() : S_OK;
}

// Writes the library name under TypeLib\id\version, then the file path, flags and help folder
// below it. Each step runs only if the one before succeeded, and the first error is returned.
HRESULT CComModule::RegisterTypeLib() {
  std::u16string id, version, name;
  if (!type_library(m_instance, id, version, name)) return kTypeLibNotRegistered;
  const std::u16string file = ModuleFile();
  const std::u16string key = u"TypeLib\\" + id + u"\\" + version;
  // The help folder is the module's own folder: C:\dir\server.dll gives C:\dir, and a path without
  // a backslash gives an empty string.
  const size_t slash = file.rfind(u'\\');
  LSTATUS status = set_string(HKEY_CLASSES_ROOT, key, nullptr, name);
  if (status == ERROR_SUCCESS) status = set_string(HKEY_CLASSES_ROOT, key + u"\\0\\win32", nullptr, file);
  if (status == ERROR_SUCCESS) status = set_string(HKEY_CLASSES_ROOT, key + u"\\FLAGS", nullptr, u"0");
  if (status == ERROR_SUCCESS)
    status = set_string(HKEY_CLASSES_ROOT, key + u"\\HELPDIR", nullptr, slash == std::u16string::npos ? u"" : file.substr(0, slash));
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT CComModule::UnRegisterTypeLib() {
  std::u16string id, version, name;
  if (!type_library(m_instance, id, version, name)) return kTypeLibNotRegistered;
  const std::u16string library = u"TypeLib\\" + id, key = library + u"\\" + version;
  // RegDeleteKeyW refuses a key that still has subkeys, so children come before parents and the
  // empty suffix, the version key itself, comes last. Results are ignored, so keys already gone do
  // no harm.
  for (const char16_t* sub : {u"\\0\\win32", u"\\0", u"\\FLAGS", u"\\HELPDIR", u""})
    RegDeleteKeyW(HKEY_CLASSES_ROOT, (key + sub).c_str());
  // Another registered version keeps the id key in use, so it goes only when nothing is left in
  // it.
  if (key_is_empty(HKEY_CLASSES_ROOT, library)) RegDeleteKeyW(HKEY_CLASSES_ROOT, library.c_str());
  return S_OK;
}
