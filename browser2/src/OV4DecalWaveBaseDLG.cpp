// The decal and wave pages' common part: the list, its buttons and their enabling, the drawing of
// the items, reordering with the selection kept, and the sheet stepping aside for picks.
#include <browser2/OV4.h>
#include <browser2/OV4DecalWaveBaseDLG.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV4ObjectPropertiesDlg.h>

#include <aced.h>
#include <rxmfcapi.h>

const int COV4DecalWaveBaseDLG::kButtonIds[kButtons] = {kAdd, kRemove, kEditLocation, kProperties, kMoveUp, kMoveDown};
const WCHAR* const COV4DecalWaveBaseDLG::kButtonImages[kButtons] = {u"ASSIGN",    u"REMOVE", u"EDIT_LOCATION",
                                                                     u"ENV_PROPS", u"MOVEUP", u"MOVEDOWN"};

COV4DecalWaveBaseDLG::COV4DecalWaveBaseDLG()
    : COV4ObjectPropertyPage(OV4_DECAL_WAVE_TEMPLATE, OV4_OBJECT_PROPERTIES_HELP) {}

COV4DecalWaveBaseDLG::~COV4DecalWaveBaseDLG() = default;

BOOL COV4DecalWaveBaseDLG::SetId(AcDbObjectId entity) {
  OV4_TRACE();
  m_id = entity;
  return entity.isNull();
}

void COV4DecalWaveBaseDLG::Init() {
  OV4_TRACE();
  SetWindowText(GetDialogName());
}

void COV4DecalWaveBaseDLG::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kList, m_list);
  for (int i = 0; i < kButtons; ++i) DDX_Control(dx, kButtonIds[i], m_buttons[i]);
}

BOOL COV4DecalWaveBaseDLG::OnInitDialog() {
  OV4_TRACE();
  CPropertyPage::OnInitDialog();
  for (int i = 0; i < kButtons; ++i) {
    CString caption;
    caption.Format(u"%s|%s", kButtonImages[i], OV4Text(GetButtonTextCode(i + 1)));
    m_buttons[i].SetWindowText(caption);
    m_buttons[i].AutoLoad(FALSE);
  }
  CString text;
  int width = 0;
  if (GetListHeader(0, text, width)) m_list.InsertColumn(0, text, LVCFMT_LEFT, width);
  if (GetListHeader(1, text, width)) m_list.InsertColumn(1, text, LVCFMT_LEFT, width);
  m_list.SetExtendedStyle(LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
  LoadFromObject();
  Draw();
  UpdateList();
  EnableDisableControls();
  return TRUE;
}

void COV4DecalWaveBaseDLG::UpdateList() {
  OV4_TRACE();
  m_list.DeleteAllItems();
  for (int i = 0; i < GetArraySize(); ++i) {
    CString text;
    GetObjectText(i, text, 0);
    const int row = m_list.InsertItem(m_list.GetItemCount(), text);
    if (GetObjectText(i, text, 1)) m_list.SetItemText(row, 1, text);
  }
  EnableDisableControls();
}

int COV4DecalWaveBaseDLG::GetSelectedCount() {
  return m_list.m_hWnd ? int(m_list.SendMessage(LVM_GETSELECTEDCOUNT)) : 0;
}

int COV4DecalWaveBaseDLG::GetSelectedIndex() {
  if (!m_list.m_hWnd) return -1;
  return int(m_list.SendMessage(LVM_GETNEXTITEM, WPARAM(-1), LPARAM(LVNI_SELECTED)));
}

void COV4DecalWaveBaseDLG::EnableDisableControls() {
  OV4_TRACE();
  if (!m_hWnd) return;
  const int index = GetSelectedIndex();
  const bool selected = GetSelectedCount() > 0;
  const int count = m_list.GetItemCount();
  ::EnableWindow(::GetDlgItem(m_hWnd, kRemove), selected);
  ::EnableWindow(::GetDlgItem(m_hWnd, kEditLocation), selected);
  ::EnableWindow(::GetDlgItem(m_hWnd, kProperties), selected);
  ::EnableWindow(::GetDlgItem(m_hWnd, kMoveUp), selected && index > 0);
  ::EnableWindow(::GetDlgItem(m_hWnd, kMoveDown), selected && index + 1 < count);
}

void COV4DecalWaveBaseDLG::Draw() {
  OV4_TRACE();
  acedRedraw(nullptr, 1);
  const int selected = GetSelectedIndex();
  for (int i = 0; i < GetArraySize(); ++i) DrawObject(i, i == selected);
  if (CWnd* view = acedGetAcadDwgView(); view && view->m_hWnd)
    ::RedrawWindow(view->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void COV4DecalWaveBaseDLG::BeginExtraModal() {
  OV4_TRACE();
  if (auto* sheet = dynamic_cast<COV4ObjectPropertiesDlg*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
    sheet->HideForExtraModal();
}

void COV4DecalWaveBaseDLG::EndExtraModal() {
  OV4_TRACE();
  if (auto* sheet = dynamic_cast<COV4ObjectPropertiesDlg*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
    sheet->ShowAfterExtraModal();
}

void COV4DecalWaveBaseDLG::OnButtonDelete() {
  OV4_TRACE();
  const int index = GetSelectedIndex();
  if (index < 0 || index >= GetArraySize()) return;
  DoDelete(index);
  Draw();
  UpdateList();
}

void COV4DecalWaveBaseDLG::OnButtonMoveup() {
  OV4_TRACE();
  const int index = GetSelectedIndex();
  if (index <= 0) return;
  DoMoveUp(index);
  UpdateList();
  m_list.SetItemState(index - 1, LVIS_SELECTED, LVIS_SELECTED);
  m_list.SetFocus();
}

void COV4DecalWaveBaseDLG::OnButtonMovedown() {
  OV4_TRACE();
  const int index = GetSelectedIndex();
  if (index < 0 || index + 1 == m_list.GetItemCount()) return;
  DoMoveDown(index);
  UpdateList();
  m_list.SetItemState(index + 1, LVIS_SELECTED, LVIS_SELECTED);
  m_list.SetFocus();
}

void COV4DecalWaveBaseDLG::OnButtonProperties() {
  OV4_TRACE();
  const int index = GetSelectedIndex();
  if (index < 0 || index > GetArraySize() - 1) return;
  DoProperties(index);
  Draw();
  UpdateList();
}

BOOL COV4DecalWaveBaseDLG::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    switch (id) {
      case kAdd: OnButtonAdd(); return TRUE;
      case kRemove: OnButtonDelete(); return TRUE;
      case kEditLocation: OnButtonEditLocation(); return TRUE;
      case kProperties: OnButtonProperties(); return TRUE;
      case kMoveUp: OnButtonMoveup(); return TRUE;
      case kMoveDown: OnButtonMovedown(); return TRUE;
      default: break;
    }
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL COV4DecalWaveBaseDLG::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && int(header->idFrom) == kList) {
    if (header->code == LVN_ITEMCHANGED) {
      EnableDisableControls();
      Draw();
      return TRUE;
    }
    if (header->code == NM_DBLCLK) {
      OnButtonProperties();
      return TRUE;
    }
  }
  return CPropertyPage::OnNotify(wParam, lParam, result);
}

BOOL COV4DecalWaveBaseDLG::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DESTROY) {
    const BOOL handled = COV4ObjectPropertyPage::OnWndMsg(message, wParam, lParam, result);
    acedRedraw(nullptr, 1);
    return handled;
  }
  return COV4ObjectPropertyPage::OnWndMsg(message, wParam, lParam, result);
}

void COV4DecalWaveBaseDLG::OnOK() {
  OV4_TRACE();
  SaveToObject();
  CPropertyPage::OnOK();
}
