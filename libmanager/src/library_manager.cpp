// The library manager's run: language, string tables, installing the library file and opening it
// in the content libraries.
#include "library_manager.h"

#include <nkt/registry.h>
#include <nkt/string_table_pair.h>
#include <nkt/wide_string.h>
#include <shellsupport/OV4ShellUtilities.h>
#include <win32/files.h>
#include <win32/messagebox.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <strings.h>

namespace {

const WCHAR kVersionKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\";
const WCHAR kPathsKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Paths";
const WCHAR kLibraryPathsKey[] = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths";

// The language files carry their texts under these numbers, so a value changed here must change
// there too.
enum : UINT {
  kCaption = 95000,
  kNoLibraryFolder = 95001,
  kReplaceOlder = 95002,
  kCopyFailed = 95003,
  kNoLibrary = 95004,
  kNoRoot = 95005,
  kNoItemList = 95006,
  kInstall = 95007,
};

// The program's 8-bit texts meet the window layer's wide calls here (ANSI code page both ways).
std::u16string wide(const std::string& text) { return std::u16string(CNKTString(text.c_str()).Wide()); }
std::string ansi(const WCHAR* text) { return std::string(CNKTString(text).Ansi()); }

// Leaves out untouched on failure, so a caller may try a second root with the same variable.
bool read_string(HKEY root, const WCHAR* key, const WCHAR* name, std::string& out) {
  CNKTRegistry registry;
  CNKTString text;
  if (!registry.ReadString(root, key, name, text)) return false;
  out = text.Ansi();
  return true;
}

// A file, not a folder.
bool is_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  // A missing path and a folder both answer false.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The text with each "%s" replaced by the next argument and "%%" by "%"; nothing else in a text
// from the language files is read as a format.
std::string format_text(const std::string& format, std::initializer_list<std::string> arguments) {
  std::string out;
  auto next = arguments.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    // Only the format is scanned, so a "%s" inside an inserted file name stays as it is. With one
    // argument "%s to %s" ends after "to ", since a missing argument adds nothing, and surplus
    // arguments are ignored. A lone "%" at the end is copied.
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      if (next != arguments.end()) out += *next++;
      ++i;
    } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// The file's last-write time in whole seconds of calendar time; false when it cannot be found or
// lies before 1970.
bool last_write_seconds(const std::string& path, int64_t& seconds) {
  WIN32_FIND_DATAW find{};
  HANDLE handle = FindFirstFileW(wide(path).c_str(), &find);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // The data is already in find, so the search handle can be closed at once.
  FindClose(handle);
  // The time is a count of 100-nanosecond steps in two 32-bit halves. The high half is widened
  // before the shift, because shifting a 32-bit value by 32 is undefined.
  const uint64_t ticks = (uint64_t(find.ftLastWriteTime.dwHighDateTime) << 32) | find.ftLastWriteTime.dwLowDateTime;
  // Ten million steps make a second. The fraction is dropped, so two times within the same second
  // compare as equal.
  const int64_t since1601 = int64_t(ticks / 10000000u);
  constexpr int64_t kUnixEpoch = 11644473600;  // seconds from 1601 to 1970
  if (since1601 < kUnixEpoch) return false;
  seconds = since1601 - kUnixEpoch;
  return true;
}

}  // namespace

// Only the part after the last dot counts: "e.mlib.bak" gives "bak" and -1, and a bare "mlib" has
// no dot and gives -1 too.
int LibraryContentType(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) return -1;
  const std::string extension = fileName.substr(dot + 1);
  const struct {
    const char* extension;
    int type;
  } kTypes[] = {{"mlib", 0}, {"plib", 5}, {"llib", 1}};
  for (const auto& t : kTypes)
    if (strcasecmp(extension.c_str(), t.extension) == 0) return t.type;
  return -1;
}

COV4LibManagerApp::COV4LibManagerApp() : CWinApp(u"OV4LibManager") {}

COV4LibManagerApp::~COV4LibManagerApp() { delete m_pStringTables; }

BOOL COV4LibManagerApp::InitInstance() {
  ReadLanguageId();
  if (!LoadStringTables())
    MessageBoxA(nullptr, "OV4 String tables missing!", "Orvista Library Manager", MB_OK | MB_ICONWARNING);
  InstallLibrary();
  return FALSE;
}

// The user's own setting goes before the machine's. Without either the id keeps its initial 1033.
void COV4LibManagerApp::ReadLanguageId() {
  std::string text;
  if (read_string(HKEY_CURRENT_USER, kVersionKey, u"LanguageID", text)) {
    // Text that does not start with a number gives 0, and LoadStringTables then falls back to the
    // English file unless there is an OV4_0.xml.
    m_nLanguageId = std::atoi(text.c_str());
  } else if (read_string(HKEY_LOCAL_MACHINE, kVersionKey, u"LanguageID", text)) {
    // Copied for the next run; this one stays in English.
    CNKTRegistry().WriteString(HKEY_CURRENT_USER, kVersionKey, u"LanguageID", wide(text).c_str());
  }
}

// Loads the localized table with the English one as its partner. Either file can stand in for the
// other: with id 1031 and only OV4_1033.xml present, that file is loaded as both. It fails when
// neither exists.
bool COV4LibManagerApp::LoadStringTables() {
  std::string root;
  if (!read_string(HKEY_LOCAL_MACHINE, kPathsKey, u"ROOT", root)) return false;
  const std::string folder = root + "\\Languages\\";
  std::string localized = folder + "OV4_" + std::to_string(m_nLanguageId) + ".xml";
  std::string english = folder + "OV4_1033.xml";
  if (!is_file(localized)) {
    if (!is_file(english)) return false;
    localized = english;
  }
  if (!is_file(english)) english = localized;
  // Frees the pair of an earlier call, so the method can be called again.
  delete m_pStringTables;
  m_pStringTables = new CNKTStringTablePair;
  if (!m_pStringTables->Load(wide(localized).c_str(), wide(english).c_str()) || !m_pStringTables->IsLoaded()) {
    delete m_pStringTables;
    // GetString tests this pointer, so it must not keep pointing at the deleted pair.
    m_pStringTables = nullptr;
    return false;
  }
  return true;
}

std::string COV4LibManagerApp::GetString(UINT id) {
  if (!m_pStringTables) return "???";
  return ansi(m_pStringTables->GetString(id).Wide());
}

int COV4LibManagerApp::ShowMessage(const std::string& text, UINT flags) {
  return MessageBoxA(nullptr, text.c_str(), GetString(kCaption).c_str(), flags);
}

// Works in a fixed order: check the kind, find the user's folder, ask, copy, open. The first
// argument is at index 1, as index 0 holds the program's name.
void COV4LibManagerApp::InstallLibrary() {
  if (m_arguments.size() < 2 || m_arguments[1].IsEmpty()) return;
  const std::string source = ansi(m_arguments[1].GetString());
  // Either separator ends a folder, so the name never names a folder below or above the library
  // folder.
  const size_t slash = source.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
  // A file that is no library is refused before anything is copied.
  if (LibraryContentType(name) < 0) {
    ShowMessage(GetString(kNoLibrary), MB_OK | MB_ICONERROR);
    return;
  }
  std::string folder;
  if (!read_string(HKEY_CURRENT_USER, kLibraryPathsKey, u"UserLibraries", folder) || folder.empty()) {
    ShowMessage(GetString(kNoLibraryFolder), MB_OK | MB_ICONERROR);
    return;
  }
  // The registry value may end in a backslash; "C:\User Libraries\" and "C:\User Libraries" then
  // give the same destination.
  if (folder.back() == '\\') folder.pop_back();
  const std::string destination = folder + "\\" + name;
  bool copy = false;
  if (is_file(destination)) {
    // Replacing is offered only when both times can be read and the source is later. Starting the
    // installed file itself compares equal times, so it is opened without a question.
    int64_t sourceTime = 0, installedTime = 0;
    if (last_write_seconds(source, sourceTime) && last_write_seconds(destination, installedTime) &&
        sourceTime > installedTime)
      copy = ShowMessage(format_text(GetString(kReplaceOlder), {name}), MB_YESNO | MB_ICONQUESTION) == IDYES;
  } else {
    // No ends the run here, because no installed copy exists to open. No to the replacement
    // question above goes on and opens the older copy.
    if (ShowMessage(format_text(GetString(kInstall), {name}), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    copy = true;
  }
  // FALSE allows an installed copy to be overwritten. A failed copy is reported and the run still
  // goes on to open the library.
  if (copy && !CopyFileW(wide(source).c_str(), wide(destination).c_str(), FALSE))
    ShowMessage(format_text(GetString(kCopyFailed), {source, destination}), MB_OK | MB_ICONERROR);
  ShowLibraryInExplorer(name);
}

// Turns the file name into a path in the content libraries, "Oak Trees.plib" becoming "Oak Trees"
// below the root of type 5, and opens Explorer there. Each failure shows its own message and
// returns false.
bool COV4LibManagerApp::ShowLibraryInExplorer(const std::string& fileName) {
  const int type = LibraryContentType(fileName);
  if (type < 0) {
    ShowMessage(GetString(kNoLibrary), MB_OK | MB_ICONERROR);
    return false;
  }
  std::string root = COV4ShellUtilities::GetRootPathA(type);
  if (root.empty()) {
    ShowMessage(GetString(kNoRoot), MB_OK | MB_ICONERROR);
    return false;
  }
  if (root.back() == '\\') root.pop_back();
  const size_t dot = fileName.rfind('.');
  // The dot is sure to be there, since a name without one has type -1 and was refused above.
  const std::string path = root + "\\" + fileName.substr(0, dot);
  ITEMIDLIST* list = COV4ShellUtilities::GetPidlFromPath(path.c_str());
  if (!list) {
    ShowMessage(GetString(kNoItemList), MB_OK | MB_ICONERROR);
    return false;
  }
  COV4ShellUtilities::ExploreItemList(list);
  // The item list belongs to this method, which frees it once Explorer has been asked to open it.
  CoTaskMemFree(list);
  return true;
}
