// What the per-drawing document asks of services that join the plug-in later: the message box
// with its check box, and the drawing's lighting manager and content usage (none until the
// docking-panel manager and the content-usage list hold them).
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4LightingManager.h>
#include <browser2/OV4MessageBox.h>

#include <win32/messagebox.h>
#include <win32/user.h>

INT_PTR COV4MessageBox::DoModal() {
  const int answer = ::MessageBoxW(m_pParent ? m_pParent->GetSafeHwnd() : nullptr, m_strMessage.Wide(),
                                   m_strTitle.Wide(), MB_OKCANCEL);
  return answer == IDOK ? IDOK : IDCANCEL;
}

COV4LightingManager* OV4LightingManagerFor(AcApDocument*) {
  // Slot: the docking-panel manager's lighting-manager list answers the drawing's manager.
  return nullptr;
}

COV4ContentUsage* OV4ContentUsageFor(AcApDocument*) {
  // Slot: the content-usage list answers the drawing's usage record.
  return nullptr;
}
