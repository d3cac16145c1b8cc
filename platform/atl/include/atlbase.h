#pragma once
// The ATL stand-in: the least an in-process COM server needs.
//  - CComModule: the server's class-object table, its class objects (DllGetClassObject), its lock
//    count (DllCanUnloadNow), and its registration by registrar scripts and type library.
//  - CRegObject: the registrar. A script is text (a resource of type "REGISTRY", UTF-8 or UTF-16
//    with its mark) of root keys, each with a body in braces:
//        HKCR { NoRemove CLSID { ForceRemove {...} = s 'Name' { InprocServer32 = s '%MODULE%'
//          { val ThreadingModel = s 'Apartment' } 'Programmable' } } }
//    Roots: HKCR / HKEY_CLASSES_ROOT, HKLM / HKEY_LOCAL_MACHINE, HKCU / HKEY_CURRENT_USER. Words
//    are separated by white space ("=", "{" and "}" are words of their own); a name or text in
//    single quotes may hold blanks, and two quotes stand for one. A key may carry a default value
//    ("= s 'text'", "= d 'number'", "= b 'hex bytes'") and a body of keys and named values
//    ("val Name = type 'data'"). "%NAME%" in names and data is the replacement of that name
//    (AddReplacement; the module gives "MODULE", its file), "%%" a percent sign.
//    Registration creates each key and writes its values; a ForceRemove key is deleted with all it
//    holds first; a Delete key is deleted and nothing more. Unregistration deletes a ForceRemove
//    key with all it holds, keeps a NoRemove key (but unregisters what its body names), and deletes
//    any other key, after its body, once no subkey is left in it; named values in a key that stays
//    are deleted unless marked NoRemove.
//    Keys nest at most 64 deep. A script that cannot be read, or names a replacement that was not
//    given, changes nothing (E_FAIL).
//  - The type library: the module's resource "TYPELIB" 1 is text of three lines, the library id in
//    braces, the version ("1.0") and the library's name. Registering it writes HKCR
//    "TypeLib\{id}\<version>" (the name) with "0\win32" (the module's file), "FLAGS" ("0") and
//    "HELPDIR" (the module's folder); unregistering deletes the version's key, and the library's
//    key once it is empty.
#include <win32/objbase.h>
#include <win32/registry.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

// One class of the class-object table; the table ends with an entry whose class id is null.
struct _ATL_OBJMAP_ENTRY {
  const CLSID* pclsid;
  UINT registryId;  // the class's registrar script, a "REGISTRY" resource of the module; 0: none
  // Makes an instance; null for a class this server does not make (CLASS_E_CLASSNOTAVAILABLE).
  HRESULT (*pfnCreateInstance)(IUnknown* outer, REFIID iid, void** object);
};

// The creator of a class whose objects start with one reference and answer QueryInterface.
template <class T>
struct CComCreator {
  static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    T* made = new T;
    const HRESULT hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
  }
};

namespace ovatl {
// A registrar script read into keys; data stays text until the replacements are made.
struct ScriptValue {
  std::u16string name;  // empty: the key's default value
  WCHAR type = u's';    // 's', 'd' or 'b'
  std::u16string data;
  bool noRemove = false;
};
struct ScriptKey {
  enum Flag { Plain, NoRemove, ForceRemove, Delete } flag = Plain;
  std::u16string name;
  bool hasDefault = false;
  ScriptValue defaultValue;
  std::vector<ScriptValue> values;
  std::vector<ScriptKey> keys;
};
struct ScriptRoot {
  HKEY root = nullptr;
  std::vector<ScriptKey> keys;
};
struct Script {
  std::vector<ScriptRoot> roots;
};
// Reads a script; false (and nothing in `out`) when it cannot be read. Replacements are made later.
bool parse_script(const std::u16string& text, Script& out);
std::u16string script_text(const void* bytes, size_t size);  // UTF-16 with its mark, else UTF-8
// Makes the replacements in names and data and checks every value's data; false when a name is not
// given or data does not fit its type.
bool resolve_script(Script& script, const std::vector<std::pair<std::u16string, std::u16string>>& replacements);
}  // namespace ovatl

class CRegObject {
 public:
  HRESULT AddReplacement(LPCOLESTR key, LPCOLESTR item);
  HRESULT ClearReplacements();
  HRESULT StringRegister(LPCOLESTR script);
  HRESULT StringUnregister(LPCOLESTR script);
  // The script of a module's resource of the given type ("REGISTRY").
  HRESULT ResourceRegister(HINSTANCE module, UINT id, LPCOLESTR type);
  HRESULT ResourceUnregister(HINSTANCE module, UINT id, LPCOLESTR type);

 private:
  HRESULT Run(const std::u16string& script, bool doRegister);
  HRESULT RunResource(HINSTANCE module, UINT id, LPCOLESTR type, bool doRegister);
  std::vector<std::pair<std::u16string, std::u16string>> m_replacements;
};

class CComModule {
 public:
  // The table (kept, not copied) and the module whose resources hold the scripts.
  HRESULT Init(const _ATL_OBJMAP_ENTRY* map, HINSTANCE instance);
  void Term();
  HINSTANCE GetModuleInstance() const { return m_instance; }
  // A class factory of the table's class; CLASS_E_CLASSNOTAVAILABLE for a class not in the table or
  // one this server does not make.
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);
  // Every class's script (or only that of `clsid`), and the type library when asked.
  HRESULT RegisterServer(BOOL typeLib = FALSE, const CLSID* clsid = nullptr);
  HRESULT UnregisterServer(BOOL typeLib = FALSE, const CLSID* clsid = nullptr);
  // One script of the module, with "MODULE" and the given replacements.
  HRESULT UpdateRegistryFromResource(UINT id, BOOL doRegister,
                                     const std::vector<std::pair<std::u16string, std::u16string>>* replacements = nullptr);
  HRESULT RegisterTypeLib();
  HRESULT UnRegisterTypeLib();
  LONG Lock() { return ++m_locks; }
  LONG Unlock() { return --m_locks; }
  LONG GetLockCount() const { return m_locks; }

 private:
  std::u16string ModuleFile() const;
  const _ATL_OBJMAP_ENTRY* m_map = nullptr;
  HINSTANCE m_instance = nullptr;
  std::atomic<LONG> m_locks{0};
};
