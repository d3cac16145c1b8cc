// The panorama node dialog.
#include <browser2/OV4.h>
#include <browser2/OV4PanoramaNodeSelectionDlg.h>
#include <browser2/Utility.h>

#include <ov4acobjects/panorama.h>
#include <win32/commctrl.h>
#include <win32/list_view_checks.h>
#include <win32/text.h>

// Changes of a row's state ask the owner first.
#ifndef LVN_ITEMCHANGING
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#endif

// Lists a panorama's nodes with check boxes, all ticked at the start, and hands back the names
// still ticked at OK. OnInitDialog fills the rows, OnOK collects the ticked texts in m_checked,
// and OV4RunPanoramaNodeDialog passes them to its caller. A null panorama gives an empty list.
COV4PanoramaNodeSelectionDlg::COV4PanoramaNodeSelectionDlg(COv4AcPanorama* panorama, CWnd* parent)
    : COV4Dialog(OV4_PANORAMA_NODE_DIALOG_TEMPLATE, parent), m_pPanorama(panorama) {}

BOOL COV4PanoramaNodeSelectionDlg::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  HWND list = ::GetDlgItem(m_hWnd, kList);
  ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  m_bInitialized = TRUE;
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  CRect client;
  ::GetClientRect(list, &client);
  column.cx = client.Width();
  ::SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  int row = 0;
  for (COv4AcPanoramaNode* node = m_pPanorama ? m_pPanorama->Nodes() : nullptr; node; node = node->Next(), ++row) {
    const WCHAR* name = node->Name() ? node->Name() : u"";
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = const_cast<WCHAR*>(name);
    // The check goes to the index the control returns, since a sorted list view may place the row
    // elsewhere than asked.
    const int at = int(::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    ListView_SetCheckState(list, at, TRUE);
  }
  return TRUE;
}

void COV4PanoramaNodeSelectionDlg::OnOK() {
  HWND list = ::GetDlgItem(m_hWnd, kList);
  const int count = int(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    if (!ListView_GetCheckState(list, row)) continue;
    WCHAR text[300] = {};
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = text;
    // Counted in characters, not bytes, and including the terminator: 300 leaves room for 299.
    item.cchTextMax = int(sizeof text / sizeof text[0]);
    ::SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
    m_checked.emplace_back(text);
  }
  EndDialog(IDOK);
}

void COV4PanoramaNodeSelectionDlg::ShowHelp() {
  ShowHelpTopic(CString(u"Managers/Render_Manager/idh_render_manager_panoramas"));
}

// Until the dialog has been set up, each node counts as checked. Afterwards the answer comes from
// the names OnOK collected, compared without regard to case; a null name is never checked.
BOOL COV4PanoramaNodeSelectionDlg::IsNodeChecked(const WCHAR* nodeName) const {
  if (!m_bInitialized) return TRUE;
  if (!nodeName) return FALSE;
  for (const CString& name : m_checked)
    if (u16icmp(name, nodeName) == 0) return TRUE;
  return FALSE;
}

int OV4RunPanoramaNodeDialog(COv4AcPanorama* panorama, CWnd* parent, std::vector<CString>& checked) {
  COV4PanoramaNodeSelectionDlg dialog(panorama, parent);
  const int answer = int(dialog.DoModal());
  // On any other answer the caller's list keeps what it held.
  if (answer == IDOK) checked = dialog.CheckedNames();
  return answer;
}

BEGIN_MESSAGE_MAP(COV4PanoramaNodeSelectionDlg, COV4Dialog)
  ON_NOTIFY(LVN_ITEMCHANGING, COV4PanoramaNodeSelectionDlg::kList, OnItemChanging)
END_MESSAGE_MAP()
