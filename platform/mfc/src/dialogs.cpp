// Dialogs of the class library: modal (the framework's own modal loop, so that PreTranslateMessage
// and EndModalLoop take part) and modeless, both from the resource module's templates, and the
// exchange and validation of their values.
#include <afxwin.h>

#include "mfc_internal.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

// Runs template-based dialogs and moves values between their controls and the program's variables.
// DoModal and Create both make the window through CreateDlg; DoModal then runs the modal loop
// until EndDialog supplies a result. WM_INITDIALOG leads to OnInitDialog, which loads the
// controls, and OnOK reads them back, both through UpdateData and DoDataExchange. The DDX and DDV
// calls share one CDataExchange, which carries the direction and the last control, so a check must
// directly follow the exchange of its control. A failed check throws, and UpdateData turns that
// into FALSE.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCEW(templateId)), m_nIDHelp(templateId), m_pParentWnd(parent) {}

CDialog::CDialog(LPCWSTR templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}

CDialog::~CDialog() {
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CDialog::CreateDlg(LPCWSTR templateName, CWnd* parent) {
  HINSTANCE resource = m_hResource ? m_hResource : AfxFindResourceHandle(templateName, RT_DIALOG);
  HWND owner = parent ? parent->m_hWnd : nullptr;
  // The dialog's own window is the first the creation hook sees; its controls stay plain windows.
  HWND hwnd = ovmfc::create_window_for(this, [&] { return CreateDialogParamW(resource, templateName, owner, AfxDlgProc, 0); });
  if (!hwnd) {
    // The hook may have attached a window that died during creation; the stale handle is dropped
    // so that later calls do not use it.
    if (m_hWnd && !IsWindow(m_hWnd)) Detach();
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCEW(templateId), parent); }

BOOL CDialog::Create(LPCWSTR templateName, CWnd* parent) {
  m_lpszTemplateName = templateName;
  // The constructor's parent stands in when the call names none; the one used is kept.
  if (!parent) parent = m_pParentWnd;
  m_pParentWnd = parent;
  return CreateDlg(templateName, parent);
}

INT_PTR CDialog::DoModal() {
  // A modal dialog's owner is a top-level window; it takes no input while the dialog runs.
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : ::GetActiveWindow();
  if (owner) owner = ::GetAncestor(owner, GA_ROOT);
  // An owner that was disabled before, as under another modal dialog, must stay so afterwards;
  // only what is disabled here is enabled again.
  const bool disabled = owner && ::IsWindowEnabled(owner);
  if (disabled) ::EnableWindow(owner, FALSE);
  // The result when creation fails before any EndDialog.
  m_nModalResult = -1;
  // Set before creation, so that an EndDialog from OnInitDialog already goes to EndModalLoop; the
  // loop is entered only if the flag is still set after creation.
  m_nFlags |= WF_CONTINUEMODAL;
  if (CreateDlg(m_lpszTemplateName, CWnd::FromHandle(owner))) {
    if (m_nFlags & WF_CONTINUEMODAL) RunModalLoop();
    if (m_hWnd) {
      ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
      DestroyWindow();
    }
  }
  m_nFlags &= ~UINT(WF_CONTINUEMODAL);
  if (disabled) ::EnableWindow(owner, TRUE);
  if (owner && IsWindow(owner)) ::SetActiveWindow(owner);
  return m_nModalResult;
}

void CDialog::EndDialog(int result) {
  // One flag covers the running loop, the other the time before it. The window itself is destroyed
  // by DoModal once the loop is over.
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(result);
  ::EndDialog(m_hWnd, result);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
    return TRUE;
  } catch (CUserException* e) {
    // Only a user exception, as from a failed check, ends here. Others, such as the invalid
    // argument one from DDX_Control, pass on to the caller.
    e->Delete();
    return FALSE;
  }
}

BOOL CDialog::OnInitDialog() {
  // Values go into the controls; a failure here is the program's, not the user's.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// The base class goes first. A TRUE from IsDialogMessageW means the message is already processed,
// so the caller must not dispatch it again.
BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (CWnd::PreTranslateMessage(msg)) return TRUE;
  // Keys for the dialog manager: Tab, Enter, Escape and the arrows move within the dialog.
  if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hWnd &&
      (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
    return ::IsDialogMessageW(m_hWnd, msg);
  return FALSE;
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_INITDIALOG) {
    *result = OnInitDialog();
    return TRUE;
  }
  // The message map goes first, so an entry for IDOK or IDCANCEL replaces the virtual call.
  if (CWnd::OnWndMsg(message, wParam, lParam, result)) return TRUE;
  // lParam is 0 for commands without a control; with one, only a click counts, not another
  // notification carrying the same id.
  if (message == WM_COMMAND && (lParam == 0 || HIWORD(wParam) == BN_CLICKED)) {
    // OK and Cancel reach the virtual handlers when no map entry took them.
    if (LOWORD(wParam) == IDOK) {
      OnOK();
      *result = 0;
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      OnCancel();
      *result = 0;
      return TRUE;
    }
  }
  return FALSE;
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
END_MESSAGE_MAP()

// ---- Data exchange ----------------------------------------------------------------------------------

HWND CDataExchange::PrepareCtrl(int id) {
  HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  m_hWndLastControl = control;
  m_bEditLastControl = FALSE;
  return control;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND control = PrepareCtrl(id);
  // Set after PrepareCtrl, which clears it.
  m_bEditLastControl = TRUE;
  return control;
}

void CDataExchange::Fail() {
  if (!m_bSaveAndValidate) return;
  if (m_hWndLastControl && IsWindow(m_hWndLastControl)) {
    ::SetFocus(m_hWndLastControl);
    if (m_bEditLastControl) ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

namespace {

CString control_text(HWND control) {
  CString out;
  CWnd::FromHandle(control)->GetWindowText(out);
  return out;
}

// The whole text is one number (blanks around it allowed).
bool parse_long(const CString& text, long long& out) {
  std::string s = text.GetNarrow();
  const char* p = s.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would reject
  // good input.
  errno = 0;
  out = std::strtoll(p, &end, 10);
  if (errno || end == p) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // 42 passes with blanks on either side; 42x stops at the x and fails, and so does 4 2.
  return *end == 0;
}

bool parse_double(const CString& text, double& out) {
  std::string s = text.GetNarrow();
  const char* p = s.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return false;
  char* end = nullptr;
  out = std::strtod(p, &end);
  // isfinite turns away overflow such as 1e999 and the words inf and nan, which strtod accepts.
  if (end == p || !std::isfinite(out)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  return *end == 0;
}

}  // namespace

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // UpdateData may run many times, but a control is subclassed once; later calls find the handle
  // set.
  if (control.m_hWnd) return;
  HWND h = dx->PrepareCtrl(id);
  if (!h || !control.SubclassWindow(h)) AfxThrowInvalidArgException();
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    long long v;
    // The range is tested in 64 bits before the cast: 3000000000 parses but does not fit an int.
    // Fail throws, so value keeps its old content.
    if (!parse_long(control_text(control), v) || v < INT32_MIN || v > INT32_MAX) {
      AfxMessageBox(u"Please enter an integer.", MB_ICONEXCLAMATION);
      dx->Fail();
      return;
    }
    value = int(v);
  } else {
    ::SetWindowTextW(control, u16format(u"%d", value).c_str());
  }
}

void DDX_Text(CDataExchange* dx, int id, UINT& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    long long v;
    // 0 passes; -1 and 4294967296 are refused rather than wrapped.
    if (!parse_long(control_text(control), v) || v < 0 || v > UINT32_MAX) {
      AfxMessageBox(u"Please enter a positive integer.", MB_ICONEXCLAMATION);
      dx->Fail();
      return;
    }
    value = UINT(v);
  } else {
    ::SetWindowTextW(control, u16format(u"%u", value).c_str());
  }
}

// Fifteen digits hide binary rounding: the sum of 0.1 and 0.2 is shown as 0.3, and that is what a
// later save reads.
void DDX_Text(CDataExchange* dx, int id, double& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    double v;
    if (!parse_double(control_text(control), v)) {
      AfxMessageBox(u"Please enter a number.", MB_ICONEXCLAMATION);
      dx->Fail();
      return;
    }
    value = v;
  } else {
    ::SetWindowTextW(control, u16format(u"%.15g", value).c_str());
  }
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) value = control_text(control);
  else ::SetWindowTextW(control, value);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) value = int(::SendMessageW(control, BM_GETCHECK, 0, 0));
  else ::SendMessageW(control, BM_SETCHECK, WPARAM(value), 0);
}

// An index of -1 stands for no selection in both directions.
void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) index = int(::SendMessageW(control, CB_GETCURSEL, 0, 0));
  else ::SendMessageW(control, CB_SETCURSEL, WPARAM(index), 0);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) index = int(::SendMessageW(control, LB_GETCURSEL, 0, 0));
  else ::SendMessageW(control, LB_SETCURSEL, WPARAM(index), 0);
}

// Both bounds are allowed. When loading, nothing is tested, so a value out of range still reaches
// the control.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
  if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  AfxMessageBox(u16format(u"Please enter an integer between %d and %d.", minValue, maxValue).c_str(), MB_ICONEXCLAMATION);
  dx->Fail();
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue) {
  if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  AfxMessageBox(u16format(u"Please enter an integer between %u and %u.", minValue, maxValue).c_str(), MB_ICONEXCLAMATION);
  dx->Fail();
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue) {
  if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  AfxMessageBox(u16format(u"Please enter a number between %g and %g.", minValue, maxValue).c_str(), MB_ICONEXCLAMATION);
  dx->Fail();
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
  if (!dx->m_bSaveAndValidate) {
    // Loading caps what the user can type; the check on saving is still needed, since EM_LIMITTEXT
    // does not shorten text already there or set by the program.
    if (dx->m_hWndLastControl) ::SendMessageW(dx->m_hWndLastControl, EM_LIMITTEXT, WPARAM(maxChars), 0);
    return;
  }
  if (value.GetLength() <= maxChars) return;
  AfxMessageBox(u16format(u"Please enter no more than %d characters.", maxChars).c_str(), MB_ICONEXCLAMATION);
  dx->Fail();
}
