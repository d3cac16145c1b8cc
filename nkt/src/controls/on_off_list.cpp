// The list of items switched on and off by their images.
#include "nkt/on_off_list.h"

#include "nkt/diagnostics.h"

CNKTOnOffListCtrl::~CNKTOnOffListCtrl() {
  if (m_images) ImageList_Destroy(m_images);
}

void CNKTOnOffListCtrl::PreSubclassWindow() {
  CListCtrl::PreSubclassWindow();
  if (m_images) return;
  m_images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0);
  HMODULE library = NKTGetResourceLibrary();
  for (int id : {IDI_NKT_ON, IDI_NKT_OFF}) {
    HICON icon = static_cast<HICON>(LoadImageW(library, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
    ImageList_ReplaceIcon(m_images, -1, icon);
    if (icon) DestroyIcon(icon);
  }
  SetImageList(m_images, LVSIL_SMALL);
}

int CNKTOnOffListCtrl::InsertItem(int index, LPCWSTR text) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = index;
  item.pszText = const_cast<LPWSTR>(text);
  item.iImage = 0;
  return int(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

bool CNKTOnOffListCtrl::IsItemOn(int item) const {
  LVITEMW out{};
  out.mask = LVIF_IMAGE;
  out.iItem = item;
  return SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&out)) && out.iImage == 0;
}

bool CNKTOnOffListCtrl::SwitchItemOnOrOff(int item, bool on, bool force) {
  if (item < 0 || item >= GetItemCount()) return false;
  if (!force && !ItemWillBeSwitchedOnOrOff(item, on)) return false;
  SetItemImage(item, 0, on ? 0 : 1);
  ItemWasSwitchedOnOrOff(item, on);
  return true;
}

void CNKTOnOffListCtrl::EnableItem(int item, bool enable) {
  SetItemState(item, enable ? 0 : LVIS_CUT, LVIS_CUT);
  OnItemEnabled(item, enable);
}

void CNKTOnOffListCtrl::OnClick(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* click = reinterpret_cast<NMITEMACTIVATE*>(header);
  LVHITTESTINFO hit{};
  hit.pt = click->ptAction;
  SubItemHitTest(&hit);
  if (hit.iItem < 0 || !(hit.flags & LVHT_ONITEMICON)) return;
  SwitchItemOnOrOff(hit.iItem, !IsItemOn(hit.iItem), false);
}

BEGIN_MESSAGE_MAP(CNKTOnOffListCtrl, CListCtrl)
  ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
END_MESSAGE_MAP()
