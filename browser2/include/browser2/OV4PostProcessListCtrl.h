#pragma once
// The post-processing section's effect list: one item per effect of the current drawing's
// post-effect chain, in chain order, switched on and off by its image and dimmed while the current
// image cannot take the effect. The switches and options of each drawing are kept in its document
// storage and restored when the drawing is activated; a change is announced once on the next lazy
// tick. The chain's manager belongs to the drawing's raytrace window and is looked up anew for
// every operation.
#include <browser2/OV4EventSink.h>
#include <nkt/on_off_list.h>

class COV4PlugInManager;

class COV4PostProcessListCtrl : public CNKTOnOffListCtrl, public IOV4EventSink {
  DECLARE_MESSAGE_MAP()
 public:
  // The pop-up menu's commands.
  enum { kMenuOnOff = 1, kMenuOptions = 2 };

  COV4PostProcessListCtrl() = default;
  ~COV4PostProcessListCtrl() override;

  // Inserts the column and registers the list for all documents.
  void Initialize();
  // The post-effect manager of the current drawing's raytrace window; null when any link is missing.
  static COV4PlugInManager* Manager();

  // TRUE when the item has a GUID and the manager still has an effect of that GUID.
  BOOL GetItemID(int item, GUID& id) const;
  // Empties the list and fills it from the manager, every effect off, then the current drawing's
  // stored states.
  void FillList();
  void EnableDisablePlugins();
  void SavePluginDocumentState(AcApDocument* doc);
  void SetPluginsToDocumentState(AcApDocument* doc);
  void SetDirtyFlag(BOOL dirty) { m_bDirty = dirty; }
  BOOL IsDirty() const { return m_bDirty; }

  // What the section's buttons may do with the single selected item.
  BOOL GetSelectedID(GUID& id) const;
  BOOL OptionsPossible() const;
  BOOL MoveUpPossible() const;
  BOOL MoveDownPossible() const;
  // The item of the effect, -1 when none.
  int FindItem(const GUID& id) const;

  bool ItemWillBeSwitchedOnOrOff(int item, bool on) override;
  void ItemWasSwitchedOnOrOff(int item, bool on) override;

  void OnDocumentActivated(AcApDocument* doc) override;
  void OnDocumentDeactivated(AcApDocument* doc) override;
  void OnRenderingStarted(AcApDocument* doc) override;
  void OnRenderingEnded(AcApDocument* doc) override;
  void OnRaytraceSettingsChanged(AcApDocument* doc) override;
  void OnPostEffectManagerCreated(AcApDocument* doc) override;
  void OnLazyTimer() override;

 protected:
  void OnDblClick(NMHDR* header, LRESULT* result);
  void OnRightClick(NMHDR* header, LRESULT* result);
  void OnDestroy();
  // Deletes every item with the GUID it owns.
  void DeleteAllEffects();
  // The single selected item, -1 unless exactly one is selected.
  int SingleSelectedItem() const;

 private:
  BOOL m_bDirty = FALSE;
};
