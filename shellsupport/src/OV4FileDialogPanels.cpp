// The library file dialog's favourite panels and its thumbnail worker: one background thread that
// makes every changed thumbnail quickly and then the provisional ones at full quality.
#include <shellsupport/OV4FileDialog.h>

#include "SectionLock.h"

#include <nkt/registry.h>

#include <win32/kernel.h>
#include <win32/text.h>

#include <string>
#include <thread>

namespace {

// Keeps fourteen favourite panels whose entries live in the registry, and draws them and the large
// preview from one background thread. A click or menu choice writes an entry and marks the
// pictures; the dialog's tick then calls RestartThread, which ends the old worker before it starts
// another. The worker compares what each window shows with what is wanted and redraws the
// differences. Panel pointers are read under m_cs[0], while the running and stop flags are guarded
// by the process-wide worker lock.
constexpr int kPanels = 14, kFirstPanelId = 2003, kPanelSize = 97;

// The one worker of the process: its argument and the number running.
struct WorkerArgument {
  COV4FileDialog* dialog = nullptr;
  int type = 0;
};
// One instance serves every dialog. RestartThread fills it under the worker lock after its own old
// worker has ended, and the new worker copies it at its start.
WorkerArgument g_argument;
LONG g_running = 0;

const WCHAR* panel_prefix(int type) {
  switch (type) {
    case 0: return u"MaterialPanel";
    case 1: return u"LightPanel";
    case 2: return u"PlantPanel";
    // Null also serves as the test for a type without panels: SetPanel and the worker give up on
    // it before a value name is built.
    default: return nullptr;
  }
}

std::u16string panel_value(int type, int index) {
  CString name;
  // Type 0 with index 3 gives "MaterialPanel_3". The type must have a prefix, because null would
  // go straight into the format.
  name.Format(u"%s_%d", panel_prefix(type), index);
  return static_cast<const WCHAR*>(name);
}

// Panel index -> position from the large preview's rectangle (left, top, right, bottom).
POINT panel_position(int index, const RECT& r) {
  switch (index) {
    case 0: return {r.right + 6, r.top};
    case 1: return {r.right + 6, r.top + 102};
    case 2: return {r.left - 1, r.bottom + 5};
    case 3: return {r.left + 103, r.bottom + 5};
    case 4: return {r.right + 6, r.bottom + 5};
    default: {
      static const int rows[] = {107, 208, 309};
      static const int columns[] = {-1, 103, 206};
      // Panels 5 to 13 form three rows of three below the preview. Index 9 gives 4, so column 1
      // and row 1: left + 103 and bottom + 208. An index above 13 would run past the rows table.
      const int at = index - 5;
      return {r.left + columns[at % 3], r.bottom + rows[at / 3]};
    }
  }
}

// A description with its provisional mark taken off.
CString unmarked(const CString& description, bool& provisional) {
  provisional = description.GetLength() > 0 && description[0] == u'*';
  // "*Base\Oak" gives "Base\Oak" with provisional set. The mark must come off before a description
  // is compared, stored or used as a path.
  return provisional ? description.Mid(1) : description;
}

DWORD WINAPI worker_entry(LPVOID argument) { return COV4FileDialog::ThumbWorkerProcess(argument); }

}  // namespace

void COV4FileDialog::CreatePreviewPanels() {
  for (int i = 0; i < kPanels; ++i) {
    Hold hold(&m_cs[0]);
    // Existing panels are kept, so a repeated call only fills gaps. A panel whose window could not
    // be created stays null, which is why users of the array test for it.
    if (m_pPanels[i]) continue;
    auto* panel = new COV4NSE_BitmapPreview;
    panel->SetFrameRaised();
    if (!panel->Create(CRect(0, 0, kPanelSize, kPanelSize), this, UINT(kFirstPanelId + i))) {
      delete panel;
      continue;
    }
    m_pPanels[i] = panel;
  }
}

void COV4FileDialog::LayoutPanels(int clientHeight) {
  if (!m_pLargePreview->m_hWnd) return;
  CRect large;
  m_pLargePreview->GetWindowRect(&large);
  ScreenToClient(&large);
  Hold hold(&m_cs[0]);
  for (int i = 0; i < kPanels; ++i) {
    COV4NSE_BitmapPreview* panel = m_pPanels[i];
    if (!panel || !panel->m_hWnd) continue;
    const POINT at = panel_position(i, large);
    // A panel is shown only if it fits whole above the last 18 pixels. With a client height of 500
    // one at 385 ends at 482 and shows; at 386 it is hidden.
    const bool fits = at.y + kPanelSize <= clientHeight - 18;
    panel->SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | (fits ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
}

// Control ids 2003 to 2016 map to panels 0 to 13; others, such as 2017, give -1, which the click
// handlers ignore.
int COV4FileDialog::GetPanelFromID(int id) { return id >= kFirstPanelId && id < kFirstPanelId + kPanels ? id - kFirstPanelId : -1; }

CString COV4FileDialog::GetPanelDescription(int index) {
  Hold hold(&m_cs[0]);
  // A wrong index or a missing panel reads as an empty description, just like a panel with no
  // entry.
  return index >= 0 && index < kPanels && m_pPanels[index] ? m_pPanels[index]->GetDescription() : CString();
}

void COV4FileDialog::SetPanelDescription(int index, const WCHAR* text) {
  Hold hold(&m_cs[0]);
  if (index >= 0 && index < kPanels && m_pPanels[index]) m_pPanels[index]->SetDescription(text);
}

BOOL COV4FileDialog::IsHwndPreviewPanel(HWND window) {
  if (!window) return FALSE;
  Hold hold(&m_cs[0]);
  for (COV4NSE_BitmapPreview* panel : m_pPanels)
    if (panel && panel->m_hWnd == window) return TRUE;
  return FALSE;
}

BOOL COV4FileDialog::SetPanel(int index, const WCHAR* path) {
  if (!panel_prefix(m_nContentType) || index < 0 || index >= kPanels) return FALSE;
  std::u16string key;
  {
    Hold hold(&m_cs[2]);
    key = std::u16string(GetRegistryKey()) + u"\\PreviewPanels";
  }
  // Only the registry is written here; the worker later reads the value and draws it. A null path
  // is stored as an empty string.
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, key.c_str(), panel_value(m_nContentType, index).c_str(), path ? path : u"");
  if (path) {
    SetThumbsDirty();
  } else {
    Hold hold(&m_cs[0]);
    // The worker skips a window whose wanted entry is empty, so it would never remove the old
    // picture. Clearing has to happen here.
    if (m_pPanels[index]) m_pPanels[index]->ClearThumbnail();
  }
  return TRUE;
}

LRESULT COV4FileDialog::OnPreviewLButtonUp(WPARAM id, LPARAM) {
  const int index = GetPanelFromID(int(id));
  if (index < 0) return 0;
  const CString held = GetPanelDescription(index);
  // An empty panel takes over the entry in the large preview; a filled one takes the dialog to its
  // entry.
  if (held.IsEmpty()) {
    CString shown;
    {
      Hold hold(&m_cs[3]);
      shown = m_pLargePreview->GetDescription();
    }
    bool provisional = false;
    shown = unmarked(shown, provisional);
    if (shown.IsEmpty()) return 0;
    SetPanel(index, shown);
  } else {
    bool provisional = false;
    SetAsCurrent(static_cast<const WCHAR*>(unmarked(held, provisional)));
  }
  SetThumbsDirty();
  return 1;
}

LRESULT COV4FileDialog::OnPreviewRButtonUp(WPARAM id, LPARAM) {
  const int index = GetPanelFromID(int(id));
  if (index < 0) return 0;
  CString shown;
  {
    Hold hold(&m_cs[3]);
    shown = m_pLargePreview->GetDescription();
  }
  bool provisional = false;
  shown = unmarked(shown, provisional);
  const bool empty = GetPanelDescription(index).IsEmpty();
  WCHAR assign[101] = {}, clear[101] = {};
  lstrcpynW(assign, GetString(1), 101);
  lstrcpynW(clear, GetString(2), 101);
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING | (shown.IsEmpty() ? MF_GRAYED : 0), 1, assign);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | (empty ? MF_GRAYED : 0), 2, clear);
  POINT cursor{};
  GetCursorPos(&cursor);
  // With these flags the choice comes back as the return value and no command message is sent.
  // Dismissing the menu gives 0, which changes no panel.
  const int command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, cursor.x, cursor.y, 0, m_hWnd, nullptr);
  DestroyMenu(menu);
  if (command == 1 || command == 2) {
    {
      Hold hold(&m_cs[0]);
      if (m_pPanels[index]) m_pPanels[index]->ClearThumbnail();
    }
    SetPanel(index, command == 1 ? static_cast<const WCHAR*>(shown) : nullptr);
  }
  SetThumbsDirty();
  return 0;
}

// Just sets a mark, so several changes between two ticks lead to a single restart of the worker.
void COV4FileDialog::SetThumbsDirty() { m_bThumbsDirty = TRUE; }

void COV4FileDialog::RestartThread() {
  KillThread();
  {
    Hold hold(OV4SSWorkerLock());
    g_argument.dialog = this;
    g_argument.type = m_nContentType;
    // Set before the thread exists: a fast worker could otherwise finish and clear the flag first,
    // and setting it afterwards would leave it TRUE with nobody to clear it.
    m_bWorkerRunning = TRUE;
  }
  DWORD id = 0;
  m_hWorker = CreateThread(nullptr, 0, worker_entry, &g_argument, 0, &id);
  if (m_hWorker) {
    SetThreadPriority(m_hWorker, THREAD_PRIORITY_ABOVE_NORMAL);
  } else {
    Hold hold(OV4SSWorkerLock());
    // No worker will clear the flag if the thread was not created, and KillThread would then wait
    // forever.
    m_bWorkerRunning = FALSE;
  }
}

void COV4FileDialog::KillThread() {
  EnterCriticalSection(OV4SSWorkerLock());
  if (m_bWorkerRunning) {
    m_bWorkerStop = TRUE;
    while (m_bWorkerRunning) {
      // The worker needs this lock to see the stop flag and to report its end, so it must be free
      // while waiting.
      LeaveCriticalSection(OV4SSWorkerLock());
      // The worker hands its pictures to this thread's windows: keep them coming while waiting.
      MSG message;
      // Messages of all this thread's windows are handled, so handlers can run again inside this
      // wait; OnTimer guards against that with m_bRestarting. After at most 50 messages the
      // running flag is looked at again, even if more keep coming.
      for (int n = 0; n < 50 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++n) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      std::this_thread::yield();
      EnterCriticalSection(OV4SSWorkerLock());
    }
  }
  LeaveCriticalSection(OV4SSWorkerLock());
  if (m_hWorker) {
    // The running flag drops shortly before the thread function returns. Waiting on the handle
    // makes sure the thread has left the dialog's code before the caller goes on to delete
    // anything.
    WaitForSingleObject(m_hWorker, INFINITE);
    CloseHandle(m_hWorker);
    m_hWorker = nullptr;
  }
}

UINT COV4FileDialog::ThumbWorkerProcess(LPVOID argument) {
  if (InterlockedIncrement(&g_running) > 1) OV4SS_TRACE();  // a second worker: noted, not shown
  COV4FileDialog* dialog = nullptr;
  int type = -1;
  {
    Hold hold(OV4SSWorkerLock());
    if (auto* a = static_cast<WorkerArgument*>(argument)) dialog = a->dialog, type = a->type;
  }
  auto finish = [&](UINT result) {
    if (dialog) {
      Hold hold(OV4SSWorkerLock());
      // Each return after the argument is read goes through here, because KillThread loops until
      // the running flag falls. Clearing the stop flag too lets the next worker start without an
      // old request.
      dialog->m_bWorkerRunning = FALSE;
      dialog->m_bWorkerStop = FALSE;
    }
    InterlockedDecrement(&g_running);
    return result;
  };
  const WCHAR* prefix = panel_prefix(type);
  if (!dialog || !prefix) return finish(0);
  std::u16string key;
  {
    Hold hold(&dialog->m_cs[2]);
    key = std::u16string(dialog->GetRegistryKey()) + u"\\PreviewPanels";
  }
  auto stopped = [&] {
    Hold hold(OV4SSWorkerLock());
    return dialog->m_bWorkerStop != FALSE;
  };
  auto root = [&] {
    Hold hold(&dialog->m_cs[4]);  // the text answered is the dialog's buffer
    return CString(dialog->GetLibraryName(type));
  };
  // Refreshes one window when its entry changed or its picture is provisional.
  auto refresh = [&](COV4NSE_BitmapPreview* window, const CString& wanted) {
    if (!window) return;
    bool provisional = false;
    const CString shown = unmarked(window->GetDescription(), provisional);
    // Nothing is done if the picture is final and either no entry is wanted or the wanted one is
    // already shown, ignoring case. A provisional picture is always redrawn, under the name it
    // shows.
    if (!provisional && (wanted.IsEmpty() || wanted.CompareNoCase(shown) == 0)) return;
    const CString entry = provisional ? shown : wanted;
    if (!provisional) window->SetLoading(TRUE);
    window->DisplayThumbnail(entry, root(), provisional ? FALSE : TRUE);
  };
  CNKTRegistry registry;
  // In the first pass a panel showing "A" with "B" wanted is drawn with TRUE, the quick way. If it
  // then reads "*B", the second pass draws "B" again with FALSE, at full quality. Quick pictures
  // thus appear in all windows before the slow work begins.
  for (int pass = 0; pass < 2; ++pass) {
    COV4NSE_BitmapPreview* large = nullptr;
    {
      Hold hold(&dialog->m_cs[3]);
      large = dialog->m_pLargePreview;
    }
    refresh(large, dialog->GetPreviewPath());
    if (stopped()) return finish(0);
    for (int i = 0; i < kPanels; ++i) {
      CNKTString value;
      if (!registry.ReadOrCreateString(HKEY_CURRENT_USER, key.c_str(), panel_value(type, i).c_str(), value, u"")) continue;
      COV4NSE_BitmapPreview* panel = nullptr;
      {
        Hold hold(&dialog->m_cs[0]);
        // The lock covers only the reading of the pointer. It stays valid afterwards because the
        // destructor ends this thread before it deletes the panels.
        panel = dialog->m_pPanels[i];
      }
      refresh(panel, CString(static_cast<const WCHAR*>(value)));
      // Checked after each window, so a stop request waits for one thumbnail at most and not for a
      // whole pass.
      if (stopped()) return finish(0);
    }
  }
  return finish(1);
}
