// The host's dialog bases.
#include <adui.h>

#include <mutex>

// Gives the dialog classes their shared behaviour: system colours, a log of help requests, a
// repaint on resize, and stepping aside while the user works in the drawing. The colour, help and
// size handlers are reached through the message maps, and each class falls back on its base.
// BeginEditorCommand and CompleteEditorCommand work as a pair around drawing input.
IMPLEMENT_DYNAMIC(CAdUiBaseDialog, CDialog)
IMPLEMENT_DYNAMIC(CAdUiDialog, CAdUiBaseDialog)
IMPLEMENT_DYNAMIC(CAcUiDialog, CAdUiDialog)

namespace {
std::mutex& help_mu() {
  static std::mutex m;
  return m;
}
std::vector<UINT>& help_log() {
  static std::vector<UINT> log;
  return log;
}
}  // namespace

std::vector<UINT> AdUiHelpRequests() {
  std::lock_guard<std::mutex> g(help_mu());
  // The copy is made while the lock is held, so the caller can read it freely afterwards.
  return help_log();
}

void AdUiClearHelpRequests() {
  std::lock_guard<std::mutex> g(help_mu());
  help_log().clear();
}

CAdUiBaseDialog::CAdUiBaseDialog(UINT templateId, CWnd* parent, HINSTANCE resource) : CDialog(templateId, parent) {
  m_hResource = resource;
}

BOOL CAdUiBaseDialog::OnInitDialog() { return CDialog::OnInitDialog(); }

HBRUSH CAdUiBaseDialog::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
  (void)control;
  if (kind == CTLCOLOR_EDIT || kind == CTLCOLOR_LISTBOX) {
    // The text background must match the brush returned, or the text would stand on patches of
    // another colour.
    dc->SetBkColor(GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
  }
  dc->SetBkColor(GetSysColor(COLOR_BTNFACE));
  return GetSysColorBrush(COLOR_BTNFACE);
}

BOOL CAdUiBaseDialog::OnHelpInfo(HELPINFO*) {
  std::lock_guard<std::mutex> g(help_mu());
  help_log().push_back(m_nIDHelp);
  // TRUE marks the request as handled.
  return TRUE;
}

BEGIN_MESSAGE_MAP(CAdUiBaseDialog, CDialog)
  ON_WM_CTLCOLOR()
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CAdUiDialog::CAdUiDialog(UINT templateId, CWnd* parent, HINSTANCE resource)
    : CAdUiBaseDialog(templateId, parent, resource) {}

void CAdUiDialog::OnSize(UINT type, int cx, int cy) {
  CAdUiBaseDialog::OnSize(type, cx, cy);
  Invalidate(TRUE);
}

BEGIN_MESSAGE_MAP(CAdUiDialog, CAdUiBaseDialog)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CAcUiDialog::CAcUiDialog(UINT templateId, CWnd* parent, HINSTANCE resource) : CAdUiDialog(templateId, parent, resource) {}

void CAcUiDialog::BeginEditorCommand() {
  if (!m_hWnd) return;
  ShowWindow(SW_HIDE);
  // The owner is enabled before it gets the focus, since a disabled window cannot take keyboard
  // input.
  if (HWND owner = ::GetParent(m_hWnd)) {
    ::EnableWindow(owner, TRUE);
    ::SetFocus(owner);
  }
}

void CAcUiDialog::CompleteEditorCommand(BOOL restoreDialogs) {
  if (!m_hWnd) return;
  // The owner is disabled again even when the dialog stays hidden; restoreDialogs decides only
  // about showing and focus.
  if (HWND owner = ::GetParent(m_hWnd)) ::EnableWindow(owner, FALSE);
  ::EnableWindow(m_hWnd, TRUE);
  if (restoreDialogs) {
    ShowWindow(SW_SHOW);
    ::SetFocus(m_hWnd);
  }
}

namespace {
int g_acuiInits = 0;
}
void InitAcUiDLL() { ++g_acuiInits; }
int ovacad_acui_init_calls() { return g_acuiInits; }
