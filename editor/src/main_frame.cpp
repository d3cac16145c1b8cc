// The editor's main window, its image windows' frames and the status progress.
#include "main_frame.h"

#include <nkt/registry.h>
#include <nkt/wide_string.h>
#include <win32/file_drops.h>
#include <win32/global_atoms.h>
#include <win32/window_placement.h>

#include <algorithm>
#include <cstring>

#include "editor_app.h"
#include "editor_doc.h"
#include "editor_view.h"
#include "resource.h"

// Runs the main window: it builds the toolbar, status bar and effects bar, restores and saves
// their layout, opens files handed to it and shows progress in the status bar. Child frames report
// their creation and destruction, and the count of them decides when the effects bar appears and
// disappears. View activation loads a document's effect states into the list, while
// OnEffectsChanged stores them and redraws that document's views. m_bNoTracking must be set around
// each hiding that the user did not ask for, so that the saved choice survives.
IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)
IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

namespace {
// The separator is pane 0, which takes the prompts and the progress text.
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
const WCHAR kDialogsKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Editor\\Dialogs";
const WCHAR kEffectsKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Editor\\Dialogs\\Effects";

// The idle prompt of the status bar, localized.
CString idle_prompt() {
  COV4_EditorApp* app = EditorApp();
  return app ? app->GetResourcePrompt(AFX_IDS_IDLEMESSAGE) : CString();
}

bool has_extension(const WCHAR* path, const WCHAR* ext) {
  const CString text = path;
  const int dot = text.ReverseFind(u'.');
  // The dot must come after the last backslash, so a folder such as "C:\a.ovi\file" does not count
  // as an ovi file. Case is ignored.
  return dot >= 0 && dot > text.ReverseFind(u'\\') && text.Mid(dot + 1).CompareNoCase(ext) == 0;
}
}  // namespace

// ---- Status progress ---------------------------------------------------------------------------------------

CProgressBar::CProgressBar(LPCWSTR label, int size, int maxValue, BOOL smooth, int pane, CStatusBar* bar)
    : m_nSize(size), m_nPane(pane), m_pStatusBar(bar) {
  // Without a status bar window the object stays without a window of its own, and Clear and Resize
  // then do nothing.
  if (!bar || !bar->m_hWnd) return;
  // Kept so that Clear can put it back; pane 0 gets the idle prompt instead.
  m_previousText = bar->GetPaneText(pane);
  if (!Create(WS_CHILD | (smooth ? PBS_SMOOTH : 0), CRect(0, 0, 0, 0), bar, 1)) return;
  SetRange(0, short(maxValue));
  SetLabel(label);
}

CProgressBar::~CProgressBar() {
  if (m_hWnd) DestroyWindow();
}

void CProgressBar::SetLabel(LPCWSTR label) {
  m_label = label ? label : u"";
  // A hidden bar only remembers its label, so it must be shown before the text can reach the pane.
  if (m_pStatusBar && IsWindowVisible()) m_pStatusBar->SetPaneText(m_nPane, m_label);
  Resize();
}

void CProgressBar::Clear() {
  if (!m_hWnd) return;
  ShowWindow(SW_HIDE);
  if (m_pStatusBar) m_pStatusBar->SetPaneText(m_nPane, m_nPane == 0 ? idle_prompt() : m_previousText);
  // Forgetting the rectangle makes the next Resize place the bar again even if the pane has not
  // changed.
  m_lastRect = CRect();
}

void CProgressBar::Resize() {
  if (!m_hWnd || !m_pStatusBar || !IsWindowVisible()) return;
  m_pStatusBar->SetPaneText(m_nPane, m_label);
  CRect pane;
  m_pStatusBar->GetItemRect(m_nPane, &pane);
  CClientDC dc(m_pStatusBar);
  HGDIOBJ old = dc.SelectStockObject(DEFAULT_GUI_FONT);
  CRect r = pane;
  // The bar starts after the label plus a gap of four spaces.
  if (!m_label.IsEmpty()) r.left = pane.left + dc.GetTextExtent(m_label, m_label.GetLength()).cx + 4 * dc.GetTextExtent(u" ", 1).cx;
  ::SelectObject(dc.m_hDC, old);
  // The bar takes m_nSize percent of the room left after the label. With a pane from 0 to 400, a
  // label and gap of 100 and a size of 40, it runs from 100 to 220. The maximum keeps the width
  // from turning negative when the label is wider than the pane.
  r.right = std::max(int(r.left), int(r.left + (pane.right - r.left) * m_nSize / 100));
  // A tenth of the pane's height is left free above and below: 2 pixels each for a height of 20.
  r.top = pane.top + pane.Height() / 10;
  r.bottom = pane.bottom - pane.Height() / 10;
  // Resize also runs on background erasing, so an unchanged rectangle must not move the window and
  // cause more painting.
  if (r.left == m_lastRect.left && r.top == m_lastRect.top && r.right == m_lastRect.right && r.bottom == m_lastRect.bottom)
    return;
  m_lastRect = r;
  MoveWindow(&r);
}

BOOL CProgressBar::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Erasing is the cue to fit the bar to its pane again, which lets it follow changes of the
  // status bar.
  if (message == WM_ERASEBKGND) Resize();
  return CProgressCtrl::OnWndMsg(message, wParam, lParam, result);
}

// ---- Main frame ------------------------------------------------------------------------------------------

CMainFrame::~CMainFrame() { delete m_pProgress; }

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& cs) {
  // A window class of this name must be registered before the frame is created.
  cs.lpszClass = u"OV4_Editor";
  return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCTW cs) {
  // Returning -1 from here or below makes Windows abandon the creation of the window.
  if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
  COV4_EditorApp* app = EditorApp();
  if (app) {
    m_strTitle = app->GetString(26).Wide();
    SetWindowText(m_strTitle);
    if (app->SmallIcon()) SetIcon(app->SmallIcon(), FALSE);
  }
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                             WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC) ||
      !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
    return -1;
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, int(std::size(kIndicators)))) return -1;
  m_wndStatusBar.SetPaneText(0, idle_prompt());
  // Makes Windows send WM_DROPFILES, which OnDropFiles handles.
  DragAcceptFiles(m_hWnd, TRUE);

  if (!m_wndEffectsBar.Create(u"Effects", this, CSize(80, 80), TRUE, IDC_EFFECTS_BAR, WS_CHILD | WS_VISIBLE | CBRS_TOP))
    return -1;
  m_wndEffectsBar.m_dwStyle |= CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
  // Docking has to be enabled on the bar before DockControlBar can place it.
  m_wndEffectsBar.EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndEffectsBar, AFX_IDW_DOCKBAR_LEFT);

  // The bars' layout of the last run; the bar itself shows with the first image.
  m_wndEffectsBar.m_bNoTracking = true;
  // The bar states are kept under this profile section. OnDestroy must use the same one, and both
  // set it back to "Settings" for other readers.
  if (app) app->m_pszProfileName = u"Dialogs\\ControlBar";
  CSizingControlBar::GlobalLoadState(this, u"BarStates");
  AfxLoadBarState(this, u"BarStates");
  ShowControlBar(&m_wndEffectsBar, FALSE, FALSE);
  m_wndEffectsBar.m_bNoTracking = false;
  if (app) app->m_pszProfileName = u"Settings";

  CNKTRegistry registry;
  DWORD show = 1;
  // A missing value counts as shown, so the bar appears with the first image on a first run.
  if (!registry.ReadDWORD(HKEY_CURRENT_USER, kEffectsKey, u"Show", show)) show = 1;
  m_wndEffectsBar.m_bVisible = show != 0;
  if (app) app->LocalizeMenu(m_hMenuDefault);
  RecalcLayout();
  return 0;
}

void CMainFrame::OnShowWindow(BOOL show, UINT status) {
  Default();
  // The saved placement is applied only at the first showing; later ones must not undo what the
  // user has moved since.
  if (!show || m_bPlacementRestored) return;
  m_bPlacementRestored = true;
  CNKTRegistry registry;
  BYTE* bytes = nullptr;
  DWORD count = 0;
  if (registry.ReadBinary(HKEY_CURRENT_USER, kDialogsKey, u"Main", bytes, count)) {
    // Data of another size cannot be a WINDOWPLACEMENT and is ignored, but the buffer is freed
    // either way.
    if (count == sizeof(WINDOWPLACEMENT)) {
      WINDOWPLACEMENT placement{};
      std::memcpy(&placement, bytes, sizeof placement);
      SetWindowPlacement(m_hWnd, &placement);
    }
    free(bytes);
  }
  (void)status;
}

void CMainFrame::OnDestroy() {
  COV4_EditorApp* app = EditorApp();
  if (app) app->m_pszProfileName = u"Dialogs\\ControlBar";
  // The bar is hidden while no image is open; its state is the one "Show" keeps.
  m_wndEffectsBar.m_bNoTracking = true;
  // With no image open the bar is hidden by the frame, so it is shown again before saving if the
  // user wants it; otherwise the layout would record it as hidden.
  if (m_nChildFrames == 0 && m_wndEffectsBar.m_bVisible) ShowControlBar(&m_wndEffectsBar, TRUE, FALSE);
  CSizingControlBar::GlobalSaveState(this, u"BarStates");
  AfxSaveBarState(this, u"BarStates");
  CNKTRegistry registry;
  registry.WriteDWORD(HKEY_CURRENT_USER, kEffectsKey, u"Show", m_wndEffectsBar.m_bVisible ? 1 : 0);
  if (app) app->m_pszProfileName = u"Settings";
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (GetWindowPlacement(m_hWnd, &placement)) {
    CNKTRegistry registry;
    registry.WriteBinary(HKEY_CURRENT_USER, kDialogsKey, u"Main", reinterpret_cast<const BYTE*>(&placement), sizeof placement);
  }
  // Deleted while the status bar, its parent window, still exists. The null pointer keeps the
  // destructor from deleting it again.
  delete m_pProgress;
  m_pProgress = nullptr;
  CMDIFrameWnd::OnDestroy();
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  COV4_EditorApp* app = EditorApp();
  // The test against 0 keeps an ordinary message 0 from being taken for the open request when no
  // number is available.
  if (app && message == app->OpenMessage() && message != 0) {
    // A second start handed its file over through the global atom table.
    const ATOM atom = ATOM(wParam);
    WCHAR path[261] = {};
    if (GlobalGetAtomNameW(atom, path, 261)) OpenFile(path);
    // Releases the atom even when its name could not be read, since the global table outlives the
    // program.
    GlobalDeleteAtom(atom);
    return 0;
  }
  return CMDIFrameWnd::WindowProc(message, wParam, lParam);
}

LRESULT CMainFrame::OnDropFiles(WPARAM wParam, LPARAM) {
  auto drop = reinterpret_cast<HDROP>(wParam);
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    WCHAR path[MAX_PATH] = {};
    DragQueryFileW(drop, i, path, MAX_PATH);
    if (has_extension(path, u"ovi")) OpenFile(path);
  }
  // Frees the memory Windows allocated for the drop, so the handle must not be used afterwards.
  DragFinish(drop);
  return 0;
}

void CMainFrame::OpenFile(LPCWSTR path) {
  if (COV4_EditorApp* app = EditorApp()) app->OpenDocumentFile(path);
}

// Takes F5 and F1 before the focused control sees them; TRUE stops further handling of the
// message.
BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F5) {
    RefreshActiveView();
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
    OnHelpTopics();
    return TRUE;
  }
  return CMDIFrameWnd::PreTranslateMessage(msg);
}

void CMainFrame::RefreshActiveView() {
  if (auto* view = dynamic_cast<COV4_EditorView*>(GetActiveView())) {
    // A plain redraw would reuse the finished bitmap, so the view is marked first.
    view->MarkForRebuild();
    view->RedrawWindow();
  }
}

void CMainFrame::OnRefresh() { RefreshActiveView(); }

void CMainFrame::OnHelpTopics() {
  if (COV4_EditorApp* app = EditorApp()) app->ShowHelpTopic(u"Utilities/idh_image_viewer.htm");
}

void CMainFrame::ShowProgress(const char* text, float fraction) {
  if (!m_pProgress) m_pProgress = new CProgressBar(u"Progress", 40, 100, FALSE, 0, &m_wndStatusBar);
  // The fraction runs from 0 to 1 and is cut to whole percent: 0.25 gives "25% complete", and
  // 0.999 still gives 99 and leaves the bar up.
  const int p = int(fraction * 100.0f);
  CNKTString label;
  label.Format("%s %d%% complete", text ? text : "", p);
  // Shown before the label is set, because SetLabel and Resize skip a hidden bar.
  m_pProgress->ShowWindow(SW_SHOW);
  m_pProgress->SetLabel(label);
  m_pProgress->SetPos(p);
  if (p == 100) {
    // At exactly 100 the bar is set back to 0 and then hidden, so the next run does not start with
    // a full bar. The inner call has p at 0 and goes no deeper.
    ShowProgress(text, 0.0f);
    m_pProgress->Clear();
  }
}

void CMainFrame::ShowEffectsBar(bool show) {
  if (show)
    if (CEffectsDialog* dialog = m_wndEffectsBar.Dialog()) dialog->FillEffectsList();
  ShowControlBar(&m_wndEffectsBar, show, FALSE);
  RecalcLayout();
}

void CMainFrame::OnChildFrameCreated() {
  // The first image fills and shows the bar, if the user wants it; later ones only save and
  // refresh states.
  if (m_nChildFrames++ == 0) {
    ShowEffectsBar(m_wndEffectsBar.m_bVisible);
    return;
  }
  // The image in front keeps what the chain holds before the new window takes over.
  CEffectsDialog* dialog = m_wndEffectsBar.Dialog();
  if (auto* doc = dynamic_cast<COV4_EditorDoc*>(GetActiveDocument()); doc && dialog) {
    dialog->m_list.StoreStatesToDocument(doc);
    dialog->m_list.RefreshApplicability();
  }
}

void CMainFrame::OnChildFrameDestroyed() {
  if (m_nChildFrames > 0) --m_nChildFrames;
  // Other images still need the bar, and without a window there is nothing left to hide.
  if (m_nChildFrames > 0 || !m_hWnd) return;
  m_wndEffectsBar.m_bNoTracking = true;
  ShowControlBar(&m_wndEffectsBar, FALSE, FALSE);
  m_wndEffectsBar.m_bNoTracking = false;
  RecalcLayout();
}

// Expects the document pointer in wParam; a null one loads nothing. While the bar is hidden the
// chain is left as it is.
LRESULT CMainFrame::OnViewActivated(WPARAM wParam, LPARAM) {
  CEffectsDialog* dialog = m_wndEffectsBar.Dialog();
  if (!m_wndEffectsBar.IsVisible() || !dialog) return 0;
  auto* doc = reinterpret_cast<COV4_EditorDoc*>(wParam);
  dialog->m_list.LoadStatesFromDocument(doc);
  dialog->m_list.RefreshApplicability();
  return 0;
}

void CMainFrame::OnEffectsChanged() {
  CEffectsDialog* dialog = m_wndEffectsBar.Dialog();
  if (!m_wndEffectsBar.IsVisible() || !dialog) return;
  auto* doc = dynamic_cast<COV4_EditorDoc*>(GetActiveDocument());
  if (!doc) return;
  // Stored before the redraw, so the document's records match the chain its views are rebuilt
  // with.
  dialog->m_list.StoreStatesToDocument(doc);
  dialog->m_list.RefreshApplicability();
  for (POSITION p = doc->GetFirstViewPosition(); p;)
    if (auto* view = dynamic_cast<COV4_EditorView*>(doc->GetNextView(p))) {
      view->MarkForRebuild();
      view->RedrawWindow();
    }
}

LRESULT CMainFrame::OnIdleUpdate(WPARAM, LPARAM) {
  if (m_wndToolBar.IsVisible()) m_wndToolBar.UpdateButtons(this);
  return 0;
}

LRESULT CMainFrame::OnSetMessageString(WPARAM id, LPARAM) {
  COV4_EditorApp* app = EditorApp();
  if (app && m_wndStatusBar.m_hWnd) m_wndStatusBar.SetPaneText(0, app->GetResourcePrompt(UINT(id)));
  return 0;
}

BOOL CMainFrame::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
  auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
  WCHAR resource[512] = {};
  // The command's own number is the string's id; a command without text gets no tip from here.
  if (LoadStringW(AfxGetResourceHandle(), UINT(header->idFrom), resource, 512) <= 0) return FALSE;
  CString tip = resource;
  tip.Trim();
  if (!tip.IsEmpty() && tip[0] == u'[') {
    if (COV4_EditorApp* app = EditorApp()) {
      const CString localized(app->GetString(UINT(u16toi(tip.GetString() + 1))).Wide());
      const int lf = localized.Find(u'\n');
      if (localized.Find(u"???") < 0 && lf >= 0) tip = localized.Mid(lf + 1);
    }
  }
  const CNKTString narrow(tip.GetString());
  // The notification is the narrow one, so the tip is converted and cut to fit szText with its
  // terminating null.
  lstrcpynA(info->szText, narrow.Ansi(), int(sizeof info->szText));
  info->lpszText = info->szText;
  *result = 0;
  return TRUE;
}

void CMainFrame::OnBarCheck(UINT id) {
  // The message map sends just the toolbar and status bar range here, so any other id in it means
  // the status bar.
  CControlBar* bar = id == ID_VIEW_TOOLBAR ? static_cast<CControlBar*>(&m_wndToolBar) : &m_wndStatusBar;
  ShowControlBar(bar, !bar->IsVisible(), FALSE);
  RecalcLayout();
}

void CMainFrame::OnUpdateBarCheck(CCmdUI* ui) {
  CControlBar* bar = ui->m_nID == ID_VIEW_TOOLBAR ? static_cast<CControlBar*>(&m_wndToolBar) : &m_wndStatusBar;
  ui->SetCheck(bar->IsVisible() ? 1 : 0);
}

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
  ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
  ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnBarCheck)
  ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnUpdateBarCheck)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SHOWWINDOW()
  ON_MESSAGE(WM_DROPFILES, OnDropFiles)
  ON_MESSAGE(WM_EDITOR_VIEW_ACTIVATED, OnViewActivated)
  ON_MESSAGE(WM_EDITOR_VIEW_DEACTIVATED, OnViewDeactivated)
  ON_COMMAND(ID_HELP_IMAGE_VIEWER, OnHelpTopics)
  ON_COMMAND(ID_VIEW_REFRESH, OnRefresh)
  ON_COMMAND(ID_VIEW_EFFECTS, OnViewEffects)
  ON_UPDATE_COMMAND_UI(ID_VIEW_EFFECTS, OnUpdateViewEffects)
  ON_UPDATE_COMMAND_UI(ID_VIEW_REFRESH, OnUpdateNeedsImage)
  ON_UPDATE_COMMAND_UI(ID_FILE_NEW, OnUpdateFileNew)
END_MESSAGE_MAP()

// ---- Child frames ----------------------------------------------------------------------------------------

int CChildFrame::OnCreate(LPCREATESTRUCTW cs) {
  // A frame whose creation failed in the base class is not counted.
  if (CMDIChildWnd::OnCreate(cs) == -1) return -1;
  if (auto* main = dynamic_cast<CMainFrame*>(GetMDIFrame())) main->OnChildFrameCreated();
  return 0;
}

void CChildFrame::OnDestroy() {
  // The main frame is looked up before the base class handles the destruction, and the count drops
  // only after it.
  CMainFrame* main = dynamic_cast<CMainFrame*>(GetMDIFrame());
  CMDIChildWnd::OnDestroy();
  if (main) main->OnChildFrameDestroyed();
}

BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()
