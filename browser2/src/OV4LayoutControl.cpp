// The layout control of a drawing and the list of them.
#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>
#include <browser2/OV4CommandList.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4RaytraceWindow.h>
#include <browser2/OV4RenderPreviewWindow.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <aced.h>
#include <acdocman.h>
#include <ov4acobjects/document.h>
#include <ov4acobjects/toolkit.h>
#include <win32/text.h>

#include <algorithm>

// The empty string ends the search loop in IsAllowedCommand and must stay last. When adding a
// name, raise the size to match exactly: an entry left unset would be null, and the loop reads its
// first character.
const WCHAR* const g_szAllowedLayoutCommands[61] = {
    u"LAYOUT_CONTROL", u"PROPERTIES", u"TOOLPALETTES", u"ADCENTER", u"PROPERTIESCLOSE", u"SAVE", u"SAVEAS", u"QSAVE",
    u"NEW", u"QNEW", u"OPEN", u"ETRANSMIT", u"KISWEEP", u"AUDIT", u"RECOVER", u"DWGPROPS", u"CLEANSCREENON",
    u"CLEANSCREENOFF", u"LAYER", u"COLOR", u"OPTIONS", u"APPLOAD", u"ADCCLOSE", u"TOOLPALETTESCLOSE",
    u"OV4_PROPERTY_REFRESH", u"AUTO_SAVE", u"LAYOUT", u"REGENAUTO", u"REDRAWALL", u"REDRAW", u"REGEN", u"REGENALL",
    u"PARTIALREGEN", u"USERI2", u"CMDECHO", u"OPM_CHGPROP", u"COORDS", u"U", u"LAYER_CONTROL", u"QUIT", u"CVPORT",
    u"PDMODE", u"TILEMODE", u"LUNITS", u"LUPREC", u"UCSICON", u"OSMODE", u"ATTDIA", u"CLAYER", u"UCS", u"VIEW", u"UNDO",
    u"END", u"HELP", u"STATUS", u"ABOUT", u"QVLAYOUT", u"QVDRAWING", u"NAVSMOTION", u"EXPORTLAYOUT", u""};

namespace {
// Indexed by view type. A null entry means that the built-in window is used.
OV4LayoutViewFactory g_viewFactories[3] = {};

CString LayoutName(int id) { return g_pOV4 ? CString(g_pOV4->GetOV4String(id, false).Wide()) : CString(); }

// A factory may decline by returning null; the built-in window then takes over.
COV4LayoutView* MakeView(int viewType, AcApDocument* doc) {
  if (g_viewFactories[viewType])
    if (COV4LayoutView* view = g_viewFactories[viewType](doc)) return view;
  if (viewType == OV4_VIEW_RAYTRACE) return COV4RaytraceWindow::Make(doc);
  return COV4RenderPreviewWindow::Make(doc);
}

// A null name matches nothing, so callers may pass on whatever the layout manager gave them.
bool SameNoCase(const CString& a, const WCHAR* b) { return b && u16icmp(a, b) == 0; }

// The drawing's render document, whose panoramas a saved drawing holds as plain inserts.
COv4AcDoc* RenderDocumentOf(AcApDocument* doc) {
  COv4AcToolkit* toolkit = ov4ac_toolkit();
  return toolkit && doc ? toolkit->GetOvDoc(doc) : nullptr;
}

// A layout id that still names a live layout of the drawing.
bool LayoutExists(AcDbObjectId id) {
  // Opening the object is the test: an id can be non-null and yet name a layout that was since
  // erased.
  AcDbLayout* layout = nullptr;
  if (id.isNull() || acdbOpenObject(layout, id, AcDb::kForRead) != Acad::eOk) return false;
  layout->close();
  return true;
}
}  // namespace

// Factories are consulted in the constructor of a layout control, so one registered later has no
// effect on drawings that already have theirs. Other view types are ignored, which keeps the index
// within the array.
void COV4LayoutControl::RegisterLayoutViewFactory(int viewType, OV4LayoutViewFactory factory) {
  if (viewType == OV4_VIEW_WALKABOUT || viewType == OV4_VIEW_RAYTRACE) g_viewFactories[viewType] = factory;
}

// Makes both view objects at once. Whether they have a window is a separate matter, which is why
// the code tests m_hWnd before touching one and calls EnsureCreated before showing it.
COV4LayoutControl::COV4LayoutControl(AcApDocument* document) : m_pDocument(document) {
  OV4_TRACE();
  m_hDrawingView = document ? document->window() : nullptr;
  m_raytraceName = LayoutName(5001);
  m_walkaboutName = LayoutName(5000);
  m_pWalkaboutWindow = MakeView(OV4_VIEW_WALKABOUT, document);
  m_pRaytraceWindow = MakeView(OV4_VIEW_RAYTRACE, document);
  BOOL visible = TRUE;
  // Remembers the scroll bar setting, so that OnLayoutSwitched can bring it back after a render
  // layout has hidden the bars.
  if (GetScrollbarVisibility(&visible)) m_bScrollBars = visible;
  RegisterEventSink(document);
}

// Notifications stop first, then each window is destroyed before its object is deleted.
COV4LayoutControl::~COV4LayoutControl() {
  OV4_TRACE();
  UnregisterEventSink();
  for (COV4LayoutView* view : {m_pRaytraceWindow, m_pWalkaboutWindow}) {
    if (view && view->m_hWnd) view->DestroyWindow();
    delete view;
  }
}

// With onlyIfCreated set, a view that has no window yet is reported as null.
COV4LayoutView* COV4LayoutControl::GetRaytraceView(BOOL onlyIfCreated) {
  return onlyIfCreated && (!m_pRaytraceWindow || !m_pRaytraceWindow->m_hWnd) ? nullptr : m_pRaytraceWindow;
}

COV4LayoutView* COV4LayoutControl::GetRenderPreviewView(BOOL onlyIfCreated) {
  return onlyIfCreated && (!m_pWalkaboutWindow || !m_pWalkaboutWindow->m_hWnd) ? nullptr : m_pWalkaboutWindow;
}

// Asks the layout manager and not m_nCurrentView, which can run ahead of the host:
// OnLayoutWillChange sets it before the switch has taken place.
BOOL COV4LayoutControl::IsCurrentLayout(int viewType) {
  OV4_TRACE();
  AcApLayoutManager* layouts = COV4::LayoutManager();
  if (!layouts) return FALSE;
  const WCHAR* active = layouts->findActiveLayout(true);
  if (!active) return FALSE;
  switch (viewType) {
    case OV4_VIEW_MODEL: return SameNoCase(GetModelSpaceLayoutName(), active);
    case OV4_VIEW_WALKABOUT: return SameNoCase(m_walkaboutName, active);
    case OV4_VIEW_RAYTRACE: return SameNoCase(m_raytraceName, active);
  }
  return FALSE;
}

// The order counts: OnLayoutWillChange does nothing until the layouts are ready, so they are
// created first. The command that makes the host switch comes last.
void COV4LayoutControl::SwitchToRaytrace() {
  OV4_TRACE();
  CreateLayouts();
  OnLayoutWillChange(OV4_VIEW_RAYTRACE);
  RunAcadCommand(u"_.ov4_switchtoraytrace ");
}

void COV4LayoutControl::SwitchToRenderPreview() {
  OV4_TRACE();
  CreateLayouts();
  OnLayoutWillChange(OV4_VIEW_WALKABOUT);
  RunAcadCommand(u"_.ov4_switchtowalkabout ");
  if (m_pWalkaboutWindow) {
    m_pWalkaboutWindow->UpdateOV4View(nullptr);
    if (m_pWalkaboutWindow->m_hWnd) m_pWalkaboutWindow->ShowWindow(SW_SHOW);
  }
}

// Can be called repeatedly: a layout already there is kept and just its id is taken. Returns 1
// when both layouts exist afterwards.
int COV4LayoutControl::CreateLayouts() {
  OV4_TRACE();
  AcApLayoutManager* layouts = COV4::LayoutManager();
  if (!layouts) return 0;
  {
    // The three guards are undone in reverse order at the end of the block: the lock goes first,
    // then the former document comes back, and only then do document changes count again.
    CTempIgnoreDocumentChanges ignoring;
    CAcadDocSwitch current(m_pDocument);
    CAcadDocLock lock(m_pDocument);
    AcDbDatabase* db = m_pDocument ? m_pDocument->database() : nullptr;
    for (auto [name, id] : {std::pair{&m_walkaboutName, &m_walkaboutLayout}, std::pair{&m_raytraceName, &m_raytraceLayout}}) {
      const AcDbObjectId found = layouts->findLayoutNamed(*name, db);
      if (!found.isNull()) {
        *id = found;
        continue;
      }
      AcDbObjectId made, block;
      if (layouts->createLayout(*name, made, block, db) == Acad::eOk) {
        *id = made;
        layouts->setDefaultPlotConfig(block);
      }
    }
    layouts->updateLayoutTabs();
    // Ready only when the host made (or had) both: a refused layout leaves nothing to switch to.
    m_bLayoutsReady = LayoutExists(m_walkaboutLayout) && LayoutExists(m_raytraceLayout);
    // Layouts of the names earlier versions gave them go, whether there or not.
    for (int old : {5002, 5003}) layouts->deleteLayout(LayoutName(old), db);
  }
  // Outside the block, so the views are shown after the lock is released and the former document
  // is current again.
  ShowCurrentOV4View();
  return m_bLayoutsReady ? 1 : 0;
}

// The stored layout ids are kept although the layouts go: OnDocumentLoad and RestoreAfterSave take
// a non-null id as the sign that this drawing had them and they should be made again. Clearing
// m_bLayoutsReady stops the view switching meanwhile.
int COV4LayoutControl::RemoveLayouts() {
  OV4_TRACE();
  AcApLayoutManager* layouts = COV4::LayoutManager();
  if (!layouts) return 0;
  CTempIgnoreDocumentChanges ignoring;
  CAcadDocSwitch current(m_pDocument);
  CAcadDocLock lock(m_pDocument);
  AcDbDatabase* db = m_pDocument ? m_pDocument->database() : nullptr;
  for (const CString* name : {&m_walkaboutName, &m_raytraceName})
    if (!layouts->findLayoutNamed(*name, db).isNull()) layouts->deleteLayout(*name, db);
  m_bLayoutsReady = FALSE;
  return 1;
}

int COV4LayoutControl::OnDocumentLoad() {
  OV4_TRACE();
  AcApLayoutManager* layouts = COV4::LayoutManager();
  if (!layouts) return 0;
  // Copied, because creating layouts below may change what the manager's own string holds.
  const CString active = layouts->getActiveTab();
  // The layouts are made again only for a drawing that had at least one of them before.
  if (!m_walkaboutLayout.isNull() || !m_raytraceLayout.isNull()) CreateLayouts();
  SetCurrentLayout(active);
  ShowCurrentOV4View();
  return 1;
}

void COV4LayoutControl::ClearLayout() {
  // Erases what the current paper space holds, apart from viewports, and prints the class name of
  // each erased entity to the command line.
  OV4_TRACE();
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTable* table = nullptr;
  if (!db || db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return;
  AcDbSymbolTableRecord* record = nullptr;
  const Acad::ErrorStatus es = table->getAt(AcDbBlockTableRecord::kPaperSpace, record, AcDb::kForRead);
  table->close();
  if (es != Acad::eOk) return;
  AcDbBlockTableRecord* paper = AcDbBlockTableRecord::cast(record);
  // The ids are copied out so that the block record can be closed before its entities are opened
  // for write.
  const AcDbObjectIdArray ids = paper ? paper->entityIds() : AcDbObjectIdArray();
  record->close();
  const CString removed = LayoutName(5050);
  CAcadDocLock lock;
  for (const AcDbObjectId& id : ids) {
    AcDbEntity* entity = nullptr;
    // An entity that cannot be opened for write is skipped and stays.
    if (acdbOpenObject(entity, id, AcDb::kForWrite) != Acad::eOk) continue;
    const WCHAR* cls = entity->isA()->name();
    if (u16icmp(cls, u"AcDbViewport") != 0) {
      acutPrintf(u"%s %s\n", static_cast<const WCHAR*>(removed), cls);
      entity->erase();
    }
    entity->close();
  }
}

void COV4LayoutControl::EnsureRaytraceViewAvailable() {
  OV4_TRACE();
  if (m_pRaytraceWindow) m_pRaytraceWindow->EnsureCreated();
}

void COV4LayoutControl::ShowCurrentOV4View() {
  // Brings the windows in line with m_nCurrentView: one render view replaces the drawing window,
  // or both are hidden and the drawing window returns with the focus. Does nothing until the
  // layouts are ready.
  OV4_TRACE();
  if (!m_bLayoutsReady) return;
  COV4LayoutView* show = nullptr;
  // The numbers 8 and 9 are docker kinds, the same ones OnLazyTimer maps to the raytrace and
  // walkabout commands.
  int kind = -1;
  if (m_nCurrentView == OV4_VIEW_WALKABOUT) {
    if (m_pRaytraceWindow && m_pRaytraceWindow->m_hWnd) m_pRaytraceWindow->ShowWindow(SW_HIDE);
    show = m_pWalkaboutWindow;
    kind = 9;
  } else if (m_nCurrentView == OV4_VIEW_RAYTRACE) {
    if (m_pWalkaboutWindow && m_pWalkaboutWindow->m_hWnd) m_pWalkaboutWindow->ShowWindow(SW_HIDE);
    show = m_pRaytraceWindow;
    kind = 8;
  } else {
    for (COV4LayoutView* view : {m_pRaytraceWindow, m_pWalkaboutWindow})
      if (view && view->m_hWnd) view->ShowWindow(SW_HIDE);
    // The window belongs to the host and may be gone by now, hence the IsWindow test on the stored
    // handle.
    if (m_hDrawingView && IsWindow(m_hDrawingView)) {
      ::ShowWindow(m_hDrawingView, SW_SHOW);
      ::SetFocus(m_hDrawingView);
    }
    return;
  }
  // The matching panel is brought forward only when it sits on a visible docking panel, the switch
  // came from a command and automatic switching is on.
  COV4DockerManager* dockers = OV4GetDockerManager();
  if (dockers && dockers->IsOnVisibleDockingPanel(kind) && m_bSwitchedByCommand && g_pOV4 && g_pOV4->IsAutomaticSwitchEnabled())
    dockers->EnsureManagerVisible(kind);
  if (show && show->EnsureCreated()) {
    // Has to be read before ShowWindow; afterwards the window would count as visible in any case
    // and the raytrace image would not be renewed.
    const BOOL becomesCurrent = !show->IsWindowVisible();
    if (m_hDrawingView && IsWindow(m_hDrawingView)) ::ShowWindow(m_hDrawingView, SW_HIDE);
    show->ShowWindow(SW_SHOW);
    // The raytrace layout shown again: its image is copied anew from the view, with the effects.
    if (becomesCurrent && m_nCurrentView == OV4_VIEW_RAYTRACE)
      if (auto* raytrace = dynamic_cast<COV4RaytraceWindow*>(show)) raytrace->UpdateImage();
    show->UpdateOV4View(nullptr);
    show->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  }
}

namespace {
// The current drawing's render view takes the walkabout camera's place.
void ViewFromWalkaboutCamera() {
  COV4DocumentManager* documents = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  if (COV4View* view = documents ? documents->GetViewForDocument(acDocManagerPtr()->curDocument(), nullptr) : nullptr)
    view->SetFromWalkaboutCamera();
}
}  // namespace

// Shifts the current view to the previous one. A second call with the same type makes both equal,
// and the handlers below go by the previous view to tell entering a render layout from leaving it.
void COV4LayoutControl::SetCurrentLayout(int viewType) {
  m_nPreviousView = m_nCurrentView;
  m_nCurrentView = viewType;
  if (viewType == OV4_VIEW_WALKABOUT) ViewFromWalkaboutCamera();
}

// A null or unknown name gives OV4_VIEW_OTHER.
void COV4LayoutControl::SetCurrentLayout(const WCHAR* name) {
  int type = OV4_VIEW_OTHER;
  if (SameNoCase(m_walkaboutName, name)) type = OV4_VIEW_WALKABOUT;
  else if (name && m_raytraceName == CString(name)) type = OV4_VIEW_RAYTRACE;
  else if (SameNoCase(GetModelSpaceLayoutName(), name)) type = OV4_VIEW_MODEL;
  SetCurrentLayout(type);
}

// Must run only on entering a render layout from outside. Called a second time while inside, it
// would save its own two false values over the user's settings.
void COV4LayoutControl::SetCurrentLayoutToOV4Settings() {
  AcApLayoutManager* layouts = COV4::LayoutManager();
  if (!layouts) return;
  m_bSavedShowPageSetup = layouts->showPageSetup();
  m_bSavedCreateViewports = layouts->createViewports();
  layouts->setShowPageSetup(false);
  layouts->setCreateViewports(false);
}

void COV4LayoutControl::RestoreLayoutSettings() {
  AcApLayoutManager* layouts = COV4::LayoutManager();
  if (!layouts) return;
  layouts->setShowPageSetup(m_bSavedShowPageSetup != FALSE);
  layouts->setCreateViewports(m_bSavedCreateViewports != FALSE);
}

// Called ahead of the host's switch. It does nothing while the application is still starting, the
// drawing is not initialized or the layouts are missing.
void COV4LayoutControl::OnLayoutWillChange(int viewType) {
  OV4_TRACE();
  if (!g_pOV4 || !g_pOV4->IsOV4FullyStarted() || !g_pOV4->IsDocumentInitialized(acDocManagerPtr()->curDocument()) ||
      !m_bLayoutsReady)
    return;
  SetCurrentLayout(viewType);
  // Going from walkabout to raytrace skips this, because the user's settings were already saved on
  // the way in.
  if (m_nPreviousView != OV4_VIEW_WALKABOUT && m_nPreviousView != OV4_VIEW_RAYTRACE) SetCurrentLayoutToOV4Settings();
  ShowCurrentOV4View();
}

void COV4LayoutControl::OnLayoutSwitched(const WCHAR* layout) {
  // Follows a switch the host has made, in this control's drawing alone. Entering a render layout
  // hides the scroll bars, takes over the walkabout camera and clears paper space; leaving one
  // gives back the saved layout settings and scroll bars.
  OV4_TRACE();
  if (!layout || acDocManagerPtr()->curDocument() != m_pDocument) return;
  const bool ours = m_raytraceName == CString(layout) || SameNoCase(m_walkaboutName, layout);
  SetScrollbarVisibility(ours ? FALSE : m_bScrollBars);
  SetCurrentLayout(layout);
  if (InOV4View()) {
    if (g_pOV4 && g_pOV4->GetDocumentManager())
      if (COV4View* view = g_pOV4->GetDocumentManager()->GetViewForDocument(m_pDocument, nullptr)) {
        view->SetFromWalkaboutCamera();
        view->GetCurrentRaytraceSettings();
      }
    // Whatever the host put on the new layout is removed here, apart from its viewports.
    ClearLayout();
  } else if (m_nPreviousView == OV4_VIEW_WALKABOUT || m_nPreviousView == OV4_VIEW_RAYTRACE) {
    RestoreLayoutSettings();
  }
  ShowCurrentOV4View();
  if (g_pOV4) g_pOV4->RegenerateCameraDisplay();
}

void COV4LayoutControl::OnRaytraceSettingsChanged(AcApDocument*) {
  // Just the current view is refreshed, and only if its window exists. The other one is updated by
  // ShowCurrentOV4View when it is next shown.
  OV4_TRACE();
  if (m_nCurrentView == OV4_VIEW_WALKABOUT && m_pWalkaboutWindow && m_pWalkaboutWindow->m_hWnd)
    m_pWalkaboutWindow->UpdateOV4View(nullptr);
  if (m_nCurrentView == OV4_VIEW_RAYTRACE && m_pRaytraceWindow && m_pRaytraceWindow->m_hWnd) {
    // The image is shown again under the settings now in force (a new exposure among them).
    if (auto* raytrace = dynamic_cast<COV4RaytraceWindow*>(m_pRaytraceWindow)) raytrace->UpdateImage();
    m_pRaytraceWindow->Invalidate(FALSE);
    m_pRaytraceWindow->UpdateOV4View(nullptr);
  }
}

void COV4LayoutControl::OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) {
  if (!m_pDocument || db != m_pDocument->database() || !object) return;
  // Saving removes and recreates the layouts, and those changes must not be taken for the user
  // switching.
  if (g_pOV4 && g_pOV4->CurrentlySavingDocument()) return;
  const AcDbBlockTableRecord* block = AcDbBlockTableRecord::cast(object);
  if (!block || !block->isLayout()) return;
  const AcDbObjectId layout = block->getLayoutId();
  // The test against m_nCurrentView keeps further changes in a layout already shown from switching
  // again.
  if (!layout.isNull() && layout == m_raytraceLayout && m_nCurrentView != OV4_VIEW_RAYTRACE)
    OnLayoutWillChange(OV4_VIEW_RAYTRACE);
  else if (!layout.isNull() && layout == m_walkaboutLayout && m_nCurrentView != OV4_VIEW_WALKABOUT)
    OnLayoutWillChange(OV4_VIEW_WALKABOUT);
  // TILEMODE 1 means that the model tab is active.
  resbuf tile{};
  if (acedGetVar(u"TILEMODE", &tile) == RTNORM && tile.restype == RTSHORT && tile.resval.rint == 1)
    OnLayoutWillChange(OV4_VIEW_MODEL);
}

void COV4LayoutControl::OnBeginSave(AcDbDatabase* db, const WCHAR*) {
  // Takes out of the drawing what the saved file should not hold: both render layouts go and
  // panoramas become plain inserts. The flag set last tells OnSaveComplete or OnLazyTimer to put
  // everything back.
  OV4_TRACE();
  if (!m_pDocument || db != m_pDocument->database()) return;
  AcApLayoutManager* layouts = COV4::LayoutManager();
  if (!layouts) return;
  const WCHAR* active = layouts->findActiveLayout(true);
  // Remembered before the switch to model space below, so that RestoreAfterSave can return the
  // user to the same layout.
  m_savingLayoutName = active ? active : u"";
  if (IsCurrentLayout(OV4_VIEW_WALKABOUT) || IsCurrentLayout(OV4_VIEW_RAYTRACE)) {
    CAcadDocLock lock(m_pDocument);
    layouts->setCurrentLayout(GetModelSpaceLayoutName());
  }
  RemoveLayouts();
  if (COv4AcDoc* rdoc = RenderDocumentOf(m_pDocument)) rdoc->ChangePanoramasToInserts();
  m_bRestoreAfterSave = TRUE;
}

void COV4LayoutControl::OnSaveComplete(AcDbDatabase* db, const WCHAR*) {
  // Without the flag there is nothing to put back: no save was prepared, or the restoring has
  // already been done.
  OV4_TRACE();
  if (!m_pDocument || db != m_pDocument->database() || !m_bRestoreAfterSave) return;
  RestoreAfterSave();
}

void COV4LayoutControl::RestoreAfterSave() {
  // Cleared first, so that the completion handler and the timer cannot both restore after the same
  // save.
  m_bRestoreAfterSave = FALSE;
  if (COv4AcDoc* rdoc = RenderDocumentOf(m_pDocument)) rdoc->ChangeInsertsToPanoramas();
  // Comes before the layout switch below, since the layout to return to may be one of the two that
  // were removed.
  if (!m_walkaboutLayout.isNull() || !m_raytraceLayout.isNull()) CreateLayouts();
  AcApLayoutManager* layouts = COV4::LayoutManager();
  if (!layouts || m_savingLayoutName.IsEmpty()) return;
  const WCHAR* active = layouts->findActiveLayout(true);
  if (active && SameNoCase(m_savingLayoutName, active)) return;
  CAcadDocLock lock(m_pDocument);
  layouts->setCurrentLayout(m_savingLayoutName);
}

int COV4LayoutControl::IsAllowedCommand(const WCHAR* command, int* out) {
  // Returns 1 if the command may run in a render layout. On refusal out is set to 0, but on
  // success it is not written, so the caller starts it at 1 as OnCommandWillStart does.
  OV4_TRACE();
  auto refuse = [&] {
    if (out) *out = 0;
    return 0;
  };
  if (!command) return refuse();
  // A name starting with a control character is let through without a lookup.
  if (command[0] < 20) return 1;
  CString name(command);
  StripCommandPrefix(name);
  // A flag value of exactly 1 is a transparent command with no other flag set; such a command may
  // run inside others.
  if (AcEdCommandStack* stack = acedRegCmds)
    if (AcEdCommand* found = stack->lookupGlobalCmd(name); found && found->commandFlags() == 1) return 1;
  // An opening bracket marks a Lisp expression, not a command name.
  if (name.GetLength() > 0 && name[0] == u'(') return 1;
  for (int i = 0; g_szAllowedLayoutCommands[i][0]; ++i)
    if (SameNoCase(name, g_szAllowedLayoutCommands[i])) return 1;
  if (g_pOV4 && g_pOV4->GetCommandList()) {
    CString own;
    // The list is walked by index until GetCommandAtIndex reports that there is no further entry.
    // Prefixes are stripped on both sides, so the bare names are compared.
    for (int i = 0; g_pOV4->GetCommandList()->GetCommandAtIndex(i, own); ++i) {
      StripCommandPrefix(own);
      if (SameNoCase(own, name)) return 1;
    }
  }
  return refuse();
}

void COV4LayoutControl::OnCommandWillStart(const WCHAR* command) {
  // A command that is not allowed takes the user back to model space, so that it works on the
  // drawing and not on a render layout.
  OV4_TRACE();
  if (!command || !command[0] || acDocManagerPtr()->curDocument() != m_pDocument) return;
  int allowed = 1;
  if (InOV4View() && !IsAllowedCommand(command, &allowed)) ov4_switchtomodel();
}

void COV4LayoutControl::OnCommandEnded(const WCHAR* command) {
  // The options dialog is where the user can change the scroll bars, so the remembered setting is
  // read again after it.
  OV4_TRACE();
  if (!command || u16icmp(command, u"Options") != 0) return;
  BOOL visible = m_bScrollBars;
  if (GetScrollbarVisibility(&visible)) m_bScrollBars = visible;
}

void COV4LayoutControl::OnLazyTimer() {
  // A save that failed never completed: once no command runs (saves run inside one) the drawing
  // gets back what the save took away.
  if (m_bRestoreAfterSave && !COV4::InCommand()) {
    // The saving mark is released before restoring, since OnDatabaseChanged ignores each change
    // while it is set.
    if (g_pOV4 && g_pOV4->CurrentlySavingDocument() == m_pDocument) g_pOV4->SetCurrentlySavingDocument(nullptr);
    RestoreAfterSave();
  }
  // While a command is running the switch stays pending and is tried again on a later tick.
  if (!g_pOV4 || !g_pOV4->IsAutomaticSwitchEnabled() || COV4::InCommand() || !m_bSwitchPending) return;
  const WCHAR* command = nullptr;
  // Maps the panel kind chosen last to the layout it works with: 6 and 9 to walkabout, 8 to
  // raytrace or model space, 3, 4, 5 and 7 to model space. Another kind runs no command, but the
  // request still counts as done.
  switch (m_nLastSelectedKind) {
    case 6:
    case 9: command = u"_.ov4_switchtowalkabout "; break;
    case 8: {
      COV4View* view = g_pOV4->GetDocumentManager()
                           ? g_pOV4->GetDocumentManager()->GetViewForDocument(acDocManagerPtr()->curDocument(), nullptr)
                           : nullptr;
      if (!view) return;  // stays pending until the drawing has its view
      // Rendering into the drawing's own viewport needs model space, not the raytrace layout.
      command = (view->RaytraceFlags() & 0x2000) ? u"_.ov4_switchtomodel " : u"_.ov4_switchtoraytrace ";
      break;
    }
    case 3:
    case 4:
    case 5:
    case 7: command = u"_.ov4_switchtomodel "; break;
  }
  if (command) RunAcadCommand(command);
  m_bSwitchPending = FALSE;
}

// ---- The list -----------------------------------------------------------------------------------

COV4LayoutControlList::COV4LayoutControlList() {
  OV4_TRACE();
  RegisterEventSink(nullptr);
}

// The list stops listening before it deletes the controls, so no document event can reach one
// already gone.
COV4LayoutControlList::~COV4LayoutControlList() {
  OV4_TRACE();
  UnregisterEventSink();
  for (COV4LayoutControl* control : m_controls) delete control;
}

// Creates the control on the first request for a drawing, so asking has a side effect. The vector
// holds pointers, so a control stays at its address when the vector grows.
COV4LayoutControl* COV4LayoutControlList::GetRecordForDocument(AcApDocument* doc) {
  if (!doc) return nullptr;
  for (COV4LayoutControl* control : m_controls)
    if (control->GetAcadDocument() == doc) return control;
  m_controls.push_back(new COV4LayoutControl(doc));
  return m_controls.back();
}

// Unlike the lookup by document, this one never creates a control; an unknown window gives null.
COV4LayoutControl* COV4LayoutControlList::GetRecordForWindow(HWND drawingView) {
  for (COV4LayoutControl* control : m_controls)
    if (control->DrawingViewWindow() == drawingView) return control;
  return nullptr;
}

void COV4LayoutControlList::RemoveRecordForDocument(AcApDocument* doc) {
  auto it = std::find_if(m_controls.begin(), m_controls.end(), [&](auto* c) { return c->GetAcadDocument() == doc; });
  if (it == m_controls.end()) return;
  COV4LayoutControl* gone = *it;
  // Taken out of the list before it is deleted, so that a lookup made during its destruction
  // cannot find it.
  m_controls.erase(it);
  delete gone;
}

// Called for its side effect: a drawing that becomes current gets its control here if it has none.
void COV4LayoutControlList::OnDocumentChange(AcApDocument* doc) { GetRecordForDocument(doc); }

// The control goes before the document does, as it holds a pointer to it.
void COV4LayoutControlList::OnDocumentWillBeDestroyed(AcApDocument* doc) { RemoveRecordForDocument(doc); }
