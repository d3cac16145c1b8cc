// The post-processing section's effect list.
#include <browser2/OV4PostProcessListCtrl.h>

#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4RaytraceWindow.h>

#include "OV4PostProcessPlugIn.h"
#include "acdocman.h"

#include <cstring>
#include <memory>

namespace {


// The effect's state as the drawing keeps it: null when the effect writes none.
std::unique_ptr<CPlugInState> current_state(COV4PlugInManager* manager, const GUID& id) {
  // The state is fetched in two calls: the first, without a buffer, only asks for the length, and
  // the second fills a buffer of that size.
  ULONG length = 0;
  if (!manager->WriteState(id, nullptr, length) || length == 0) return nullptr;
  std::unique_ptr<BYTE[]> bytes(new BYTE[length]);
  ULONG written = length;
  if (!manager->WriteState(id, bytes.get(), written)) return nullptr;
  auto state = std::make_unique<CPlugInState>(id);
  state->SetOn(manager->IsPlugInEnabled(id) ? TRUE : FALSE);
  // The second call may report another length. The smaller one counts, so 40 bytes written into a
  // buffer of 64 keep 40, and a larger report cannot read past the buffer.
  state->SetData(bytes.get(), written < length ? written : length);
  return state;
}

}  // namespace

COV4PostProcessListCtrl::~COV4PostProcessListCtrl() {
  // The window is destroyed while this object is still whole, so that WM_DESTROY reaches OnDestroy
  // here and the rows' ids are freed. In the base destructor it would be too late.
  if (m_hWnd) DestroyWindow();
}

void COV4PostProcessListCtrl::Initialize() {
  InsertColumn(0, OV4Text(41500), LVCFMT_LEFT, 250);
  RegisterEventSink(nullptr);
}

// The manager is looked up through the current document's raytrace window on each call and not
// stored, since it changes with the document. Any missing link gives null, which callers must
// expect.
COV4PlugInManager* COV4PostProcessListCtrl::Manager() {
  AcApDocument* doc = curDoc();
  COV4LayoutControl* control = g_pOV4 && doc ? g_pOV4->GetLayoutControlManager(doc) : nullptr;
  auto* window = control ? dynamic_cast<COV4RaytraceWindow*>(control->GetRaytraceView(TRUE)) : nullptr;
  return window ? window->GetPlugInManager() : nullptr;
}

// The row's stored id counts only if the manager still lists that effect; id is written only on
// success. The search resets and advances the manager's one plug-in counter, so calling this
// inside a GetNextPlugIn loop would upset that loop.
BOOL COV4PostProcessListCtrl::GetItemID(int item, GUID& id) const {
  if (!m_hWnd || item < 0 || item >= GetItemCount()) return FALSE;
  const auto* stored = reinterpret_cast<const GUID*>(GetItemData(item));
  COV4PlugInManager* manager = Manager();
  if (!stored || !manager) return FALSE;
  manager->ResetPlugInCounter();
  GUID next{};
  WCHAR name[260] = {};
  while (manager->GetNextPlugIn(next, name, 260))
    if (std::memcmp(&next, stored, sizeof next) == 0) {
      id = next;
      return TRUE;
    }
  return FALSE;
}

int COV4PostProcessListCtrl::FindItem(const GUID& id) const {
  // Only the stored ids are compared, so this works without a manager and leaves its counter
  // alone. The result is -1 when no row matches or there is no window.
  for (int item = 0; m_hWnd && item < GetItemCount(); ++item) {
    const auto* stored = reinterpret_cast<const GUID*>(GetItemData(item));
    if (stored && std::memcmp(stored, &id, sizeof id) == 0) return item;
  }
  return -1;
}

void COV4PostProcessListCtrl::DeleteAllEffects() {
  if (!m_hWnd) return;
  // The rows own their ids as heap copies, so these must be freed before the rows go. The zero
  // left behind makes a later reader see no id instead of a freed one.
  for (int item = 0; item < GetItemCount(); ++item) {
    delete reinterpret_cast<GUID*>(GetItemData(item));
    SetItemData(item, 0);
  }
  DeleteAllItems();
}

void COV4PostProcessListCtrl::OnDestroy() {
  // The ids are reached through the list's rows, so they are freed while the window still has
  // them, before the base class handles the message.
  DeleteAllEffects();
  CNKTOnOffListCtrl::OnDestroy();
}

void COV4PostProcessListCtrl::FillList() {
  if (!m_hWnd) return;
  DeleteAllEffects();
  COV4PlugInManager* manager = Manager();
  if (!manager) return;
  manager->ResetPlugInCounter();
  GUID id{};
  WCHAR name[260] = {};
  while (manager->GetNextPlugIn(id, name, 260)) {
    const int item = InsertItem(GetItemCount(), name);
    // The row gets a copy of its own because id is overwritten on the next turn.
    if (item >= 0) SetItemData(item, reinterpret_cast<DWORD_PTR>(new GUID(id)));
  }
  // The first pass has run the counter to its end, so it starts over. Every effect is switched off
  // before the drawing's records are applied; otherwise an effect without a record would keep the
  // state of the drawing shown before.
  manager->ResetPlugInCounter();
  while (manager->GetNextPlugIn(id, name, 260)) manager->EnablePlugIn(id, false);
  SetPluginsToDocumentState(curDoc());
  EnableDisablePlugins();
}

void COV4PostProcessListCtrl::EnableDisablePlugins() {
  COV4PlugInManager* manager = Manager();
  if (!m_hWnd || !manager) return;
  for (int item = 0; item < GetItemCount(); ++item) {
    GUID id{};
    // This concerns whether the row can be used with the current image, not whether the effect is
    // switched on; SwitchItemOnOrOff handles that.
    if (GetItemID(item, id)) EnableItem(item, manager->PlugInEnabledForCurrentImage(id));
  }
}

void COV4PostProcessListCtrl::SavePluginDocumentState(AcApDocument* doc) {
  COV4PlugInManager* manager = Manager();
  if (!m_hWnd || !manager || !doc || !g_pOV4) return;
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(doc, FALSE);
  if (!storage) return;
  // The lock is declared outside the loop so that, once taken, it lasts until after the storage is
  // closed.
  std::unique_ptr<CAcadDocLock> lock;
  for (int item = 0; item < GetItemCount(); ++item) {
    GUID id{};
    if (!GetItemID(item, id)) continue;
    std::unique_ptr<CPlugInState> state = current_state(manager, id);
    if (!state) continue;
    const int stored = storage->GetIndexForPlugIn(id);
    // An effect whose record already equals its state is passed over, so saving without a change
    // neither locks the document nor opens the storage for write.
    if (stored >= 0 && *storage->GetPlugInState(stored) == *state) continue;
    if (!lock) {
      lock = std::make_unique<CAcadDocLock>(doc);
      // Leaving the loop with break, not return, lets the storage still be closed below.
      if (lock->Failed() || storage->upgradeOpen() != Acad::eOk) break;
    }
    storage->AddOrChangePlugInRecord(state.get());
  }
  storage->close();
}

void COV4PostProcessListCtrl::SetPluginsToDocumentState(AcApDocument* doc) {
  if (!m_hWnd || !doc || !g_pOV4) return;
  COV4PlugInManager* manager = Manager();
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(doc, TRUE);
  if (!storage) return;
  // Only the count is taken here. Each record is then opened and closed on its own, so the storage
  // is not held open across the passes.
  const int count = storage->GetPlugStateCount();
  storage->close();
  if (!manager) return;
  for (int index = 0; index < count; ++index) {
    COV4DocumentStorage* reopened = g_pOV4->GetDocumentStorageObject(doc, FALSE);
    if (!reopened) break;
    // The count is checked again because the storage was closed in between and may now hold fewer
    // records.
    if (index < reopened->GetPlugStateCount()) {
      // A record of an effect no module makes is kept in the drawing and passed over here.
      const CPlugInState* state = reopened->GetPlugInState(index);
      // The state points into the storage, so it is used up before the storage is closed.
      manager->EnablePlugIn(state->Uuid(), state->On() != FALSE);
      manager->ReadState(state->Uuid(), state->Data(), state->BufferSize());
    }
    reopened->close();
  }
  std::unique_ptr<CAcadDocLock> lock;
  for (int item = 0; item < GetItemCount(); ++item) {
    GUID id{};
    // Rows are brought in line with the manager. When the drawing has no records, or a row's
    // effect is unknown, the target stays off: a row that is on is switched off and a row that is
    // off is skipped.
    bool on = false;
    if (GetItemID(item, id) && count > 0) {
      on = manager->IsPlugInEnabled(id);
      if (IsItemOn(item) == on) continue;
    } else if (!IsItemOn(item)) {
      continue;
    }
    // The document is locked only when the first row really has to change, and the lock is kept
    // for the rest.
    if (!lock) lock = std::make_unique<CAcadDocLock>(doc);
    SwitchItemOnOrOff(item, on, true);
  }
}

bool COV4PostProcessListCtrl::ItemWillBeSwitchedOnOrOff(int item, bool) {
  GUID id{};
  COV4PlugInManager* manager = Manager();
  // The same test holds for both directions: an effect that the current image does not allow can
  // be switched neither on nor off.
  return GetItemID(item, id) && manager && manager->PlugInEnabledForCurrentImage(id);
}

void COV4PostProcessListCtrl::ItemWasSwitchedOnOrOff(int item, bool on) {
  GUID id{};
  COV4PlugInManager* manager = Manager();
  // Where the manager already has the new state, as when OnRightClick enables the effect before
  // switching its row, nothing is marked dirty here. The save below runs regardless and skips
  // unchanged records by itself.
  if (GetItemID(item, id) && manager && manager->IsPlugInEnabled(id) != on) {
    manager->EnablePlugIn(id, on);
    m_bDirty = TRUE;
  }
  SavePluginDocumentState(curDoc());
}

int COV4PostProcessListCtrl::SingleSelectedItem() const {
  // Neither an empty nor a multiple selection has a single item: with three rows selected the
  // result is -1.
  if (!m_hWnd || SendMessage(LVM_GETSELECTEDCOUNT) != 1) return -1;
  return GetFirstSelectedItem();
}

BOOL COV4PostProcessListCtrl::GetSelectedID(GUID& id) const {
  // With several rows selected the first one counts, unlike in SingleSelectedItem.
  const int item = GetFirstSelectedItem();
  return item >= 0 && GetItemID(item, id);
}

BOOL COV4PostProcessListCtrl::OptionsPossible() const {
  GUID id{};
  return SingleSelectedItem() >= 0 && GetItemID(SingleSelectedItem(), id) && Manager();
}

BOOL COV4PostProcessListCtrl::MoveUpPossible() const {
  GUID id{};
  COV4PlugInManager* manager = Manager();
  // Exactly one row must be selected; whether that effect has room to move is the manager's
  // decision.
  return SingleSelectedItem() >= 0 && GetItemID(SingleSelectedItem(), id) && manager && manager->MoveUpPossible(id);
}

BOOL COV4PostProcessListCtrl::MoveDownPossible() const {
  GUID id{};
  COV4PlugInManager* manager = Manager();
  return SingleSelectedItem() >= 0 && GetItemID(SingleSelectedItem(), id) && manager && manager->MoveDownPossible(id);
}

void COV4PostProcessListCtrl::OnDblClick(NMHDR*, LRESULT* result) {
  *result = 0;
  GUID id{};
  COV4PlugInManager* manager = Manager();
  const int item = GetFirstSelectedItem();
  if (item < 0 || !GetItemID(item, id) || !manager || !manager->PlugInEnabledForCurrentImage(id)) return;
  // Only confirmed options mark the list dirty and are saved.
  if (manager->DisplayOptions(id, m_hWnd)) {
    m_bDirty = TRUE;
    SavePluginDocumentState(curDoc());
  }
}

void COV4PostProcessListCtrl::OnRightClick(NMHDR*, LRESULT* result) {
  GUID id{};
  COV4PlugInManager* manager = Manager();
  const int item = GetFirstSelectedItem();
  // On these early exits the result is left alone. Once the row is known it is set to 1, which
  // keeps the control from its default handling, even where the effect is not usable and no menu
  // appears.
  if (item < 0 || !GetItemID(item, id) || !manager) return;
  *result = 1;
  if (!manager->PlugInEnabledForCurrentImage(id)) return;
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenuW(menu, MF_STRING | (manager->IsPlugInEnabled(id) ? MF_CHECKED : 0), kMenuOnOff, OV4Text(20501));
  ::AppendMenuW(menu, MF_STRING, kMenuOptions, OV4Text(20502));
  POINT cursor{};
  ::GetCursorPos(&cursor);
  // TPM_RETURNCMD hands back the chosen command directly and TPM_NONOTIFY sends no menu messages.
  // A dismissed menu gives 0, which matches neither branch below.
  const UINT chosen = UINT(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, cursor.x, cursor.y, 0, m_hWnd, nullptr));
  ::DestroyMenu(menu);
  if (chosen == kMenuOnOff) {
    // The new state is the opposite of the manager's, and the manager is changed before the row so
    // that the two agree when the row switches.
    const bool on = !manager->IsPlugInEnabled(id);
    manager->EnablePlugIn(id, on);
    SwitchItemOnOrOff(item, on, true);
    m_bDirty = TRUE;
  } else if (chosen == kMenuOptions) {
    // Options confirmed here are kept with the drawing as a double click keeps them.
    if (manager->DisplayOptions(id, m_hWnd)) SavePluginDocumentState(curDoc());
    m_bDirty = TRUE;
  }
}

// ---- Notifications ------------------------------------------------------------------------------

void COV4PostProcessListCtrl::OnDocumentActivated(AcApDocument* doc) {
  // The new drawing's records are applied first, then the rows are enabled for its image.
  SetPluginsToDocumentState(doc);
  EnableDisablePlugins();
}

void COV4PostProcessListCtrl::OnDocumentDeactivated(AcApDocument*) {}
void COV4PostProcessListCtrl::OnRenderingStarted(AcApDocument*) {}
void COV4PostProcessListCtrl::OnRenderingEnded(AcApDocument*) { EnableDisablePlugins(); }
void COV4PostProcessListCtrl::OnRaytraceSettingsChanged(AcApDocument*) { EnableDisablePlugins(); }
// FillList leaves the list empty while there is no manager, so it is run again once one has been
// created.
void COV4PostProcessListCtrl::OnPostEffectManagerCreated(AcApDocument*) { FillList(); }

void COV4PostProcessListCtrl::OnLazyTimer() {
  // Changes only set the flag, and the timer sends the notice, so several changes between two
  // ticks cause one notification. This list's own handler for it does not set the flag again.
  if (m_bDirty) {
    if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr)
      sinks->OnRaytraceSettingsChanged(curDoc());
  }
  m_bDirty = FALSE;
}

BEGIN_MESSAGE_MAP(COV4PostProcessListCtrl, CNKTOnOffListCtrl)
  ON_NOTIFY_REFLECT(NM_DBLCLK, OnDblClick)
  ON_NOTIFY_REFLECT(NM_RCLICK, OnRightClick)
  ON_WM_DESTROY()
END_MESSAGE_MAP()
