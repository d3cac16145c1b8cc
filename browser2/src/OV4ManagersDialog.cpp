// A managers docking panel and its tab control.
#include <browser2/OV4Docker.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4ManagersDialog.h>

#include <acdocman.h>
#include <nkt/diagnostics.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>
#include <win32/modules.h>

#include <string>

// Shows several managers as tabs of one docking panel. Each tab carries its manager's kind in
// lParam, and that number also picks the caption, icon and dialog template, so code goes from tab
// to kind and back rather than relying on tab order. User actions on the tabs arrive as
// notifications and are passed to the docker manager, which the handlers use to add, remove and
// save. ShowCurrentTab is where the selected manager's window is made if needed, placed over the
// tab's display area and shown.
IMPLEMENT_DYNAMIC(COV4ReorderTabCtrl, CNKTReorderTabCtrl)
IMPLEMENT_DYNAMIC(COV4ManagersDialog, COV4DockControlBar)

namespace {
constexpr int kSerialCount = OV4_DOCKING_PANELS;
// The kind indexes the per-kind tables directly, so it has to pass this test before a lookup; -1,
// the answer for a missing tab, fails it.
bool ValidKind(int kind) { return kind >= 0 && kind < OV4_MANAGER_KINDS; }
}  // namespace

// ---- The tab control ----------------------------------------------------------------------------

// Asked for every tab whenever the tabs are fitted or painted: not traced, or the log would be
// filled with it.
int COV4ReorderTabCtrl::GetTabText(int tab, WCHAR* buffer, int size) {
  if (!buffer || size <= 0 || !g_pOV4) return 0;
  TCITEMW item{};
  item.mask = TCIF_PARAM;
  // The kind is read from the tab itself, so a caption stays with its manager when tabs are
  // reordered.
  if (!GetItem(tab, &item) || !ValidKind(int(item.lParam))) return 0;
  const CNKTString& text = g_pOV4->GetOV4String(g_nManagerTabTextIds[item.lParam], false);
  // lstrcpynW cuts the text to size - 1 characters and always ends it with a null.
  lstrcpynW(buffer, text.Wide(), size);
  return 1;
}

// With the setting nonzero the base class does the fitting. With zero, each caption is written out
// in full and the base class fitting is not run.
BOOL COV4ReorderTabCtrl::FitTabs() {
  OV4_TRACE();
  DWORD abbreviate = 1;
  CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"AbbreviateManagerTabNames", abbreviate, 1);
  if (abbreviate != 0) {
    m_bAbbreviate = true;
    return CNKTReorderTabCtrl::FitTabs();
  }
  // Whole names, whatever rows they need.
  const int n = GetItemCount();
  for (int i = 0; i < n; ++i) {
    // Room for 100 characters and the closing null; a longer caption is cut by GetTabText.
    WCHAR buffer[101] = {};
    if (!GetTabText(i, buffer, 101)) continue;
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    SetItem(i, &item);
  }
  return TRUE;
}

void COV4ReorderTabCtrl::OnPaint() {
  PAINTSTRUCT ps{};
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  // The manager shown on the tab paints itself: the tabs never paint over it.
  NKTExcludeChildWindows(m_hWnd, dc);
  // The tab control draws into the device context passed as WPARAM. Without it the control would
  // begin a paint of its own and the clipping set up above would be lost.
  DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  ::SelectClipRgn(dc, nullptr);
  ::EndPaint(m_hWnd, &ps);
}

BEGIN_MESSAGE_MAP(COV4ReorderTabCtrl, CNKTReorderTabCtrl)
  ON_WM_PAINT()
END_MESSAGE_MAP()

// ---- The panel ----------------------------------------------------------------------------------

COV4ManagersDialog::COV4ManagersDialog() { OV4_TRACE(); }

COV4ManagersDialog::~COV4ManagersDialog() {
  OV4_TRACE();
  // A tab control does not destroy the image list given to it, so the panel does.
  if (m_hImages) ImageList_Destroy(m_hImages);
}

BOOL COV4ManagersDialog::Create(CWnd* parent, const WCHAR* title) {
  OV4_TRACE();
  return CAcUiDockControlBar::Create(parent, title, 0, 0x52000000);
}

int COV4ManagersDialog::OnCreate(LPCREATESTRUCTW cs) {
  OV4_TRACE();
  if (CAdUiDockControlBar::OnCreate(cs) == -1) return -1;
  m_hImages = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), ILC_COLOR32 | ILC_MASK, 0, 20);
  // The icons in kind order; a missing library or icon leaves its slot empty.
  const HMODULE icons = OV4LoadIconLibrary();
  for (int kind = 0; kind < OV4_MANAGER_KINDS; ++kind) {
    HICON icon = icons ? LoadIconW(icons, MAKEINTRESOURCEW(g_nManagerIconIds[kind])) : nullptr;
    if (icon) {
      ImageList_AddIcon(m_hImages, icon);
      DestroyIcon(icon);
    }
  }
  if (icons) FreeLibrary(icons);
  CRect client;
  GetClientRect(&client);
  client.DeflateRect(10, 10);
  if (!m_tabs.Create(WC_TABCONTROLW, u"", 0x50000200, client, this, OV4_MANAGERS_TAB_ID)) return -1;
  m_tabs.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  m_tabs.SetImageList(m_hImages);
  ResetTabHeadings();
  return 0;
}

void COV4ManagersDialog::OnDestroy() {
  OV4_TRACE();
  CAdUiDockControlBar::OnDestroy();
}

int COV4ManagersDialog::NumberOfTabs() { return m_tabs.m_hWnd ? m_tabs.GetItemCount() : 0; }

// Gives -1 when the control has no window or the index names no tab, including the -1 that
// GetCurSel returns when nothing is selected. Callers test for a negative kind instead of checking
// the index first.
int COV4ManagersDialog::GetManagerForTab(int tab) {
  if (!m_tabs.m_hWnd) return -1;
  TCITEMW item{};
  item.mask = TCIF_PARAM;
  if (!m_tabs.GetItem(tab, &item)) return -1;
  return int(item.lParam);
}

// Searches from the left and gives the first match, or -1. AddManager refuses a kind that is
// already here, so it adds no second match.
int COV4ManagersDialog::GetTabForManagerType(int kind) {
  const int n = NumberOfTabs();
  for (int i = 0; i < n; ++i)
    if (GetManagerForTab(i) == kind) return i;
  return -1;
}

BOOL COV4ManagersDialog::IsManagerOnPanel(int kind) { return GetTabForManagerType(kind) >= 0; }

// The docker object can exist before its window does, so both are tested.
BOOL COV4ManagersDialog::IsCurrentManagerCreated() {
  COV4DockerManager* manager = OV4GetDockerManager();
  COV4Docker* docker = manager ? manager->GetDocker(m_nCurrentManager) : nullptr;
  return docker && docker->m_hWnd;
}

// Appends a tab at the right end and returns FALSE for a kind already present. The tab starts with
// an empty caption, which ResetTabHeadings fills in through FitTabs. Without select, neither the
// selection nor the shown manager is changed here.
BOOL COV4ManagersDialog::AddManager(int kind, BOOL select) {
  OV4_TRACE();
  if (!m_tabs.m_hWnd || IsManagerOnPanel(kind)) return FALSE;
  TCITEMW item{};
  item.mask = TCIF_PARAM | TCIF_TEXT | TCIF_IMAGE;
  item.lParam = kind;
  item.iImage = kind;
  WCHAR empty[1] = {};
  item.pszText = empty;
  if (m_tabs.InsertItem(NumberOfTabs(), &item) < 0) return FALSE;
  ResetTabHeadings();
  if (select) {
    SetCurrentManager(kind);
    ShowCurrentTab(FALSE, TRUE);
  }
  return TRUE;
}

// Removes the tab but does not destroy the manager's window. That window is a child of the tab
// control and not of the tab, so it would remain visible if it were not hidden first.
BOOL COV4ManagersDialog::RemoveManager(int kind) {
  OV4_TRACE();
  if (NumberOfTabs() == 0) return FALSE;
  const int tab = GetTabForManagerType(kind);
  if (tab < 0) return FALSE;
  COV4DockerManager* manager = OV4GetDockerManager();
  if (COV4Docker* docker = manager ? manager->GetDocker(kind) : nullptr) {
    RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    if (docker->m_hWnd) {
      docker->ShowWindow(SW_HIDE);
      docker->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    }
  }
  m_tabs.DeleteItem(tab);
  if (NumberOfTabs() > 0 && kind == m_nCurrentManager) {
    // Setting the selection from code sends no TCN_SELCHANGE, so the handler is called by hand to
    // show the first tab's manager and save the new layout.
    m_tabs.SetCurFocus(0);
    m_tabs.SetCurSel(0);
    LRESULT result = 0;
    OnSelchangeTab1(nullptr, &result);
  }
  return TRUE;
}

void COV4ManagersDialog::RemoveAllManagers() {
  OV4_TRACE();
  if (m_tabs.m_hWnd) m_tabs.DeleteAllItems();
}

// Writes the kind back as both image index and lParam, then has FitTabs renew the captions. It
// does nothing before the tab control has a window.
void COV4ManagersDialog::ResetTabHeadings() {
  if (!m_tabs.m_hWnd) return;
  const int n = NumberOfTabs();
  for (int i = 0; i < n; ++i) {
    const int kind = GetManagerForTab(i);
    TCITEMW item{};
    item.mask = TCIF_IMAGE | TCIF_PARAM;
    item.iImage = kind;
    item.lParam = kind;
    m_tabs.SetItem(i, &item);
  }
  m_tabs.FitTabs();
}

// Before the tab control exists only the kind is remembered. Afterwards the tab is selected and
// then shown explicitly, because SetCurSel sends no notification. A kind without a tab here leaves
// the selection alone, and ShowCurrentTab sets m_nCurrentManager back to the kind that is really
// selected.
void COV4ManagersDialog::SetCurrentManager(int kind) {
  OV4_TRACE();
  if (!m_tabs.m_hWnd) {
    m_nCurrentManager = kind;
    return;
  }
  const int tab = GetTabForManagerType(kind);
  if (tab >= 0) m_tabs.SetCurSel(tab);
  ShowCurrentTab(FALSE, TRUE);
}

// Asks the docker manager to hide the manager of each tab on this panel; the tabs themselves stay.
void COV4ManagersDialog::ClearAllTabs() {
  OV4_TRACE();
  COV4DockerManager* manager = OV4GetDockerManager();
  if (!manager) return;
  const int n = NumberOfTabs();
  for (int i = 0; i < n; ++i) manager->HideDocker(GetManagerForTab(i));
}

// Brings the selected tab's manager into place. With create FALSE a manager that has no window yet
// is left without one; with hide TRUE the window is still positioned but kept hidden.
// m_nCurrentManager is updated before the early returns, so it follows the selection even when
// there is nothing to show, and becomes -1 when no tab is selected.
void COV4ManagersDialog::ShowCurrentTab(BOOL hide, BOOL create) {
  OV4_TRACE();
  const int kind = GetManagerForTab(m_tabs.m_hWnd ? m_tabs.GetCurSel() : -1);
  // The managers are hidden only when the selection moved to another kind; for the same kind the
  // window is just placed again.
  if (kind != m_nCurrentManager) ClearAllTabs();
  m_nCurrentManager = kind;
  COV4DockerManager* manager = OV4GetDockerManager();
  if (!manager || !ValidKind(kind)) return;
  COV4ResourceOverride plugIn(false);
  COV4Docker* docker = manager->GetDocker(kind);
  if (!docker) return;  // a kind without a manager: the tab stays empty
  if (docker->m_hWnd && ::GetParent(docker->m_hWnd) != m_tabs.m_hWnd) {
    // Last shown on another panel: made again so its window can live here.
    manager->ReconstructDocker(kind, acDocManagerPtr()->curDocument());
    // Rebuilding may have replaced the object, so the pointer from before must not be used any
    // more.
    docker = manager->GetDocker(kind);
    if (!docker) return;
  }
  if (!docker->m_hWnd) {
    if (!create) return;
    if (!CreateManagerWindow(kind)) return;
  }
  CRect area;
  // The area starts as the control's screen rectangle. AdjustRect with FALSE cuts it down to the
  // part below the tabs, and the result is converted to the control's client coordinates because
  // the manager's window is its child. The manager may then adjust the rectangle itself.
  m_tabs.GetWindowRect(&area);
  m_tabs.AdjustRect(FALSE, &area);
  m_tabs.ScreenToClient(&area);
  docker->AdjustPanelRect(&area);
  docker->SetWindowPos(nullptr, area.left, area.top, area.Width(), area.Height(),
                       SWP_NOZORDER | (hide ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
  docker->SetShown(!hide);
  if (kind != 0) {
    Invalidate();
    docker->Invalidate();
  }
}

// Returns FALSE when the window cannot be made, including when creation throws, so no exception
// gets out to the message handlers. Kind 0 can be switched off by a user setting; its tab then
// stays without a window.
BOOL COV4ManagersDialog::CreateManagerWindow(int kind) {
  OV4_TRACE();
  if (kind == 0 && GetUserDWORDValue(u"DisableContentBrowser", 0) == 1) return FALSE;
  COV4DockerManager* manager = OV4GetDockerManager();
  if (!manager || !ValidKind(kind)) return FALSE;
  try {
    COV4ResourceOverride plugIn(false);
    COV4Docker* docker = manager->GetDocker(kind);
    if (!docker) return FALSE;
    // The tab control, not the panel, becomes the parent. ShowCurrentTab compares against this
    // parent to find a manager that was last shown on another panel.
    return docker->Create(g_nManagerTemplateIds[kind], &m_tabs);
  } catch (...) {
    return FALSE;
  }
}

// The saved position is applied only while both flags are still clear. Both are set on every call,
// so a repeated call does not move a panel the user has since placed elsewhere.
void COV4ManagersDialog::RestoreControlBarOnce(UINT dockBarId, const RECT* rect) {
  OV4_TRACE();
  if (!m_bOpen && !m_bPositionRestored) RestoreControlBar(dockBarId, rect);
  m_bOpen = TRUE;
  m_bPositionRestored = TRUE;
}

// Only notes which manager's view should come next and marks the layout control dirty; the switch
// itself is not made here. Nothing is noted when automatic switching is off.
void COV4ManagersDialog::SwitchToCorrespondingView() {
  OV4_TRACE();
  if (!g_pOV4 || !g_pOV4->IsAutomaticSwitchEnabled()) return;
  if (COV4LayoutControl* control = g_pOV4->GetLayoutControlManager(acDocManagerPtr()->curDocument())) {
    control->SetSyncDirty(TRUE);
    control->SetLastSwitchedTab(GetManagerForTab(m_tabs.GetCurSel()));
  }
}

void COV4ManagersDialog::SizeChanged(CRect* rect, BOOL, int) {
  OV4_TRACE();
  if (!rect) return;
  // Only a person narrows a panel, and only a shown one: the sizes the plug-in gives the panels it
  // makes (hidden until placed) ask nothing, and without a user interface nothing is asked at all.
  if (rect->Width() < 220 && g_pOV4 && !g_pOV4->LoadedWithoutUI() && m_hWnd && (GetStyle() & WS_VISIBLE))
    g_pOV4->MessageBoxW(m_hWnd, 151, 14, MB_OK);
  if (!m_tabs.m_hWnd) return;
  CRect inside = *rect;
  inside.DeflateRect(7, 7);
  // The tabs are moved first because ShowCurrentTab measures the manager's area from their window
  // rectangle. It is then called with create FALSE, so resizing places an existing window but does
  // not make a new one.
  m_tabs.MoveWindow(&inside);
  if (NumberOfTabs() > 0 && g_pOV4 && g_pOV4->IsOV4FullyStarted() && g_pOV4->IsDocumentInitialized(acDocManagerPtr()->curDocument()))
    ShowCurrentTab(FALSE, FALSE);
}

void COV4ManagersDialog::GetFloatingMinSize(long* width, long* height) {
  if (width) *width = 230;
  if (height) *height = 200;
}

BOOL COV4ManagersDialog::AddCustomMenuItems(LPARAM menu) { return COV4DockControlBar::AddCustomMenuItems(menu); }

// The base class decides whether the panel closes and its answer is returned unchanged. The docker
// manager is told in either case, with this panel's serial.
bool COV4ManagersDialog::OnClosing() {
  OV4_TRACE();
  const bool closing = CAdUiDockControlBar::OnClosing();
  if (COV4DockerManager* manager = OV4GetDockerManager()) manager->OnDockingPanelClosing(DockBarSerial());
  return closing;
}

void COV4ManagersDialog::OnClose() { CAdUiDockControlBar::OnClose(); }

// ---- The tab control's notifications ------------------------------------------------------------

void COV4ManagersDialog::OnSelchangeTab1(NMHDR*, LRESULT* result) {
  OV4_TRACE();
  SwitchToCorrespondingView();
  ShowCurrentTab(FALSE, TRUE);
  // RemoveManager calls this handler directly with a null header, so nothing here may read the
  // header.
  if (result) *result = 0;
  if (COV4DockerManager* manager = OV4GetDockerManager()) manager->SaveDockingPanelsToRegistry();
  // The pending switch is marked whatever the setting: the timer asks the setting again.
  if (g_pOV4)
    if (COV4LayoutControl* control = g_pOV4->GetLayoutControlManager(acDocManagerPtr()->curDocument())) {
      control->SetSyncDirty(TRUE);
      control->SetLastSwitchedTab(GetManagerForTab(m_tabs.GetCurSel()));
    }
}

// Builds the menu, waits for the choice and carries it out here: TPM_RETURNCMD makes
// TrackPopupMenu return the command instead of posting it. Kinds use the commands 10 to 21, so
// kind 0 is 10 and kind 11 is 21; 22 restores the default panels and 23 toggles the lock. The
// offset keeps kind 0 apart from the 0 that means nothing was chosen.
void COV4ManagersDialog::OnRClickTab1(NMHDR*, LRESULT* result) {
  OV4_TRACE();
  if (result) *result = 1;
  COV4DockerManager* manager = OV4GetDockerManager();
  if (!manager || !g_pOV4) return;
  const bool locked = manager->AreDockingPanelsLocked();
  auto add = [&](HMENU menu, int kind) {
    UINT flags = MF_STRING | (IsManagerOnPanel(kind) ? MF_CHECKED : MF_UNCHECKED) | (locked ? MF_GRAYED : 0);
    AppendMenuW(menu, flags, UINT(kind + 10), g_pOV4->GetOV4String(g_nManagerTabTextIds[kind], false).Wide());
  };
  HMENU menu = CreatePopupMenu();
  for (int kind : {11, 8, 9, 0}) add(menu, kind);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  for (int kind : {1, 2}) add(menu, kind);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  HMENU objects = CreatePopupMenu();
  for (int kind : {3, 4, 5, 6, 7}) add(objects, kind);
  AppendMenuW(objects, MF_SEPARATOR, 0, nullptr);
  add(objects, 10);
  AppendMenuW(menu, MF_POPUP | MF_STRING | (locked ? MF_GRAYED : 0), reinterpret_cast<UINT_PTR>(objects),
              g_pOV4->GetOV4String(27, false).Wide());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | (locked ? MF_GRAYED : 0), 22, g_pOV4->GetOV4String(156, false).Wide());
  // This item is not greyed while the panels are locked, since it is also the way to unlock them
  // from this menu.
  AppendMenuW(menu, MF_STRING | (locked ? MF_CHECKED : MF_UNCHECKED), 23, g_pOV4->GetOV4String(157, false).Wide());
  POINT at{};
  GetCursorPos(&at);
  const int command = int(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, m_hWnd, nullptr));
  // Destroying the menu also frees the objects submenu, which belongs to it once appended.
  DestroyMenu(menu);
  if (command == 22) {
    // A greyed item cannot be chosen; the lock is asked again in case the menu was answered anyway.
    if (!manager->AreDockingPanelsLocked()) {
      manager->SetDockingPanelsToDefault();
      manager->SaveDockingPanelsToRegistry();
    }
  } else if (command == 23) {
    manager->LockDockingPanels(!manager->AreDockingPanelsLocked());
  } else if (command >= 10 && command <= 21 && !manager->AreDockingPanelsLocked()) {
    const int kind = command - 10;
    // The entry works as a toggle: a checked manager is removed, an unchecked one is added to the
    // panel that was clicked.
    if (IsManagerOnPanel(kind)) manager->RemoveDocker(kind);
    else manager->AddManagerToDocker(DockBarSerial(), kind, TRUE);
  }
}

LRESULT COV4ManagersDialog::OnTabDraggedOff(WPARAM, LPARAM tab) {
  OV4_TRACE();
  COV4DockerManager* manager = OV4GetDockerManager();
  if (!manager) return 0;
  // The kind is read before RemoveDocker, because the tab index means nothing once the tab is
  // gone.
  int kind = GetManagerForTab(int(tab));
  if (kind < 0) kind = 0;
  manager->RemoveDocker(kind);
  POINT at{};
  GetCursorPos(&at);
  int panel = -1;
  // The cursor's position at this moment decides the target: over a docking panel the manager
  // joins that panel, elsewhere it gets a new panel of its own.
  if (manager->IsPointOnDocker(at, &panel)) manager->AddManagerToDocker(panel, kind, TRUE);
  else manager->OpenNewSingleTabDocker(kind, FALSE, TRUE);
  return 0;
}

LRESULT COV4ManagersDialog::OnTabWillBeRemoved(WPARAM, LPARAM tab) {
  OV4_TRACE();
  // The kind must be taken now, while the tab still exists to be asked.
  const int kind = GetManagerForTab(int(tab));
  if (kind >= 0)
    if (COV4DockerManager* manager = OV4GetDockerManager()) manager->RemoveDocker(kind);
  return 1;
}

LRESULT COV4ManagersDialog::OnTabWasRemoved(WPARAM, LPARAM) { return 0; }

// A tab that arrives is registered under this panel's serial, so the docker manager knows where
// its manager now lives.
LRESULT COV4ManagersDialog::OnTabAdded(WPARAM, LPARAM tab) {
  OV4_TRACE();
  const int kind = GetManagerForTab(int(tab));
  if (kind >= 0)
    if (COV4DockerManager* manager = OV4GetDockerManager()) manager->AddManagerToDocker(DockBarSerial(), kind, TRUE);
  return 0;
}

LRESULT COV4ManagersDialog::OnTabChanged(WPARAM, LPARAM) {
  ShowCurrentTab(FALSE, TRUE);
  return 0;
}

// A double click moves the manager out of this panel into one of its own, unless the panels are
// locked. As in the drag handler, the kind is read before the tab is removed.
LRESULT COV4ManagersDialog::OnDblClkTab(WPARAM, LPARAM tab) {
  OV4_TRACE();
  COV4DockerManager* manager = OV4GetDockerManager();
  if (!manager || manager->AreDockingPanelsLocked() || tab < 0 || tab >= kSerialCount) return 1;
  const int kind = GetManagerForTab(int(tab));
  if (kind < 0) return 1;
  manager->RemoveDocker(kind);
  manager->OpenNewSingleTabDocker(kind, FALSE, FALSE);
  return 1;
}

BEGIN_MESSAGE_MAP(COV4ManagersDialog, COV4DockControlBar)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_NOTIFY(TCN_SELCHANGE, OV4_MANAGERS_TAB_ID, OnSelchangeTab1)
  ON_NOTIFY(NM_RCLICK, OV4_MANAGERS_TAB_ID, OnRClickTab1)
  ON_MESSAGE(NKT_TAB_DRAGGED_OFF, OnTabDraggedOff)
  ON_MESSAGE(NKT_TAB_ADDED, OnTabAdded)
  ON_MESSAGE(NKT_TAB_WAS_REMOVED, OnTabWasRemoved)
  ON_MESSAGE(NKT_TAB_WILL_BE_REMOVED, OnTabWillBeRemoved)
  ON_MESSAGE(NKT_TAB_ORDER_CHANGED, OnTabChanged)
  ON_MESSAGE(NKT_TAB_DOUBLECLICKED, OnDblClkTab)
END_MESSAGE_MAP()
