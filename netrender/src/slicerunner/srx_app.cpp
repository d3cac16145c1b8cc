// SliceRunner's application object: start-up, plug-in discovery and lists, texts, the hidden window.
#include "srx_app.h"

#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <win32/errors.h>
#include <win32/files.h>

#include <strings.h>

#include <cstring>

namespace {

// Holds the one application object and what hangs on it: settings, texts, plug-in lists and
// windows. InitInstance runs the start-up checks in order and then stays in the progress window
// until it closes. Plug-ins are found by loading libraries: the CNRPlugIn constructor reports to
// the application through SRXApp, and the scan picks the object up. Plug-in calls go back the same
// way, and their traces and progress are posted to the window. Separate locks cover job data,
// plug-in lists and the last trace line.
const WCHAR kKey[] = u"Software\\Halvek\\Slice Runner\\Version 1.0";
CSRXApp* g_app = nullptr;

std::string narrow(const CNKTString& s) { return s.AnsiArray(); }
CNKTString wide(const std::string& s) { return CNKTString(s.c_str()); }

bool same_guid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool file_exists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path));
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

CSRXApp* SRXApp() { return g_app; }

// ---- Job data -------------------------------------------------------------------------------------------

SRXAppData CSRX_AppSettings::GetAppData() const {
  // Hands out a copy made under the lock, so the caller can use it while another thread stores new
  // data.
  std::lock_guard<std::recursive_mutex> lk(m_jobLock);
  return m_data;
}

void CSRX_AppSettings::SetAppData(const SRXAppData& data) {
  std::lock_guard<std::recursive_mutex> lk(m_jobLock);
  m_data = data;
}

std::string CSRX_AppSettings::SceneInfo() const {
  std::lock_guard<std::recursive_mutex> lk(m_jobLock);
  return m_sceneInfo;
}

void CSRX_AppSettings::SetSceneInfo(const std::string& info) {
  std::lock_guard<std::recursive_mutex> lk(m_jobLock);
  m_sceneInfo = info;
}

void CSRX_AppSettings::ResetSettingsForNextSlice() {
  // Both parts go under a single hold of the lock, so no other thread can get in when only one has
  // been cleared.
  std::lock_guard<std::recursive_mutex> lk(m_jobLock);
  m_data = SRXAppData{};
  m_sceneInfo.clear();
}

// ---- Application -----------------------------------------------------------------------------------------

CSRXApp::CSRXApp() : CWinApp(u"SliceRunner") {
  // The settings work with the application's own job lock, not one of their own.
  m_settings = std::make_unique<CSRX_AppSettings>(m_jobLock);
  // Set before CSRX_Main is built, so that code reached from its constructor already finds the
  // application through SRXApp.
  g_app = this;
  m_main = std::make_unique<CSRX_Main>(*this);
}

CSRXApp::~CSRXApp() {
  m_main.reset();  // stops timers and threads first: they use everything below
  if (m_dummy) DestroyWindow(m_dummy);
  // Cleared before the window object goes, so MainDialogHwnd stops handing out its handle.
  m_progressHwnd = nullptr;
  m_progress.reset();
  m_strings.reset();
  if (g_app == this) g_app = nullptr;
}

// Gives the folder without a trailing separator: "C:\x\a.exe" gives "C:\x". A path without a
// backslash gives an empty text, which RegisterPlugInsIn refuses.
std::string CSRXApp::ProgramFolder() {
  char path[MAX_PATH * 4] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder = path;
  const size_t slash = folder.rfind('\\');
  if (slash == std::string::npos) return {};
  folder.resize(slash);
  const size_t first = folder.find_first_not_of(' ');
  folder = first == std::string::npos ? std::string() : folder.substr(first);
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

UINT CSRXApp::EnableCommandMessage() {
  // Windows gives the same number to all programs that register this text, so another program can
  // send the message; one registration per run is enough.
  static const UINT message = RegisterWindowMessageW(u"HVX.NetworkSlave.EnableCommand");
  return message;
}

// The order matters: the copy check must precede CreateDummyDlg, whose title it searches for, the
// language must be known before the tables are chosen, and the tables must be loaded before a
// plug-in failure can be reported in words.
BOOL CSRXApp::InitInstance() {
  if (!IsComputerNetworkSlave()) return FALSE;
  if (IsAnotherCopyRunning()) return FALSE;
  LoadLanguageId();
  if (!LoadStringTables(ProgramFolder())) return FALSE;
  if (!OnRegisterPlugIn()) return FALSE;
  if (!m_main->OnInitialize()) return FALSE;
  CreateDummyDlg();
  OnCreateProgressDialog();
  return FALSE;  // the progress window has closed: the program ends
}

int CSRXApp::ExitInstance() {
  m_main->Shutdown();
  return 0;
}

// The user's own setting wins. If there is none, the machine's is read, or created as 0, and
// copied to the user, so later changes to the machine's value no longer reach this user.
bool CSRXApp::IsComputerNetworkSlave() {
  CNKTRegistry registry;
  DWORD value = 0;
  if (!registry.ReadDWORD(HKEY_CURRENT_USER, kKey, u"NetworkSlave", value)) {
    registry.ReadOrCreateDWORD(HKEY_LOCAL_MACHINE, kKey, u"NetworkSlave", value, 0);
    registry.WriteDWORD(HKEY_CURRENT_USER, kKey, u"NetworkSlave", value);
  }
  return value != 0;
}

bool CSRXApp::IsAnotherCopyRunning() {
  bool found = false;
  EnumWindows(
      [](HWND hwnd, LPARAM lp) -> BOOL {
        WCHAR title[256] = {};
        GetWindowTextW(hwnd, title, 256);
        if (std::u16string(title).find(u"SRX Dummy") != std::u16string::npos) {
          *reinterpret_cast<bool*>(lp) = true;
          // FALSE ends the enumeration at the first match.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Follows the user-then-machine order too, but creates nothing when neither has a value.
void CSRXApp::LoadLanguageId() {
  CNKTRegistry registry;
  CNKTString text;
  if (!registry.ReadString(HKEY_CURRENT_USER, kKey, u"LanguageID", text)) {
    if (!registry.ReadString(HKEY_LOCAL_MACHINE, kKey, u"LanguageID", text)) return;
    registry.WriteString(HKEY_CURRENT_USER, kKey, u"LanguageID", text);
  }
  int id = 0;
  // Text that is no number, or is not above zero, leaves the language as it was.
  if (NRParseInt(narrow(text), id) && id > 0) m_languageId = id;
}

// Looks for the table of the current language and the English one; either stands in for the other
// if only one exists. With language 1031 and just SRX_1033.xml present, both come from the English
// file.
bool CSRXApp::LoadStringTables(const std::string& programFolder) {
  const std::string folder = programFolder + "\\Languages\\";
  std::string localized = folder + "SRX_" + std::to_string(m_languageId) + ".xml";
  std::string english = folder + "SRX_1033.xml";
  const bool haveLocalized = file_exists(localized), haveEnglish = file_exists(english);
  if (!haveLocalized && haveEnglish) localized = english;
  if (haveLocalized && !haveEnglish) english = localized;
  auto strings = std::make_unique<CNKTStringTablePair>();
  if ((!haveLocalized && !haveEnglish) || !strings->Load(wide(localized), wide(english))) {
    MessageBoxA(nullptr, "The string tables could not be found! ", "Slice Runner", MB_OK | MB_ICONWARNING);
    return false;
  }
  // The member changes only after a successful load, so Text does not meet a half-loaded pair.
  m_strings = std::move(strings);
  return true;
}

std::string CSRXApp::Text(UINT id) {
  if (!m_strings || !m_strings->IsLoaded()) return "???";
  return narrow(m_strings->GetString(id));
}

void CSRXApp::Localize(HWND window) {
  if (m_strings && m_strings->IsLoaded()) m_strings->LocalizeWindow(window);
}

void CSRXApp::LocalizeMenu(HMENU menu) {
  if (m_strings && m_strings->IsLoaded()) m_strings->LocalizeMenu(menu);
}

// Fills %s and %d alike with the next value, as text: "%s of %d" with "3" and "8" gives "3 of 8".
// "%%" gives one percent sign, and placeholders beyond the last value stay as they are. It is a
// single pass, so a percent sign inside a value is not expanded.
std::string CSRXApp::FillText(const std::string& text, const std::vector<std::string>& values) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      const char kind = text[i + 1];
      if (kind == '%') {
        out += '%';
        ++i;
        continue;
      }
      if ((kind == 's' || kind == 'd') && next < values.size()) {
        out += values[next++];
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Replaces the first "%s" only and, unlike FillText, leaves "%%" alone.
std::string CSRXApp::TextWith(UINT id, const std::string& value) {
  std::string text = Text(id);
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

bool CSRXApp::OnRegisterPlugIn() {
  if (RegisterPlugInsIn(ProgramFolder())) return true;
  MessageBoxA(nullptr, Text(3000).c_str(), Text(0).c_str(), MB_OK);
  return false;
}

// Loads each matching library just long enough to learn its plug-in's id, then records id and
// path. The result tells whether the list has entries at all, including those from earlier calls.
bool CSRXApp::RegisterPlugInsIn(const std::string& folder) {
  if (folder.empty()) return false;
  // The module resolver's form of "*.dll": a library named x.dll is the file libx.so here.
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide(folder + "\\lib*.so"), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::u16string name = found.cFileName;
      if (name == u"." || name == u".." || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      const std::string path = folder + "\\" + utf16_to_ansi(name);
      // Forgets the previous library's object, so that a library which registers nothing is not
      // listed under another's id.
      ClearLastRegisteredPlugIn();
      HMODULE library = LoadLibraryW(wide(path));
      if (!library) {
        SRX_TRACE();
        continue;
      }
      CNRPlugIn* plugIn = LastRegisteredPlugIn();
      GUID id{};
      if (plugIn && plugIn->GetPlugInID(&id)) {
        std::lock_guard<std::mutex> lk(m_listMutex);
        m_plugIns.push_back({id, path});
      }
      // The plug-in object belongs to the library, so its pointer must not be used after this; the
      // id was copied before, and the remembered pointer is cleared next.
      FreeLibrary(library);
      ClearLastRegisteredPlugIn();
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  std::lock_guard<std::mutex> lk(m_listMutex);
  return !m_plugIns.empty();
}

// Keeps only the latest object: if a library builds several, the last one counts.
int CSRXApp::OnLoadPlugIn(CNRPlugIn* plugIn) {
  if (plugIn) m_lastRegistered = plugIn;
  return 0;
}

int CSRXApp::OnUnloadPlugIn(CNRPlugIn*) {
  SRX_TRACE();
  return 0;
}

// Each call hands out the next entry and moves the cursor on, until null marks the end. Only
// ClearPlugInList rewinds it, and that empties the list as well.
const SRXPlugInEntry* CSRXApp::PlugIn() {
  std::lock_guard<std::mutex> lk(m_listMutex);
  if (m_cursor < 0 || size_t(m_cursor) >= m_plugIns.size()) return nullptr;
  return &m_plugIns[size_t(m_cursor++)];  // the list is not changed once the render thread runs
}

int CSRXApp::PlugInCount(const GUID& id) const {
  std::lock_guard<std::mutex> lk(m_listMutex);
  int n = 0;
  for (const auto& e : m_plugIns) n += same_guid(e.id, id);
  return n;
}

int CSRXApp::BadPlugInCount(const GUID& id) const {
  std::lock_guard<std::mutex> lk(m_listMutex);
  int n = 0;
  for (const auto& e : m_badPlugIns) n += same_guid(e.id, id);
  return n;
}

// The same id may come from several files, and it is bad only once as many are marked bad as are
// listed: with two copies and one bad, 1 >= 2 is false.
bool CSRXApp::IsBadPlugIn(const GUID& id) const {
  const int bad = BadPlugInCount(id);
  // The first test keeps an unknown id from counting as bad, because 0 >= 0 holds.
  return bad > 0 && bad >= PlugInCount(id);
}

bool CSRXApp::IsBadPlugInEntry(const GUID& id, const std::string& path) const {
  std::lock_guard<std::mutex> lk(m_listMutex);
  for (const auto& e : m_badPlugIns)
    if (same_guid(e.id, id) && strcasecmp(e.path.c_str(), path.c_str()) == 0) return true;
  return false;
}

void CSRXApp::AddBadPlugIn(const GUID& id, const std::string& path) {
  // Checked before the lock is taken, since IsBadPlugInEntry locks the same non-recursive mutex. A
  // double entry would also inflate the count IsBadPlugIn relies on.
  if (IsBadPlugInEntry(id, path)) return;
  std::lock_guard<std::mutex> lk(m_listMutex);
  m_badPlugIns.push_back({id, path});
}

// Bad entries are kept; only the found plug-ins and the cursor are reset.
void CSRXApp::ClearPlugInList() {
  std::lock_guard<std::mutex> lk(m_listMutex);
  m_plugIns.clear();
  m_cursor = 0;
}

std::vector<SRXPlugInEntry> CSRXApp::PlugIns() const {
  std::lock_guard<std::mutex> lk(m_listMutex);
  return m_plugIns;
}

// ---- Windows ---------------------------------------------------------------------------------------------

LRESULT CALLBACK CSRXApp::DummyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == EnableCommandMessage() && g_app) {
    g_app->OutputToTraceWindow("OV4 message received.");
    // 1 switches the receiver on and any other value switches it off.
    if (wParam == 1) {
      g_app->OutputToTraceWindow("Turn Receiver On.");
      g_app->Worker().SwitchReceiver(true);
    } else {
      g_app->OutputToTraceWindow("Turn Receiver Off.");
      g_app->Worker().SwitchReceiver(false);
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool CSRXApp::CreateDummyDlg() {
  // The title is what IsAnotherCopyRunning looks for in a second instance, so the two texts must
  // stay in step.
  m_dummy = SRXCreateTopLevelWindow(u"SRXDummyWindow", DummyProc, u"SRX Dummy", WS_POPUP, 10, 10, nullptr);
  return m_dummy != nullptr;
}

bool CSRXApp::CreateProgressWindow() {
  if (m_progress) return true;
  auto window = std::make_unique<CSRX_ProgressDLG>();
  if (!window->Create()) return false;
  // The handle is published only after Create has succeeded; until then other threads get null
  // from MainDialogHwnd.
  m_progressHwnd = window->Hwnd();
  m_progress = std::move(window);
  return true;
}

int CSRXApp::OnCreateProgressDialog() {
  if (!CreateProgressWindow()) return 0;
  // Blocks here until the window closes, which is what keeps InitInstance, and so the program,
  // running.
  m_progress->RunModal();
  return 1;
}

HWND CSRXApp::MainDialogHwnd() const {
  // Loaded once into a local, so the test and the returned handle agree even if another thread
  // clears the member meanwhile.
  const HWND window = m_progressHwnd.load();
  return window && IsWindow(window) ? window : nullptr;
}

void CSRXApp::OutputToTraceWindow(const std::string& text) {
  const HWND window = MainDialogHwnd();
  if (!window || IsClosing()) return;
  {
    std::lock_guard<std::mutex> lk(m_traceMutex);
    // A line equal to the one before it, apart from case, is dropped, so a repeated message shows
    // once.
    if (strcasecmp(text.c_str(), m_lastTraceLine.c_str()) == 0) return;
    m_lastTraceLine = text;
  }
  // Posted, never sent, and without the job lock: no worker thread ever waits for the window thread,
  // which may itself wait for the job lock or for the render thread at shut-down. The window frees it.
  auto* line = new std::string(text);
  if (!PostMessageW(window, SRX_WM_TRACELINE, 0, reinterpret_cast<LPARAM>(line))) delete line;
}

int CSRXApp::OnIncreaseProgressBar(const char* text, double fraction) {
  const HWND window = MainDialogHwnd();
  if (!window) return 0;
  // Once posted, the pair belongs to the window; it is deleted here only if posting fails.
  auto* progress = new std::pair<std::string, double>(text ? text : "", fraction);
  if (!PostMessageW(window, SRX_WM_PROGRESS, 0, reinterpret_cast<LPARAM>(progress))) delete progress;
  return 1;
}

int CSRXApp::OnShowRenderingFlagChanged(int flag) {
  m_main->ShowRendering(flag);
  return 1;
}

// ---- CNRPlugIn: the base class's code runs in the program ----------------------------------------------------

CNRPlugIn::CNRPlugIn() {
  // The derived part of the object is not built yet, so the application only notes the pointer;
  // RegisterPlugInsIn asks for the id after loading has finished.
  if (CSRXApp* app = SRXApp()) app->OnLoadPlugIn(this);
}

CNRPlugIn::CNRPlugIn(const CNRPlugIn&) {
  // A copy is a new object and reports itself like any other.
  if (CSRXApp* app = SRXApp()) app->OnLoadPlugIn(this);
}

// Nothing is copied: the object assigned to keeps its own registration.
CNRPlugIn& CNRPlugIn::operator=(const CNRPlugIn&) { return *this; }

CNRPlugIn::~CNRPlugIn() {
  if (CSRXApp* app = SRXApp()) app->OnUnloadPlugIn(this);
}

// These defaults do nothing, so a plug-in need only override those it supports.
void CNRPlugIn::ShowRendering(int) {}
int CNRPlugIn::IsRenderingShown() { return 0; }
void CNRPlugIn::CancelRendering() {}
void CNRPlugIn::CloseDown() {}

int CNRPlugIn::UpdateProgress(const char* text, double fraction) {
  CSRXApp* app = SRXApp();
  return app ? app->OnIncreaseProgressBar(text, fraction) : 0;
}

void CNRPlugIn::OutputToTraceWindow(const char* text) {
  if (CSRXApp* app = SRXApp()) app->OutputToTraceWindow(text ? text : "");
}

HWND CNRPlugIn::GetParentWindow() {
  CSRXApp* app = SRXApp();
  return app ? app->MainDialogHwnd() : nullptr;
}

int CNRPlugIn::GetSceneInfo(char* buffer, DWORD size) {
  CSRXApp* app = SRXApp();
  if (!app || !buffer) return 0;
  const std::string info = app->Settings().SceneInfo();
  std::strncpy(buffer, info.c_str(), size);
  return 1;
}

// Counts the characters without a terminating zero; 0 also stands for no application.
DWORD CNRPlugIn::GetSceneInfoLength() {
  CSRXApp* app = SRXApp();
  return app ? DWORD(app->Settings().SceneInfo().size()) : 0;
}

int CNRPlugIn::GetSceneInfoTagValue(const char* tag, char* buffer, DWORD size) {
  CSRXApp* app = SRXApp();
  if (!app || !tag || !buffer) return 0;
  // With a trace set, a repeated name does not open AddValue's message box; Read stops at it and
  // the values before it can still be asked for.
  CNRXMLLine line;
  line.SetDuplicateTrace([](const std::string&) { SRX_TRACE(); });  // the text came over the network
  std::string value;
  if (!line.Read(app->Settings().SceneInfo().c_str()) || !line.GetValue(tag, value)) return 0;
  std::strncpy(buffer, value.c_str(), size);
  return 1;
}
