// The installer's support library: its application object, the AutoPlay-cancel object and the
// exported helpers.
#include "SetupKeyScan.h"

#include <nkt/delimited_string.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <win32/dllmain.h>
#include <win32/errors.h>
#include <win32/messagebox.h>
#include <win32/modules.h>
#include <win32/registry.h>
#include <win32/resource_types.h>
#include <win32/resources.h>
#include <win32/text.h>
#include <win32/winnls.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Gives an installer exported helpers for registry paths, strings, dates and folders, and keeps
// AutoPlay from starting while it runs. On load, InitInstance registers a COM object that answers
// the shell's AutoPlay query with a refusal, and ExitInstance takes the registration back. The
// application object theApp holds that state and the string table that is loaded on first use. The
// helpers write into buffers the caller supplies, mostly without being told their size.
const CLSID CLSID_MyQueryCancelAutoPlay = {0x30A3484A, 0x6D44, 0x4E96, {0xA6, 0xE2, 0xD0, 0x85, 0x1A, 0x06, 0xA9, 0x6F}};

namespace {

constexpr UINT kRegistryScript = 102;
constexpr char16_t kCancelAutoplayKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\CancelAutoplay\\CLSID";
// The same class id as above, without braces. It is repeated in the registration script too, so
// all of them have to change together.
constexpr char16_t kCancelAutoplayValue[] = u"30A3484A-6D44-4E96-A6E2-D0851A06A96F";
constexpr char16_t kOv3Paths[] = u"Software\\Halvek\\Orvista\\Version 3.0\\Paths";
constexpr char16_t kLibraryPaths[] = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths";

// In this script NoRemove keeps the CLSID key, shared by all COM classes, when the class is
// unregistered. ForceRemove clears the class's own key before writing it anew. %MODULE% is
// replaced by the library's path.
const char kRegistration[] = R"(HKCR
{
	SetupKeyScan.MyQueryCancelAutoPlay.1 = s 'MyQueryCancelAutoPlay Class'
	{
		CLSID = s '{30A3484A-6D44-4E96-A6E2-D0851A06A96F}'
	}
	SetupKeyScan.MyQueryCancelAutoPlay = s 'MyQueryCancelAutoPlay Class'
	{
		CLSID = s '{30A3484A-6D44-4E96-A6E2-D0851A06A96F}'
		CurVer = s 'SetupKeyScan.MyQueryCancelAutoPlay.1'
	}
	NoRemove CLSID
	{
		ForceRemove {30A3484A-6D44-4E96-A6E2-D0851A06A96F} = s 'MyQueryCancelAutoPlay Class'
		{
			ProgID = s 'SetupKeyScan.MyQueryCancelAutoPlay.1'
			VersionIndependentProgID = s 'SetupKeyScan.MyQueryCancelAutoPlay'
			ForceRemove 'Programmable'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Apartment'
			}
			'TypeLib' = s '{46F587F2-0106-4A7A-B559-93774D889DF9}'
		}
	}
}
)";

// The entry with nulls ends the map; new classes go before it.
const _ATL_OBJMAP_ENTRY kObjectMap[] = {OBJECT_ENTRY(CLSID_MyQueryCancelAutoPlay, kRegistryScript, MyQueryCancelAutoPlay),
                                        {nullptr, 0, nullptr}};

CComModule g_module;

ovw::res::Module resources() {
  ovw::res::Module m;
  // The script is stored without its terminating zero. Type and id have to match what
  // UpdateRegistryFromResource is asked for when the library is registered.
  m.data.push_back({.type = ovw::res::named_type(u"REGISTRY"), .id = kRegistryScript,
                    .bytes = std::vector<uint8_t>(kRegistration, kRegistration + std::strlen(kRegistration))});
  return m;
}

std::u16string wide(const char* s) { return s ? ansi_to_utf16(s) : std::u16string(); }
std::string narrow(const CNKTString& s) { return utf16_to_ansi(std::u16string_view(s.Wide())); }

// Text values are stored with their terminating zero, as the setup's other tools read them.
bool write_text(HKEY root, const char16_t* key, const char16_t* name, const std::u16string& text) {
  HKEY opened = nullptr;
  if (RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr) != ERROR_SUCCESS) return false;
  // The size is in bytes and includes the zero: a text of 4 characters is stored as (4 + 1) * 2 =
  // 10 bytes.
  const LSTATUS status = RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                        DWORD((text.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(opened);
  return status == ERROR_SUCCESS;
}

// Copies the text with its zero and no limit, so the caller's buffer must be large enough for
// whatever the helper finds.
void copy_out(char* out, const std::string& text) {
  std::memcpy(out, text.c_str(), text.size() + 1);
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

CSetupKeyScanApp theApp;

// S_FALSE tells the shell not to start AutoPlay; S_OK would allow it. The answer is the same for
// each drive and content type.
HRESULT MyQueryCancelAutoPlay::AllowAutoPlay(LPCWSTR, DWORD, LPCWSTR, DWORD) { return S_FALSE; }

// Sets up the AutoPlay refusal only on systems numbered below 6 by GetOSVer and only outside debug
// mode. Failures in this part are not reported, so the library still loads and the installation
// goes on with AutoPlay active.
BOOL CSetupKeyScanApp::InitInstance() {
  CNKTRegistry registry;
  const bool debug = registry.IsDebugEnabled();
  if (debug) {
    char text[64];
    std::snprintf(text, sizeof text, "Windows Version = %d", GetOSVer());
    MessageBoxA(nullptr, text, "SetupKeyScan Debug Mode", MB_OK);
  }
  g_module.Init(kObjectMap, m_hInstance);
  if (GetOSVer() < 6 && !debug) {
    CoInitialize(nullptr);
    m_bWroteAutoPlayValue = write_text(HKEY_LOCAL_MACHINE, kCancelAutoplayKey, kCancelAutoplayValue, u"");
    if (SUCCEEDED(CComObject<MyQueryCancelAutoPlay>::CreateInstance(&m_pCancelAutoPlay))) {
      // CreateInstance hands the object over with a reference count of zero, so this reference is
      // what keeps it alive until ExitInstance releases it.
      m_pCancelAutoPlay->AddRef();
      IMoniker* moniker = nullptr;
      IRunningObjectTable* table = nullptr;
      if (SUCCEEDED(CreateClassMoniker(CLSID_MyQueryCancelAutoPlay, &moniker)) &&
          SUCCEEDED(GetRunningObjectTable(0, &table))) {
        IUnknown* object = static_cast<IQueryCancelAutoPlay*>(m_pCancelAutoPlay);
        // The running object table holds a strong reference of its own because of the flag. Zero
        // in m_dwRegister means not registered, and ExitInstance then skips the revoke.
        if (FAILED(table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, object, moniker, &m_dwRegister))) m_dwRegister = 0;
        table->Release();
      }
      if (moniker) moniker->Release();
    }
  }
  return CWinApp::InitInstance();
}

// Undoes InitInstance in reverse: the table's entry is revoked first, then our own reference is
// released, and the module object is ended last. Each field is reset once handled, so nothing is
// undone twice.
int CSetupKeyScanApp::ExitInstance() {
  if (m_dwRegister) {
    IRunningObjectTable* table = nullptr;
    if (SUCCEEDED(GetRunningObjectTable(0, &table))) {
      table->Revoke(m_dwRegister);
      table->Release();
    }
    m_dwRegister = 0;
  }
  if (m_pCancelAutoPlay) m_pCancelAutoPlay->Release();
  m_pCancelAutoPlay = nullptr;
  // The shell would otherwise keep asking for an object that is gone after every installation.
  if (m_bWroteAutoPlayValue) CNKTRegistry().DeleteValue(HKEY_LOCAL_MACHINE, kCancelAutoplayKey, kCancelAutoplayValue);
  m_bWroteAutoPlayValue = false;
  delete m_pStringTable;
  m_pStringTable = nullptr;
  g_module.Term();
  return CWinApp::ExitInstance();
}

// Creates the table on the first call and returns the same one afterwards, so file matters only in
// that first call. The table stays this object's and is deleted in ExitInstance.
CNKT_XMLStringTable* CSetupKeyScanApp::StringTable(const char* file) {
  if (!m_pStringTable) m_pStringTable = new CNKT_XMLStringTable(wide(file).c_str(), 100000, 0);
  return m_pStringTable;
}

SETUPKEYSCAN_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return AfxModuleAppEntry(theApp, instance, reason);
}

int GetOSVer() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExW(&version);
  const DWORD major = version.dwMajorVersion, minor = version.dwMinorVersion;
  if (major == 4) {
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) return 1;
    return minor == 0 ? 0 : minor == 10 ? 2 : 4;
  }
  if (major == 5) return minor == 0 ? 3 : minor == 1 ? 5 : -1;
  return minor == 0 ? 6 : 7;
}

// Writes the name of the subkey at a zero-based index and returns 1, or returns 0 when the key
// cannot be opened or has too few subkeys; name is then left as it was. A negative index succeeds
// with an empty name.
int EnumRegKey(int machine, const char* key, int index, char* name) {
  if (!name) return 0;
  if (index < 0) {
    name[0] = 0;
    return 1;
  }
  HKEY opened = nullptr;
  if (RegOpenKeyExW(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, wide(key).c_str(), 0, KEY_READ, &opened) !=
      ERROR_SUCCESS)
    return 0;
  int result = 0;
  WCHAR found[256];
  for (int i = 0; i <= index; ++i) {
    // The call replaces length with the length of the name found, so it must be set back to the
    // buffer's size in each round.
    DWORD length = 256;
    if (RegEnumKeyExW(opened, DWORD(i), found, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (i == index) {
      copy_out(name, utf16_to_ansi(std::u16string_view(found, length)));
      result = 1;
    }
  }
  RegCloseKey(opened);
  return result;
}

// Derives a missing ROOT value from SEARCH by climbing from that folder until one holds the marker
// icon. Returns 1 only when ROOT was written; an existing ROOT is left alone and gives 0.
int FixOV3RootValue() {
  CNKTRegistry registry;
  CNKTString value;
  if (registry.ReadString(HKEY_LOCAL_MACHINE, kOv3Paths, u"ROOT", value)) return 0;
  if (!registry.ReadString(HKEY_LOCAL_MACHINE, kOv3Paths, u"SEARCH", value)) return 0;
  std::u16string folder = value.Wide();
  if (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  while (!folder.empty()) {
    if (NKTFileExists((folder + u"\\VELMORAD.ICO").c_str())) return write_text(HKEY_LOCAL_MACHINE, kOv3Paths, u"ROOT", folder) ? 1 : 0;
    // From C:\A\B the climb tries C:\A and then C:, where no backslash is left, so the folder
    // becomes empty and the loop ends.
    const size_t slash = folder.rfind(u'\\');
    folder = slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash);
  }
  return 0;
}

int GetStringByIndex(const char* file, int id, char* text) {
  // Held once more for every call: the library and its table stay until the setup program ends.
  LoadLibraryW(u"SetupKeyScan.dll");
  if (!text) return 0;
  std::strcpy(text, "???");
  CNKTString found;
  if (id < 0 || !theApp.StringTable(file)->Lookup(UINT(id), found)) return 0;
  const std::string ansi = narrow(found);
  const size_t n = std::min<size_t>(ansi.size(), 199);
  std::memcpy(text, ansi.data(), n);
  text[n] = 0;
  return 1;
}

// Rewrites both path lists of the current user without the entries that contain \support\internal
// in any letter case. It returns 1 whatever happens, and a list that cannot be read is written
// back as empty.
int RemoveAllInternalPaths() {
  CNKTRegistry registry;
  for (const char16_t* name : {u"SEARCH", u"LIBRARY"}) {
    CNKTString value;
    if (!registry.ReadString(HKEY_CURRENT_USER, kLibraryPaths, name, value)) value = CNKTString(u"");
    CNKTSemicolonDelimitedString list(value.Wide());
    std::u16string kept;
    const int count = list.GetCount();
    for (int i = 0; i < count; ++i) {
      CNKTString field;
      if (!list.GetField(i, field)) continue;
      std::u16string lower = field.Wide();
      // Only ASCII letters are lowered, which is enough for the folder name sought. The lowered
      // copy serves the comparison alone; the kept entry retains its spelling.
      for (char16_t& c : lower) c = char16_t(c < 0x80 ? std::tolower(int(c)) : c);
      if (lower.find(u"\\support\\internal") != std::u16string::npos) continue;
      // Each kept entry is followed by a semicolon, the last one too: C:\A;C:\B\Support\Internal
      // becomes C:\A; with its separator.
      kept += std::u16string(field.Wide()) + u";";
    }
    write_text(HKEY_CURRENT_USER, kLibraryPaths, name, kept);
  }
  return 1;
}

// Turns a date written as year, month and day into the user locale's short form: 20240315 is read
// as 2024, 3 and 15. Anything after the eighth character is ignored. The result is 1 even for a
// bad date, so callers have to test for an empty text, and the buffer needs 200 bytes.
int GetDateInLocalizedFormat(const char* date, char* text) {
  if (!text) return 1;
  text[0] = 0;
  // An invalid date (too short, not digits, no such day) gives an empty text.
  if (!date || std::strlen(date) < 8) return 1;
  for (int i = 0; i < 8; ++i)
    if (!std::isdigit(static_cast<unsigned char>(date[i]))) return 1;
  auto number = [&](int from, int count) { return std::atoi(std::string(date + from, size_t(count)).c_str()); };
  SYSTEMTIME day{};
  day.wYear = WORD(number(0, 4));
  day.wMonth = WORD(number(4, 2));
  day.wDay = WORD(number(6, 2));
  WCHAR formatted[200] = {};
  if (!GetDateFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE | DATE_SHORTDATE, &day, nullptr, formatted, 200))
    return 1;
  const std::string ansi = utf16_to_ansi(std::u16string_view(formatted));
  const size_t n = std::min<size_t>(ansi.size(), 199);
  std::memcpy(text, ansi.data(), n);
  text[n] = 0;
  return 1;
}

// Cuts the path at its last backslash: C:\A\b.txt gives C:\A, and C:\A gives C: without a
// backslash. A path with none gives an empty folder and 0. The path is copied first, so both
// arguments may be the same buffer.
int GetParentDirectory(const char* path, char* folder) {
  if (!folder) return 0;
  const std::string p = path ? path : "";
  const size_t slash = p.rfind('\\');
  copy_out(folder, slash == std::string::npos ? std::string() : p.substr(0, slash));
  return folder[0] ? 1 : 0;
}

// The type library is registered only after the class entries were written; the first failure is
// what the caller gets.
HRESULT DllRegisterServer() {
  const HRESULT classes = g_module.UpdateRegistryFromResource(kRegistryScript, TRUE);
  if (FAILED(classes)) return classes;
  return g_module.RegisterTypeLib();
}

HRESULT DllUnregisterServer() {
  g_module.UpdateRegistryFromResource(kRegistryScript, FALSE);
  return S_OK;
}
