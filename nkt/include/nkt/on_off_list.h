#pragma once
// CNKTOnOffListCtrl: a list whose items each show an on or an off image (image 0 on, image 1 off,
// the two icons of the library's resource library). A click on an item's image asks the list
// whether the item may change and, when it may, switches it and tells the list.
#include <afxwin.h>
#include <win32/commctrl.h>
#include <win32/list_view_draw.h>

class CNKTOnOffListCtrl : public CListCtrl {
  DECLARE_MESSAGE_MAP()
 public:
  ~CNKTOnOffListCtrl() override;
  // A new item shows the on image.
  int InsertItem(int index, LPCWSTR text);
  bool IsItemOn(int item) const;
  // Sets the item's image, without force only when ItemWillBeSwitchedOnOrOff allows it; then
  // ItemWasSwitchedOnOrOff hears of it, forced or not. False when it did not change.
  bool SwitchItemOnOrOff(int item, bool on, bool force);
  // A disabled item shows greyed (the cut state); then OnItemEnabled hears of it.
  void EnableItem(int item, bool enable);
  bool IsItemEnabled(int item) const { return (GetItemState(item, LVIS_CUT) & LVIS_CUT) == 0; }
  // The first selected item, or -1.
  int GetFirstSelectedItem() const { return int(SendMessage(LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); }

  virtual bool ItemWillBeSwitchedOnOrOff(int, bool) { return true; }
  virtual void ItemWasSwitchedOnOrOff(int, bool) {}
  virtual void OnItemEnabled(int, bool) {}

 protected:
  void PreSubclassWindow() override;
  void OnClick(NMHDR* header, LRESULT* result);

 private:
  HIMAGELIST m_images = nullptr;
};
