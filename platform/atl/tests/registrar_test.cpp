// The registrar's scripts, a server registered by its own script and made through the registry,
// and a name-space junction bound to its server.
#include <atlbase.h>

#include <gtest/gtest.h>
#include <ov_test_registry.h>
#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/shobjidl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Checks what registration writes and removes by turning registry subtrees into lines of text and
// comparing them whole. Some tests load a real server library, call its exported entries by name
// and then create or bind to its classes through the registry; the exports must have registered
// the classes before that can work. Others hand script text straight to a registrar object, with
// no library involved. Keys written by hand beforehand stand for the property of others, and show
// what a script may replace and what it has to leave alone.
const CLSID CLSID_TestObject = {0x7D1C0A11, 0x3B6E, 0x4F2A, {0x9C, 0x41, 0x5E, 0x0D, 0x6B, 0x7A, 0x22, 0x10}};
// The server lists this class in its table without a creator, so it can be registered by hand but
// not made.
const CLSID CLSID_TestLater = {0x7D1C0A13, 0x3B6E, 0x4F2A, {0x9C, 0x41, 0x5E, 0x0D, 0x6B, 0x7A, 0x22, 0x10}};

using ov_test::registry_tree;
using Lines = std::vector<std::string>;

// Each successful load takes a reference on the library, which the test returns with FreeLibrary.
HMODULE load_server() { return LoadLibraryW(ovw_windows_path(OV_ATL_TEST_SERVER).c_str()); }

// A missing export becomes E_FAIL, so the caller's check fails instead of a null pointer being
// called.
HRESULT call(HMODULE module, const char* name) {
  auto entry = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return entry ? entry() : E_FAIL;
}

std::string narrow(const std::u16string& text) { return ov_test::narrow(text.c_str(), text.size()); }

// Sets the default value of a key under HKEY_CLASSES_ROOT and creates missing parents on the way.
// It returns void because ASSERT_EQ needs that; a failed assertion leaves only this helper.
void write_key(const char16_t* name, const char16_t* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, name, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  // The size is in bytes and includes the closing zero: "kept" gives (4 + 1) * 2 = 10.
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                 DWORD((std::char_traits<char16_t>::length(value) + 1) * 2));
  RegCloseKey(key);
}

}  // namespace

TEST(AtlServer, RegistersByItsScriptIsMadeThroughTheRegistryAndUnregisters) {
  // The shared parents that every system has.
  write_key(u"CLSID\\{00000000-0000-0000-0000-000000000001}", u"Someone else's");
  write_key(u"TypeLib", u"");
  // Taken after the shared parents are written, so they belong to the state that unregistering
  // must bring back.
  const Lines before = registry_tree(HKEY_CLASSES_ROOT, u"", "HKCR");
  HMODULE server = load_server();
  ASSERT_NE(server, nullptr);
  WCHAR file[MAX_PATH];
  GetModuleFileNameW(server, file, MAX_PATH);
  // Cuts at the last backslash, so C:\a\b.dll gives C:\a, the folder expected under HELPDIR.
  const std::string module = narrow(file), folder = module.substr(0, module.rfind('\\'));
  IPersist* object = nullptr;
  // The library is already loaded here, yet creation fails: the class is looked up in the
  // registry, not among loaded modules.
  EXPECT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);

  ASSERT_EQ(call(server, "DllRegisterServer"), S_OK);
  // The last argument is the label printed in place of the root key. The module path in the result
  // comes from %MODULE% in the server's script.
  EXPECT_EQ(registry_tree(HKEY_CLASSES_ROOT, u"CLSID\\{7D1C0A11-3B6E-4F2A-9C41-5E0D6B7A2210}", "K"),
            (Lines{"K", "K [] = s 'Test Object'", "K\\InprocServer32", "K\\InprocServer32 [] = s '" + module + "'",
                   "K\\InprocServer32 [ThreadingModel] = s 'Apartment'", "K\\ProgID", "K\\ProgID [] = s 'AtlTest.Object.1'",
                   "K\\TypeLib", "K\\TypeLib [] = s '{7D1C0A1F-3B6E-4F2A-9C41-5E0D6B7A2210}'", "K\\VersionIndependentProgID",
                   "K\\VersionIndependentProgID [] = s 'AtlTest.Object'"}));
  EXPECT_EQ(registry_tree(HKEY_CLASSES_ROOT, u"AtlTest.Object", "P"),
            (Lines{"P", "P [] = s 'Test Object'", "P\\CLSID", "P\\CLSID [] = s '{7D1C0A11-3B6E-4F2A-9C41-5E0D6B7A2210}'",
                   "P\\CurVer", "P\\CurVer [] = s 'AtlTest.Object.1'"}));
  // The script has no TypeLib branch at its top level. These keys come from the server's type
  // library resource, which supplies the id, the version 1.0 and the title.
  EXPECT_EQ(registry_tree(HKEY_CLASSES_ROOT, u"TypeLib", "T"),
            (Lines{"T", "T [] = s ''", "T\\{7D1C0A1F-3B6E-4F2A-9C41-5E0D6B7A2210}", "T\\{7D1C0A1F-3B6E-4F2A-9C41-5E0D6B7A2210}\\1.0",
                   "T\\{7D1C0A1F-3B6E-4F2A-9C41-5E0D6B7A2210}\\1.0 [] = s 'AtlTest 1.0 Type Library'",
                   "T\\{7D1C0A1F-3B6E-4F2A-9C41-5E0D6B7A2210}\\1.0\\0", "T\\{7D1C0A1F-3B6E-4F2A-9C41-5E0D6B7A2210}\\1.0\\0\\win32",
                   "T\\{7D1C0A1F-3B6E-4F2A-9C41-5E0D6B7A2210}\\1.0\\0\\win32 [] = s '" + module + "'",
                   "T\\{7D1C0A1F-3B6E-4F2A-9C41-5E0D6B7A2210}\\1.0\\FLAGS",
                   "T\\{7D1C0A1F-3B6E-4F2A-9C41-5E0D6B7A2210}\\1.0\\FLAGS [] = s '0'",
                   "T\\{7D1C0A1F-3B6E-4F2A-9C41-5E0D6B7A2210}\\1.0\\HELPDIR",
                   "T\\{7D1C0A1F-3B6E-4F2A-9C41-5E0D6B7A2210}\\1.0\\HELPDIR [] = s '" + folder + "'"}));

  ASSERT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist, reinterpret_cast<void**>(&object)), S_OK);
  CLSID told{};
  object->GetClassID(&told);
  EXPECT_TRUE(told == CLSID_TestObject);
  object->Release();
  CLSID byName{};
  // The name without a version has its own CLSID subkey and resolves through that.
  EXPECT_EQ(CLSIDFromProgID(u"AtlTest.Object", &byName), S_OK);
  EXPECT_TRUE(byName == CLSID_TestObject);
  EXPECT_EQ(CLSIDFromString(u"{7d1c0a11-3b6e-4f2a-9c41-5e0d6b7a2210}", &byName), S_OK);
  EXPECT_TRUE(byName == CLSID_TestObject);
  // The last group is one digit short, and such text is refused rather than padded.
  EXPECT_EQ(CLSIDFromString(u"{7D1C0A11-3B6E-4F2A-9C41-5E0D6B7A221}", &byName), CO_E_CLASSSTRING);
  LPOLESTR progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_TestObject, &progId), S_OK);
  // The way back gives the versioned name, although the lookup above used the unversioned one.
  EXPECT_EQ(std::u16string(progId), u"AtlTest.Object.1");
  CoTaskMemFree(progId);
  // A class of the table that this server does not make.
  write_key(u"CLSID\\{7D1C0A13-3B6E-4F2A-9C41-5E0D6B7A2210}\\InprocServer32", file);
  // The library is found and loaded, but it has no creator for the class, so the error differs
  // from that of an unregistered class.
  EXPECT_EQ(CoCreateInstance(CLSID_TestLater, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
            CLASS_E_CLASSNOTAVAILABLE);
  // RegDeleteKeyW does not remove a key that still has subkeys, so the inner key goes first. Both
  // must go, or the final comparison with the snapshot fails.
  RegDeleteKeyW(HKEY_CLASSES_ROOT, u"CLSID\\{7D1C0A13-3B6E-4F2A-9C41-5E0D6B7A2210}\\InprocServer32");
  RegDeleteKeyW(HKEY_CLASSES_ROOT, u"CLSID\\{7D1C0A13-3B6E-4F2A-9C41-5E0D6B7A2210}");

  ASSERT_EQ(call(server, "DllUnregisterServer"), S_OK);
  EXPECT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CLSIDFromProgID(u"AtlTest.Object", &byName), CO_E_CLASSSTRING);
  // Nothing of the server is left; the shared parents stay.
  Lines after = registry_tree(HKEY_CLASSES_ROOT, u"", "HKCR");
  EXPECT_EQ(after, before);
  FreeLibrary(server);
}

TEST(AtlRegistrar, ScriptsRegisterAndUnregister) {
  write_key(u"Shared\\Other", u"kept");
  // The script marks Mine as ForceRemove, so this old subkey must vanish when the key is written
  // anew.
  write_key(u"Mine\\Old", u"replaced");
  CRegObject registrar;
  registrar.AddReplacement(u"WHO", u"Test");
  // Covers the script forms in one text: %WHO% becomes Test, '100%%' becomes 100%, d '12' is
  // decimal and reads back as 0x0000000C, and b '0001F0' is the three bytes 00 01 F0. Shared and
  // Software are NoRemove, so unregistering leaves them standing.
  const char16_t* script =
      u"HKCR {\n NoRemove Shared { Plain = s 'p %WHO%' { val Count = d '0x60000000' val Raw = b '0001F0' NoRemove val Keep = d '12' } }\n"
      u" ForceRemove Mine = s 'mine' { 'Sub Key' = s '100%%' }\n Delete Gone\n}\n"
      u"HKLM { NoRemove Software { ForceRemove Test { val Name = s 'n' } } }";
  // Has a subkey, so the Delete line is seen to remove a whole branch.
  write_key(u"Gone\\Deep", u"x");
  ASSERT_EQ(registrar.StringRegister(script), S_OK);
  EXPECT_EQ(registry_tree(HKEY_CLASSES_ROOT, u"Shared", "S"),
            (Lines{"S", "S\\Other", "S\\Other [] = s 'kept'", "S\\Plain", "S\\Plain [] = s 'p Test'",
                   "S\\Plain [Count] = d 0x60000000", "S\\Plain [Raw] = b '0001F0'", "S\\Plain [Keep] = d 0x0000000C"}));
  EXPECT_EQ(registry_tree(HKEY_CLASSES_ROOT, u"Mine", "M"),
            (Lines{"M", "M [] = s 'mine'", "M\\Sub Key", "M\\Sub Key [] = s '100%'"}));
  EXPECT_TRUE(registry_tree(HKEY_CLASSES_ROOT, u"Gone", "G").empty());
  EXPECT_EQ(registry_tree(HKEY_LOCAL_MACHINE, u"Software\\Test", "T"), (Lines{"T", "T [Name] = s 'n'"}));

  // A plain key stays while something else lives in it.
  write_key(u"Shared\\Plain\\Foreign", u"f");
  // Count and Raw go, while Keep stays because its value is marked NoRemove. Plain itself and its
  // default value stay because of the foreign subkey.
  ASSERT_EQ(registrar.StringUnregister(script), S_OK);
  EXPECT_EQ(registry_tree(HKEY_CLASSES_ROOT, u"Shared", "S"),
            (Lines{"S", "S\\Other", "S\\Other [] = s 'kept'", "S\\Plain", "S\\Plain [] = s 'p Test'",
                   "S\\Plain [Keep] = d 0x0000000C", "S\\Plain\\Foreign", "S\\Plain\\Foreign [] = s 'f'"}));
  EXPECT_TRUE(registry_tree(HKEY_CLASSES_ROOT, u"Mine", "M").empty());
  EXPECT_TRUE(registry_tree(HKEY_LOCAL_MACHINE, u"Software\\Test", "T").empty());
  RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Shared\\Plain\\Foreign");
  // With the foreign subkey gone, Plain is removed together with Keep, so NoRemove on a value does
  // not hold its key. The run also succeeds although Mine and Test are already gone.
  ASSERT_EQ(registrar.StringUnregister(script), S_OK);
  EXPECT_EQ(registry_tree(HKEY_CLASSES_ROOT, u"Shared", "S"), (Lines{"S", "S\\Other", "S\\Other [] = s 'kept'"}));
}

TEST(AtlRegistrar, AScriptThatCannotBeReadChangesNothing) {
  // Each script opens with a valid block that would create A. Finding no A afterwards shows that
  // the whole text is checked before anything is written. Among the bad values, 0x100000000 is one
  // more than 32 bits hold, and '012' has half a byte left over.
  const char16_t* bad[] = {
      u"HKCR { A = s 'x' } HKCR { B = s 'y' ",          // no closing brace
      u"HKCR { A = s 'x' } HKCR { B = s 'y }",          // open quote
      u"HKCR { A = s 'x' } HKCR { B = s '%NOBODY%' }",  // a replacement not given
      u"HKCR { A = s 'x' } HKCR { B = d '0x100000000' }",
      u"HKCR { A = s 'x' } HKCR { B = d 'ten' }",
      u"HKCR { A = s 'x' } HKCR { B = b '0G' }",
      u"HKCR { A = s 'x' } HKCR { B = b '012' }",
      u"HKCR { A = s 'x' } HKCR { B = q 'x' }",
      u"HKCR { A = s 'x' } HKCU { val B = s 'x' }",     // a value needs a key
      u"HKCR { A = s 'x' } HKEY_USERS { B }",
      u"HKCR { A = s 'x' } HKCR { = }",
  };
  const Lines before = registry_tree(HKEY_CLASSES_ROOT, u"", "HKCR");
  for (const char16_t* script : bad) {
    // A new registrar for each script has no replacements, so %NOBODY% cannot be resolved.
    EXPECT_EQ(CRegObject().StringRegister(script), E_FAIL) << narrow(script);
    EXPECT_EQ(registry_tree(HKEY_CLASSES_ROOT, u"", "HKCR"), before) << narrow(script);
  }
  // One brace here and 70 from the loop are matched by 71 closing ones. The text is balanced, so
  // the refusal is about its depth.
  std::u16string deep = u"HKCR {";
  for (int i = 0; i < 70; ++i) deep += u" K {";
  for (int i = 0; i < 71; ++i) deep += u" }";
  EXPECT_EQ(CRegObject().StringRegister(deep.c_str()), E_FAIL);
}

// A junction whose class has a server: the server's folder, started with the junction's list,
// answers for the names and items below it.
TEST(AtlServer, AJunctionBindsToItsServersFolder) {
  HMODULE server = load_server();
  ASSERT_NE(server, nullptr);
  ASSERT_EQ(call(server, "DllRegisterServer"), S_OK);
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  // The second class id is the server's folder; the names appended after it are for that folder to
  // parse.
  const std::u16string junction = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{7D1C0A12-3B6E-4F2A-9C41-5E0D6B7A2210}";
  std::u16string name = junction + u"\\Stone\\Grey";
  LPITEMIDLIST list = nullptr;
  // Asks for two attributes; the server's folder keeps only SFGAO_FOLDER.
  ULONG eaten = 0, attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM;
  ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, name.data(), &eaten, &list, &attributes), S_OK);
  // The count covers the whole name, including the junction part that the server never sees.
  EXPECT_EQ(eaten, name.size());
  EXPECT_EQ(attributes, ULONG(SFGAO_FOLDER));
  STRRET shown{};
  WCHAR text[MAX_PATH];
  ASSERT_EQ(desktop->GetDisplayNameOf(list, SHGDN_FORPARSING, &shown), S_OK);
  StrRetToBufW(&shown, list, text, MAX_PATH);
  // The bar is put in by the server's folder. The names after it show that it received only the
  // items below the junction.
  EXPECT_EQ(std::u16string(text), junction + u"|/Stone/Grey");
  IShellFolder* below = nullptr;
  ASSERT_EQ(desktop->BindToObject(list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&below)), S_OK);
  // A list with nothing but its terminator stands for the folder itself.
  BYTE empty[2] = {0, 0};
  ASSERT_EQ(below->GetDisplayNameOf(reinterpret_cast<LPCITEMIDLIST>(empty), SHGDN_NORMAL, &shown), S_OK);
  StrRetToBufW(&shown, nullptr, text, MAX_PATH);
  // Now the names stand before the bar, because binding made them part of the folder's own name.
  EXPECT_EQ(std::u16string(text), junction + u"\\Stone\\Grey|");
  below->Release();
  ILFree(list);
  // The server refuses a name: so does the desktop.
  std::u16string missing = junction + u"\\missing";
  EXPECT_EQ(desktop->ParseDisplayName(nullptr, nullptr, missing.data(), nullptr, &list, nullptr), E_INVALIDARG);
  // The pointer still held the freed list before the call, so null shows that the failed parse
  // reset it.
  EXPECT_EQ(list, nullptr);
  ASSERT_EQ(call(server, "DllUnregisterServer"), S_OK);
  // The library is still loaded, but without its registration the junction no longer leads to it.
  EXPECT_NE(desktop->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &list, nullptr), S_OK);
  desktop->Release();
  FreeLibrary(server);
}

// A registration that names no usable server.
TEST(AtlServer, ActivationFailsForAServerThatCannotServe) {
  // Must stay the same id as in the key text below.
  const CLSID someClass = {0x7D1C0A14, 0x3B6E, 0x4F2A, {0x9C, 0x41, 0x5E, 0x0D, 0x6B, 0x7A, 0x22, 0x10}};
  const char16_t* key = u"CLSID\\{7D1C0A14-3B6E-4F2A-9C41-5E0D6B7A2210}\\InprocServer32";
  WCHAR platform[MAX_PATH] = {};
  ASSERT_NE(GetModuleHandleW(u"ovwin32.dll"), nullptr);
  GetModuleFileNameW(GetModuleHandleW(u"ovwin32.dll"), platform, MAX_PATH);
  struct Case {
    const char16_t* server;
    HRESULT result;
  } cases[] = {{u"C:\\Nowhere\\missing.dll", CO_E_DLLNOTFOUND}, {platform, CO_E_ERRORINDLL}};
  // Each round overwrites the same value. The first path has no file behind it; the second names a
  // library that is already loaded, so the failure there comes after the loading step.
  for (const Case& c : cases) {
    write_key(key, c.server);
    IUnknown* object = nullptr;
    EXPECT_EQ(CoCreateInstance(someClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)), c.result)
        << narrow(c.server);
    EXPECT_EQ(object, nullptr);
  }
  // The in-process registration from the loop is still there, and a request for a local server
  // does not fall back on it.
  IUnknown* object = nullptr;
  EXPECT_EQ(CoCreateInstance(someClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);  // only in-process servers are registered here
}
