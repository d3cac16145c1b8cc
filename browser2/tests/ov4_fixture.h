#pragma once
// An installation of the plug-in in the test's drive folder: its root in the machine's registry,
// string tables in Languages\ (UTF-16 with the byte-order mark, as they ship), the English
// resource library copied from the staged installation, and the application object made over it
// as the plug-in's initialisation makes it.
#include <browser2/OV4.h>
#include <browser2/Utility.h>
#include <nkt/registry.h>
#include <win32/paths.h>
#include <win32/text.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ov4test {

// A Windows path (or any text) as an AutoLISP string.
inline std::string lisp_string(const std::u16string& text) {
  std::string out = "\"";
  for (char c : utf16_to_utf8(text)) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out + "\"";
}
// A host path as an AutoLISP string of its Windows path.
inline std::string lisp_path(const std::string& host) { return lisp_string(ovw_windows_path(host)); }

inline const WCHAR kRoot[] = u"C:\\Program Files\\Orvista";

inline std::string host(const std::u16string& windowsPath) { return ovw_host_path(windowsPath); }

inline void write_utf16(const std::u16string& windowsPath, const std::u16string& text, bool bom = true) {
  std::filesystem::create_directories(std::filesystem::path(host(windowsPath)).parent_path());
  std::ofstream out(host(windowsPath), std::ios::binary | std::ios::trunc);
  if (bom) out << "\xFF\xFE";
  for (char16_t c : text) out << char(c & 0xFF) << char(c >> 8);
}

inline void write_text(const std::u16string& windowsPath, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(host(windowsPath)).parent_path());
  std::ofstream(host(windowsPath), std::ios::binary | std::ios::trunc) << text;
}

// A string table of (id, text) entries; each text is stored after its id and ": ", as the tables
// write them.
inline void write_table(const std::u16string& windowsPath, const std::vector<std::pair<int, std::u16string>>& entries) {
  std::u16string xml = u"<xml>\r\n";
  for (const auto& e : entries) {
    const std::u16string id = CNKTString(std::to_string(e.first).c_str()).Wide();
    xml += u"\t<string id=\"" + id + u"\" localized=\"" + id + u": " + e.second + u"\"/>\r\n";
  }
  write_utf16(windowsPath, xml + u"</xml>\r\n");
}

inline std::u16string root_path(const std::u16string& rest) { return std::u16string(kRoot) + u"\\" + rest; }

// The English resource library: the staged installation's, or the one just built for a program
// that stages no installation.
inline std::string english_library() {
#ifdef OV4_1033_MODULE
  return OV4_1033_MODULE;
#else
  return std::string(OV3_INSTALL_TREE_DIR) + "/Languages/libOV4_1033.so";
#endif
}

// The installation's root in the registry, and the English resource library in Languages\.
inline void install(bool withResources = true) {
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, OV4_PATHS_KEY, u"ROOT", kRoot);
  // The shell support library reads the installation from the libraries' paths, as installed.
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths", u"ROOT", kRoot);
  std::filesystem::create_directories(host(root_path(u"Languages")));
  if (withResources) {
    // Put in place as a new file: a process that still has the old one loaded keeps reading it
    // as it was (written over in place, its loaded pages would change under it).
    const std::string target = host(root_path(u"Languages\\libOV4_1033.so"));
    std::filesystem::copy_file(english_library(), target + ".new", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(target + ".new", target);
  }
}

// The user's language, under the user's and the machine's key.
inline void language(const WCHAR* id) {
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, OV4_REG_ROOT_KEY, u"LanguageID", id);
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"LanguageID", id);
}

// A German table of command names for every id of the range 90000 to 90118, the ids the loader
// keeps for its own commands among them.
inline std::map<int, std::u16string> german_names() {
  std::map<int, std::u16string> names;
  for (int id = 90000; id <= 90118; ++id) names[id] = u"ov4_de_" + std::u16string(CNKTString(std::to_string(id).c_str()).Wide());
  names[90002] = u"ov4_strahlverfolgung";
  names[90005] = u"ov4_anhalten";
  names[90118] = u"ov4_leerbefehl";
  names[90067] = u"ov4_laden";
  return names;
}
inline void write_german_table(const std::u16string& root) {
  std::vector<std::pair<int, std::u16string>> entries;
  for (const auto& [id, name] : german_names()) entries.emplace_back(id, name);
  write_table(root + u"\\Languages\\OV4_1031.xml", entries);
}

// The application object over the installation, its locale and tables set up as at initialisation
// (without the resource library, for a program that never loads the plug-in's resources).
struct AppObject {
  explicit AppObject(const std::vector<std::pair<int, std::u16string>>& english, bool withResources = true) {
    install(withResources);
    write_table(root_path(u"Languages\\OV4_1033.xml"), english);
    OV4SetModuleHandle(GetModuleHandleW(nullptr));
    g_pOV4 = new COV4;
    g_pOV4->ExtractLocaleId();
    g_pOV4->InitializeLocalizedResources();
    g_pOV4->Ov4StringTableInit();
  }
  ~AppObject() {
    delete g_pOV4;
    g_pOV4 = nullptr;
  }
  AppObject(const AppObject&) = delete;
  AppObject& operator=(const AppObject&) = delete;
};

}  // namespace ov4test
