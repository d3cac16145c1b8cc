#pragma once
// The common page of the object-properties sheet's decal and wave tabs: a list of one entity's
// items with six icon buttons (add, remove, edit location, properties, move up, move down), the
// items drawn over the drawing with the selected one highlighted. The page edits a copy of the
// items and writes them to the entity only on the sheet's OK. Picks in the drawing happen with the
// sheet stepped aside (the extra-modal pair).
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4ObjectPropertyPage.h>

#include <utility>
#include <vector>

#define OV4_DECAL_WAVE_TEMPLATE 106

class COV4DecalWaveBaseDLG : public COV4ObjectPropertyPage {
 public:
  enum {
    kAdd = 2120,
    kRemove = 2130,
    kEditLocation = 2121,
    kProperties = 8167,
    kMoveUp = 8168,
    kMoveDown = 8169,
    kList = 8165,
  };
  static constexpr int kButtons = 6;
  // The buttons in the order of their codes 1 to 6, with their image names.
  static const int kButtonIds[kButtons];
  static const WCHAR* const kButtonImages[kButtons];

  COV4DecalWaveBaseDLG();
  ~COV4DecalWaveBaseDLG() override;

  // The entity whose items the page edits; TRUE when the id given is null.
  BOOL SetId(AcDbObjectId entity);
  AcDbObjectId GetId() const { return m_id; }
  void Init();

  // What the decal and wave pages fill in.
  virtual void Add() {}
  virtual void EditLocation() {}
  virtual int LoadFromObject() { return 0; }
  virtual BOOL GetListHeader(int, CString&, int&) { return FALSE; }
  virtual BOOL GetObjectText(int, CString&, int) { return FALSE; }
  virtual int GetArraySize() { return 0; }
  virtual int DoMoveUp(int) { return 0; }
  virtual int DoMoveDown(int) { return 0; }
  virtual int DoProperties(int) { return 0; }
  virtual int DoDelete(int) { return 0; }
  virtual int SaveToObject() { return 0; }
  virtual int DrawObject(int, int) { return 0; }
  virtual int GetButtonTextCode(int) { return 0; }
  virtual const WCHAR* GetDialogName() { return u""; }

  void UpdateList();
  void EnableDisableControls();
  void Draw();
  int GetSelectedIndex();
  int GetSelectedCount();
  // The sheet steps aside for picks in the drawing, and comes back.
  void BeginExtraModal();
  void EndExtraModal();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  void OnButtonAdd() { Add(); }
  void OnButtonDelete();
  void OnButtonEditLocation() { EditLocation(); }
  void OnButtonMoveup();
  void OnButtonMovedown();
  void OnButtonProperties();

  CListCtrl m_list;
  COV4BitmapButton m_buttons[kButtons];
  AcDbObjectId m_id;
};

// The pages' item arrays: swap two items or remove one; 1, or 0 for an index outside the array.
template <typename Item>
int OV4SwapItems(std::vector<Item>& items, int a, int b) {
  const int n = int(items.size());
  if (a < 0 || b < 0 || a >= n || b >= n) return 0;
  std::swap(items[size_t(a)], items[size_t(b)]);
  return 1;
}
template <typename Item>
int OV4RemoveItem(std::vector<Item>& items, int index) {
  if (index < 0 || index >= int(items.size())) return 0;
  items.erase(items.begin() + index);
  return 1;
}
