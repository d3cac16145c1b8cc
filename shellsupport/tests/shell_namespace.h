#pragma once
// The content-library namespace as the shell reaches it in these tests: the extension itself,
// registered under its junction's class and started from the build's installation tree, over
// plant and material library files in the sandbox's library folders.
#include "ov_test_files.h"

#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <ov4_nse3/ItemData.h>

#include <win32/paths.h>
#include <win32/registry.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace ss_test {

inline const WCHAR kPathsKey[] = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths";

inline void touch(const std::string& name) {
  std::filesystem::create_directories(std::filesystem::path(ov_test::host(name)).parent_path());
  ov_test::save(ov_test::host(name), {});
}

// The installation's folder in the common application data.
inline std::u16string common_data_folder() {
  WCHAR common[MAX_PATH] = {};
  NKTGetSpecialFolderPath(nullptr, common, NKT_FOLDER_COMMON_APPDATA, true);
  return std::u16string(common) + u"\\Orvista";
}

// The extension found by the shell for the junction's class, its installation root the staged one.
inline void stage_namespace() {
  const std::u16string root = ovw_windows_path(OV4NSE_INSTALL_ROOT);
  CNKTRegistry registry;
  registry.WriteString(HKEY_LOCAL_MACHINE, kPathsKey, u"ROOT", root.c_str());
  registry.WriteString(HKEY_LOCAL_MACHINE, kPathsKey, u"UNI", (root + u"\\").c_str());
  const std::u16string module = ovw_windows_path(OV4_NSE3_MODULE);
  registry.WriteString(HKEY_CLASSES_ROOT, u"CLSID\\{C60E5934-92E5-4480-BC05-B1DA38AFDF49}\\InprocServer32", nullptr,
                       module.c_str());
  // The installation's folder of shared data, in which the extension keeps its thumbnail cache.
  std::filesystem::create_directories(ovw_host_path(common_data_folder()));
}

// Two plant libraries of the user's and one internal one; one material library.
inline void stage_libraries() {
  CNKTRegistry registry;
  for (HKEY key : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    registry.WriteString(key, kPathsKey, u"UserLibraries", u"C:\\User Libraries");
    registry.WriteString(key, kPathsKey, u"InternalLibraries", u"C:\\Internal");
  }
  touch("User Libraries/Oak Trees.plib");
  touch("User Libraries/Shrubs.plib");
  touch("User Libraries/Stone.mlib");
  touch("Internal/Secret.plib");
}

// One namespace item as the extension writes it.
inline std::vector<BYTE> item(const char* text, MYPIDLTYPE kind, MYLIBRARYTYPE library, MYOBJECTTYPE object) {
  WIN32_FIND_DATAW find{};
  const UINT size = ov4item::allocation_size(text, kind, find);
  std::vector<BYTE> bytes(size, 0);
  ov4item::write(bytes.data(), size, text, kind, find, library, object);
  bytes.resize(ov4item::cb_of(reinterpret_cast<LPCITEMIDLIST>(bytes.data())));
  return bytes;
}

// A list of the items, in shell memory, with a foreign item in front when asked (the junction's
// own items that stand before the namespace's in an absolute list).
inline LPITEMIDLIST list(std::initializer_list<std::vector<BYTE>> items, bool foreignHead = false) {
  std::vector<BYTE> bytes;
  if (foreignHead) {
    const std::u16string name = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
    const USHORT cb = USHORT(2 + (name.size() + 1) * 2);
    bytes.push_back(BYTE(cb & 0xFF));
    bytes.push_back(BYTE(cb >> 8));
    for (char16_t c : name) bytes.push_back(BYTE(c & 0xFF)), bytes.push_back(BYTE(c >> 8));
    bytes.push_back(0), bytes.push_back(0);
  }
  for (const auto& one : items) bytes.insert(bytes.end(), one.begin(), one.end());
  bytes.push_back(0), bytes.push_back(0);
  auto* out = static_cast<BYTE*>(CoTaskMemAlloc(bytes.size()));
  std::memcpy(out, bytes.data(), bytes.size());
  return reinterpret_cast<LPITEMIDLIST>(out);
}

}  // namespace ss_test
