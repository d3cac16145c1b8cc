// The docker manager: the managers, the twelve docking panels and their saved layout.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4Docker.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4LibraryObjectManager.h>
#include <browser2/OV4ManagersDialog.h>

#include <acdocman.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>
#include <win32/kernel.h>

#include <cstdio>
#include <cstring>
#include <string>

// Owns the managers and the docking panels that show them as tabs. Managers come from factories
// registered by kind: kinds 0, 1 and 8 to 11 have one manager for the process, kind 2 has one per
// drawing, and kinds 3 to 7 have one per drawing in their own object lists. Panels are addressed
// by kind, and GetDocker finds the manager that serves the current drawing. CreateDockingPanels
// has to run before a manager can be opened. Layout changes are saved to the registry, except
// while the saved layout is being read back.
const int g_nManagerTabTextIds[OV4_MANAGER_KINDS] = {100, 101, 102, 103, 104, 105, 106, 107, 19000, 19001, 19002, 19003};
// The three tables are indexed by kind, so their order must match: kind 3 has text 103, template
// 2751 and icon 213. Kinds 3 to 7 share one template.
const UINT g_nManagerTemplateIds[OV4_MANAGER_KINDS] = {2150, 2142, 2520, 2751, 2751, 2751, 2751, 2751, 4300, 4299, 12079, 12094};
const UINT g_nManagerIconIds[OV4_MANAGER_KINDS] = {157, 214, 168, 213, 215, 217, 117, 212, 216, 218, 245, 103};

namespace {
// A null entry is a kind that has not been registered; the code that calls a factory tests for it.
OV4ManagerFactory g_factories[OV4_MANAGER_KINDS] = {};
bool ValidKind(int kind) { return kind >= 0 && kind < OV4_MANAGER_KINDS; }

std::u16string ValueName(const char* format, int n) {
  char name[32];
  snprintf(name, sizeof name, format, n);
  // Widens byte by byte, which is right only for ASCII names. The longest format used here,
  // PanelManagers_%d, fits the buffer with any int.
  return std::u16string(name, name + strlen(name));
}
}  // namespace

namespace {
// The one docker manager of the process (the application object's), while it lives.
COV4DockerManager* g_pTheDockerManager = nullptr;
}  // namespace

COV4DockerManager* OV4GetDockerManager() { return g_pTheDockerManager; }

namespace {

bool IsObjectKind(int kind) { return kind >= 3 && kind <= 7; }

// An object kind's managers, made by the factory its panel registered.
class COV4RegisteredObjectManagerList : public COV4ObjectManagerList {
 public:
  explicit COV4RegisteredObjectManagerList(int kind) : m_kind(kind) {}
  COV4ObjectManager* GetNewManagerObject(AcApDocument* doc) override {
    OV4ManagerFactory factory = COV4DockerManager::ManagerFactory(m_kind);
    COV4Docker* docker = factory ? factory(doc) : nullptr;
    auto* manager = dynamic_cast<COV4ObjectManager*>(docker);
    // A docker of the wrong class has no other holder, so it is deleted here and the list gets
    // null.
    if (docker && !manager) delete docker;
    return manager;
  }

 private:
  int m_kind;
};

}  // namespace

COV4ObjectManagerList* COV4DockerManager::GetObjectManagerList(int kind) const {
  return IsObjectKind(kind) ? m_pObjectLists[kind].get() : nullptr;
}

void COV4DockerManager::RegisterManagerKind(int kind, OV4ManagerFactory factory) {
  // A later registration replaces the earlier one but does not remake managers that already exist.
  if (ValidKind(kind)) g_factories[kind] = factory;
}

OV4ManagerFactory COV4DockerManager::ManagerFactory(int kind) { return ValidKind(kind) ? g_factories[kind] : nullptr; }

COV4DockerManager::COV4DockerManager() {
  OV4_TRACE();
  // Set before any factory runs, so a manager that asks for the docker manager while being made
  // finds this one.
  g_pTheDockerManager = this;
  // These lists must exist before EnsureDocumentManagers below, which reaches into them without a
  // null test.
  for (int kind = 3; kind <= 7; ++kind) m_pObjectLists[kind] = std::make_unique<COV4RegisteredObjectManagerList>(kind);
  for (int kind : {0, 1, 8, 9, 10, 11})
    if (g_factories[kind]) m_pSingle[kind] = g_factories[kind](nullptr);
  RegisterEventSink(nullptr);
  if (AcApDocument* doc = acDocManagerPtr()->curDocument()) EnsureDocumentManagers(doc);
}

COV4DockerManager::~COV4DockerManager() {
  OV4_TRACE();
  // Comes first so that no document notification arrives while the managers are being taken down.
  // Managers then go before panels, so their windows are destroyed while the panels still exist.
  UnregisterEventSink();
  if (g_pTheDockerManager == this) g_pTheDockerManager = nullptr;
  for (COV4Docker*& docker : m_pSingle) {
    DestroyManager(docker);
    docker = nullptr;
  }
  for (auto& list : m_perDocument) {
    for (auto& [doc, docker] : list) DestroyManager(docker);
    list.clear();
  }
  for (auto& list : m_pObjectLists)
    if (list) list->RemoveAllRecords();
  for (COV4ManagersDialog*& panel : m_pPanels) {
    if (panel && panel->m_hWnd) panel->DestroyWindow();
    delete panel;
    panel = nullptr;
  }
}

void COV4DockerManager::DestroyManager(COV4Docker* docker) {
  if (!docker) return;
  // The window goes while the object is still whole; in CWnd's own destructor the derived class's
  // handlers would no longer be reached.
  if (docker->m_hWnd) docker->DestroyWindow();
  delete docker;
}

bool COV4DockerManager::NoDrawingOpen() const {
  return g_pOV4 ? g_pOV4->NoDocumentsAvailable() != FALSE : acDocManagerPtr()->documentCount() == 0;
}

COV4ManagersDialog* COV4DockerManager::GetPanel(int panel) const {
  return panel >= 0 && panel < OV4_DOCKING_PANELS ? m_pPanels[panel] : nullptr;
}

void COV4DockerManager::CreateDockingPanels(BOOL loadedWithoutUI) {
  OV4_TRACE();
  if (NoDrawingOpen()) return;
  CMDIFrameWnd* frame = acedGetAcadFrame();
  if (!frame) {
    acutPrintf(u"Can't create docking panels - no parent\n");
    return;
  }
  // Every panel reads its tab icons from the icon library: held open while they are made, it is
  // loaded once rather than once a panel.
  const HMODULE icons = OV4LoadIconLibrary();
  for (int n = 0; n < OV4_DOCKING_PANELS; ++n) {
    if (m_pPanels[n]) continue;
    COV4ResourceOverride plugIn(false);
    auto* panel = new COV4ManagersDialog;
    // Stored before Create, so a panel whose creation failed stays here without a window. That is
    // why other methods test m_hWnd, and why a second call does not try that panel again.
    m_pPanels[n] = panel;
    if (panel->Create(frame, u"Orvista")) {
      const CLSID none{};
      panel->SetToolID(&none);
      panel->EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
      panel->SetDockBarSerial(n);
      panel->ShowWindow(SW_HIDE);
    } else {
      acutPrintf(u"Creation failed - Docking Bar #%d\n", n);
    }
  }
  if (icons) FreeLibrary(icons);
  // Waits until the loop is done, because the saved layout can put managers on any of the panels.
  if (!loadedWithoutUI) RestoreDockingPanelsFromRegistry();
}

void COV4DockerManager::OnEnd() {
  OV4_TRACE();
  for (COV4ManagersDialog* panel : m_pPanels)
    if (panel && panel->m_hWnd) panel->RemoveAllManagers();
}

// ---- Finding managers -----------------------------------------------------------------------------

void COV4DockerManager::EnsureDocumentManagers(AcApDocument* doc) {
  for (int kind = 2; kind <= 7; ++kind) GetDockerForDocument(kind, doc, true);
}

// With create false this only looks the manager up. A null drawing, or a kind that does not go by
// drawing, gives null.
COV4Docker* COV4DockerManager::GetDockerForDocument(int kind, AcApDocument* doc, bool create) {
  if (!IsDocumentKind(kind) || !doc) return nullptr;
  if (IsObjectKind(kind))
    return create ? m_pObjectLists[kind]->GetRecordForDocument(doc) : m_pObjectLists[kind]->FindRecordForDocument(doc);
  auto& list = m_perDocument[kind];
  if (auto it = list.find(doc); it != list.end()) return it->second;
  if (!create || !g_factories[kind]) return nullptr;
  COV4Docker* docker = g_factories[kind](doc);
  // A null from the factory is not stored, so the next call tries again.
  if (docker) list[doc] = docker;
  return docker;
}

COV4Docker* COV4DockerManager::GetDocker(int kind) {
  if (!ValidKind(kind)) return nullptr;
  // The answer follows the current drawing, and a missing manager is made on the spot; with no
  // current drawing it is null.
  if (IsDocumentKind(kind)) return GetDockerForDocument(kind, acDocManagerPtr()->curDocument(), true);
  // A single manager whose kind was registered after this object was made.
  if (!m_pSingle[kind] && g_factories[kind]) m_pSingle[kind] = g_factories[kind](nullptr);
  return m_pSingle[kind];
}

BOOL COV4DockerManager::IsCreated(int kind) {
  // This may make the manager object. What is tested is whether it has a window, which comes
  // later.
  COV4Docker* docker = GetDocker(kind);
  return docker && docker->m_hWnd;
}

BOOL COV4DockerManager::IsVisible(int kind) {
  COV4Docker* docker = GetDocker(kind);
  return docker && docker->IsVisible();
}

int COV4DockerManager::FindPanelWithManager(int kind) const {
  // The first match is enough: AddManagerToDocker takes a kind off the other panels before adding
  // it to one.
  for (int n = 0; n < OV4_DOCKING_PANELS; ++n)
    if (m_pPanels[n] && m_pPanels[n]->IsManagerOnPanel(kind)) return n;
  return -1;
}

BOOL COV4DockerManager::IsOnVisibleDockingPanel(int kind) {
  const int n = FindPanelWithManager(kind);
  return n >= 0 && m_pPanels[n]->IsVisible();
}

BOOL COV4DockerManager::IsPointOnDocker(POINT at, int* panel) {
  for (int n = 0; n < OV4_DOCKING_PANELS; ++n) {
    COV4ManagersDialog* p = m_pPanels[n];
    if (!p || !p->m_hWnd || !p->IsVisible()) continue;
    RECT r{};
    p->GetWindowRect(&r);
    // The right and bottom edges lie outside, as is usual for a RECT: with left 0 and right 100, x
    // 99 hits and x 100 does not. Where panels overlap, the lowest number wins.
    if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) {
      if (panel) *panel = n;
      return TRUE;
    }
  }
  return FALSE;
}

// ---- Opening and moving ---------------------------------------------------------------------------

void COV4DockerManager::ShowPanel(int n, BOOL show) {
  // The index is not checked here; callers pass one that is already in range.
  COV4ManagersDialog* panel = m_pPanels[n];
  if (!panel || !panel->m_hWnd) return;
  // The last FALSE asks for the frame's layout to be redone at once. Without a frame, SW_SHOWNA
  // shows the panel without activating it.
  if (CMDIFrameWnd* frame = acedGetAcadFrame()) frame->ShowControlBar(panel, show, FALSE);
  else panel->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
}

void COV4DockerManager::HideIfEmpty(int n) {
  COV4ManagersDialog* panel = m_pPanels[n];
  // Only an empty panel is closed. The new state is not saved here, so callers save afterwards.
  if (!panel || panel->NumberOfTabs() != 0) return;
  ShowPanel(n, FALSE);
  panel->SetOpen(FALSE);
}

BOOL COV4DockerManager::OpenDocker(int kind, BOOL floatAtCursor) {
  OV4_TRACE();
  if (NoDrawingOpen()) return FALSE;
  const int n = FindPanelWithManager(kind);
  // A kind that is on no panel gets one of its own at the cursor, whatever floatAtCursor says.
  if (n < 0) return OpenNewSingleTabDocker(kind, FALSE, TRUE);
  COV4ManagersDialog* panel = m_pPanels[n];
  panel->RestoreControlBarOnce(AFX_IDW_DOCKBAR_RIGHT, nullptr);
  ShowPanel(n, TRUE);
  panel->SetOpen(TRUE);
  if (floatAtCursor)
    if (CMDIFrameWnd* frame = acedGetAcadFrame()) {
      POINT at{};
      GetCursorPos(&at);
      frame->FloatControlBar(panel, CPoint(at.x, at.y), CBRS_ALIGN_TOP);
    }
  panel->SetCurrentManager(kind);
  SaveDockingPanelsToRegistry();
  return TRUE;
}

BOOL COV4DockerManager::EnsureManagerVisible(int kind) { return OpenDocker(kind, FALSE); }

BOOL COV4DockerManager::OpenNewSingleTabDocker(int kind, BOOL hidden, BOOL atCursor) {
  OV4_TRACE();
  if (NoDrawingOpen()) return FALSE;
  CMDIFrameWnd* frame = acedGetAcadFrame();
  POINT place{};
  if (atCursor || !frame) {
    GetCursorPos(&place);
  } else {
    RECT client{};
    frame->GetClientRect(&client);
    // The middle of the frame's client area: 0 to 1000 by 0 to 600 gives 500, 300. It is then
    // turned into screen coordinates, which FloatControlBar and the cursor position both use.
    place = {(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    frame->ClientToScreen(&place);
  }
  for (int n = 0; n < OV4_DOCKING_PANELS; ++n) {
    COV4ManagersDialog* panel = m_pPanels[n];
    // Takes the first panel that has a window and no tabs, so an emptied panel is used again.
    if (!panel || !panel->m_hWnd || panel->NumberOfTabs() != 0) continue;
    panel->RestoreControlBarOnce(AFX_IDW_DOCKBAR_RIGHT, nullptr);
    ShowPanel(n, !hidden);
    if (!hidden) {
      if (frame) frame->FloatControlBar(panel, CPoint(place.x, place.y), CBRS_ALIGN_TOP);
      panel->SetOpen(TRUE);
    } else {
      // A panel made hidden is not open: the layout must not show it at the next start.
      panel->SetOpen(FALSE);
    }
    AddManagerToDocker(n, kind, TRUE);
    SaveDockingPanelsToRegistry();
    return TRUE;
  }
  // No panel is free, each having tabs or lacking a window, and nothing has been changed.
  return FALSE;
}

BOOL COV4DockerManager::AddManagerToDocker(int target, int kind, BOOL select) {
  OV4_TRACE();
  if (NoDrawingOpen() || !GetPanel(target) || !ValidKind(kind)) return FALSE;
  // The kind is taken off the target too if it is already there, so adding it again does not give
  // two tabs.
  for (int n = 0; n < OV4_DOCKING_PANELS; ++n) {
    if (!m_pPanels[n] || !m_pPanels[n]->IsManagerOnPanel(kind)) continue;
    m_pPanels[n]->RemoveManager(kind);
    SaveDockingPanelsToRegistry();
    // The target may be empty at this moment, but it is about to receive the tab, so it is not
    // hidden.
    if (n != target) HideIfEmpty(n);
  }
  const BOOL added = m_pPanels[target]->AddManager(kind, select);
  SaveDockingPanelsToRegistry();
  return added;
}

BOOL COV4DockerManager::RemoveDocker(int kind) {
  OV4_TRACE();
  const int n = FindPanelWithManager(kind);
  if (n < 0) return FALSE;
  // Only the tab is taken away. The manager stays in this object's own lists, and opening the kind
  // again finds it there.
  m_pPanels[n]->RemoveManager(kind);
  HideIfEmpty(n);
  SaveDockingPanelsToRegistry();
  return TRUE;
}

BOOL COV4DockerManager::EnsureManagerCreated(int kind) {
  OV4_TRACE();
  const int n = FindPanelWithManager(kind);
  // A hidden panel gives the manager a place for its window without showing anything to the user.
  if (n < 0) return OpenNewSingleTabDocker(kind, TRUE, TRUE);
  COV4Docker* docker = GetDocker(kind);
  if (!docker || docker->m_hWnd) return TRUE;
  if (!m_pPanels[n]->CreateManagerWindow(kind)) return FALSE;
  // The tab has not been selected, so its new window must not cover the one that is showing.
  if (docker->m_hWnd) docker->ShowWindow(SW_HIDE);
  return TRUE;
}

BOOL COV4DockerManager::HideDocker(int kind) {
  OV4_TRACE();
  if (!ValidKind(kind)) return FALSE;
  if (IsObjectKind(kind)) {
    // With an empty list GetDocker tries to make a manager for the current drawing; FALSE means
    // that failed as well.
    if (m_pObjectLists[kind]->GetCount() == 0 && !GetDocker(kind)) return FALSE;
    m_pObjectLists[kind]->HideAllManagers();
    SaveDockingPanelsToRegistry();
    return TRUE;
  }
  if (IsDocumentKind(kind)) {
    if (m_perDocument[kind].empty() && !GetDocker(kind)) return FALSE;
    // Covers the managers of every drawing, not just the current one, including one that GetDocker
    // has just added to this list.
    for (auto& [doc, docker] : m_perDocument[kind]) {
      docker->SetShown(FALSE);
      if (docker->m_hWnd) docker->ShowWindow(SW_HIDE);
    }
    SaveDockingPanelsToRegistry();
    return TRUE;
  }
  COV4Docker* docker = GetDocker(kind);
  if (!docker) return FALSE;
  docker->SetShown(FALSE);
  if (docker->m_hWnd) docker->ShowWindow(SW_HIDE);
  return TRUE;
}

BOOL COV4DockerManager::ReconstructDocker(int kind, AcApDocument* doc) {
  OV4_TRACE();
  if (NoDrawingOpen() || !ValidKind(kind)) return FALSE;
  if (IsObjectKind(kind)) {
    // The new manager starts with the old one's zone and object records.
    COV4ObjectManagerList* list = m_pObjectLists[kind].get();
    auto* old = dynamic_cast<COV4LibraryObjectManager*>(list->FindRecordForDocument(doc));
    if (old) old->DumpZoneAndObjectDataToStore();
    // Has to come between the two lookups: after the old manager has stored its data, and before
    // GetRecordForDocument, which is to make a new manager rather than find the old one.
    list->RemoveRecordForDocument(doc);
    auto* fresh = dynamic_cast<COV4LibraryObjectManager*>(list->GetRecordForDocument(doc));
    if (old && fresh) fresh->RestoreZoneAndObjectDataFromStore();
    return TRUE;
  }
  if (IsDocumentKind(kind)) {
    auto& list = m_perDocument[kind];
    if (auto it = list.find(doc); it != list.end()) {
      DestroyManager(it->second);
      list.erase(it);
    }
    GetDockerForDocument(kind, doc, true);
    return TRUE;
  }
  DestroyManager(m_pSingle[kind]);
  // Assigned even when there is no factory, so the pointer to the deleted manager is never kept.
  m_pSingle[kind] = g_factories[kind] ? g_factories[kind](nullptr) : nullptr;
  return TRUE;
}

void COV4DockerManager::UpdateAllDockers() {
  OV4_TRACE();
  if (NoDrawingOpen()) return;
  for (COV4ManagersDialog* panel : m_pPanels)
    if (panel && panel->m_hWnd && panel->IsVisible()) panel->ShowCurrentTab(FALSE, TRUE);
}

// ---- Closing, dismissing, restoring ---------------------------------------------------------------

void COV4DockerManager::CloseAllDockingPanels(BOOL remember, BOOL onlyFloating) {
  OV4_TRACE();
  for (int n = 0; n < OV4_DOCKING_PANELS; ++n) {
    COV4ManagersDialog* panel = m_pPanels[n];
    if (!panel) continue;
    if (remember) {
      // Recorded before the floating test below, so panels that stay open are remembered too.
      m_bRememberedOpen[n] = panel->IsOpen();
      Sleep(1);
    }
    // With onlyFloating, docked panels are spared, and so are floating ones set to keep floating.
    if (onlyFloating && !(panel->IsFloating() && !panel->IsKeepFloating())) continue;
    ShowPanel(n, FALSE);
    panel->SetOpen(FALSE);
    // Panels closed without being remembered can be brought back by RestoreDismissedDockingPanels;
    // remembered ones come back through RestoreDockingPanels.
    if (!remember) m_bDismissed[n] = TRUE;
  }
}

void COV4DockerManager::RestoreDockingPanels() {
  OV4_TRACE();
  for (int n = 0; n < OV4_DOCKING_PANELS; ++n) {
    COV4ManagersDialog* panel = m_pPanels[n];
    if (!panel || !m_bRememberedOpen[n]) continue;
    panel->RestoreControlBarOnce(AFX_IDW_DOCKBAR_RIGHT, nullptr);
    ShowPanel(n, TRUE);
    panel->SetOpen(TRUE);
  }
}

void COV4DockerManager::DismissFloatingDockingPanels(BOOL temporary) {
  OV4_TRACE();
  // Temporary marks belong to the latest dismissal only, whereas m_bDismissed keeps its earlier
  // marks.
  for (BOOL& t : m_bDismissedTemporarily) t = FALSE;
  for (int n = 0; n < OV4_DOCKING_PANELS; ++n) {
    COV4ManagersDialog* panel = m_pPanels[n];
    if (!panel || !panel->m_hWnd || !panel->IsFloating() || !panel->IsVisible() || !panel->IsOpen()) continue;
    ShowPanel(n, FALSE);
    panel->SetOpen(FALSE);
    m_bDismissed[n] = TRUE;
    if (temporary) m_bDismissedTemporarily[n] = TRUE;
  }
  // Set even if no panel qualified, so the next toggle restores rather than dismisses again.
  m_bDismissedState = TRUE;
}

void COV4DockerManager::RestoreDismissedDockingPanels(BOOL onlyTemporary) {
  OV4_TRACE();
  for (int n = 0; n < OV4_DOCKING_PANELS; ++n) {
    COV4ManagersDialog* panel = m_pPanels[n];
    // A dismissed panel that has since lost its tabs is not shown empty; its mark stays.
    if (!panel || !m_bDismissed[n] || panel->NumberOfTabs() == 0) continue;
    if (onlyTemporary && !m_bDismissedTemporarily[n]) continue;
    panel->RestoreControlBarOnce(AFX_IDW_DOCKBAR_RIGHT, nullptr);
    ShowPanel(n, TRUE);
    panel->SetOpen(TRUE);
    m_bDismissed[n] = FALSE;
    m_bDismissedTemporarily[n] = FALSE;
  }
  m_bDismissedState = FALSE;
}

void COV4DockerManager::ToggleDismissedDockingPanels() {
  OV4_TRACE();
  if (m_bDismissedState) RestoreDismissedDockingPanels(FALSE);
  else DismissFloatingDockingPanels(FALSE);
}

void COV4DockerManager::OnDockingPanelClosing(int n) {
  OV4_TRACE();
  COV4ManagersDialog* panel = GetPanel(n);
  if (!panel) return;
  panel->SetOpen(FALSE);
  m_bRememberedOpen[n] = TRUE;
  SaveDockingPanelsToRegistry();
}

// ---- Layout settings ------------------------------------------------------------------------------

BOOL COV4DockerManager::SaveDockingPanelsToRegistry() {
  if (!m_bSavingEnabled || m_bRestoring || (g_pOV4 && g_pOV4->LoadedWithoutUI())) return FALSE;
  CNKTRegistry registry;
  for (int n = 0; n < OV4_DOCKING_PANELS; ++n) {
    COV4ManagersDialog* panel = m_pPanels[n];
    DWORD state = 0, managers = 0;
    DWORD tab = DWORD(-1);
    if (panel) {
      // The saved states are 1 for open and floating, 2 for open and docked, 4 for dismissed and 0
      // for closed; RestoreDockingPanelsFromRegistry reads the same numbers.
      state = panel->IsOpen() ? (panel->IsFloating() ? 1 : 2) : (m_bDismissed[n] ? 4 : 0);
      const int tabs = panel->NumberOfTabs();
      // One bit for each kind: a panel with kinds 8, 9 and 0 saves 256 + 512 + 1 = 769.
      for (int i = 0; i < tabs; ++i)
        if (const int kind = panel->GetManagerForTab(i); ValidKind(kind)) managers |= 1u << kind;
      // With nothing selected GetCurSel gives -1, the same value as for a panel without a window,
      // and restoring ignores it.
      if (panel->m_hWnd && panel->TabControl().m_hWnd) tab = DWORD(panel->TabControl().GetCurSel());
    }
    registry.WriteDWORD(HKEY_CURRENT_USER, OV4_DOCKING_PANELS_KEY, ValueName("PanelState_%d", n).c_str(), state);
    registry.WriteDWORD(HKEY_CURRENT_USER, OV4_DOCKING_PANELS_KEY, ValueName("PanelManagers_%d", n).c_str(), managers);
    registry.WriteDWORD(HKEY_CURRENT_USER, OV4_DOCKING_PANELS_KEY, ValueName("PanelTab_%d", n).c_str(), tab);
  }
  return TRUE;
}

BOOL COV4DockerManager::RestoreDockingPanelsFromRegistry() {
  OV4_TRACE();
  if ((g_pOV4 && g_pOV4->LoadedWithoutUI()) || NoDrawingOpen()) return FALSE;
  // AddManagerToDocker saves after each step. Without this flag the first manager restored would
  // overwrite the saved values of panels not yet read.
  m_bRestoring = TRUE;
  CNKTRegistry registry;
  DWORD first = 0;
  // Every save writes this value, so its absence means no layout has been saved and the default is
  // used.
  if (!registry.ReadDWORD(HKEY_CURRENT_USER, OV4_DOCKING_PANELS_KEY, u"PanelState_0", first)) {
    SetDockingPanelsToDefault();
  } else {
    for (int n = 0; n < OV4_DOCKING_PANELS; ++n) {
      COV4ManagersDialog* panel = m_pPanels[n];
      DWORD managers = 0, state = 0, tab = DWORD(-1);
      registry.ReadDWORD(HKEY_CURRENT_USER, OV4_DOCKING_PANELS_KEY, ValueName("PanelManagers_%d", n).c_str(), managers);
      // Bits above the last kind name no manager: ignored.
      managers &= (1u << OV4_MANAGER_KINDS) - 1;
      if (!panel || managers == 0) continue;
      // The mask holds no tab order, so managers are added by rising kind: 769 gives 0, 8, 9.
      for (int kind = 0; kind < OV4_MANAGER_KINDS; ++kind)
        if (managers & (1u << kind)) AddManagerToDocker(n, kind, FALSE);
      registry.ReadDWORD(HKEY_CURRENT_USER, OV4_DOCKING_PANELS_KEY, ValueName("PanelTab_%d", n).c_str(), tab);
      // A tab past the panel's tabs selects nothing.
      if (int(tab) >= 0 && int(tab) < panel->NumberOfTabs()) {
        panel->TabControl().SetCurSel(int(tab));
        panel->SetCurrentManager(panel->GetManagerForTab(int(tab)));
      }
      registry.ReadDWORD(HKEY_CURRENT_USER, OV4_DOCKING_PANELS_KEY, ValueName("PanelState_%d", n).c_str(), state);
      if (state == 1 || state == 2) {
        panel->RestoreControlBarOnce(AFX_IDW_DOCKBAR_RIGHT, nullptr);
        ShowPanel(n, TRUE);
      }
      // Brings the mark back from the last session, so RestoreDismissedDockingPanels can show the
      // panel again.
      m_bDismissed[n] = state == 4;
    }
  }
  // Both branches reach this line. A return added above it would leave saving switched off.
  m_bRestoring = FALSE;
  return TRUE;
}

BOOL COV4DockerManager::SetDockingPanelsToDefault() {
  OV4_TRACE();
  if (NoDrawingOpen()) return FALSE;
  // Fills panels 0 to 3 without showing them. Kind 10 is on none of them, so opening it gives it a
  // panel of its own.
  for (int kind : {8, 9, 0}) AddManagerToDocker(0, kind, FALSE);
  for (int kind : {1, 2}) AddManagerToDocker(1, kind, FALSE);
  AddManagerToDocker(2, 11, TRUE);
  for (int kind : {3, 4, 5, 6, 7}) AddManagerToDocker(3, kind, FALSE);
  return TRUE;
}

void COV4DockerManager::LockDockingPanels(bool lock) {
  OV4_TRACE();
  m_bLocked = lock;
  for (COV4ManagersDialog* panel : m_pPanels)
    if (panel) panel->TabControl().EnableReordering(!lock);
}

// ---- Notifications --------------------------------------------------------------------------------

void COV4DockerManager::OnDocumentChange(AcApDocument* doc) {
  OV4_TRACE();
  // The new drawing's managers must exist before the visible tabs are refreshed for it.
  EnsureDocumentManagers(doc);
  UpdateAllDockers();
}

void COV4DockerManager::OnDocumentWillBeDestroyed(AcApDocument* doc) {
  OV4_TRACE();
  // The drawing being destroyed is still counted, so 1 means it is the last. The open panels are
  // remembered for OnDocumentCreated to restore.
  if (acDocManagerPtr()->documentCount() == 1) CloseAllDockingPanels(TRUE, FALSE);
  // The drawing's managers go with it (its environments too: they are kept here by drawing).
  for (int kind = 3; kind <= 7; ++kind) m_pObjectLists[kind]->RemoveRecordForDocument(doc);
  // Kinds 3 to 7 are kept in the object lists cleared above, so only kind 2 has an entry to find
  // here.
  for (int kind = 2; kind <= 7; ++kind) {
    auto& list = m_perDocument[kind];
    if (auto it = list.find(doc); it != list.end()) {
      DestroyManager(it->second);
      list.erase(it);
    }
  }
}

void COV4DockerManager::OnDocumentCreated(AcApDocument*) {
  OV4_TRACE();
  // A count of 1 means this drawing came when none was open, the counterpart of the closing in
  // OnDocumentWillBeDestroyed.
  if (acDocManagerPtr()->documentCount() == 1) RestoreDockingPanels();
}

// Picks up changes that pass through no method here, such as a panel the user has dragged from
// docked to floating.
void COV4DockerManager::OnLazyTimer() { SaveDockingPanelsToRegistry(); }
