// The content browser panel and its companion program.
#include <browser2/ContentBrowser1.h>
#include <browser2/OV4.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/PidlMgr.h>
#include <browser2/Utility.h>

#include <acdocman.h>
#include <shellsupport/OV4ShellUtilities.h>
#include <win32/process_windows.h>
#include <win32/processthreads.h>
#include <win32/shell.h>
#include <win32/text.h>

#include <cstdio>
#include <string>

// The platform's width of a combo box's dropped-down list (not kept by the window layer's combo box).
#ifndef CB_SETDROPPEDWIDTH
#define CB_SETDROPPEDWIDTH 0x0160
#endif

namespace {

// The title by which the companion's window is recognized: the panel's handle in upper-case hex,
// without prefix or leading zeros. A handle of 0x1A2B gives 1A2B.
CString HexTitle(HWND window) {
  char text[32];
  snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
  return CString(text);
}

// The platform's answer to a failed start: 2 no such file, 3 no such folder, 11 not a program, 0
// anything else.
UINT StartFailure(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return 2;
    case ERROR_PATH_NOT_FOUND: return 3;
    case ERROR_BAD_EXE_FORMAT: return 11;
    default: return 0;
  }
}

struct FindCompanion {
  CString title;
  DWORD process = 0;
  HWND found = nullptr;
};

// Title and process must both match, so a window of another program with the same text is passed
// over. FALSE ends the enumeration at the first match; TRUE goes on to the next window.
BOOL CALLBACK FindCompanionWindow(HWND window, LPARAM data) {
  auto* find = reinterpret_cast<FindCompanion*>(data);
  WCHAR text[64] = {};
  GetWindowTextW(window, text, 64);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (find->title == text && process == find->process) {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// Maps a start result to at most two message ids, 0 meaning no message, and the value
// StartDDEServerIn returns. Only 11 gives FALSE; 0, 2 and 3 report an error but still return TRUE,
// so TRUE does not prove that the companion runs. The 33 of a successful start falls to the
// default and shows nothing.
OV4DDEServerStartReaction OV4ReactionToDDEServerStart(UINT result) {
  switch (result) {
    case 0: return {{60001, 60002}, TRUE};
    case 2:
    case 3: return {{60002, 0}, TRUE};
    case 11: return {{6000, 0}, FALSE};
    default: return {{0, 0}, TRUE};
  }
}

CContentBrowser::CContentBrowser(CWnd* parent)
    : COV4Docker(OV4_CONTENT_BROWSER_TEMPLATE, parent, nullptr), m_pPidlMgr(new CPidlMgr) {}

CContentBrowser::~CContentBrowser() {
  UnregisterEventSink();
  // Within the destructor this calls the class's own DestroyWindow, so the companion is told to
  // close while the panel's handle still exists. The process handle is closed after that.
  if (m_hWnd) DestroyWindow();
  delete m_pPidlMgr;
  if (m_hCompanion) CloseHandle(m_hCompanion);
}

COV4Docker* CContentBrowser::Make(AcApDocument*) { return new CContentBrowser; }

void CContentBrowser::RegisterManagerKind() { COV4DockerManager::RegisterManagerKind(0, &Make); }

BOOL CContentBrowser::Create(UINT templateId, CWnd* parent) {
  if (!m_hResource && g_pOV4) m_hResource = g_pOV4->LocalizedResources();
  return COV4Docker::Create(templateId, parent);
}

void CContentBrowser::DoDataExchange(CDataExchange* dx) {
  COV4Docker::DoDataExchange(dx);
  DDX_Control(dx, kUp, m_up);
  DDX_Control(dx, kDrawingContent, m_drawingContent);
  DDX_Control(dx, kBack, m_back);
  DDX_Control(dx, kLibraries, m_libraries);
  DDX_Control(dx, kMaterials, m_materials);
  DDX_Control(dx, kPlants, m_plants);
  DDX_Control(dx, kLights, m_lights);
  DDX_Control(dx, kLocation, m_location);
  DDX_Control(dx, kBrowser, m_browser);
}

int CContentBrowser::OnCreate(LPCREATESTRUCTW) {
  if (Default() == -1) return -1;
  // Started only once the window exists, because the command line carries its handle. The result
  // is not looked at, so a companion that fails to start does not keep the panel from opening.
  StartDDEServer();
  return 0;
}

BOOL CContentBrowser::OnInitDialog() {
  COV4Docker::OnInitDialog();
  if (CNKTUnicodeStringTable* table = g_pOV4 ? g_pOV4->GetOV4StringTable() : nullptr) table->LocalizeWindow(this);
  RegisterEventSink(nullptr);
  m_back.LoadFromResourceIcon(159, 0, 0, TRUE);
  m_up.LoadFromResourceIcon(171, 0, 0, TRUE);
  m_drawingContent.AutoLoad(FALSE);
  m_libraries.LoadFromResourceIcon(255, 0, 0, TRUE);
  m_materials.LoadFromResourceIcon(214, 16, 16, TRUE);
  m_lights.LoadFromResourceIcon(213, 16, 16, TRUE);
  m_plants.LoadFromResourceIcon(215, 16, 16, TRUE);
  // Called by hand once, so that the buttons and the location box match the browser's folder
  // before the first change notification.
  OnFolderChanged();
  return TRUE;
}

void CContentBrowser::ShowHelp() { ShowHelpTopic(CString(u"Content_Browser/idh_contentbrowser")); }

BOOL CContentBrowser::PreTranslateMessage(MSG* msg) {
  // Escape never closes the docked page; Enter goes on to the base.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
  return CAcUiDialog::PreTranslateMessage(msg);
}

BOOL CContentBrowser::DestroyWindow() {
  // Has to precede the base call: the companion's window is found by a title made from m_hWnd, and
  // without a handle RemoveDDEServer gives up.
  RemoveDDEServer();
  return COV4Docker::DestroyWindow();
}

void CContentBrowser::OnSize(UINT type, int cx, int cy) {
  COV4Docker::OnSize(type, cx, cy);
  // A size message can arrive before the data exchange has attached the controls; there is nothing
  // to place then.
  if (!m_browser.m_hWnd) return;
  m_browser.MoveWindow(0, 40, cx, cy - 40);
  // The height of 400 includes the dropped-down list. At a panel width of 400 the box runs from 58
  // to 268, short of the materials button at 275.
  m_location.MoveWindow(58, 10, cx - 190, 400);
  m_location.SendMessage(CB_SETDROPPEDWIDTH, WPARAM(cx - 60 < 0 ? 0 : cx - 60), 0);
  const struct {
    CWnd* control;
    int x, minWidth;
  } places[] = {{&m_back, 0, 45},        {&m_up, 25, 95},
                {&m_materials, cx - 125, 145}, {&m_lights, cx - 100, 170},
                {&m_plants, cx - 75, 120},   {&m_drawingContent, cx - 50, 70},
                {&m_libraries, cx - 25, 20}};
  for (const auto& p : places) {
    p.control->MoveWindow(p.x, 8, 25, 25);
    // Buttons disappear one by one as the panel narrows. At a width of 160 the lights button,
    // which needs 170, is hidden, while materials with 145 and plants with 120 stay.
    p.control->ShowWindow(cx >= p.minWidth ? SW_SHOW : SW_HIDE);
  }
  m_location.ShowWindow(cx >= 220 ? SW_SHOW : SW_HIDE);
}

void CContentBrowser::EnableDisableControls() {
  if (!m_hWnd) return;
  // While the drawing's content is shown, every control set here is disabled except the drawing
  // button, which is the way back to normal browsing.
  const BOOL browsing = !m_bShowingDWGContent;
  m_up.EnableWindow(m_browser.IsUpEnabled() && browsing);
  m_back.EnableWindow(m_browser.IsBackEnabled() && browsing);
  for (CWnd* control : {static_cast<CWnd*>(&m_location), static_cast<CWnd*>(&m_lights),
                        static_cast<CWnd*>(&m_materials), static_cast<CWnd*>(&m_plants),
                        static_cast<CWnd*>(&m_libraries)})
    control->EnableWindow(browsing);
  m_drawingContent.EnableWindow(TRUE);
}

BOOL CContentBrowser::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->idFrom == kBrowser) {
    switch (header->code) {
      case OV4CB_UP_STATE_CHANGED:
      case OV4CB_BACK_STATE_CHANGED: EnableDisableControls(); break;
      case OV4CB_FOLDER_CHANGED: OnFolderChanged(); break;
      default: break;
    }
  }
  return COV4Docker::OnNotify(wParam, lParam, result);
}

void CContentBrowser::OnFolderChanged() {
  // The flag is worked out from the folder itself, so it is right however the browser got there.
  // It must be set before EnableDisableControls, which reads it.
  m_bShowingDWGContent = IsCurrentDwgContentFolder(const_cast<ITEMIDLIST*>(m_browser.GetCurrentFolder()));
  EnableDisableControls();
  FillLocation();
}

void CContentBrowser::FillLocation() {
  if (!m_location.m_hWnd) return;
  m_location.SetCurrentFolder(m_browser.GetCurrentFolder());
}

// The combo box took the chosen entry's folder as its current folder before this runs.
void CContentBrowser::OnSelchangeComboShell() {
  if (const ITEMIDLIST* folder = m_location.GetCurrentFolder())
    m_browser.NavigateToPidl(folder);
  else
    m_browser.NavigateToDesktop();
}

void CContentBrowser::NavigateToRootOf(int contentType) {
  ITEMIDLIST* root = COV4ShellUtilities::GetRootPidl(contentType);
  if (!root) return;
  m_browser.NavigateToPidl(root);
  // The root list belongs to this method and is freed once the browser has been sent there.
  m_pPidlMgr->Delete(root);
}

void CContentBrowser::OnButtonMaterials() { NavigateToRootOf(0); }
void CContentBrowser::OnButtonLights() { NavigateToRootOf(1); }
void CContentBrowser::OnButtonPlants() { NavigateToRootOf(5); }

void CContentBrowser::OnDWGButton() {
  // The button is a toggle: a second press restores its picture and returns to the initial folder.
  // The flag is not cleared here; OnFolderChanged sets it anew when the browser reports the
  // folder.
  if (m_bShowingDWGContent) {
    m_drawingContent.Reload(u"DWGBUTTON");
    m_browser.NavigateToInitialFolder();
    return;
  }
  m_drawingContent.Reload(157u);
  m_bShowingDWGContent = TRUE;
  EnableDisableControls();
  WCHAR common[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common))) return;
  std::u16string path = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\" + std::u16string(common) + u"\\Orvista\\Current DWG Content";
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return;
  ITEMIDLIST* folder = nullptr;
  const HRESULT parsed = desktop->ParseDisplayName(nullptr, nullptr, path.data(), nullptr, &folder, nullptr);
  desktop->Release();
  if (FAILED(parsed) || !folder) return;
  // The record writes the drawing's content before the browser goes to the folder, so the listing
  // starts from current data. Without a record the folder is shown as it is.
  if (COV4ContentUsage* record = OV4ContentUsageFor(curDoc())) {
    record->UpdateFromDocument();
    record->UpdateContentBrowser();
  }
  m_browser.NavigateToPidl(folder);
  m_pPidlMgr->Delete(folder);
}

void CContentBrowser::OnDocumentChange(AcApDocument*) {
  if (!m_bShowingDWGContent) return;
  // A changed drawing's content is written into the folder again.
  if (COV4ContentUsage* record = OV4ContentUsageFor(curDoc()); record && record->UpdateFromDocument())
    record->UpdateContentBrowser();
  // Runs whenever the drawing's content is on show, even if the record had nothing new to write.
  m_browser.Refresh();
}

BOOL CContentBrowser::NavigateToStoredLocation() {
  m_browser.NavigateToInitialFolder();
  return TRUE;
}

// Before a companion has been started the stored id is 0, and that is refused ahead of the
// comparison. Returns 1 when the message was acted on, otherwise 0.
LRESULT CContentBrowser::OnDDEServerNavigate(WPARAM, LPARAM) {
  // Only the companion this panel started is obeyed.
  if (!m_companionPid || ovw::message_sender_process() != m_companionPid) return 0;
  m_browser.NavigateToInitialFolder();
  return 1;
}

BOOL CContentBrowser::StartDDEServer() { return StartDDEServerIn(g_pOV4 ? CString(g_pOV4->GetRootPath().Wide()) : CString()); }

BOOL CContentBrowser::StartDDEServerIn(const CString& root) {
  // Only the installation's own program is started, never one found on the search path; its one
  // argument is this panel's handle.
  char handle[32];
  // Decimal here, hex in the window title: for a handle of 0x2A the argument is 42 and the title
  // looked for later is 2A.
  snprintf(handle, sizeof handle, "%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(m_hWnd)));
  // The quotes keep a root folder with spaces together as one program path. The string must be
  // writable, since CreateProcessW may change its command line in place.
  std::u16string line = u"\"" + std::u16string(LPCWSTR(root)) + u"\\OV4_DDEServ.exe\" " + std::u16string(handle, handle + strlen(handle));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  UINT result = 33;
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    CloseHandle(started.hThread);
    if (m_hCompanion) CloseHandle(m_hCompanion);
    // The process handle is kept open until the next start or the destructor. While it is open the
    // system does not give the process id to another process, so comparisons with m_companionPid
    // stay valid.
    m_hCompanion = started.hProcess;
    m_companionPid = started.dwProcessId;
  } else {
    result = StartFailure(GetLastError());
  }
  const OV4DDEServerStartReaction reaction = OV4ReactionToDDEServerStart(result);
  for (int text : reaction.texts)
    if (text && g_pOV4) g_pOV4->ErrorBox(g_pOV4->GetOV4String(text, false).Wide());
  return reaction.result;
}

// Asks the companion to close by posting to its window and does not wait for it to end. FALSE
// means that no companion was started, the panel has no window, or no matching window was found.
BOOL CContentBrowser::RemoveDDEServer() {
  if (!m_companionPid || !m_hWnd) return FALSE;
  FindCompanion find;
  find.title = HexTitle(m_hWnd);
  find.process = m_companionPid;
  EnumWindows(FindCompanionWindow, reinterpret_cast<LPARAM>(&find));
  if (!find.found) return FALSE;
  PostMessageW(find.found, WM_CLOSE, 0, 0);
  return TRUE;
}

BEGIN_MESSAGE_MAP(CContentBrowser, COV4Docker)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_CONTEXTMENU()
  ON_BN_CLICKED(CContentBrowser::kBack, OnButtonBack)
  ON_BN_CLICKED(CContentBrowser::kUp, OnButtonUp)
  ON_BN_CLICKED(CContentBrowser::kDrawingContent, OnDWGButton)
  ON_BN_CLICKED(CContentBrowser::kLibraries, OnButtonLibraries)
  ON_BN_CLICKED(CContentBrowser::kMaterials, OnButtonMaterials)
  ON_BN_CLICKED(CContentBrowser::kPlants, OnButtonPlants)
  ON_BN_CLICKED(CContentBrowser::kLights, OnButtonLights)
  ON_CONTROL(CBN_SELCHANGE, CContentBrowser::kLocation, OnSelchangeComboShell)
  ON_MESSAGE(OV4_DDESERVER_NAVIGATE, OnDDEServerNavigate)
END_MESSAGE_MAP()
