// The extension's application object: strings, dictionary and language.
#include "ov4_nse3.h"

#include "MyOv3Toolkit.h"
#include "NseTrace.h"
#include "Registration.h"
#include "Settings.h"
#include "ThumbnailCache.h"

#include <nkt/diagnostics.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>

#include <win32/clipboard.h>
#include <win32/files.h>
#include <win32/kernel.h>
#include <win32/messagebox.h>
#include <win32/modules.h>
#include <win32/user.h>
#include <win32/text.h>

#include <cstdlib>

// Made as the module loads, in this order: the trace log, the clipboard formats and window messages
// of the drag-and-drop exchange, then the application object.
[[maybe_unused]] static CNseTraceLog& g_traceLog = NseTraceLog();
// Windows gives the same number to every caller that registers the same name in a session, so
// these texts are the contract with the other side of the exchange. The extern declarations in the
// header give the constants external linkage; without them each would be local to this file.
const UINT g_cfOv4Nse = RegisterClipboardFormatW(u"OV4NSE_CF");
const UINT g_cfShellIdList = RegisterClipboardFormatW(u"Shell IDList Array");
const UINT g_cfPreferredDropEffect = RegisterClipboardFormatW(u"Preferred DropEffect");
const UINT g_cfFileContents = RegisterClipboardFormatW(u"FileContents");
const UINT g_cfFileGroupDescriptor = RegisterClipboardFormatW(u"FileGroupDescriptor");
const UINT g_msgDragDropActivate = RegisterWindowMessageW(u"HVX.Orvista4.DragDrop.Activate");
const UINT g_msgDragDropDeactivate = RegisterWindowMessageW(u"HVX.Orvista4.DragDrop.Deactivate");
COv4_nse3App theApp;

// From major version 5 on only the minor number counts: 5.1 and 6.1 both give 5, and 6.2 gives 6.
// Major version 4 is split by platform first, so NT 4 gives 1 whatever its minor number.
int NseOSCode(const OSVERSIONINFOW& version) {
  if (version.dwMajorVersion == 4) {
    if (version.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS) return 1;
    return version.dwMinorVersion == 0 ? 0 : version.dwMinorVersion == 10 ? 2 : 4;
  }
  return version.dwMinorVersion == 0 ? 3 : version.dwMinorVersion == 1 ? 5 : 6;
}

COv4_nse3App::COv4_nse3App() : CWinApp(u"ov4_nse3") { ReadOSCode(); }

void COv4_nse3App::ReadOSCode() {
  OSVERSIONINFOW version{};
  // GetVersionExW fails unless the size is set first. On failure the code keeps its earlier value,
  // 0 at the start.
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExW(&version)) m_osCode = NseOSCode(version);
}

COv4_nse3App::~COv4_nse3App() { CoTaskMemFree(m_pidlStem); }

void COv4_nse3App::SetPidlStem(LPCITEMIDLIST list) {
  // Lists are compared by size alone, not by content. Passing the held list itself also leaves
  // here, before the free below could destroy what is about to be cloned.
  if (!list || list == m_pidlStem || (m_pidlStem && ILGetSize(list) == ILGetSize(m_pidlStem))) return;
  CoTaskMemFree(m_pidlStem);
  m_pidlStem = ILClone(list);
}

void COv4_nse3App::Construct() {
  NseTraceLog().ReadSwitch();
  SetUserDWORDValue(u"IEISupport", 1);
  CNKTString root;
  if (!GetNseRootFolder(root)) return;
  WCHAR temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  CNKTString target = temp;
  NKTRemoveTrailingBackslash(target);
  // FALSE lets the copy replace a file left by an earlier load. The temporary path loses its
  // trailing backslash above, so the joined name has just one.
  CopyFileW((root + u"\\nse_iei.ov4").Wide(), (target + u"\\nse_iei.ov4").Wide(), FALSE);
}

BOOL COv4_nse3App::InitInstance() {
  WCHAR process[MAX_PATH] = {};
  // A null module means the executable of the host process, not this library.
  GetModuleFileNameW(nullptr, process, MAX_PATH);
  InstallNseCrashFilter(process);
  CNKTString root;
  if (!GetNseRootFolder(root)) return FALSE;
  for (const WCHAR* file : {u"\\OV4Resources.dll", u"\\nse_iei.ov4"}) {
    const CNKTString path = root + file;
    if (!NKTFileExists(path.Wide())) {
      DebugMessageBox((path + u" missing").Wide());
      return FALSE;
    }
  }
  // The order matters: StartCore does nothing without a toolkit and builds its strings folder from
  // the language, which LoadStringTable also uses to pick its files.
  CreateToolkit();
  ReadLanguageID();
  NseAtlModule().Init(NseObjectMap(), m_hInstance);
  StartCore();
  if (!LoadStringTable()) {
    MessageBoxW(nullptr, u"The file ov4_nse_LCID.xml could not be found", u"Missing UNI file", MB_OK | MB_ICONWARNING);
    SetStringsAvailable(FALSE);
  }
  return CWinApp::InitInstance();
}

void COv4_nse3App::ForgetPidlStem() {
  CoTaskMemFree(m_pidlStem);
  // ExitInstance calls this and the destructor frees the pointer again later; null makes that
  // second free do nothing.
  m_pidlStem = nullptr;
}

int COv4_nse3App::ExitInstance() {
  // The machine renders through the toolkit: it ends first.
  ThumbnailQueue().StopMachine();
  ForgetPidlStem();
  DeleteToolkit();
  NseAtlModule().Term();
  return CWinApp::ExitInstance();
}

void COv4_nse3App::StartCore() {
  // Without a toolkit the flag stays false, so a later call can still start the core.
  if (m_coreInitialised || !m_pToolkit) return;
  CNKTRegistry registry;
  CNKTString root, uni;
  registry.ReadString(HKEY_LOCAL_MACHINE, kNsePathsKey, u"ROOT", root);
  registry.ReadString(HKEY_LOCAL_MACHINE, kNsePathsKey, u"UNI", uni);
  NKTRemoveTrailingBackslash(root);
  NKTRemoveTrailingBackslash(uni);
  const CNKTString bin = root + u"\\bin";
  // With language 1033 this is the "Languages\1033" folder below the UNI folder, which is read
  // separately from ROOT.
  const CNKTString strings = NKTFormatPlain(u"%s\\Languages\\%d", uni.Wide(), m_languageId);
  m_pToolkit->Init(nullptr, bin.Ansi(), strings.Ansi());
  const DWORD sky = GetUserDWORDValue(u"PlantPreviewBackground", 0xFFFFE0);
  const unsigned char rgb[3] = {BYTE(sky & 0xFF), BYTE(sky >> 8 & 0xFF), BYTE(sky >> 16 & 0xFF)};
  m_pToolkit->SetPlantPreviewSkyColor(rgb);
  if (NKTIsAppThemed()) m_pToolkit->SetThemedApp(1);
  m_coreInitialised = true;
}

// Leaves root untouched on failure. Callers append names that begin with a backslash, so every
// trailing separator of either kind goes: "C:\Orvista\/" becomes "C:\Orvista".
BOOL GetNseRootFolder(CNKTString& root) {
  CNKTString value;
  if (!CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, kNsePathsKey, u"ROOT", value)) return FALSE;
  std::u16string text = value.Wide();
  while (!text.empty() && (text.back() == u'\\' || text.back() == u'/')) text.pop_back();
  root = text.c_str();
  return TRUE;
}

void COv4_nse3App::DebugMessageBox(const WCHAR* text) {
  if (CNKTRegistry().IsDebugEnabled()) MessageBoxW(nullptr, text, u"Orvista 4 NSE", MB_OK | MB_ICONWARNING);
}

const WCHAR* COv4_nse3App::GetNSEString(int id) {
  CNKTString text;
  if (m_pStrings) {
    text = m_pStrings->GetString(UINT(id));
  } else {
    DebugMessageBox(NKTFormatPlain(u"Could not get string %d", id).Wide());
    text = u"???";
  }
  // Other modules keep the pointers: a text once handed out never moves or changes, and a different
  // text for the id (tables loaded after the first ask) gets room of its own.
  std::lock_guard<std::mutex> hold(m_textLock);
  const auto it = m_latest.find(id);
  if (it != m_latest.end() && *it->second == text.Wide()) return it->second->c_str();
  m_texts.emplace_back(text.Wide());
  m_latest[id] = &m_texts.back();
  return m_texts.back().c_str();
}

void COv4_nse3App::ReadLanguageID() {
  CNKTRegistry registry;
  CNKTString id;
  // The user's value wins. With neither value present, the language already held is kept.
  if (!registry.ReadString(HKEY_CURRENT_USER, kNseSettingsKey, u"LanguageID", id)) {
    if (!registry.ReadString(HKEY_LOCAL_MACHINE, kNseSettingsKey, u"LanguageID", id)) return;
    registry.WriteString(HKEY_CURRENT_USER, kNseSettingsKey, u"LanguageID", id.Wide());
  }
  // Text that does not begin with a number gives 0, for which LoadStringTable falls back to
  // English unless a file with that number exists.
  m_languageId = std::atoi(id.Ansi());
}

BOOL COv4_nse3App::LoadStringTable() {
  CNKTString root;
  if (!GetNseRootFolder(root)) return FALSE;
  const CNKTString folder = root + u"\\Languages";
  CNKTString primary = NKTFormatPlain(u"%s\\ov4_nse_%d.xml", folder.Wide(), m_languageId);
  CNKTString english = NKTFormatPlain(u"%s\\ov4_nse_1033.xml", folder.Wide());
  const bool hasPrimary = NKTFileExists(primary.Wide()), hasEnglish = NKTFileExists(english.Wide());
  if (!hasPrimary && !hasEnglish) {
    DebugMessageBox(u"English strings do not exist");
    return FALSE;
  }
  // The pair needs two files, so whichever exists fills both places. For language 1031 without its
  // own file, the 1033 file is loaded as primary and as English.
  if (!hasPrimary) primary = english;
  if (!hasEnglish) english = primary;
  auto strings = std::make_unique<CNKTStringTablePair>();
  if (!strings->Load(primary.Wide(), english.Wide())) return FALSE;
  // Replaced only after a successful load, so a failed reload keeps the table in use.
  m_pStrings = std::move(strings);
  // Problems with the dictionary are only reported through the debug box; the result is still TRUE
  // because the strings are loaded.
  if (m_languageId != 1033) {
    const CNKTString dictionary = NKTFormatPlain(u"%s\\ov4_content_dictionary_%d.xml", folder.Wide(), m_languageId);
    if (NKTFileExists(dictionary.Wide())) {
      auto loaded = std::make_unique<CNKTContentDictionary>();
      if (loaded->Load(dictionary.Wide()))
        m_pDictionary = std::move(loaded);
      else
        DebugMessageBox(NKTFormatPlain(u"Could not load content translation dictionary %d", m_languageId).Wide());
    } else {
      DebugMessageBox(NKTFormatPlain(u"Could not find content translation dictionary %d", m_languageId).Wide());
    }
  }
  return TRUE;
}

BOOL COv4_nse3App::LocalizeWindow(HWND window) {
  if (!m_pStrings || !window) return FALSE;
  return m_pStrings->LocalizeWindow(window);
}

HWND COv4_nse3App::GetSafeLastCabinetWindow() const { return m_lastCabinet && IsWindow(m_lastCabinet) ? m_lastCabinet : nullptr; }

// The header only declares CMyOv3Toolkit, so it is made and destroyed here, where its full type is
// known.
void COv4_nse3App::CreateToolkit() { m_pToolkit = std::make_unique<CMyOv3Toolkit>(); }
void COv4_nse3App::DeleteToolkit() { m_pToolkit.reset(); }

void COv4_nse3App::SetDocumentScale() {
  COv3Doc* document = m_pToolkit ? m_pToolkit->CurrentDocument() : nullptr;
  if (!document) return;
  int unit = 0;
  double value = 0.0;
  HMODULE plugin = nullptr;
  // Finds only plug-ins already loaded in the process and loads none; the first one in this order
  // is used.
  for (const WCHAR* name : {u"ov4_browser2.arx", u"ov4_ui16.arx", u"ov4_ui17.arx", u"ov4_ui18.arx"})
    if ((plugin = GetModuleHandleW(name))) break;
  using Scale = BOOL (*)(int*, double*);
  auto scale = plugin ? reinterpret_cast<Scale>(reinterpret_cast<void*>(GetProcAddress(plugin, "GetCurrentScale"))) : nullptr;
  if (scale) {
    // A plug-in that has the function but returns FALSE leaves the document's scale as it was; the
    // user's setting is not consulted then.
    if (!scale(&unit, &value)) return;
  } else {
    // Stays 0 when the value cannot be read, so unit 0 is used.
    DWORD units = 0;
    CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, kOv4SettingsKey, u"DefaultUnitsType", units);
    unit = int(units);
    value = 1.0;
  }
  // The value counts units and the factor converts them: 2.0 of a unit with factor 0.001 gives a
  // scale of 0.002.
  document->SetScale(value * NseUnitFactor(unit));
}
