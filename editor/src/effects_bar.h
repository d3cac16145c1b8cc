#pragma once
// The "Effects" bar: a docking bar holding a dialog whose only control is the list of the post
// effects, one row each with its on/off image. Switching an effect, or changing its settings in its
// dialog, is recorded in the active image and shown within half a second.
#include <nkt/on_off_list.h>
#include <sizecbar.h>

#include <memory>
#include <vector>

class COV4_EditorDoc;

class CEffectsListCtrl : public CNKTOnOffListCtrl {
  DECLARE_MESSAGE_MAP()
 public:
  // The item's effect, true only while the chain still has it.
  bool GetItemGUID(int item, GUID& id) const;
  // Appends the effect's row (its name and a copy of its GUID).
  int AppendEffect(const WCHAR* name, const GUID& id);
  // Every row anew, all effects off, then the active image's records; greys what cannot work.
  void FillList();
  void RefreshApplicability();
  void StoreStatesToDocument(COV4_EditorDoc* doc);
  void LoadStatesFromDocument(COV4_EditorDoc* doc);
  // The rows go with their GUID copies.
  void DeleteAllEffects();
  bool ItemWillBeSwitchedOnOrOff(int item, bool on) override;
  void ItemWasSwitchedOnOrOff(int item, bool on) override;
  bool IsModified() const { return m_bModified; }

 protected:
  void OnDoubleClick(NMHDR* header, LRESULT* result);
  void OnRightClick(NMHDR* header, LRESULT* result);
  void OnTimer(UINT_PTR id);

 private:
  bool m_bModified = false;
  std::vector<std::unique_ptr<GUID>> m_guids;  // the rows' GUID copies, freed with their rows
};

class CEffectsDialog : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  CEffectsDialog() : CDialog(135) {}
  BOOL OnInitDialog() override;
  // The header, one row per effect of the chain, then the 500 ms timer of the list.
  void FillEffectsList();
  CEffectsListCtrl m_list;

 protected:
  void OnSize(UINT type, int cx, int cy);
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }

 private:
  bool m_bInitialized = false;
};

class CEffectsBar : public CSizingControlBar {
  DECLARE_MESSAGE_MAP()
 public:
  ~CEffectsBar() override;
  BOOL Create(LPCWSTR title, CWnd* parent, CSize defaultSize, BOOL hasGripper, UINT id,
              DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP) override;
  CEffectsDialog* Dialog() const { return m_pDialog; }

  bool m_bVisible = true;      // the persisted "Show": shown when an image opens
  bool m_bNoTracking = false;  // set while the main frame hides the bar on its own

 protected:
  void OnSize(UINT type, int cx, int cy);
  void OnWindowPosChanged(WINDOWPOS* pos);

 private:
  CEffectsDialog* m_pDialog = nullptr;
  CFont m_font;
};
