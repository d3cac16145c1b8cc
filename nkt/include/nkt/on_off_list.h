#pragma once
// CNKTOnOffListCtrl: a list whose items each show an on or an off image (image 0 on, image 1 off,
// the two icons of the library's resource library). A click on an item's image asks the list
// whether the item may change and, when it may, switches it and tells the list.
#include <afxwin.h>
#include <win32/commctrl.h>

#ifndef LVIS_CUT
#define LVIS_CUT 0x0004
#endif

class CNKTOnOffListCtrl : public CListCtrl {
  DECLARE_MESSAGE_MAP()
 public:
  ~CNKTOnOffListCtrl() override;
  // A new item shows the on image.
  int InsertItem(int index, LPCWSTR text);
  bool IsItemOn(int item) const;
  // Sets the item's image; without force only when ItemWillBeSwitchedOnOrOff allows it, and then
  // ItemWasSwitchedOnOrOff hears of it. False when it did not change.
  bool SwitchItemOnOrOff(int item, bool on, bool force);
  // A disabled item shows greyed (the cut state).
  void SetItemEnabled(int item, bool enabled);
  bool IsItemEnabled(int item) const { return (GetItemState(item, LVIS_CUT) & LVIS_CUT) == 0; }
  // The first selected item, or -1.
  int GetFirstSelectedItem() const { return int(SendMessage(LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); }

  virtual bool ItemWillBeSwitchedOnOrOff(int, bool) { return true; }
  virtual void ItemWasSwitchedOnOrOff(int, bool) {}

 protected:
  void PreSubclassWindow() override;
  void OnClick(NMHDR* header, LRESULT* result);

 private:
  HIMAGELIST m_images = nullptr;
};
