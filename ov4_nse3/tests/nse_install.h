#pragma once
// An installation of the extension in the test's sandbox: the machine "ROOT" at C:\Orvista and the
// string files and dictionaries the extension reads from its Languages folder, written as they ship
// (UTF-16 with a byte-order mark).
#include "ov_test_files.h"

#include <nkt/file_utils.h>
#include <nkt/registry.h>

#include <win32/paths.h>
#include <win32/registry.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

namespace nse_test {

// Writes a UTF-16 LE text file with its mark below C:\.
inline void write_utf16(const std::string& name, const std::u16string& text) {
  std::filesystem::create_directories(std::filesystem::path(ov_test::host(name)).parent_path());
  std::vector<unsigned char> bytes = {0xFF, 0xFE};
  for (char16_t c : text) bytes.push_back(c & 0xFF), bytes.push_back(c >> 8);
  ov_test::save(ov_test::host(name), bytes);
}

inline void set_root() {
  std::filesystem::create_directories(ov_test::host("Orvista/Languages"));
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths", u"ROOT",
                             u"C:\\Orvista\\");
}

// The string file of a language with the given ids.
inline void write_strings(int language, std::initializer_list<std::pair<int, std::u16string>> strings) {
  std::u16string xml = u"<xml>\r\n";
  for (const auto& [id, text] : strings) {
    std::u16string number;
    for (char c : std::to_string(id)) number += char16_t(c);
    xml += u"\t<string id=\"" + number + u"\" localized=\"" + number + u": " + text + u"\"/>\r\n";
  }
  xml += u"</xml>\r\n";
  write_utf16("Orvista/Languages/ov4_nse_" + std::to_string(language) + ".xml", xml);
}

inline void write_dictionary(int language, std::initializer_list<std::pair<std::u16string, std::u16string>> entries) {
  std::u16string xml = u"<xml>\r\n";
  for (const auto& [english, localized] : entries)
    xml += u"\t<entry english=\"" + english + u"\" localized=\"" + localized + u"\"/>\r\n";
  xml += u"</xml>\r\n";
  write_utf16("Orvista/Languages/ov4_content_dictionary_" + std::to_string(language) + ".xml", xml);
}

inline void set_language(const WCHAR* id) {
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Settings",
                             u"LanguageID", id);
}

// The English names the item texts and Type column use.
inline void write_english() {
  write_strings(1033, {{0, u"Materials"}, {1, u"Plants"}, {2, u"Lights"}, {3, u"RPC Content"},
                       {30, u"Material Folder"}, {40, u"Material Library"}, {50, u"Material Group"},
                       {60, u"Material"}, {31, u"Plant Folder"}, {41, u"Plant Library"}, {61, u"Plant"},
                       {70000, u"Orvista"}});
}

// The common application data's "Orvista\Favorites" folder, made.
inline std::u16string favorites_folder() {
  WCHAR common[MAX_PATH] = {};
  NKTGetSpecialFolderPath(nullptr, common, NKT_FOLDER_COMMON_APPDATA, false);
  std::u16string folder = common;
  while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  folder += u"\\Orvista\\Favorites";
  std::filesystem::create_directories(ovw_host_path(folder));
  return folder;
}

#ifdef TEST_NAMESPACE
// The test namespace folder answers for the junction's class, so that paths below the junction
// parse through the desktop.
inline bool register_test_namespace() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{C60E5934-92E5-4480-BC05-B1DA38AFDF49}\\InprocServer32", 0, nullptr, 0,
                      KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const std::u16string module = ovw_windows_path(TEST_NAMESPACE);
  const LONG set = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                                  DWORD((module.size() + 1) * 2));
  RegCloseKey(key);
  return set == ERROR_SUCCESS;
}
#endif

}  // namespace nse_test
