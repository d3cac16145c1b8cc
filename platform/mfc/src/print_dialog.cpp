// The application's print dialog: it remembers the printer the user chose last.
#include <afxdlgs.h>

INT_PTR CWinApp::DoPrintDialog(CPrintDialog* dialog) {
  if (!dialog) return IDCANCEL;
  PRINTDLGW& pd = dialog->m_pd;
  // The dialog starts from the application's settings; its own (if any) are replaced.
  if (m_hDevMode && pd.hDevMode != m_hDevMode) {
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    pd.hDevMode = m_hDevMode;
  }
  if (m_hDevNames && pd.hDevNames != m_hDevNames) {
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    pd.hDevNames = m_hDevNames;
  }
  const INT_PTR result = dialog->DoModal();
  // Whatever the answer, the settings the dialog holds now are the application's.
  m_hDevMode = pd.hDevMode;
  m_hDevNames = pd.hDevNames;
  return result;
}
