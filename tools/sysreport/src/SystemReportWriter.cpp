// Writing and packing the support report.
#include "SystemReportWriter.h"

#include "VersionResource.h"

#include <afx.h>
#include <infozip/InfoZip.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <win32/files.h>
#include <win32/messagebox.h>
#include <win32/registry.h>
#include <win32/shell.h>
#include <win32/text.h>
#include <win32/winnls.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace {

// Gathers a plain text report in memory, section by section, writes it to a temporary file and
// packs that file with the crash files found into an archive. WriteReport sets the order: the
// sections append to m_text through Line, EmptyLine and Banner, the file is closed, and only then
// does ZipReport pass its path to the zip module. Paths and texts are held as ANSI strings and
// converted to UTF-16 for the wide system calls. Registry texts come through read_text, which
// treats a missing value and an overlong one alike.
constexpr const char* kCaption = "Orvista System Reporter";
const std::string kStars(64, '*');
// The ANSI string reader reads into a 16 KB buffer and fails for longer data.
constexpr size_t kMaxText = 16383;

std::u16string wide(const std::string& s) { return ansi_to_utf16(s); }
std::string narrow(const WCHAR* s) { return s ? utf16_to_ansi(std::u16string_view(s)) : std::string(); }

// A text value read as the ANSI string reader does: false when missing or too long.
bool read_text(HKEY root, const std::string& key, const std::string& name, std::string& out) {
  CNKTRegistry registry;
  CNKTString text;
  if (!registry.ReadString(root, wide(key).c_str(), wide(name).c_str(), text)) return false;
  std::string value = narrow(text.Wide());
  // The length is measured after conversion to ANSI: 16382 bytes pass and 16383 fail. The caller's
  // string is assigned only past this point, so a failed read leaves it as it was.
  if (value.size() >= kMaxText) return false;
  out = value;
  return true;
}

std::string environment(const char* name) {
  WCHAR buffer[4096] = {};
  const DWORD n = GetEnvironmentVariableW(wide(name).c_str(), buffer, 4096);
  // On success the count leaves out the terminator. When the buffer is too small it is the size
  // needed, above 4096, so an unset variable and an overlong one both come back empty.
  return n && n < 4096 ? narrow(buffer) : std::string();
}

std::string windows_folder() {
  WCHAR buffer[MAX_PATH] = {};
  GetWindowsDirectoryW(buffer, MAX_PATH);
  return narrow(buffer);
}

std::string upper(std::string s) {
  // toupper is defined only for values that fit an unsigned char, and a plain char above 127 may
  // be negative, hence the cast.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool file_exists(const std::string& path) { return NKTFileExists(wide(path).c_str()); }

}  // namespace

const char* SystemReportOSName(DWORD major, DWORD minor, DWORD platformId) {
  // Major version 4 is shared by two families, so the platform decides: 4.10 is Windows 98/98SE on
  // the first and would be Windows NT 4.0 on the second. Whatever matches no test, such as 6.0,
  // gets the last name.
  if (major == 4 && platformId == VER_PLATFORM_WIN32_WINDOWS)
    return minor == 0 ? "Windows 95" : minor == 10 ? "Windows 98/98SE" : "Windows Me";
  if (major == 4 && platformId == VER_PLATFORM_WIN32_NT) return "Windows NT 4.0";
  if (major == 5 && minor == 0) return "Windows 2000 Professional";
  if (major == 5 && minor == 1) return "Windows XP Home/Professional";
  return "Windows XP+";
}

// The temporary path is built from m_strArchivePath, so that member must stay declared before
// m_strTempPath: members are initialized in the order of their declaration. A null path is taken
// as an empty one.
CSystemReportWriter::CSystemReportWriter(const char* archivePath)
    : m_strArchivePath(archivePath ? archivePath : ""), m_strTempPath(m_strArchivePath + ".tmp") {}

void CSystemReportWriter::Line(const std::string& text) {
  m_text += text;
  m_text += "\r\n";
}

void CSystemReportWriter::Banner(const std::string& title) {
  Line(kStars);
  Line(title);
  Line(kStars);
}

BOOL CSystemReportWriter::WriteReport() {
  CFile file;
  // Opened before anything is gathered, so a folder that cannot be written to ends the call at
  // once, without a message box and with an earlier archive still in place.
  if (!file.Open(wide(m_strTempPath).c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
    return FALSE;
  // The section methods are public and append to the same text, so what earlier calls left there
  // has to go first.
  m_text.clear();
  WriteEnvironmentSection();
  WriteRelatedFilesSection();
  WriteRegistrySection();
  WriteVideoDriverSection();
  file.Write(m_text.data(), UINT(m_text.size()));
  // The file was opened for exclusive use, so it must be closed before the zip module can read it
  // by its path.
  file.Close();
  // An earlier archive is removed before packing because ZipReport takes the existence of the file
  // as part of its success, and an old one could pass for the new.
  DeleteFileW(wide(m_strArchivePath).c_str());
  if (!ZipReport()) {
    // A report the user cannot send is still worth its text: it stays, and the user is told where.
    const std::string message = "The report could not be packed into " + m_strArchivePath +
                                ".\r\nThe report text has been kept in " + m_strTempPath + ".";
    MessageBoxA(nullptr, message.c_str(), kCaption, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  DeleteFileW(wide(m_strTempPath).c_str());
  return TRUE;
}

void CSystemReportWriter::WriteEnvironmentSection() {
  Banner("**\t              Environment Section                **");
  EmptyLine();
  OSVERSIONINFOW version{};
  // GetVersionExW fails unless the structure's size is filled in before the call.
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExW(&version);
  Line(std::string(SystemReportOSName(version.dwMajorVersion, version.dwMinorVersion, version.dwPlatformId)) + " " +
       narrow(version.szCSDVersion));
  char line[256];
  std::snprintf(line, sizeof line, "OS Major Version # = %d  Minor Version # = %d, Build# = %d",
                int(version.dwMajorVersion), int(version.dwMinorVersion), int(version.dwBuildNumber));
  Line(line);
  // A variable that is not set still gets its line, with nothing after the equals sign.
  for (const char* name : {"WINDIR", "NUMBER_OF_PROCESSORS", "OS", "PROCESSOR_ARCHITECTURE", "PROCESSOR_IDENTIFIER",
                           "PROCESSOR_LEVEL", "PROCESSOR_REVISION"})
    Line(std::string(name) + " = " + environment(name));
  EmptyLine();
  Banner("**\t              End Environment Section                **");
}

void CSystemReportWriter::ListFolder(const std::string& folder, const char* mask) {
  const std::string pattern = folder + "\\" + (mask ? mask : "*.*");
  // The heading is written before the search starts, so a folder that is missing or has no
  // matching file still shows its pattern, such as C:\Orvista\Support\*.*, with nothing below it.
  EmptyLine();
  Line(pattern);
  EmptyLine();
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(wide(pattern).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // In a do-while loop continue jumps to the condition, so skipping a folder still moves the
    // search on to the next entry.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // The time as stored, in the user's default formats without the user's changes to them.
    SYSTEMTIME time{};
    FileTimeToSystemTime(&found.ftLastWriteTime, &time);
    WCHAR date[128] = {}, clock[128] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &time, nullptr, date, 128);
    GetTimeFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &time, nullptr, clock, 128);
    Line(narrow(found.cFileName) + "\t\t\t\t" + narrow(date) + "  " + narrow(clock));
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

void CSystemReportWriter::WriteRelatedFilesSection() {
  Banner("**\t              Orvista Related Files                **");
  EmptyLine();
  std::string root;
  if (read_text(HKEY_LOCAL_MACHINE, "Software\\Halvek\\Orvista\\Version 4.0\\Paths", "ROOT", root)) {
    ListFolder(root);
    ListFolder(root + "\\Support");
    ListFolder(root + "\\Common\\Bin");
  } else {
    Line("********NO OV4 ROOT VALUE*********");
  }
  // Each block uses root only after its own read has succeeded, so the folder left there by the
  // block above is not listed a second time.
  if (read_text(HKEY_LOCAL_MACHINE, "Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths", "ROOT", root)) {
    ListFolder(root);
    ListFolder(root + "\\Bin");
    ListFolder(root + "\\Libraries");
    ListFolder(root + "\\Libraries\\Internal");
  } else {
    Line("********NO ORVISTA LIBRARIES ROOT VALUE*********");
  }
  if (read_text(HKEY_LOCAL_MACHINE, "Software\\Halvek\\Orvista\\Version 3.0\\Paths", "ROOT", root))
    ListFolder(root);
  else
    Line("********NO OV3 ROOT VALUE*********");
  // Without the common files folder there is no shared CAD folder to list.
  WCHAR common[MAX_PATH] = {};
  if (NKTGetSpecialFolderPath(nullptr, common, NKT_FOLDER_PROGRAM_FILES_COMMON, false))
    ListFolder(narrow(common) + "\\Autodesk Shared");
  const std::string system = windows_folder() + "\\system32";
  for (const char* mask : {"ov*.*", "hvx*.*", "sma*.*", "rpc*.*", "msv*.dll", "mfc*.dll"}) ListFolder(system, mask);
  EmptyLine();
  Banner("**\t              End File Section\t\t\t\t          **");
}

// Each level writes the values of a subkey and then recurses into it before taking the next one,
// so a parent's lines come before its children's. A key that cannot be opened ends its branch
// quietly, which is why a product without settings leaves just its marker in the report.
void CSystemReportWriter::DumpKey(HKEY root, const std::string& keyPath, int depth) {
  // The platform's registry nests at most 512 keys deep; a deeper tree is not followed further.
  if (depth > 512) return;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, wide(keyPath).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  // Just two roots are told apart: anything other than HKEY_LOCAL_MACHINE is labelled
  // HKEY_CURRENT_USER, so callers must pass one of these two.
  const char* rootName = root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
  // The buffer is on the heap because the method recurses: at 32 KB a level, it would take some 16
  // MB of stack at the full depth.
  std::vector<WCHAR> name(16384);
  for (DWORD index = 0;; ++index) {
    // RegEnumKeyExW replaces the length with that of the name it found, so the full buffer size
    // has to be set again for each call.
    DWORD length = DWORD(name.size());
    if (RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::string path = keyPath + "\\" + narrow(name.data());
    EmptyLine();
    Line(std::string(rootName) + "\\" + path);
    HKEY sub = nullptr;
    if (RegOpenKeyExW(root, wide(path).c_str(), 0, KEY_READ, &sub) == ERROR_SUCCESS) {
      std::vector<WCHAR> valueName(16384);
      for (DWORD v = 0;; ++v) {
        DWORD nameLength = DWORD(valueName.size()), type = 0, size = 0;
        // This call fetches the name and type, and the data is read again by name below. A string
        // or DWORD that then cannot be read leaves an empty line, while a value of another type,
        // such as a binary one, leaves none.
        if (RegEnumValueW(sub, v, valueName.data(), &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        const std::string valueText = narrow(valueName.data());
        if (type == REG_SZ) {
          std::string text;
          if (read_text(root, path, valueText, text))
            Line("    " + valueText + " = " + text);
          else
            EmptyLine();
        } else if (type == REG_DWORD) {
          DWORD number = 0;
          CNKTRegistry registry;
          if (registry.ReadDWORD(root, wide(path).c_str(), valueName.data(), number)) {
            char line[64];
            // The number is printed as signed, so 0xFFFFFFFE appears as -2.
            std::snprintf(line, sizeof line, "%d", int(number));
            Line("    " + valueText + " = " + line);
          } else {
            EmptyLine();
          }
        }
      }
      RegCloseKey(sub);
    }
    // By now the subkey's own handle is closed, so each level of the recursion holds one open key
    // while its children are walked.
    DumpKey(root, path, depth + 1);
  }
  RegCloseKey(key);
}

void CSystemReportWriter::WriteRegistrySection() {
  Banner("**\t            Orvista Registry Entries               **");
  // Both tables are declared in one statement because their type has no name with which to declare
  // the second.
  const struct {
    const char* marker;
    HKEY root;
    const char* key;
  } product[] = {{"****HKEY_LOCAL_MACHINE****", HKEY_LOCAL_MACHINE, "Software\\Halvek\\Orvista"},
                 {"****HKEY_CURRENT_USER****", HKEY_CURRENT_USER, "Software\\Halvek\\Orvista"},
                 {"****HKEY_LOCAL_MACHINE- LIBRARIES****", HKEY_LOCAL_MACHINE, "Software\\Halvek\\Orvista Libraries"},
                 {"****HKEY_CURRENT_USER - LIBRARIES****", HKEY_CURRENT_USER, "Software\\Halvek\\Orvista Libraries"}},
    cad[] = {{"****AUTOCAD HKEY_LOCAL_MACHINE****", HKEY_LOCAL_MACHINE, "Software\\Autodesk\\AutoCAD"},
             {"****AUTOCAD HKEY_CURRENT_USER****", HKEY_CURRENT_USER, "Software\\Autodesk\\AutoCAD"}};
  for (const auto& p : product) {
    EmptyLine();
    Line(p.marker);
    EmptyLine();
    DumpKey(p.root, p.key);
  }
  Banner("**\t              AutoCAD Registry Entries                **");
  for (const auto& p : cad) {
    EmptyLine();
    Line(p.marker);
    EmptyLine();
    DumpKey(p.root, p.key);
  }
  EmptyLine();
  Banner("**\t                End Registry Section                  **");
  EmptyLine();
}

// Follows a chain of registry values: the device map names the driver's key, that key gives the
// description, a Video key next to it names the service, and the service's ImagePath names the
// driver file. The first link that cannot be read ends the section there, before the end banner.
void CSystemReportWriter::WriteVideoDriverSection() {
  Banner("**\t            Video Driver Section\t\t\t\t\t\t **");
  std::string device;
  if (!read_text(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\Video", "\\Device\\Video0", device)) return;
  // Both sides of the search are put in upper case so that \Registry\Machine is found in any
  // spelling. The changed key still opens, since registry key names ignore case.
  device = upper(device);
  const std::string machine = upper("\\REGISTRY\\Machine");
  const size_t at = device.find(machine);
  if (at == std::string::npos) return;
  // Cuts the kernel's prefix and the backslash after it, because keys opened under
  // HKEY_LOCAL_MACHINE are relative to it: \REGISTRY\MACHINE\SYSTEM\X becomes SYSTEM\X.
  size_t start = at + machine.size();
  if (start < device.size() && device[start] == '\\') ++start;
  const std::string driverKey = device.substr(start);
  std::string description;
  if (!read_text(HKEY_LOCAL_MACHINE, driverKey, "Device Description", description)) return;
  Line("Installed Display Driver = " + description);
  const size_t slash = driverKey.rfind('\\');
  if (slash == std::string::npos) return;
  std::string service, imagePath;
  // The last part of the driver's key is swapped for Video: a key ending in \{ABC}\0000 leads to
  // the one ending in \{ABC}\Video.
  if (!read_text(HKEY_LOCAL_MACHINE, driverKey.substr(0, slash) + "\\Video", "Service", service)) return;
  if (!read_text(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\" + service, "ImagePath", imagePath)) return;
  CVersionResource version;
  // ImagePath is joined to the Windows folder: system32\drivers\plain.sys is looked for as
  // C:\Windows\system32\drivers\plain.sys when Windows is in C:\Windows.
  if (!version.Read((windows_folder() + "\\" + imagePath).c_str())) return;
  Line("Company = " + version.m_strCompanyName);
  Line("File Version = " + version.m_strFileVersion);
  Line("Internal Name = " + version.m_strInternalName);
  Line("Original Filename = " + version.m_strOriginalFileName);
  Line("Product Name = " + version.m_strProductName);
  Line("Product Version = " + version.m_strProductVersion);
  Banner("**\t            End Video Driver Section\t\t\t\t     **");
}

std::string CSystemReportWriter::FindCrashDump() {
  std::string last;
  if (read_text(HKEY_CURRENT_USER, "Software\\Halvek\\Orvista\\Version 4.0\\Paths", "LastLoadedDocument", last)) {
    // The part up to and including the last backslash is the drawing's folder: C:\work\house.dwg
    // leads to C:\work\acadstk.dmp. A name without a backslash falls through to the temporary
    // folder.
    const size_t slash = last.rfind('\\');
    if (slash != std::string::npos && file_exists(last.substr(0, slash + 1) + "acadstk.dmp"))
      return last.substr(0, slash + 1) + "acadstk.dmp";
  }
  WCHAR temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // GetTempPathW returns its path with a closing backslash, so the file name follows directly.
  const std::string mini = narrow(temp) + "acminidump.dmp";
  return file_exists(mini) ? mini : std::string();
}

std::string CSystemReportWriter::FindErrorFile() {
  std::string last;
  // Unlike the crash dump, the error file has no second place to be looked for: without a recorded
  // document the result is empty.
  if (!read_text(HKEY_CURRENT_USER, "Software\\Halvek\\Orvista\\Version 4.0\\Paths", "LastLoadedDocument", last))
    return {};
  const size_t slash = last.rfind('\\');
  if (slash == std::string::npos) return {};
  const std::string error = last.substr(0, slash + 1) + "acad.err";
  return file_exists(error) ? error : std::string();
}

BOOL CSystemReportWriter::ZipReport() {
  CInfoZip zip;
  if (!zip.InitializeZip()) return FALSE;
  std::vector<std::string> files{m_strTempPath};
  for (const std::string& extra : {FindCrashDump(), FindErrorFile()})
    if (!extra.empty()) files.push_back(extra);
  std::vector<const char*> names;
  // The pointers are taken only once the list is complete, since a further push_back could move
  // the strings and leave them dangling.
  for (const auto& f : files) names.push_back(f.c_str());
  const BOOL added = zip.AddFiles(m_strArchivePath.c_str(), names.data(), int(names.size()));
  // The result is kept in a variable so that the zip module is finalized whether or not the files
  // were added. The archive is looked for on disk only after that.
  zip.FinalizeZip();
  return added && file_exists(m_strArchivePath);
}
