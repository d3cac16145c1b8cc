// The question with a check box.
#include <browser2/OV4MessageBox.h>

namespace {

// Asks a question with a check box and hands the box's state back through m_nCheck, which sets the
// box on opening and is rewritten on either way out. The constructor loads the title, check label
// and button captions from the string table; OnInitDialog copies them to the window once, so other
// texts must be set before then.
CNKTString text_of(int id) { return g_pOV4 ? CNKTString(g_pOV4->GetOV4String(id, false)) : CNKTString(); }

}  // namespace

COV4MessageBox::COV4MessageBox(CWnd* parent)
    : COV4Dialog(OV4_MESSAGE_BOX_TEMPLATE, parent),
      m_strTitle(text_of(14)),
      m_strCheck(text_of(27)),
      m_strOK(text_of(3)),
      m_strCancel(text_of(4)) {}

BOOL COV4MessageBox::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  SetWindowTextW(m_hWnd, m_strTitle.Wide());
  SetDlgItemTextW(m_hWnd, kMessage, m_strMessage.Wide());
  SetDlgItemTextW(m_hWnd, IDOK, m_strOK.Wide());
  SetDlgItemTextW(m_hWnd, IDCANCEL, m_strCancel.Wide());
  SetDlgItemTextW(m_hWnd, kCheck, m_strCheck.Wide());
  CheckDlgButton(m_hWnd, kCheck, m_nCheck ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void COV4MessageBox::TakeCheck() { m_nCheck = IsDlgButtonChecked(m_hWnd, kCheck) == BST_CHECKED ? 1 : 0; }

void COV4MessageBox::OnOK() {
  TakeCheck();
  COV4Dialog::OnOK();
}

// Cancelling records the box as well, and reads it before the base handler runs, while the control
// can still be queried.
void COV4MessageBox::OnCancel() {
  TakeCheck();
  COV4Dialog::OnCancel();
}
