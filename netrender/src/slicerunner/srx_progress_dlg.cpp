// The progress window: start time, time left, progress, trace pane, show-rendering box, tray icon
// and menu, and the settings, about and queue-manager commands.
#include "srx_app.h"

#include <netrender/mill_info.h>
#include <nkt/registry.h>
#include <win32/mailslots.h>
#include <win32/window_placement.h>

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// ShowLogging and the placement value Main are each read in one method and written in another, so
// a change of key or name must be made in both places.
const WCHAR kKey[] = u"Software\\Halvek\\Slice Runner\\Version 1.0";
const WCHAR kDialogsKey[] = u"Software\\Halvek\\Slice Runner\\Version 1.0\\Dialogs";

CNKTString wide(const std::string& s) { return CNKTString(s.c_str()); }

std::string app_text(UINT id) {
  CSRXApp* app = SRXApp();
  return app ? app->Text(id) : std::string("???");
}

void localize(HWND window) {
  if (CSRXApp* app = SRXApp()) app->Localize(window);
}

// Nothing is padded: 3725 seconds gives "1 : 2 : 5".
std::string hms(int seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%d : %d : %d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
  return text;
}

// A dialog of the program's whose texts are string ids.
class CSRXLocalizedDlg : public CDialog {
 public:
  CSRXLocalizedDlg(UINT id, CWnd* parent) : CDialog(id, parent) {}

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    localize(m_hWnd);
    return TRUE;
  }
};

}  // namespace

// ---- Tray ------------------------------------------------------------------------------------------------

void CSRXSystemTray::CustomizeMenu(HMENU menu) {
  if (CSRXApp* app = SRXApp()) app->LocalizeMenu(menu);
}

// ---- Opening and closing --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSRX_ProgressDLG, CDialog)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_SHOWWINDOW()
  ON_WM_SYSCOMMAND()
  ON_COMMAND(ID_SRX_SETTINGS, OnSysMenuSettings)
  ON_COMMAND(ID_SRX_ABOUT, OnAbout)
  ON_COMMAND(ID_SRX_MILL_INFO, OnMillInfo)
  ON_COMMAND(ID_SRX_RESTORE, OnRestore)
  ON_COMMAND(ID_SRX_EXIT, OnExit)
  ON_BN_CLICKED(IDC_SRX_SHOW_RENDERING, OnShowRenderingClicked)
  ON_BN_CLICKED(IDC_SRX_SHOW_TRACE, OnShowTraceClicked)
  ON_MESSAGE(SRX_WM_TRAYNOTIFY, OnTrayNotification)
  ON_MESSAGE(SRX_WM_TRACELINE, OnTraceLine)
  ON_MESSAGE(SRX_WM_PROGRESS, OnProgress)
  ON_MESSAGE(SRX_WM_SHOWRENDERINGSTATE, OnShowRenderingState)
END_MESSAGE_MAP()

CSRX_ProgressDLG::~CSRX_ProgressDLG() {
  // DestroyWindow runs OnDestroy while the members are still alive, so the settings are saved and
  // the tray icon goes even when OnClose was never reached.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

// OnInitDialog runs inside CDialog::Create and has no result that tells of a missing tray icon, so
// the icon itself is asked afterwards.
bool CSRX_ProgressDLG::Create() {
  if (!CDialog::Create(IDD_SRX_PROGRESS, nullptr)) return false;
  if (!m_tray.Visible()) {  // without its icon the window is not made
    DestroyWindow();
    return false;
  }
  return true;
}

// FALSE asks for the window's own copy of the system menu; the commands added to it come back
// through OnSysCommand. Only a failing tray icon makes this return false; a missing system menu is
// passed over.
bool CSRX_ProgressDLG::CreateTray() {
  HMENU system = ::GetSystemMenu(m_hWnd, FALSE);
  if (system) {
    ::AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(system, MF_STRING, ID_SRX_SYS_SETTINGS, wide(app_text(1004)));
    ::AppendMenuW(system, MF_STRING, ID_SRX_ABOUT, wide(app_text(2000)));
    ::AppendMenuW(system, MF_STRING, ID_SRX_MILL_INFO, wide(app_text(2004)));
  }
  const HICON icon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(IDR_SRX_MAINFRAME));
  if (!m_tray.Create(this, SRX_WM_TRAYNOTIFY, wide(app_text(0)), icon, IDR_SRX_TRAY)) return false;
  m_tray.SetMenuDefaultItem(ID_SRX_RESTORE, FALSE);
  return true;
}

// The tray icon comes first, since Create gives up without it. The controls are subclassed before
// m_progress gets its range, and MinimizeToTray comes last, when texts and sizes are set.
BOOL CSRX_ProgressDLG::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!CreateTray()) return TRUE;  // Create takes the window down again
  localize(m_hWnd);
  const HICON icon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(IDR_SRX_MAINFRAME));
  SetIcon(icon, TRUE);
  SetIcon(icon, FALSE);
  SetWindowText(wide(app_text(0)));
  ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) | WS_EX_APPWINDOW);

  m_progress.SubclassDlgItem(IDC_SRX_PROGRESS, this);
  m_trace.SubclassDlgItem(IDC_SRX_TRACE, this);
  m_separator.SubclassDlgItem(IDC_SRX_SEPARATOR, this);

  CNKTRegistry registry;
  DWORD showLogging = 0;
  registry.ReadOrCreateDWORD(HKEY_CURRENT_USER, kKey, u"ShowLogging", showLogging, 0);
  ::CheckDlgButton(m_hWnd, IDC_SRX_SHOW_TRACE, showLogging ? BST_CHECKED : BST_UNCHECKED);
  ShowLogging(showLogging != 0);

  m_progress.SetRange(0, 100);
  m_progress.SendMessage(PBM_SETSTEP, 1, 0);
  m_progress.SetPos(0);
  m_lastUpdateTick = GetTickCount();
  SetCurrentTime();
  ::CheckDlgButton(m_hWnd, IDC_SRX_SHOW_RENDERING, BST_CHECKED);
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_SRX_SHOW_RENDERING), SW_HIDE);
  m_boxVisible = false;
  m_boxChecked = true;
  ::SetDlgItemTextW(m_hWnd, IDC_SRX_TIME_LEFT, wide(app_text(1005)));
  MinimizeToTray();
  return TRUE;
}

void CSRX_ProgressDLG::OnShowWindow(BOOL show, UINT status) {
  CDialog::OnShowWindow(show, status);
  // Only the first showing reads the placement. The flag is cleared before the registry is read,
  // so a missing or odd-sized value is not tried again.
  if (!show || !m_firstShow) return;
  m_firstShow = false;
  CNKTRegistry registry;
  BYTE* bytes = nullptr;
  DWORD count = 0;
  if (!registry.ReadBinary(HKEY_CURRENT_USER, kDialogsKey, u"Main", bytes, count)) return;
  if (count == sizeof(WINDOWPLACEMENT)) {
    WINDOWPLACEMENT saved{};
    std::memcpy(&saved, bytes, sizeof saved);
    // The window opens in the tray: the saved rectangle is where it shows when it is restored.
    m_savedNormal = saved.rcNormalPosition;
    m_haveSavedNormal = true;
    if (!::IsIconic(m_hWnd)) ApplySavedPlacement();
  }
  free(bytes);
}

// Escape reaches a dialog as a cancel; here it sends the window to the tray and leaves it alive.
void CSRX_ProgressDLG::OnCancel() { MinimizeToTray(); }

void CSRX_ProgressDLG::OnClose() {
  const std::string question = app_text(1006), caption = app_text(0);
  if (::MessageBoxW(m_hWnd, wide(question), wide(caption), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  if (CSRXApp* app = SRXApp()) app->SetClosing();
  m_tray.RemoveIcon();
  DestroyWindow();
}

// Goes through OnClose, so the menu's exit asks the same question as the close button.
void CSRX_ProgressDLG::OnExit() { SendMessage(WM_CLOSE); }

// At WM_DESTROY the window and its controls still exist, so the check box and placement can be
// read. The icon is removed here too for ends that skip OnClose, such as the destructor.
void CSRX_ProgressDLG::OnDestroy() {
  CNKTRegistry registry;
  registry.WriteDWORD(HKEY_CURRENT_USER, kKey, u"ShowLogging",
                      ::IsDlgButtonChecked(m_hWnd, IDC_SRX_SHOW_TRACE) == BST_CHECKED ? 1 : 0);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (::GetWindowPlacement(m_hWnd, &placement))
    registry.WriteBinary(HKEY_CURRENT_USER, kDialogsKey, u"Main", reinterpret_cast<const BYTE*>(&placement), sizeof placement);
  m_tray.RemoveIcon();
  // Messages still queued for a destroyed window are not dispatched, so what they carry would
  // leak.
  TakePosted();
  CDialog::OnDestroy();
}

void CSRX_ProgressDLG::PostNcDestroy() { m_closed = true; }

// Lines and progress posted to the window and not yet handled: each owns what it carries.
void CSRX_ProgressDLG::TakePosted() {
  MSG msg;
  // The filter takes the whole range between the two ids, and whatever is not a trace line is
  // deleted as a progress pair. No other message id may lie between them.
  while (::PeekMessageW(&msg, m_hWnd, SRX_WM_TRACELINE, SRX_WM_PROGRESS, PM_REMOVE)) {
    if (msg.message == SRX_WM_TRACELINE) delete reinterpret_cast<std::string*>(msg.lParam);
    else delete reinterpret_cast<std::pair<std::string, double>*>(msg.lParam);
  }
}

// The window is tested before GetMessageW, which could otherwise block after a message has
// destroyed it. WM_QUIT (0) and an error (-1) end the loop as well.
void CSRX_ProgressDLG::RunModal() {
  MSG msg;
  while (m_hWnd && ::IsWindow(m_hWnd) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (::IsDialogMessageW(m_hWnd, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// ---- Tray and system menu ------------------------------------------------------------------------------------

void CSRX_ProgressDLG::MinimizeToTray() {
  // Minimized first, then hidden: the hidden window stays iconic, which SetDialogTitle and
  // OnShowWindow test for.
  ShowWindow(SW_MINIMIZE);
  ShowWindow(SW_HIDE);
}

// Works once: with the flag cleared, a later restore keeps the place the user has given the window
// since.
void CSRX_ProgressDLG::ApplySavedPlacement() {
  if (!m_haveSavedNormal) return;
  m_haveSavedNormal = false;
  const RECT& r = m_savedNormal;
  ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void CSRX_ProgressDLG::RestoreFromTray() {
  ShowWindow(SW_RESTORE);
  ApplySavedPlacement();
  ShowWindow(SW_SHOW);
  ::SetForegroundWindow(m_hWnd);
}

void CSRX_ProgressDLG::OnRestore() { RestoreFromTray(); }

void CSRX_ProgressDLG::OnSysCommand(UINT id, LPARAM lParam) {
  // Windows uses the low four bits of a system command itself, so they are masked off to compare
  // with the SC_ values. The program's own ids need the full number: ID_SRX_SYS_SETTINGS, 101,
  // would become 96.
  switch (id & 0xFFF0) {
    case SC_MINIMIZE: MinimizeToTray(); return;
    case SC_MAXIMIZE: RestoreFromTray(); return;
    default: break;
  }
  switch (id) {
    case ID_SRX_SYS_SETTINGS: OnSysMenuSettings(); return;
    case ID_SRX_ABOUT: OnAbout(); return;
    case ID_SRX_MILL_INFO: OnMillInfo(); return;
    default: CDialog::OnSysCommand(id, lParam);
  }
}

// Runs when the mouse moves over the icon, so the tip is not rebuilt with each progress message.
// An empty fullSdfPath selects the text without job details.
void CSRX_ProgressDLG::UpdateTrayTip() {
  CSRXApp* app = SRXApp();
  if (!app) return;
  const SRXAppData data = app->Settings().GetAppData();  // under the job lock
  std::string tip;
  if (!data.fullSdfPath.empty())
    tip = CSRXApp::FillText(app->Text(2901), {data.jobName, data.jobOwner, data.currentSliceIndex, data.slicesToRender,
                                              std::to_string(m_progress.GetPos())});
  else
    tip = app->Text(2900);
  m_tray.SetTooltipText(wide(tip));
}

LRESULT CSRX_ProgressDLG::OnTrayNotification(WPARAM wParam, LPARAM lParam) {
  if (UINT(lParam) == WM_MOUSEMOVE) UpdateTrayTip();
  return m_tray.OnTrayNotification(wParam, lParam);
}

// ---- Progress, title and times -----------------------------------------------------------------------------

void CSRX_ProgressDLG::SetCurrentTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  m_startHour = now.wHour;
  m_startMinute = now.wMinute;
  m_startSecond = now.wSecond;
  char text[64];
  std::snprintf(text, sizeof text, "%d : %d : %d", m_startHour, m_startMinute, m_startSecond);
  ::SetDlgItemTextW(m_hWnd, IDC_SRX_START_TIME, wide(text));
}

// The time left follows by proportion: with 30 seconds gone at 25 percent, the whole takes 30 *
// 100 / 25 = 120 seconds, so 90 are left. A fraction that truncates to 0 percent, such as 0.005,
// restarts the clock too; exactly 1.0 does not, and leaves 0 seconds.
void CSRX_ProgressDLG::IncreaseProcessBar(double fraction) {
  const DWORD now = GetTickCount();
  // The range is tested before int() is applied, because converting a double beyond int's range is
  // undefined. Both comparisons fail for NaN, which so ends as -1.
  const double scaled = fraction * 100.0;
  // Out of range (or no number at all) counts as a slice starting.
  int percent = scaled > 100.0 ? 101 : scaled >= 0.0 ? int(scaled) : -1;
  if (percent > 100 || percent <= 0) {
    SetCurrentTime();
    percent = 0;
    // The time left of a slice is measured from its own start: the elapsed time restarts with the
    // start time.
    m_elapsedSeconds = 0;
    m_lastUpdateTick = now;
  }
  m_progress.SetPos(percent);
  m_percent = percent;
  char text[32];
  std::snprintf(text, sizeof text, "%d/100", percent);
  m_progress.SetWindowText(wide(text));

  // Unsigned subtraction stays right when the tick count wraps past 32 bits. After a restart both
  // ticks are equal and nothing is added.
  m_elapsedSeconds += int((now - DWORD(m_lastUpdateTick)) / 1000);
  const int position = m_progress.GetPos();
  // Widened to 64 bits, since the elapsed seconds times 100 could overflow int; position 0 must
  // not reach the division.
  m_secondsLeft = position > 0 ? int(int64_t(m_elapsedSeconds) * 100 / position) - m_elapsedSeconds : 0;
  ::SetDlgItemTextW(m_hWnd, IDC_SRX_TIME_LEFT, wide(hms(m_secondsLeft)));
  m_lastUpdateTick = now;
}

void CSRX_ProgressDLG::SetDialogTitle(const char* text) {
  const std::string title = text ? text : "";
  // A minimized window puts the percentage first, such as "42% " before the title. It is read from
  // the bar, so OnProgress moves the bar before it sets the title.
  if (::IsIconic(m_hWnd)) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%d%% ", m_progress.GetPos());
    SetWindowText(wide(prefix + title));
  } else {
    SetWindowText(wide(title));
  }
}

LRESULT CSRX_ProgressDLG::OnProgress(WPARAM, LPARAM lParam) {
  std::unique_ptr<std::pair<std::string, double>> progress(reinterpret_cast<std::pair<std::string, double>*>(lParam));
  if (!progress) return 0;
  IncreaseProcessBar(progress->second);
  SetDialogTitle(progress->first.c_str());
  return 1;
}

std::string CSRX_ProgressDLG::Title() const {
  WCHAR text[512] = {};
  ::GetWindowTextW(m_hWnd, text, 512);
  return CNKTString(text).AnsiArray();
}

// ---- Trace pane and check boxes -----------------------------------------------------------------------------

void CSRX_ProgressDLG::AddTraceLine(const std::string& text) {
  // Drops only a repeat of the line directly before, ignoring case; the same text after a
  // different line is added again.
  if (strcasecmp(text.c_str(), m_lastLine.c_str()) == 0) return;
  m_lastLine = text;
  m_trace.AddLine(text.c_str());
}

LRESULT CSRX_ProgressDLG::OnTraceLine(WPARAM, LPARAM lParam) {
  // The message hands over ownership of the string. It is freed here, or in TakePosted if the
  // window ends first.
  std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lParam));
  if (line) AddTraceLine(*line);
  return 1;
}

// Joins the pane's content with the text m_trace still reports as pending, then splits at each CR
// LF. A last piece without a line end is left out.
std::vector<std::string> CSRX_ProgressDLG::TraceLines() const {
  const int length = ::GetWindowTextLengthW(m_trace.m_hWnd);
  std::u16string text(size_t(length) + 1, u'\0');
  ::GetWindowTextW(m_trace.m_hWnd, text.data(), length + 1);
  text.resize(size_t(length));
  text += m_trace.PendingText();
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
    lines.push_back(utf16_to_ansi(text.substr(start, end - start)));
  return lines;
}

// The pane is not hidden but cut off by shortening the window. With the window's top at 100 and
// the pane from 300 to 470, the height is 375 when shown and 200 when not. Controls that must stay
// visible therefore belong above the pane.
void CSRX_ProgressDLG::ShowLogging(bool show) {
  const HWND pane = ::GetDlgItem(m_hWnd, IDC_SRX_TRACE);
  RECT window{}, paneRect{};
  ::GetWindowRect(m_hWnd, &window);
  ::GetWindowRect(pane, &paneRect);
  const int width = int(window.right - window.left);
  const int height = show ? int(paneRect.bottom - window.top) + 5 : int(paneRect.top - window.top);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSRX_ProgressDLG::OnShowTraceClicked() {
  ShowLogging(::IsDlgButtonChecked(m_hWnd, IDC_SRX_SHOW_TRACE) == BST_CHECKED);
}

void CSRX_ProgressDLG::OnShowRenderingClicked() {
  const bool checked = ::IsDlgButtonChecked(m_hWnd, IDC_SRX_SHOW_RENDERING) == BST_CHECKED;
  m_boxChecked = checked;
  if (CSRXApp* app = SRXApp()) app->OnShowRenderingFlagChanged(checked ? 1 : 0);
}

// wParam tells whether the box is visible, lParam whether it is checked. CheckDlgButton sends no
// BN_CLICKED, so a state set here does not run OnShowRenderingClicked and echo back to the
// application.
LRESULT CSRX_ProgressDLG::OnShowRenderingState(WPARAM wParam, LPARAM lParam) {
  const HWND box = ::GetDlgItem(m_hWnd, IDC_SRX_SHOW_RENDERING);
  ::ShowWindow(box, wParam ? SW_SHOW : SW_HIDE);
  m_boxVisible = wParam != 0;
  const bool checked = ::IsDlgButtonChecked(m_hWnd, IDC_SRX_SHOW_RENDERING) == BST_CHECKED;
  if ((lParam != 0) != checked) ::CheckDlgButton(m_hWnd, IDC_SRX_SHOW_RENDERING, lParam ? BST_CHECKED : BST_UNCHECKED);
  m_boxChecked = lParam != 0;
  return 0;
}

// ---- Commands ----------------------------------------------------------------------------------------------

void CSRX_ProgressDLG::OnSysMenuSettings() {
  CSRXApp* app = SRXApp();
  if (!app) return;
  CSRX_SettingsDlg dialog(app->LanguageId(), CSRXApp::ProgramFolder(), this);
  if (dialog.DoModal() != IDOK || dialog.LanguageId() == app->LanguageId()) return;
  app->SetLanguageId(dialog.LanguageId());
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, kKey, u"LanguageID", wide(std::to_string(dialog.LanguageId())));
  ::MessageBoxW(m_hWnd, wide(app->Text(1104)), wide(app->Text(0)), MB_OK);
}

void CSRX_ProgressDLG::OnAbout() {
  CSRXLocalizedDlg about(IDD_SRX_ABOUT, this);
  about.DoModal();
}

void CSRX_ProgressDLG::OnMillInfo() {
  const HCURSOR before = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  const std::string name = std::string("\\\\.\\mailslot\\") + kNRServerInfoSlot;
  // Size 0 allows messages of any length, and timeout 0 makes ReadFile return at once. If the slot
  // cannot be created, the command ends without a message.
  HANDLE slot = CreateMailslotW(wide(name), 0, 0, nullptr);
  if (slot == INVALID_HANDLE_VALUE) {
    ::SetCursor(before);
    return;
  }
  // An answer has five seconds to arrive. The wait holds the window's thread, so posted lines and
  // progress stay queued until it ends.
  Sleep(5000);
  DWORD next = MAILSLOT_NO_MESSAGE;
  GetMailslotInfo(slot, nullptr, &next, nullptr, nullptr);
  std::vector<char> message;
  DWORD got = 0;
  bool answered = false;
  if (next != MAILSLOT_NO_MESSAGE && next != 0) {
    // Only the user's own queue manager answers: a message of another user is read and dropped.
    const bool ownUser = ovw::mailslot_next_sender_is_own_user(slot);
    message.assign(size_t(next) + 1, 0);  // one byte more than the message, zeroed
    // The sender had to be looked up before this read, which takes the message out of the slot.
    answered = ReadFile(slot, message.data(), next, &got, nullptr) && ownUser;
  }
  CloseHandle(slot);
  ::SetCursor(before);
  const std::string caption = app_text(0);
  if (!answered) {
    ::MessageBoxW(m_hWnd, wide(app_text(4000)), wide(caption), MB_OK | MB_ICONINFORMATION);
    return;
  }
  const NRMillInfoAnswer answer = NRReadMillInfoAnswer(message.data(), got);
  if (answer.kind == NRMillInfoKind::NoText)
    ::MessageBoxW(m_hWnd, wide(app_text(4001)), wide(caption), MB_OK | MB_ICONINFORMATION);
  else if (answer.kind == NRMillInfoKind::Info)
    ::MessageBoxW(m_hWnd, wide(answer.text), wide(caption), MB_OK | MB_ICONINFORMATION);
}

// ---- Settings dialog ----------------------------------------------------------------------------------------

const char* CSRX_SettingsDlg::LanguageName(int id) {
  static const struct {
    int id;
    const char* name;
  } kLanguages[] = {{1028, "Chinese Traditional"}, {1029, "Czech"},   {1031, "German"},   {1033, "English"},
                    {1034, "Spanish"},             {1036, "French"},  {1040, "Italian"},  {1041, "Japanese"},
                    {1042, "Korean"},              {1045, "Polish"},  {2052, "Chinese Simplified"}};
  for (const auto& l : kLanguages)
    if (l.id == id) return l.name;
  return nullptr;
}

BOOL CSRX_SettingsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  localize(m_hWnd);
  const HWND list = ::GetDlgItem(m_hWnd, IDC_SRX_LANGUAGES);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide(m_folder + "\\Languages\\SRX*.xml"), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // In a do-while loop, continue jumps to the condition, so the next file is still fetched.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      std::string title = utf16_to_ansi(found.cFileName);
      const size_t dot = title.rfind('.');
      if (dot != std::string::npos) title.resize(dot);
      int id = 0;
      // The number starts at the fifth character: "SRX_1033.xml" is cut to "SRX_1033" and gives
      // 1033.
      if (title.size() <= 4 || !NRParseInt(title.substr(4), id)) continue;
      const char* name = LanguageName(id);
      if (!name) continue;
      const int index = int(::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(name).Wide())));
      ::SendMessageW(list, CB_SETITEMDATA, WPARAM(index), LPARAM(id));
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  const int count = int(::SendMessageW(list, CB_GETCOUNT, 0, 0));
  // The first entry is preselected when the current language is not listed, and OK then chooses
  // it. An empty list gets -1, which clears the selection.
  int selected = count > 0 ? 0 : -1;
  for (int i = 0; i < count; ++i)
    if (int(::SendMessageW(list, CB_GETITEMDATA, WPARAM(i), 0)) == m_languageId) selected = i;
  ::SendMessageW(list, CB_SETCURSEL, WPARAM(selected), 0);
  ::EnableWindow(list, count > 0);
  return TRUE;
}

void CSRX_SettingsDlg::OnOK() {
  const HWND list = ::GetDlgItem(m_hWnd, IDC_SRX_LANGUAGES);
  const int selected = int(::SendMessageW(list, CB_GETCURSEL, 0, 0));
  // With nothing selected, CB_GETCURSEL gives -1 and the id stays as it was. The id is stored
  // before the dialog ends because OnSysMenuSettings reads it after DoModal.
  if (selected >= 0) m_languageId = int(::SendMessageW(list, CB_GETITEMDATA, WPARAM(selected), 0));
  CDialog::OnOK();
}
