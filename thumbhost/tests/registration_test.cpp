// The module as the shell registers and loads it: its classes, the content file type and the data
// handlers of the other file types, what unregistering leaves, and when it may unload.
#include "Handlers.h"

#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/registry.h>

#include <gtest/gtest.h>

namespace {

// Loads the built module as the shell would, calls its exported entry points by name and compares
// the registry with what registration should have written. value_of reads one value under
// HKEY_CLASSES_ROOT and returns marker texts for a missing key or value, so a check can tell
// absence from an empty string. The single test runs in a fixed order: register, compare, create
// and release an object to watch the unload answer, unregister, compare again, and free the module
// last.
std::u16string value_of(const std::u16string& key, const WCHAR* name = nullptr) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return u"<no key>";
  WCHAR text[MAX_PATH] = {};
  // Holding back one character of the zeroed buffer keeps the text terminated even when the stored
  // value is not.
  DWORD size = sizeof text - 2, type = 0;
  const LONG read = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(opened);
  return read == ERROR_SUCCESS ? std::u16string(text) : u"<no value>";
}

// The cast checks nothing: F has to match the real signature of the export. The step through void*
// avoids a direct cast between unrelated function pointer types.
template <class F>
F entry(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

TEST(ThumbhostModule, RegistersItsClassesAndFileTypesAndUnloadsWhenNothingIsLeft) {
  const std::u16string path = ovw_windows_path(THUMBHOST_MODULE);
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  ASSERT_EQ(entry<HRESULT (*)()>(module, "DllRegisterServer")(), S_OK);
  const std::u16string tip = u"{654AF23E-5960-4B17-A9FB-70BB7950C605}", thumb = u"{6999F3FF-9BB8-4229-B996-6DAB9AE00E7D}",
                       data = u"{DC6FD22A-CDE6-4064-8C38-EC1D71121665}";
  // A null name stands for the key's default value.
  struct Expected {
    std::u16string key;
    const WCHAR* name;
    std::u16string value;
  } expected[] = {
      {u".rpc", nullptr, u"RichPhotorealContent"},
      {u"RichPhotorealContent", nullptr, u"Rich Photoreal Content"},
      {u"RichPhotorealContent\\DefaultIcon", nullptr, path + u",0"},
      {u"RichPhotorealContent\\PersistentHandler", nullptr, u"{098f2470-bae0-11cd-b579-08002b30bfeb}"},
      {u"RichPhotorealContent\\shellex\\{00021500-0000-0000-C000-000000000046}", nullptr, tip},
      {u"RichPhotorealContent\\shellex\\{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}", nullptr, thumb},
      {u"RichPhotorealContent\\shellex\\DataHandler", nullptr, data},
      {u"lnkfile\\shellex\\DataHandler", nullptr, data},
      {u".jpeg\\shellex\\DataHandler", nullptr, data},
      {u"thumbhost.RPCQueryInfo\\CurVer", nullptr, u"thumbhost.RPCQueryInfo.1"},
      {u"Thumbhost.RPCExtractImage.1\\CLSID", nullptr, thumb},
      {u"CLSID\\" + data, nullptr, u"RPCDataHandler Class"},
      {u"CLSID\\" + thumb + u"\\InprocServer32", nullptr, path},
      {u"CLSID\\" + thumb + u"\\InprocServer32", u"ThreadingModel", u"Apartment"},
      {u"CLSID\\" + tip + u"\\TypeLib", nullptr, u"{0846E3B1-ADF8-451C-A80C-643B9B99E2EF}"},
      {u"TypeLib\\{0846E3B1-ADF8-451C-A80C-643B9B99E2EF}\\1.0", nullptr, u"thumbhost 1.0 Type Library"},
  };
  // EXPECT lets the loop go on, so one run reports each wrong entry with its key.
  for (const Expected& e : expected) EXPECT_EQ(value_of(e.key, e.name), e.value) << utf16_to_utf8(e.key);

  // An object of the module keeps it loaded.
  IClassFactory* factory = nullptr;
  ASSERT_EQ(entry<LPFNGETCLASSOBJECT>(module, "DllGetClassObject")(CLSID_RPCQueryInfo, IID_IClassFactory,
                                                                    reinterpret_cast<void**>(&factory)),
            S_OK);
  IQueryInfo* info = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IQueryInfo, reinterpret_cast<void**>(&info)), S_OK);
  // With the factory gone, the S_FALSE below is owed to `info` alone.
  factory->Release();
  auto canUnload = entry<HRESULT (*)()>(module, "DllCanUnloadNow");
  EXPECT_EQ(canUnload(), S_FALSE);
  info->Release();
  EXPECT_EQ(canUnload(), S_OK);

  // Unregistering takes the classes away and leaves the file types.
  ASSERT_EQ(entry<HRESULT (*)()>(module, "DllUnregisterServer")(), S_OK);
  EXPECT_EQ(value_of(u"CLSID\\" + thumb), u"<no key>");
  EXPECT_EQ(value_of(u"thumbhost.RPCQueryInfo"), u"<no key>");
  EXPECT_EQ(value_of(u"Thumbhost.RPCDataHandler.1"), u"<no key>");
  EXPECT_EQ(value_of(u".rpc"), u"RichPhotorealContent");
  EXPECT_EQ(value_of(u"RichPhotorealContent\\shellex\\DataHandler"), data);
  EXPECT_EQ(value_of(u"lnkfile\\shellex\\DataHandler"), data);
  // Comes last, since `canUnload` and the other entry points are code inside the module.
  FreeLibrary(module);
}

}  // namespace
