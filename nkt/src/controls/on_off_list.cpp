// The list of items switched on and off by their images.
#include "nkt/on_off_list.h"

#include "nkt/diagnostics.h"

// Shows each item's switch as its small image, and that image is the only record of the switch: 0
// is on, 1 is off. Whether an item is enabled is kept apart from this, in the LVIS_CUT state bit.
// A click on the icon goes through SwitchItemOnOrOff, which asks one hook for permission and
// reports to another afterwards. PreSubclassWindow has to build the image list before any of this
// can show.
CNKTOnOffListCtrl::~CNKTOnOffListCtrl() {
  if (m_images) ImageList_Destroy(m_images);
}

// State 1 is on and any other value off; this is not the image index. LR_SHARED leaves the icon to
// the system, so nobody destroys it.
HICON CNKTOnOffListCtrl::LoadStateIcon(int state) {
  return static_cast<HICON>(LoadImageW(NKTGetResourceLibrary(), MAKEINTRESOURCEW(state == 1 ? IDI_NKT_ON : IDI_NKT_OFF),
                                       IMAGE_ICON, 0, 0, LR_SHARED));
}

void CNKTOnOffListCtrl::PreSubclassWindow() {
  if (m_images) ImageList_Destroy(m_images);
  m_images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 1);
  SetImageList(m_images, LVSIL_SMALL);
  // The order fixes the indexes: -1 appends, so on becomes image 0 and off image 1, as IsItemOn
  // and SwitchItemOnOrOff expect.
  ImageList_ReplaceIcon(m_images, -1, LoadStateIcon(1));
  ImageList_ReplaceIcon(m_images, -1, LoadStateIcon(2));
  CListCtrl::PreSubclassWindow();
}

int CNKTOnOffListCtrl::InsertItem(int index, LPCWSTR text) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = index;
  item.pszText = const_cast<LPWSTR>(text);
  item.iImage = 0;
  return int(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

// A new item starts on but with LVIS_CUT set, the mark of a disabled item, until EnableItem clears
// it.
void CNKTOnOffListCtrl::OnInsertItem(NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* inserted = reinterpret_cast<const NMLISTVIEW*>(header);
  SetItemImage(inserted->iItem, 0, 0);
  SetItemState(inserted->iItem, LVIS_CUT, LVIS_CUT);
}


bool CNKTOnOffListCtrl::IsItemOn(int item) const {
  LVITEMW out{};
  out.mask = LVIF_IMAGE;
  out.iItem = item;
  return SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&out)) && out.iImage == 0;
}

// force skips the permission hook, but not the range check or the report afterwards. Switching to
// the state an item already has runs the hooks as well.
bool CNKTOnOffListCtrl::SwitchItemOnOrOff(int item, bool on, bool force) {
  if (item < 0 || item >= GetItemCount()) return false;
  if (!force && !ItemWillBeSwitchedOnOrOff(item, on)) return false;
  SetItemImage(item, 0, on ? 0 : 1);
  ItemWasSwitchedOnOrOff(item, on);
  return true;
}

void CNKTOnOffListCtrl::EnableItem(int item, bool enable) {
  SetItemState(item, enable ? 0 : LVIS_CUT, LVIS_CUT);
  ItemWasEnabledOrDisabled(item, enable);
}

LRESULT CNKTOnOffListCtrl::OnLButtonDownMessage(WPARAM wParam, LPARAM lParam) {
  LVHITTESTINFO hit{};
  // The casts keep the sign, so a coordinate word of 0xFFFF is read as -1, not 65535.
  hit.pt = POINT{short(LOWORD(lParam)), short(HIWORD(lParam))};
  SubItemHitTest(&hit);
  // Below the last item the click is dropped: no selection change, no focus.
  if (hit.iItem < 0) return 0;
  if (hit.flags & LVHT_ONITEMICON) SwitchItemOnOrOff(hit.iItem, !IsItemOn(hit.iItem), false);
  return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}

void CNKTOnOffListCtrl::OnCustomDraw(NMHDR* header, LRESULT* result) {
  auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
  *result = 0;
  const int item = int(cd->nmcd.dwItemSpec);
  switch (cd->nmcd.dwDrawStage) {
    // Without this answer the control would not send the item stages.
    case CDDS_PREPAINT: *result = CDRF_NOTIFYITEMDRAW; break;
    case CDDS_ITEMPREPAINT:
      if (!IsItemEnabled(item)) cd->clrText = NKT_ONOFF_DISABLED_TEXT;
      *result = CDRF_DODEFAULT;
      break;
    case CDDS_ITEMPOSTPAINT:
      // A selected enabled item's switch drawn again, untinted by the selection colour.
      if ((GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) && IsItemEnabled(item)) {
        RECT icon{};
        icon.left = LVIR_ICON;
        SendMessage(LVM_GETITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(&icon));
        LVITEMW image{};
        image.mask = LVIF_IMAGE;
        image.iItem = item;
        SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&image));
        ImageList_Draw(m_images, image.iImage, cd->nmcd.hdc, icon.left, icon.top, ILD_TRANSPARENT);
        *result = CDRF_SKIPDEFAULT;
      }
      break;
  }
}

BEGIN_MESSAGE_MAP(CNKTOnOffListCtrl, CListCtrl)
  ON_NOTIFY_REFLECT(LVN_INSERTITEM, OnInsertItem)
  ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
  ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDownMessage)
END_MESSAGE_MAP()
