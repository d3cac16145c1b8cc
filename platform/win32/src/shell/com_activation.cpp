// COM activation: class objects of in-process servers found through HKEY_CLASSES_ROOT, and the
// texts of class ids and ProgIDs.
#include "win32/com_local.h"
#include "win32/modules.h"
#include "win32/objbase.h"
#include "win32/registry.h"
#include "win32/shobjidl.h"
#include "win32/text.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

// Finds COM classes in the registry and creates their objects. CoGetClassObject reads a class's
// InprocServer32 path, loads that module once and asks its DllGetClassObject for the class object.
// CoCreateInstance first handles the shell link class and local servers, then uses that class
// object as a factory. Key names are built from the braced text of the class id, which
// parse_braced reads back when a ProgID is looked up. Loaded modules are shared in one map under
// g_serversLock, and the local server activator is an atomic pointer.
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// The default (or named) string value of a key below HKEY_CLASSES_ROOT; false when absent.
bool class_string(const std::u16string& keyName, LPCWSTR valueName, std::u16string& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  // The first query fetches only the type and the size in bytes, so other types are refused before
  // a buffer is made.
  bool ok = RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ);
  if (ok) {
    // One unit more than the data needs, because a stored string may lack its null. Ten bytes give
    // 5 + 1 = 6 units.
    std::u16string text(size / sizeof(WCHAR) + 1, u'\0');
    ok = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) == ERROR_SUCCESS;
    // Cuts at the first null, which drops the stored terminator and the spare unit.
    text.resize(u16len(text.c_str()));
    out = text;
  }
  RegCloseKey(key);
  return ok;
}

std::u16string clsid_text(REFCLSID clsid) {
  WCHAR text[40];
  StringFromGUID2(clsid, text, 40);
  return text;
}

int hex_digit(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The braced form only; every digit checked.
bool parse_braced(LPCOLESTR text, GUID& out) {
  // 38 units are two braces, 32 digits and four dashes. The length is tested first so that the
  // fixed indexes below are in range.
  if (u16len(text) != 38 || text[0] != u'{' || text[37] != u'}') return false;
  static const int dashes[] = {9, 14, 19, 24};
  for (int d : dashes)
    if (text[d] != u'-') return false;
  BYTE bytes[16];
  int n = 0;
  for (int i = 1; i < 37; ++i) {
    if (i == 9 || i == 14 || i == 19 || i == 24) continue;
    // Digits are read in pairs and i moves twice a round. Each group has an even number of digits,
    // so a pair does not straddle a dash.
    const int high = hex_digit(text[i]), low = hex_digit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    // "4" and "6" become 4 << 4 | 6 = 0x46. The 32 digits fill the 16 bytes exactly.
    bytes[n++] = BYTE(high << 4 | low);
    ++i;
  }
  // The first three fields are written highest byte first, so they are put together by shifts,
  // whatever the host's byte order. Data4 is in text order and can be copied. Nothing is stored in
  // out until every digit has passed.
  out.Data1 = DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | bytes[3];
  out.Data2 = WORD(bytes[4] << 8 | bytes[5]);
  out.Data3 = WORD(bytes[6] << 8 | bytes[7]);
  std::memcpy(out.Data4, bytes + 8, 8);
  return true;
}

// Servers stay loaded for the life of the process, one reference each, as COM keeps them.
std::mutex g_serversLock;
// Allocated and not deleted, so the map is still there for calls made while static objects are
// being destroyed.
std::map<std::u16string, HMODULE>& servers() {
  static auto* loaded = new std::map<std::u16string, HMODULE>;
  return *loaded;
}

std::atomic<OvwLocalServerActivator> g_localServers{nullptr};

}  // namespace

// Passing null turns local servers off again.
void ovw_set_local_server_activator(OvwLocalServerActivator activator) { g_localServers = activator; }

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID iid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  // Only in-process servers have class objects here; local servers are handled in
  // CoCreateInstance.
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  std::u16string path;
  if (!class_string(u"CLSID\\" + clsid_text(clsid) + u"\\InprocServer32", nullptr, path) || path.empty())
    return REGDB_E_CLASSNOTREG;
  HMODULE module = nullptr;
  {
    // Held across the load so that two threads asking for the same server do not both load it and
    // add a reference.
    std::lock_guard<std::mutex> hold(g_serversLock);
    std::u16string key = path;
    // Lower case makes different spellings of a path share one entry. The load itself uses the
    // registered spelling.
    for (auto& c : key) c = WCHAR(u16tolower(c));
    auto it = servers().find(key);
    if (it != servers().end()) {
      module = it->second;
    } else {
      module = LoadLibraryW(path.c_str());
      if (!module) return CO_E_DLLNOTFOUND;
      servers()[key] = module;
    }
  }
  auto entry = reinterpret_cast<LPFNGETCLASSOBJECT>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  if (!entry) return CO_E_ERRORINDLL;
  return entry(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Answered before the registry is read, so this class needs no registration.
  if (clsid == CLSID_ShellLink) return ovw::create_shell_link(outer, iid, object);
  // A local server when the class has one and no in-process server is asked for or registered.
  std::u16string command;
  if ((context & CLSCTX_LOCAL_SERVER) && g_localServers.load() &&
      class_string(u"CLSID\\" + clsid_text(clsid) + u"\\LocalServer32", nullptr, command) && !command.empty()) {
    std::u16string inproc;
    // With both contexts allowed, a registered in-process server wins and the code goes on to the
    // factory below. The local server is used when only it was asked for, or when the class has no
    // InprocServer32 string.
    if (!(context & CLSCTX_INPROC_SERVER) || !class_string(u"CLSID\\" + clsid_text(clsid) + u"\\InprocServer32", nullptr, inproc))
      return outer ? CLASS_E_NOAGGREGATION : g_localServers.load()(clsid, command, iid, object);
  }
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (!factory) return E_NOINTERFACE;
  hr = factory->CreateInstance(outer, iid, object);
  // The factory is needed for this one call, so its reference is dropped whether or not the
  // creation succeeded.
  factory->Release();
  return hr;
}

int StringFromGUID2(const GUID& guid, LPOLESTR buffer, int size) {
  // 38 units and the null need 39. A smaller buffer gets nothing and the result is 0; on success
  // the returned 39 includes the null.
  if (!buffer || size < 39) return 0;
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(guid.Data1),
                unsigned(guid.Data2), unsigned(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  for (int i = 0; i < 39; ++i) buffer[i] = WCHAR(text[i]);
  return 39;
}

// The text is task memory, which the caller frees with CoTaskMemFree.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
  if (!text) return E_INVALIDARG;
  *text = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(WCHAR)));
  if (!*text) return E_OUTOFMEMORY;
  StringFromGUID2(clsid, *text, 39);
  return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (!text || !clsid) return E_INVALIDARG;
  // A failed parse leaves the class id untouched, so the same text can then be tried as a ProgID.
  if (parse_braced(text, *clsid)) return S_OK;
  return CLSIDFromProgID(text, clsid) == S_OK ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
  if (!progId || !clsid) return E_INVALIDARG;
  std::u16string text;
  // An empty ProgID is refused before a key name is built from it. The text found must be a braced
  // id, since parse_braced takes no other form.
  if (!*progId || !class_string(std::u16string(progId) + u"\\CLSID", nullptr, text) || !parse_braced(text.c_str(), *clsid))
    return CO_E_CLASSSTRING;
  return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
  if (!progId) return E_INVALIDARG;
  *progId = nullptr;
  std::u16string text;
  if (!class_string(u"CLSID\\" + clsid_text(clsid) + u"\\ProgID", nullptr, text) || text.empty())
    return REGDB_E_CLASSNOTREG;
  *progId = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (!*progId) return E_OUTOFMEMORY;
  // The size counts one unit more than the text, so the null is copied too.
  std::memcpy(*progId, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return S_OK;
}
