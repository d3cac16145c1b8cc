// The "Effects" bar, its dialog and the list of the post effects.
#include "effects_bar.h"

#include <cstring>
#include <memory>
#include <vector>

#include "OV4PostProcessPlugIn.h"
#include "editor_app.h"
#include "editor_doc.h"
#include "main_frame.h"
#include "resource.h"

namespace {
// Keeps three things in step: the rows of the effects list, the plug-in manager's chain and the
// state records of the active image. FillList builds the rows from the chain,
// LoadStatesFromDocument moves records into the manager and the rows, and StoreStatesToDocument
// moves the manager's states back. User changes reach the manager at once and set m_bModified,
// which the list's timer turns into a call to the main frame to redraw. The bar owns the dialog
// and the dialog holds the list, which stays empty until FillEffectsList runs.
COV4_EditorDoc* active_document() {
  auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  return frame ? dynamic_cast<COV4_EditorDoc*>(frame->GetActiveDocument()) : nullptr;
}

// Restarts the manager's own enumeration counter, so calling this from inside another
// GetNextPlugIn loop would disturb that loop.
bool chain_has(COV4PlugInManager* manager, const GUID& id) {
  if (!manager) return false;
  manager->ResetPlugInCounter();
  GUID next{};
  while (manager->GetNextPlugIn(next, nullptr, 0))
    if (std::memcmp(&next, &id, sizeof id) == 0) return true;
  return false;
}
}  // namespace

// ---- The list --------------------------------------------------------------------------------------------

bool CEffectsListCtrl::GetItemGUID(int item, GUID& id) const {
  if (item < 0 || item >= GetItemCount()) return false;
  const auto* copy = reinterpret_cast<const GUID*>(GetItemData(item));
  if (!copy) return false;
  id = *copy;
  // A row whose effect has left the chain yields false, although id has been filled by then.
  return chain_has(EditorManager(), id);
}

int CEffectsListCtrl::AppendEffect(const WCHAR* name, const GUID& id) {
  // The list shows the name as the narrow text of the thread's code page.
  const CNKTString narrow = name ? name : u"";
  const CNKTString shown = narrow.Ansi();
  const int item = InsertItem(GetItemCount(), shown);
  if (item < 0) return item;
  // Each GUID has its own heap block, so the pointer kept as item data stays valid when the vector
  // grows.
  m_guids.push_back(std::make_unique<GUID>(id));
  SetItemData(item, reinterpret_cast<DWORD_PTR>(m_guids.back().get()));
  // The row stays grey until RefreshApplicability has asked the manager about the current image.
  EnableItem(item, false);
  return item;
}

void CEffectsListCtrl::DeleteAllEffects() {
  // The rows go first, so none is left holding a pointer to a freed GUID.
  DeleteAllItems();
  m_guids.clear();
}

void CEffectsListCtrl::FillList() {
  COV4PlugInManager* manager = EditorManager();
  DeleteAllEffects();
  if (!manager) return;
  std::vector<GUID> ids;
  manager->ResetPlugInCounter();
  GUID id{};
  WCHAR name[260];
  while (manager->GetNextPlugIn(id, name, 260)) {
    AppendEffect(name, id);
    ids.push_back(id);
  }
  // Switching off waits until the enumeration is over. The records loaded next switch effects on
  // again; without an active image all of them stay off.
  for (const GUID& each : ids) manager->EnablePlugIn(each, false);
  LoadStatesFromDocument(active_document());
  RefreshApplicability();
}

void CEffectsListCtrl::RefreshApplicability() {
  COV4PlugInManager* manager = EditorManager();
  for (int i = 0; i < GetItemCount(); ++i) {
    GUID id{};
    EnableItem(i, GetItemGUID(i, id) && manager && manager->PlugInEnabledForCurrentImage(id));
  }
}

void CEffectsListCtrl::StoreStatesToDocument(COV4_EditorDoc* doc) {
  COV4PlugInManager* manager = EditorManager();
  if (!doc || !manager) return;
  for (int i = 0; i < GetItemCount(); ++i) {
    GUID id{};
    if (!GetItemGUID(i, id)) continue;
    ULONG size = 0;
    // WriteState is called twice: with a null buffer to learn the size, then to fill a buffer of
    // that size. An effect that reports 0 bytes is skipped.
    if (!manager->WriteState(id, nullptr, size) || size == 0) continue;
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);
    if (!manager->WriteState(id, bytes.get(), size)) continue;
    const COV4PlugInState state(id, manager->IsPlugInEnabled(id), bytes.get(), size);
    doc->SetPlugInState(&state);
  }
}

void CEffectsListCtrl::LoadStatesFromDocument(COV4_EditorDoc* doc) {
  COV4PlugInManager* manager = EditorManager();
  if (!doc || !manager) return;
  // The records go into the manager first, because the rows below take their on state from it.
  for (int i = 0; i < doc->GetPlugInStateCount(); ++i) {
    const COV4PlugInState& state = doc->GetPlugInState(i);
    manager->EnablePlugIn(state.m_guid, state.m_bOn != 0);
    manager->ReadState(state.m_guid, state.m_pState, state.m_nSize);
  }
  for (int i = 0; i < GetItemCount(); ++i) {
    GUID id{};
    const bool on = GetItemGUID(i, id) && doc->GetPlugInStateCount() > 0 && manager->IsPlugInEnabled(id);
    SwitchItemOnOrOff(i, on, true);
  }
}

// Lets a row switch only while its effect is in the chain and works on the current image.
bool CEffectsListCtrl::ItemWillBeSwitchedOnOrOff(int item, bool) {
  GUID id{};
  COV4PlugInManager* manager = EditorManager();
  return GetItemGUID(item, id) && manager && manager->PlugInEnabledForCurrentImage(id);
}

void CEffectsListCtrl::ItemWasSwitchedOnOrOff(int item, bool on) {
  GUID id{};
  COV4PlugInManager* manager = EditorManager();
  if (!GetItemGUID(item, id) || !manager) return;
  // A row that only catches up with the manager leaves the flag alone and so asks for no redraw.
  // The states are stored in the document either way.
  if (manager->IsPlugInEnabled(id) != on) {
    manager->EnablePlugIn(id, on);
    m_bModified = true;
  }
  StoreStatesToDocument(active_document());
}

void CEffectsListCtrl::OnRightClick(NMHDR*, LRESULT* result) {
  const int item = GetFirstSelectedItem();
  GUID id{};
  COV4PlugInManager* manager = EditorManager();
  if (item < 0 || !GetItemGUID(item, id) || !manager) return;
  *result = 1;
  if (!manager->PlugInEnabledForCurrentImage(id)) return;
  COV4_EditorApp* app = EditorApp();
  HMENU menu = CreatePopupMenu();
  const bool on = manager->IsPlugInEnabled(id);
  AppendMenuW(menu, MF_STRING | (on ? MF_CHECKED : 0), 1, app ? app->GetString(1000).Wide() : u"");
  AppendMenuW(menu, MF_STRING, 2, app ? app->GetString(1001).Wide() : u"");
  POINT cursor{};
  GetCursorPos(&cursor);
  // TPM_RETURNCMD makes the call return the chosen item's number, 1 or 2, or 0 when the menu is
  // dismissed, and then nothing changes.
  const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, cursor.x, cursor.y, 0, m_hWnd, nullptr));
  DestroyMenu(menu);
  if (chosen == 1) {
    manager->EnablePlugIn(id, !on);
    SwitchItemOnOrOff(item, !on, true);
    // Nothing is stored here: the flag makes the next timer tick call OnEffectsChanged, which
    // stores the states and redraws.
    m_bModified = true;
  } else if (chosen == 2) {
    manager->DisplayOptions(id, m_hWnd);
    m_bModified = true;
  }
}

void CEffectsListCtrl::OnDoubleClick(NMHDR*, LRESULT* result) {
  *result = 0;
  const int item = GetFirstSelectedItem();
  GUID id{};
  COV4PlugInManager* manager = EditorManager();
  if (item < 0 || !GetItemGUID(item, id) || !manager || !manager->PlugInEnabledForCurrentImage(id)) return;
  if (manager->DisplayOptions(id, m_hWnd)) {
    m_bModified = true;
    StoreStatesToDocument(active_document());
  }
  *result = 0;
}

// Gathers changes: three switches between two ticks cost one rebuild of the picture, not three.
void CEffectsListCtrl::OnTimer(UINT_PTR) {
  if (!m_bModified) return;
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->OnEffectsChanged();
  m_bModified = false;
}

BEGIN_MESSAGE_MAP(CEffectsListCtrl, CNKTOnOffListCtrl)
  ON_NOTIFY_REFLECT(NM_DBLCLK, OnDoubleClick)
  ON_NOTIFY_REFLECT(NM_RCLICK, OnRightClick)
  ON_WM_TIMER()
END_MESSAGE_MAP()

// ---- The dialog ------------------------------------------------------------------------------------------

BOOL CEffectsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_list.SubclassDlgItem(IDC_EFFECTS_LIST, this);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  // WM_SIZE can arrive while the dialog is still being created, before the list is attached;
  // OnSize ignores it until this is set.
  m_bInitialized = true;
  return TRUE;
}

void CEffectsDialog::OnSize(UINT, int cx, int cy) {
  if (m_bInitialized && m_list.m_hWnd) m_list.MoveWindow(0, 0, cx, cy);
}

void CEffectsDialog::FillEffectsList() {
  if (!m_list.m_hWnd) return;
  m_list.DeleteAllEffects();
  // Column 0 is deleted until the message reports failure, so filling the list again does not add
  // a second header.
  while (m_list.SendMessage(LVM_DELETECOLUMN, 0)) {
  }
  COV4_EditorApp* app = EditorApp();
  m_list.InsertColumn(0, app ? app->GetString(502).Wide() : u"", LVCFMT_LEFT, 300);
  m_list.FillList();
  m_list.SetTimer(0, 500, nullptr);
}

BEGIN_MESSAGE_MAP(CEffectsDialog, CDialog)
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

// ---- The bar ---------------------------------------------------------------------------------------------

CEffectsBar::~CEffectsBar() {
  // The window is destroyed while its C++ object still exists, since messages sent during
  // destruction go to that object.
  if (m_pDialog && m_pDialog->m_hWnd) m_pDialog->DestroyWindow();
  delete m_pDialog;
}

BOOL CEffectsBar::Create(LPCWSTR title, CWnd* parent, CSize defaultSize, BOOL hasGripper, UINT id, DWORD style) {
  if (!CSizingControlBar::Create(title, parent, defaultSize, hasGripper, id, style)) return FALSE;
  m_pDialog = new CEffectsDialog;
  if (m_pDialog->Create(IDD_EFFECTS, this)) {
    m_pDialog->ShowWindow(SW_SHOW);
    if (COV4_EditorApp* app = EditorApp()) app->LocalizeWindow(m_pDialog);
  } else {
    delete m_pDialog;
    m_pDialog = nullptr;  // the bar stays empty
  }
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (!font) {
    // The size is in tenths of a point, so 80 means 8 points. The font is a member because the
    // dialog uses the handle without owning it.
    if (!m_font.CreatePointFont(80, u"MS Sans Serif")) return FALSE;
    font = m_font;
  }
  if (m_pDialog) m_pDialog->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  return TRUE;
}

void CEffectsBar::OnSize(UINT, int, int) {
  if (!m_pDialog || !m_pDialog->m_hWnd) return;
  CRect inside;
  GetInsideRect(inside);
  m_pDialog->MoveWindow(&inside);
}

void CEffectsBar::OnWindowPosChanged(WINDOWPOS* pos) {
  // The default handling comes first, as it is what produces the WM_SIZE that OnSize relies on.
  Default();
  // Hiding by the main frame itself must not change m_bVisible, or closing the last image would be
  // remembered as the user's wish to hide the bar.
  if (m_bNoTracking || !pos) return;
  if (pos->flags & SWP_SHOWWINDOW) m_bVisible = true;
  if (pos->flags & SWP_HIDEWINDOW) m_bVisible = false;
}

BEGIN_MESSAGE_MAP(CEffectsBar, CSizingControlBar)
  ON_WM_SIZE()
  OV_MSG_ENTRY(WM_WINDOWPOSCHANGED, 0, 0, 0, OV_VOID(self_->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(l_))))
END_MESSAGE_MAP()
