// The in-place controls of the tree list: each knows the tree list it belongs to from its creation.
#include <browser2/OV4.h>
#include <browser2/TreeListCtrl.h>

namespace {
CTreeListCtrl* owning_tree_list(CWnd* self) { return dynamic_cast<CTreeListCtrl*>(self->GetParent()); }
}  // namespace

int CTreeListStaticCtrl::OnCreate(LPCREATESTRUCTW cs) {
  OV4_TRACE();
  if (CStatic::OnCreate(cs) == -1) return -1;
  m_pTreeListCtrl = owning_tree_list(this);
  return 0;
}

int CTreeListEditCtrl::OnCreate(LPCREATESTRUCTW cs) {
  OV4_TRACE();
  if (CEdit::OnCreate(cs) == -1) return -1;
  m_pTreeListCtrl = owning_tree_list(this);
  return 0;
}

int CTreeListComboCtrl::OnCreate(LPCREATESTRUCTW cs) {
  OV4_TRACE();
  if (CComboBox::OnCreate(cs) == -1) return -1;
  m_pTreeListCtrl = owning_tree_list(this);
  return 0;
}

BEGIN_MESSAGE_MAP(CTreeListStaticCtrl, CStatic)
  ON_WM_CREATE()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CTreeListEditCtrl, CEdit)
  ON_WM_CREATE()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CTreeListComboCtrl, CComboBox)
  ON_WM_CREATE()
END_MESSAGE_MAP()
