// The extension registers itself as a folder under My Computer with its classes, file types and
// handlers, and unregisters down to the keys other software shares.
#include "nse_install.h"

#include <gtest/gtest.h>
#include <ov_test_registry.h>
#include <win32/files.h>
#include <win32/kernel.h>
#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/shell.h>
#include <win32/shobjidl.h>
#include <win32/system_version.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

HMODULE load_installed_module() {
  nse_test::set_root();
  ov_test::save(ov_test::host("Orvista/OV4Resources.dll"), {0});
  ov_test::save(ov_test::host("Orvista/nse_iei.ov4"), {0});
  nse_test::write_english();
  return LoadLibraryW(ovw_windows_path(OV4_NSE3_MODULE).c_str());
}

HRESULT call(HMODULE module, const char* name) {
  auto entry = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return entry ? entry() : E_FAIL;
}

std::string narrow(const WCHAR* text) { return ov_test::narrow(text, std::char_traits<char16_t>::length(text)); }

// What the extension touches: the classes and the shell's keys of the machine.
Lines registry() {
  Lines lines = ov_test::registry_tree(HKEY_CLASSES_ROOT, u"", "HKCR");
  const Lines shell = ov_test::registry_tree(HKEY_LOCAL_MACHINE, u"Software\\Microsoft", "HKLM\\Software\\Microsoft");
  lines.insert(lines.end(), shell.begin(), shell.end());
  return lines;
}

// A tree of tests/data with the module's file put in for "%MODULE%" and its folder for "%FOLDER%".
Lines golden(const char* name, const std::string& module) {
  std::ifstream in(std::string(OV_TEST_DATA_DIR) + "/" + name);
  const std::string folder = module.substr(0, module.rfind('\\'));
  Lines lines;
  for (std::string line; std::getline(in, line);) {
    for (size_t at; (at = line.find("%MODULE%")) != std::string::npos;) line.replace(at, 8, module);
    for (size_t at; (at = line.find("%FOLDER%")) != std::string::npos;) line.replace(at, 8, folder);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::u16string common_folder() {
  WCHAR common[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common);
  return common;
}

}  // namespace

TEST(NseRegistration, WritesItsTreeAndUnregistersDownToTheSharedKeys) {
  CreateDirectoryW((common_folder() + u"\\Orvista").c_str(), nullptr);
  HMODULE module = load_installed_module();
  ASSERT_NE(module, nullptr);
  WCHAR file[MAX_PATH];
  GetModuleFileNameW(module, file, MAX_PATH);
  EXPECT_EQ(registry(), golden("unregistered_tree.txt", narrow(file)));  // the fresh registry

  ASSERT_EQ(call(module, "DllRegisterServer"), S_OK);
  EXPECT_EQ(registry(), golden("registered_tree.txt", narrow(file)));
  for (const WCHAR* folder : {u"Objects", u"RPCs", u"Favorites", u"User Libraries", u"Images"})
    EXPECT_NE(GetFileAttributesW((common_folder() + u"\\Orvista\\" + folder).c_str()), INVALID_FILE_ATTRIBUTES) << narrow(folder);
  // Registered again: the same tree.
  ASSERT_EQ(call(module, "DllRegisterServer"), S_OK);
  EXPECT_EQ(registry(), golden("registered_tree.txt", narrow(file)));

  ASSERT_EQ(call(module, "DllUnregisterServer"), S_OK);
  EXPECT_EQ(registry(), golden("left_after_unregistering.txt", narrow(file)));
  FreeLibrary(module);
}

// The golden tree is that of version 5.1: 5.0 adds the web view of the shells before it.
TEST(NseRegistration, OlderShellsGetTheWebViewKeys) {
  ovw::set_windows_version(5, 0, VER_PLATFORM_WIN32_NT);
  HMODULE module = load_installed_module();
  ASSERT_NE(module, nullptr);
  ASSERT_EQ(call(module, "DllRegisterServer"), S_OK);
  WCHAR windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  EXPECT_EQ(ov_test::registry_tree(HKEY_CLASSES_ROOT, u"CLSID\\{C60E5934-92E5-4480-BC05-B1DA38AFDF49}\\shellex", "X"),
            (Lines{"X", "X\\ExtShellFolderViews", "X\\ExtShellFolderViews\\{5984FFE0-28D4-11CF-AE66-08002B2E1262}",
                   "X\\ExtShellFolderViews\\{5984FFE0-28D4-11CF-AE66-08002B2E1262} [PersistMoniker] = s 'file://" +
                       narrow(windows) + "\\web\\folder.htt'",
                   "X\\ExtShellFolderViews\\{8BEBB290-52D0-11d0-B7F4-00C04FD706EC}",
                   "X\\ExtShellFolderViews\\{8BEBB290-52D0-11d0-B7F4-00C04FD706EC} [Attributes] = d 0x60000000",
                   "X\\ExtShellFolderViews\\{8BEBB290-52D0-11d0-B7F4-00C04FD706EC} [ISV] = e "
                   "'{8BEBB290-52D0-11d0-B7F4-00C04FD706EC}'"}));
  // Unregistering takes the web view with the junction's class.
  ASSERT_EQ(call(module, "DllUnregisterServer"), S_OK);
  HKEY gone = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{C60E5934-92E5-4480-BC05-B1DA38AFDF49}", 0, KEY_READ, &gone), ERROR_SUCCESS);
  FreeLibrary(module);
}
