// The network job dialog.
#include <browser2/OV4QueueNRJobDlg.h>

#include <acdocman.h>
#include <nkt/file_utils.h>
#include <win32/account.h>

namespace {

// Collects the name, owner, format switch and priority of a network job. The constructor proposes
// the drawing's title and the Windows user name, and DoDataExchange then moves the members to and
// from the controls.
constexpr int kPriorityButtons = 4;

}  // namespace

COV4QueueNRJobDlg::COV4QueueNRJobDlg(CWnd* parent) : COV4Dialog(OV4_QUEUE_NR_JOB_TEMPLATE, parent) {
  OV4_TRACE();
  if (AcApDocument* drawing = acDocManagerPtr()->curDocument())
    m_jobName = NKTGetFileTitle(drawing->fileName()).Wide();
  // The buffer is one character longer than the size passed on. If the call fails, the owner stays
  // empty.
  WCHAR user[MAX_PATH + 1] = {};
  DWORD size = MAX_PATH;
  if (GetUserNameW(user, &size)) m_jobOwner = user;
}

BOOL COV4QueueNRJobDlg::OnInitDialog() {
  OV4_TRACE();
  COV4Dialog::OnInitDialog();
  // Jobs are queued in the current format only: the switch stays off.
  if (CWnd* queueAs2000 = GetDlgItem(kQueueAs2000)) queueAs2000->EnableWindow(FALSE);
  return TRUE;
}

void COV4QueueNRJobDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  DDX_Text(dx, kJobName, m_jobName);
  DDX_Text(dx, kJobOwner, m_jobOwner);
  DDX_Check(dx, kQueueAs2000, m_queueAs2000);
  // The priority buttons, one group in id order.
  if (!dx->m_bSaveAndValidate) {
    ::CheckRadioButton(m_hWnd, kPriority, kPriority + kPriorityButtons - 1, kPriority + m_priorityIndex);
    // Loading ends here, so the loop below reads the buttons only when saving.
    return;
  }
  // With no button checked, m_priorityIndex keeps its former value.
  for (int i = 0; i < kPriorityButtons; ++i)
    if (::IsDlgButtonChecked(m_hWnd, kPriority + i) == BST_CHECKED) m_priorityIndex = i;
}

void COV4QueueNRJobDlg::ShowHelp() {
  OV4_TRACE();
  ShowHelpTopic(CString(u"Information/info_network_rendering"));
}
