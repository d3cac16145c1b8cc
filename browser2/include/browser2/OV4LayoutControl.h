#pragma once
// One drawing's control of the plug-in's two layouts, the walkabout layout and the raytrace
// layout: it follows the host's layout switches and announces which of the plug-in's views is
// current, shows and hides the windows that cover the two layouts, keeps other commands away from
// them, and turns the selection of a manager's tab into a layout switch on the lazy timer.
// COV4LayoutControlList keeps one control per open drawing.
#include <afxcoll.h>
#include <browser2/OV4EventSink.h>
#include <browser2/OV4LayoutView.h>

#include <dbmain.h>

#include <vector>

class AcApDocument;

// View types: the model layout, the walkabout layout (string 5000), the raytrace layout (string
// 5001), any other layout. 3 is not used.
#define OV4_VIEW_MODEL 0
#define OV4_VIEW_WALKABOUT 1
#define OV4_VIEW_RAYTRACE 2
#define OV4_VIEW_OTHER 4

// Makes the window object (without a window) that covers one of the two layouts of a drawing.
// The walkabout and raytrace windows register theirs; until then a plain view covers the layout.
using OV4LayoutViewFactory = COV4LayoutView* (*)(AcApDocument* document);

// A layout view with nothing of its own to show: it covers its layout with a stock brush.
class COV4PlainLayoutView : public COV4LayoutView {
 public:
  COV4PlainLayoutView(AcApDocument* document, int stockBrush) : COV4LayoutView(document), m_nStockBrush(stockBrush) {}
  HBRUSH GetBackgroundBrush() override { return HBRUSH(GetStockObject(m_nStockBrush)); }

 private:
  int m_nStockBrush;
};

class COV4LayoutControl : public IOV4EventSink {
 public:
  // The factory of the window that covers view type 1 or 2, for controls made after.
  static void RegisterLayoutViewFactory(int viewType, OV4LayoutViewFactory factory);

  explicit COV4LayoutControl(AcApDocument* document);
  ~COV4LayoutControl() override;
  COV4LayoutControl(const COV4LayoutControl&) = delete;
  COV4LayoutControl& operator=(const COV4LayoutControl&) = delete;

  AcApDocument* GetAcadDocument() const { return m_pDocument; }
  HWND DrawingViewWindow() const { return m_hDrawingView; }
  COV4LayoutView* GetRaytraceView(BOOL onlyIfCreated);
  COV4LayoutView* GetRenderPreviewView(BOOL onlyIfCreated);
  BOOL IsCurrentLayout(int viewType);
  BOOL InOV4View() const { return m_nCurrentView == OV4_VIEW_WALKABOUT || m_nCurrentView == OV4_VIEW_RAYTRACE; }
  int CurrentViewType() const { return m_nCurrentView; }
  int PreviousViewType() const { return m_nPreviousView; }
  BOOL AreLayoutsReady() const { return m_bLayoutsReady; }
  // Marks the layouts ready, as making them does.
  void SetLayoutsReady(BOOL ready) { m_bLayoutsReady = ready; }

  // Makes the two layouts when needed, announces the switch and sends the switch command.
  void SwitchToRaytrace();
  void SwitchToRenderPreview();
  // Finds or makes the walkabout and raytrace layouts (and deletes the old-named ones): 1 when both
  // exist afterwards, and only then are the layouts ready; 0 otherwise.
  int CreateLayouts();
  // Deletes both layouts (their ids are kept, so that they are made again later); not ready after.
  int RemoveLayouts();
  // The drawing was loaded: the layouts are made again when they were known, and the view type
  // follows the active tab. 0 without a host layout manager.
  int OnDocumentLoad();
  // Erases everything but viewports from the current paper-space block, telling each on the
  // command line.
  void ClearLayout();
  void EnsureRaytraceViewAvailable();
  void ShowCurrentOV4View();
  void OnLayoutWillChange(int viewType);

  void SetSyncDirty(BOOL dirty) { m_bSwitchPending = dirty; }
  BOOL IsSyncDirty() const { return m_bSwitchPending; }
  void SetLastSwitchedTab(int managerKind) { m_nLastSelectedKind = managerKind; }
  int LastSwitchedTab() const { return m_nLastSelectedKind; }
  void SetSwitchedByCommand(BOOL on) { m_bSwitchedByCommand = on; }
  BOOL IsSwitchedByCommand() const { return m_bSwitchedByCommand; }
  BOOL ScrollBarPreference() const { return m_bScrollBars; }

  // 1 when the command may run while one of the two layouts is current; out is 0 when refused.
  int IsAllowedCommand(const WCHAR* command, int* out);

  // Between a save's start and its end (or the next lazy tick after a failed save).
  BOOL IsProtectingSave() const { return m_bRestoreAfterSave; }

  void OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) override;
  void OnBeginSave(AcDbDatabase* db, const WCHAR* fileName) override;
  void OnSaveComplete(AcDbDatabase* db, const WCHAR* fileName) override;
  void OnRaytraceSettingsChanged(AcApDocument* doc) override;
  void OnCommandWillStart(const WCHAR* command) override;
  void OnCommandEnded(const WCHAR* command) override;
  void OnLayoutSwitched(const WCHAR* layout) override;
  void OnLazyTimer() override;

 private:
  void SetCurrentLayout(int viewType);
  void SetCurrentLayout(const WCHAR* layoutName);
  void SetCurrentLayoutToOV4Settings();
  void RestoreLayoutSettings();
  // After a save, or after a save that failed: panoramas back, layouts back, the layout of before.
  void RestoreAfterSave();

  AcApDocument* m_pDocument;
  COV4LayoutView* m_pRaytraceWindow = nullptr;
  COV4LayoutView* m_pWalkaboutWindow = nullptr;
  int m_nCurrentView = OV4_VIEW_OTHER;
  int m_nPreviousView = OV4_VIEW_OTHER;
  BOOL m_bSwitchPending = FALSE;
  int m_nLastSelectedKind = -1;
  HWND m_hDrawingView = nullptr;
  BOOL m_bSavedShowPageSetup = TRUE;
  BOOL m_bSavedCreateViewports = TRUE;
  BOOL m_bLayoutsReady = FALSE;
  BOOL m_bSwitchedByCommand = FALSE;
  CString m_raytraceName;
  CString m_walkaboutName;
  BOOL m_bScrollBars = TRUE;
  AcDbObjectId m_walkaboutLayout;
  AcDbObjectId m_raytraceLayout;
  CString m_savingLayoutName;
  BOOL m_bRestoreAfterSave = FALSE;
};

class COV4LayoutControlList : public IOV4EventSink {
 public:
  COV4LayoutControlList();
  ~COV4LayoutControlList() override;
  COV4LayoutControlList(const COV4LayoutControlList&) = delete;
  COV4LayoutControlList& operator=(const COV4LayoutControlList&) = delete;

  COV4LayoutControl* GetRecordForDocument(AcApDocument* doc);
  COV4LayoutControl* GetRecordForWindow(HWND drawingView);
  void RemoveRecordForDocument(AcApDocument* doc);
  int GetCount() const { return int(m_controls.size()); }

  void OnDocumentChange(AcApDocument* doc) override;
  void OnDocumentWillBeDestroyed(AcApDocument* doc) override;

 private:
  std::vector<COV4LayoutControl*> m_controls;
};

// The 60 host commands that may run on the plug-in's layouts (ending with an empty entry).
extern const WCHAR* const g_szAllowedLayoutCommands[61];
