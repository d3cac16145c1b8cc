// The application object's locale, localized resources and string tables, the kiSWEEP texts,
// message boxes and the trace log.
#include <browser2/Diagnostics.h>
#include <browser2/OV4.h>
#include <browser2/Utility.h>

#include <aced.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <nkt/xml.h>
#include <rxmfcapi.h>
#include <win32/messagebox.h>
#include <win32/modules.h>
#include <win32/text.h>

namespace {

// The log is emptied when it has grown past this many bytes.
constexpr ULONGLONG kLogLimit = 0xAFFFF;

// A module file exists when the name resolves to a file built here.
bool module_file_exists(const WCHAR* path) { return !ovw::module_resolve(path).empty(); }

}  // namespace

// The date is that of the compilation of this one source file, so an incremental build that leaves
// this file alone keeps the older date.
const char* ov4_build_date() { return __DATE__; }

// A null pointer gives an empty name.
std::u16string ov4_trace_function_name(const char* pretty) {
  // "int COV4::Start()" -> "COV4::Start": the name ends at the argument list and starts after the
  // return type's last blank outside brackets.
  std::string s = pretty ? pretty : "";
  // The argument list goes first, because a blank between two arguments would otherwise move the
  // start of the name behind it.
  const size_t paren = s.find('(');
  if (paren != std::string::npos) s.erase(paren);
  // depth counts open angle brackets, so the blank in "std::map<int, int> A::f(int)" is passed
  // over at depth 1 and the name starts after the blank that follows '>', giving "A::f".
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<') ++depth;
    else if (s[i] == '>') --depth;
    else if (s[i] == ' ' && depth == 0) start = i + 1;
  }
  return utf8_to_utf16(s.substr(start));
}

// The user's own value wins over the machine's. m_nLocaleId is usable whatever the answer: false
// only says that neither hive had a value and that 1033 was taken. The resource, string table and
// kiSWEEP loaders build their file names from this number, so it has to be set before they run.
bool COV4::ExtractLocaleId() {
  CNKTRegistry reg;
  CNKTString text;
  if (!reg.ReadString(HKEY_CURRENT_USER, OV4_REG_ROOT_KEY, u"LanguageID", text)) {
    if (!reg.ReadString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"LanguageID", text)) {
      m_nLocaleId = 1033;
      return false;
    }
    // The machine's value is copied to the user's hive, so the next call finds it at the first
    // read.
    reg.WriteString(HKEY_CURRENT_USER, OV4_REG_ROOT_KEY, u"LanguageID", text);
  }
  m_nLocaleId = u16toi(text.Wide());
  return true;
}

void COV4::FixKnownBetaRelatedProblems() {
  CNKTRegistry reg;
  // A value that is already there is left alone, which makes repeated calls harmless to a language
  // chosen later.
  if (reg.ValueExists(HKEY_CURRENT_USER, OV4_LIBRARIES_SETTINGS_KEY, u"LanguageID")) return;
  CNKTString text;
  if (reg.ReadString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"LanguageID", text))
    reg.WriteString(HKEY_CURRENT_USER, OV4_LIBRARIES_SETTINGS_KEY, u"LanguageID", text);
  else
    DebugMessageBox(u"Could not find original LCID from OV4 HKLM hive");
}

// Needs m_nLocaleId. A locale of 1031 looks for OV4_1031.dll and, when that is not there, for
// OV4_1033.dll; false means that no root path was found or that neither module could be loaded.
bool COV4::InitializeLocalizedResources() {
  CNKTString root;
  if (!OV4ReadRootPath(root)) return false;
  CNKTString path;
  path.Format(u"%S\\Languages\\OV4_%d.dll", root.Wide(), m_nLocaleId);
  if (!module_file_exists(path)) path.Format(u"%S\\Languages\\OV4_%d.dll", root.Wide(), 1033);
  m_hLocalizedResources = module_file_exists(path) ? LoadLibraryW(path) : nullptr;
  if (!m_hLocalizedResources) return false;
  // The icon comes from the program's own module and not from the language module, so it is the
  // same in each language.
  m_hProductIcon = LoadIconW(OV4ModuleHandle(), MAKEINTRESOURCEW(2510));
  return true;
}

// Builds the two tables that GetOV4String searches. For locale 1033 the file must exist; for
// another locale only the English file must, and its absence is what makes the call fail.
bool COV4::Ov4StringTableInit() {
  CNKTString root;
  if (!OV4ReadRootPath(root)) {
    DebugMessageBox(u"Can't find ROOT path");
    return false;
  }
  const CNKTString folder = root + u"\\Languages\\";
  CNKTString localized;
  localized.Format(u"%SOV4_%d.xml", folder.Wide(), m_nLocaleId);
  if (NKTIsExistingFile(localized) || m_nLocaleId != 1033) {
    // A missing localized table is an empty one: every lookup falls back to English.
    m_pLocalizedStrings = new CNKT_XMLStringTable(localized, 100000, 0);
    if (m_nLocaleId == 1033) {
      // Both members now point to the same table, so code that frees them must delete it once.
      m_pEnglishStrings = m_pLocalizedStrings;
      return true;
    }
    CNKTString english;
    english.Format(u"%SOV4_%d.xml", folder.Wide(), 1033);
    if (!NKTIsExistingFile(english)) {
      DebugMessageBox(u"OV4 English string table file does not exist (2)");
      return false;
    }
    m_pEnglishStrings = new CNKT_XMLStringTable(english, 100000, 0);
    return true;
  }
  DebugMessageBox(u"OV4 English string table file does not exist (1)");
  return false;
}

// The localized table is asked first, unless englishOnly is set, and an id it does not define goes
// to the English table. The warning calls the global MessageBoxW with fixed texts, since the
// member of that name would come back here for its strings.
const CNKTString& COV4::GetOV4String(int id, bool englishOnly) {
  if (!englishOnly && m_pLocalizedStrings && m_pLocalizedStrings->IsDefined(UINT(id)))
    return m_pLocalizedStrings->Lookup(UINT(id));
  if (m_pEnglishStrings) return m_pEnglishStrings->Lookup(UINT(id));
  ::MessageBoxW(nullptr, u"OV4 String tables missing!", u"Orvista 4.0", MB_OK | MB_ICONWARNING);
  // The text is allocated once and not freed, so the returned reference stays valid for the rest
  // of the process.
  static const CNKTString* unknown = new CNKTString(u"???");
  return *unknown;
}

// Fills the map from English text to localized text that GetKisweepString searches. A map with
// entries counts as loaded and is not read again; after a failure it is still empty, so a later
// call tries once more.
bool COV4::InitializeKisweepStrings() {
  if (!m_kisweepStrings.IsEmpty()) return true;
  // The table size is set while the map has no entries, before the first SetAt.
  m_kisweepStrings.InitHashTable(257);
  CNKTString root;
  if (!OV4ReadRootPath(root)) return false;
  const CNKTString folder = root + u"\\kiSWEEP\\Languages\\";
  CNKTString path;
  path.Format(u"%Skisweep_%d.xml", folder.Wide(), m_nLocaleId);
  if (!NKTIsExistingFile(path)) path.Format(u"%Skisweep_1033.xml", folder.Wide());
  if (!NKTIsExistingFile(path)) return false;
  CNKT_XMLRootNode doc;
  try {
    doc.ReadFromFile(path.Wide(), false, true);
  } catch (...) {
    // An unreadable file leaves the texts untranslated; the start goes on.
    return false;
  }
  // Each backslash-n pair becomes a line feed.
  auto unescape = [](const CNKTString& text) {
    const std::u16string s = text.Wide();
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
      // The bound on i + 1 keeps a backslash at the very end of the text as it is.
      if (s[i] == u'\\' && i + 1 < s.size() && s[i + 1] == u'n') {
        out += u'\n';
        ++i;
      } else {
        out += s[i];
      }
    }
    return out;
  };
  for (CNKT_XMLNode* node = doc.FirstChild(); node; node = node->NextSibling()) {
    // Elements with other tags are skipped; the tag is compared without regard to case.
    if (lstrcmpiW(node->Tag().Wide(), u"kisweep_string") != 0) continue;
    CNKT_XMLProperty* english = node->GetNamedProperty(u"English");
    CNKT_XMLProperty* localized = node->GetNamedProperty(u"Localized");
    const std::u16string key = english ? unescape(english->GetValue().AsString()) : std::u16string();
    const std::u16string value = localized ? unescape(localized->GetValue().AsString()) : std::u16string();
    // The key is the unescaped English text, so callers must look up with real line feeds. When an
    // English text occurs twice, the later element replaces the earlier one.
    m_kisweepStrings.SetAt(key.c_str(), value.c_str());
  }
  return true;
}

// A text without an entry, or an unloaded map, gives the English text back, so callers need no
// check of their own.
CNKTString COV4::GetKisweepString(const CNKTString& english) {
  CString localized;
  if (!m_kisweepStrings.IsEmpty() && m_kisweepStrings.Lookup(english.Wide(), localized))
    return CNKTString(localized.GetString());
  return english;
}

// Without a user interface the text goes to the command line behind string 24, and the answer is
// 1, the value of IDOK. A caller that offers other buttons must be ready for that answer too.
int COV4::MessageBoxW(HWND owner, int textId, int captionId, UINT flags) {
  if (LoadedWithoutUI()) {
    const CNKTString prefix = GetOV4String(24, false);
    const CNKTString text = GetOV4String(textId, false);
    acutPrintf(u"%s %s\n", prefix.Wide(), text.Wide());
    return 1;
  }
  const CNKTString text = GetOV4String(textId, false);
  const CNKTString caption = GetOV4String(captionId, false);
  return ::MessageBoxW(owner, text, caption, flags);
}

int COV4::ErrorBox(const WCHAR* text) {
  if (LoadedWithoutUI()) {
    const CNKTString prefix = GetOV4String(24, false);
    acutPrintf(u"%s %s\n", prefix.Wide(), text ? text : u"");
    return 1;
  }
  // The main frame owns the box when there is one; otherwise the box has no owner.
  CWnd* frame = acedGetAcadFrame();
  return ::MessageBoxW(frame ? frame->m_hWnd : nullptr, text, u"Orvista", MB_OK | MB_ICONWARNING);
}

// The buffer must hold 261 characters whatever the length is, because length sets only where the
// text is cut. With length 10, a text of 12 characters exceeds 8, keeps its first 8 and gets "..."
// behind them, 11 characters in all.
void COV4::GetTruncatedText(WCHAR* buffer, int id, int length) {
  if (length == 0) {
    buffer[0] = 0;
    return;
  }
  WCHAR text[261];
  lstrcpynW(text, GetOV4String(id, false).Wide(), 261);
  // length - 2 compares unsigned, so a length of 1 never cuts.
  if (UINT(lstrlenW(text)) > UINT(length - 2)) {
    text[length - 2] = 0;
    std::u16string cut = std::u16string(text) + u"...";
    lstrcpynW(buffer, cut.c_str(), 261);
    return;
  }
  lstrcpynW(buffer, text, 261);
}

// The module that resources are loaded from is switched for the lifetime of this object. With
// localized set but no application object, the current handle stays.
COV4ResourceOverride::COV4ResourceOverride(bool localized) : m_hSaved(AfxGetResourceHandle()) {
  if (localized) {
    if (g_pOV4) AfxSetResourceHandle(g_pOV4->LocalizedResources());
  } else {
    AfxSetResourceHandle(OV4ModuleHandle());
  }
}

// The saved handle is put back even when the constructor changed nothing; nested overrides must
// therefore end in the reverse order of their creation.
COV4ResourceOverride::~COV4ResourceOverride() { AfxSetResourceHandle(m_hSaved); }

// Each opening starts a new log on the desktop and discards the one before.
bool COV4::InitializeLoggingFile() {
  WCHAR desktop[MAX_PATH] = {};
  if (!NKTGetSpecialFolderPath(nullptr, desktop, NKT_FOLDER_DESKTOPDIRECTORY, false)) return false;
  const CNKTString path = CNKTString(desktop) + u"\\OV4.log";
  DeleteFileW(path);
  // Abort closes a handle left from an earlier opening without throwing, so the object can be
  // opened again.
  if (m_pLogFile->m_hFile != CFile::hFileNull) m_pLogFile->Abort();
  return m_pLogFile->Open(path, CFile::modeCreate | CFile::modeWrite) != FALSE;
}

// The log file is opened at the first entry written. If that fails, m_bLogFileOpen stays false and
// the next call tries again.
void COV4::DebugInfo(const WCHAR* function, const char* date, const char* sourcePath, int line) {
  if (!m_bLoggingEnabled || !m_pLogFile) return;
  if (!m_bLogFileOpen) {
    if (!InitializeLoggingFile()) return;
    m_bLogFileOpen = true;
  }
  // The module is the source file's name without its folders.
  std::string source = sourcePath ? sourcePath : "";
  const size_t slash = source.find_last_of("\\/");
  if (slash != std::string::npos) source.erase(0, slash + 1);
  const CNKTString dateText(date ? date : ""), module(source.c_str());
  CNKTString text;
  text.Format(u"Compile Date: %S \tTick Count: %d \tModule: %S \tFunction: %S \tLine #: %d\r\n", dateText.Wide(),
              int(GetTickCount()), module.Wide(), function ? function : u"", line);
  try {
    // Shortening to 0 also moves the file position to the start, so the new entry becomes the
    // first one in the emptied file.
    if (m_pLogFile->GetLength() > kLogLimit) m_pLogFile->SetLength(0);
    // The text is written as UTF-16, two bytes a character: 100 characters make 200 bytes.
    m_pLogFile->Write(text.Wide(), UINT(text.GetLength()) * 2);
  } catch (CException* e) {
    // A failed write is dropped, so tracing does not disturb the function being traced.
    e->Delete();
  }
}

// Without a stored value logging is off.
void COV4::ReadLoggingFlag() { m_bLoggingEnabled = GetUserDWORDValue(u"EnableLogging", 0) != 0; }

void COV4::WriteLoggingFlag() { SetUserDWORDValue(u"EnableLogging", m_bLoggingEnabled ? 1 : 0); }
