// Property sheets and pages on the window layer's sheets.
#include <afxwin.h>

#include "mfc_internal.h"

// Puts property pages and sheets on top of PropertySheetW. Each page fills a record that carries
// its own pointer, DoModal passes copies of those records to the system, and AfxPropPageDlgProc
// uses the pointer to bind the page object to its window. From then on the sheet's notifications
// reach OnNotify, which turns the page's answers into result codes.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId, nullptr) {
  m_psp.dwSize = sizeof m_psp;
  m_psp.dwFlags = PSP_DEFAULT;
  m_psp.hInstance = AfxGetResourceHandle();
  m_psp.pszTemplate = MAKEINTRESOURCEW(templateId);
  m_psp.pfnDlgProc = AfxPropPageDlgProc;
  m_psp.lParam = reinterpret_cast<LPARAM>(this);
  if (captionId && m_caption.LoadString(captionId)) {
    m_psp.dwFlags |= PSP_USETITLE;
    // Points into m_caption, so that string must stay unchanged while the record is in use.
    m_psp.pszTitle = m_caption;
  }
}

INT_PTR AfxPropPageDlgProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return 0;
  // The page's record comes with WM_INITDIALOG; from here on the page's messages go through its maps.
  auto* record = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
  auto* page = record ? reinterpret_cast<CPropertyPage*>(record->lParam) : nullptr;
  if (!page || page->m_hWnd || !page->SubclassWindow(window)) return TRUE;
  return page->OnInitDialog();
}

BOOL CPropertyPage::OnSetActive() {
  // The first activation skips the transfer; later ones copy the members back into the controls.
  if (m_bFirstSetActive) m_bFirstSetActive = FALSE;
  else UpdateData(FALSE);
  return TRUE;
}

BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }

void CPropertyPage::SetModified(BOOL changed) {
  if (HWND sheet = ::GetParent(m_hWnd))
    ::SendMessageW(sheet, changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  switch (hdr->code) {
    case PSN_SETACTIVE: *result = OnSetActive() ? 0 : -1; return TRUE;
    // The result is inverted: TRUE keeps the user on the page, which happens when UpdateData
    // rejects the input.
    case PSN_KILLACTIVE: *result = OnKillActive() ? FALSE : TRUE; return TRUE;
    case PSN_APPLY: *result = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE; return TRUE;
    case PSN_RESET: OnReset(); *result = 0; return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

CPropertySheet::CPropertySheet(LPCWSTR caption, CWnd* parent, UINT selectPage)
    : m_caption(caption), m_pParentWnd(parent) {
  m_psh.dwSize = sizeof m_psh;
  m_psh.dwFlags = PSH_PROPSHEETPAGE;
  m_psh.nStartPage = selectPage;
}

INT_PTR CPropertySheet::DoModal() {
  // Refuses a sheet without pages or one that already has a window.
  if (m_pages.empty() || m_hWnd) return -1;
  std::vector<PROPSHEETPAGEW> records;
  for (CPropertyPage* page : m_pages) records.push_back(page->m_psp);
  m_psh.hwndParent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  m_psh.hInstance = AfxGetResourceHandle();
  m_psh.pszCaption = m_caption;
  m_psh.nPages = UINT(records.size());
  m_psh.ppsp = records.data();
  INT_PTR result = -1;
  // The sheet's frame is the first window the layer makes for it.
  ovmfc::create_window_for(this, [&] {
    result = PropertySheetW(&m_psh);
    // Null is returned because the sheet's window is already gone by now; the hook bound it during
    // the call.
    return HWND(nullptr);
  });
  // Lets the same object run DoModal again.
  if (m_hWnd) Detach();
  return result < 0 ? -1 : (result ? IDOK : IDCANCEL);
}
