#pragma once
// CNKTOnOffListCtrl: a list whose items each carry an on/off switch, shown as the item's small
// image (image 0 on, image 1 off). A click on an item's image asks the list whether the item may
// change and, when it may, switches it and tells the list. Items can be disabled (the cut state),
// which greys their text. New items start on and disabled.
#include <afxwin.h>
#include <win32/commctrl.h>
#include <win32/list_view_draw.h>

// The grey of a disabled item's text.
#define NKT_ONOFF_DISABLED_TEXT RGB(175, 175, 175)

class CNKTOnOffListCtrl : public CListCtrl {
  DECLARE_MESSAGE_MAP()
 public:
  ~CNKTOnOffListCtrl() override;
  // A new item; it starts on and disabled as every inserted item does.
  int InsertItem(int index, LPCWSTR text);
  bool IsItemOn(int item) const;
  // Sets the item's image, without force only when ItemWillBeSwitchedOnOrOff allows it; then
  // ItemWasSwitchedOnOrOff hears of it, forced or not. False when it did not change.
  bool SwitchItemOnOrOff(int item, bool on, bool force);
  // A disabled item shows greyed (the cut state); then ItemWasEnabledOrDisabled hears of it.
  void EnableItem(int item, bool enable);
  bool IsItemEnabled(int item) const { return (GetItemState(item, LVIS_CUT) & LVIS_CUT) == 0; }
  // The first selected item, or -1.
  int GetFirstSelectedItem() const { return int(SendMessage(LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); }

  virtual bool ItemWillBeSwitchedOnOrOff(int, bool) { return true; }
  virtual void ItemWasSwitchedOnOrOff(int, bool) {}
  virtual void ItemWasEnabledOrDisabled(int, bool) {}
  // The icon of a state: 5007 of the resource library for on (1), 5008 for any other.
  virtual HICON LoadStateIcon(int state);

 protected:
  void PreSubclassWindow() override;
  void OnInsertItem(NMHDR* header, LRESULT* result);
  void OnCustomDraw(NMHDR* header, LRESULT* result);
  LRESULT OnLButtonDownMessage(WPARAM wParam, LPARAM lParam);

 private:
  HIMAGELIST m_images = nullptr;
};
