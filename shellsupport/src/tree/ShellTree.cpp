// The folder tree: item ID list holders, the tree bases, the shell tree and its drop target.
#include "ShellTree.h"

#include <nkt/memory_dc.h>
#include <win32/clipboard.h>
#include <win32/commctrl_tree.h>
#include <win32/mm_timers.h>
#include <win32/ole2.h>
#include <win32/shell_file_info.h>
#include <win32/tree_sort.h>

#include <cstring>
#include <mutex>

#ifndef TVIS_OVERLAYMASK
#define TVIS_OVERLAYMASK 0x0F00
#endif
#ifndef INDEXTOOVERLAYMASK
#define INDEXTOOVERLAYMASK(i) ((i) << 8)
#endif

// ---- Item ID lists --------------------------------------------------------------------------------

namespace {

// The allocator and the desktop, held while any list holder lives.
std::mutex g_shellLock;
int g_shellUsers = 0;
IMalloc* g_allocator = nullptr;
IShellFolder* g_desktop = nullptr;

// Each CShellPidl constructor counts one user and the destructor takes it back. The first user
// fetches the allocator and the desktop, the last one releases them, so both pointers last as long
// as some holder lives.
void acquire_shell() {
  std::lock_guard<std::mutex> hold(g_shellLock);
  if (g_shellUsers++ == 0) {
    SHGetMalloc(&g_allocator);
    SHGetDesktopFolder(&g_desktop);
  }
}

void release_shell() {
  std::lock_guard<std::mutex> hold(g_shellLock);
  if (--g_shellUsers == 0) {
    if (g_desktop) g_desktop->Release();
    if (g_allocator) g_allocator->Release();
    g_desktop = nullptr;
    g_allocator = nullptr;
  }
}

// SHGetMalloc hands out the COM task allocator, so a list may be freed through either branch,
// whichever of the two allocated it.
void free_list(LPITEMIDLIST list) {
  if (!list) return;
  if (IMalloc* allocator = CShellPidl::Allocator()) allocator->Free(list);
  else CoTaskMemFree(list);
}

// A copy of the list without its last component.
LPITEMIDLIST without_last(LPCITEMIDLIST list) {
  LPITEMIDLIST copy = ILClone(list);
  if (!copy) return nullptr;
  LPITEMIDLIST last = ILFindLastID(copy);
  // A component with size 0 ends a list, so clearing the last one's size turns it into the
  // terminator: A, B, end becomes A, end. The block keeps its full length.
  if (last) std::memset(last, 0, sizeof(USHORT));
  return copy;
}

// The number of components of a list.
int component_count(LPCITEMIDLIST list) {
  int n = 0;
  for (LPCITEMIDLIST p = list; p && p->mkid.cb; p = ILGetNext(p)) ++n;
  return n;
}

// The item at a point of the client area, and where on it the point is (TVHT_*).
HTREEITEM hit_item(CWnd* tree, POINT client, UINT* flags) {
  TVHITTESTINFO info{};
  info.pt = client;
  const auto item = reinterpret_cast<HTREEITEM>(tree->SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
  if (flags) *flags = info.flags;
  return item;
}

HTREEITEM next_item(CWnd* tree, HTREEITEM item, UINT code) {
  return reinterpret_cast<HTREEITEM>(tree->SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

}  // namespace

CShellPidl::CShellPidl() { acquire_shell(); }
CShellPidl::CShellPidl(LPITEMIDLIST owned) : m_pidl(owned) { acquire_shell(); }
CShellPidl::CShellPidl(const CShellPidl& other) {
  acquire_shell();
  m_pidl = other.Copy();
}
// The moved-from object keeps its own count and gives it back when destroyed, so the new one must
// count itself too.
CShellPidl::CShellPidl(CShellPidl&& other) noexcept : m_pidl(other.Detach()) { acquire_shell(); }
CShellPidl& CShellPidl::operator=(const CShellPidl& other) {
  if (this != &other) Attach(other.Copy());
  return *this;
}
CShellPidl& CShellPidl::operator=(CShellPidl&& other) noexcept {
  if (this != &other) Attach(other.Detach());
  return *this;
}
CShellPidl::~CShellPidl() {
  // The list is freed while this object still counts as a user; after release_shell the allocator
  // may be gone.
  free_list(m_pidl);
  release_shell();
}

// Takes ownership and frees the old list. Attaching the list already held must do nothing, or it
// would be freed and then kept.
void CShellPidl::Attach(LPITEMIDLIST owned) {
  if (owned == m_pidl) return;
  free_list(m_pidl);
  m_pidl = owned;
}

LPITEMIDLIST CShellPidl::Detach() {
  LPITEMIDLIST out = m_pidl;
  m_pidl = nullptr;
  return out;
}

LPITEMIDLIST CShellPidl::Copy() const {
  if (!m_pidl) return nullptr;
  IMalloc* allocator = Allocator();
  SIZE_T size = allocator ? allocator->GetSize(m_pidl) : SIZE_T(-1);
  // The allocator may not know its blocks' sizes; the list's own is then used.
  if (size == SIZE_T(-1) || size < ILGetSize(m_pidl)) size = ILGetSize(m_pidl);
  auto* copy = static_cast<LPITEMIDLIST>(allocator ? allocator->Alloc(size) : CoTaskMemAlloc(size));
  if (copy) std::memcpy(copy, m_pidl, ILGetSize(m_pidl));
  return copy;
}

// The pointers come without an added reference: they hold while some CShellPidl lives, and are
// null when none does.
IMalloc* CShellPidl::Allocator() { return g_allocator; }
IShellFolder* CShellPidl::Desktop() { return g_desktop; }

// Of the three forms STRRET_WSTR alone owns memory. Resetting to an empty STRRET_CSTR makes a
// second call harmless.
void CShellString::Free() {
  if (m_strret.uType == STRRET_WSTR && m_strret.pOleStr) {
    if (IMalloc* allocator = CShellPidl::Allocator()) allocator->Free(m_strret.pOleStr);
    else CoTaskMemFree(m_strret.pOleStr);
  }
  m_strret.uType = STRRET_CSTR;
  m_strret.cStr[0] = 0;
}

CString CShellString::GetString() const {
  auto from_8bit = [](const char* text, size_t limit) {
    size_t n = 0;
    while (n < limit && text[n]) ++n;
    const int wide = MultiByteToWideChar(CP_ACP, 0, text, int(n), nullptr, 0);
    CString out;
    if (wide > 0) {
      LPWSTR buffer = out.GetBuffer(wide);
      MultiByteToWideChar(CP_ACP, 0, text, int(n), buffer, wide);
      out.ReleaseBuffer(wide);
    }
    return out;
  };
  switch (m_strret.uType) {
    case STRRET_WSTR: return m_strret.pOleStr ? CString(m_strret.pOleStr) : CString();
    case STRRET_OFFSET: {
      // The text lies inside the list's first item; it may not run past that item.
      LPCITEMIDLIST item = m_pidl;
      // With an item of 20 bytes, offset 24 gives an empty string and offset 4 reads at most 16
      // bytes.
      if (!item || m_strret.uOffset >= item->mkid.cb) return CString();
      const char* base = reinterpret_cast<const char*>(item);
      return from_8bit(base + m_strret.uOffset, item->mkid.cb - m_strret.uOffset);
    }
    case STRRET_CSTR: return from_8bit(m_strret.cStr, sizeof m_strret.cStr);
    default: return CString();
  }
}

// ---- The tree with flicker-free painting and hover expansion --------------------------------------

BEGIN_MESSAGE_MAP(CNKTTreeCtrl, CTreeCtrl)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_MESSAGE(WM_RBUTTONDOWN, OnRButtonDownMessage)
  ON_MESSAGE(WM_NKT_DROPTARGET_DRAGOVER, OnDropTargetDragOver)
  ON_WM_TIMER()
END_MESSAGE_MAP()

void CNKTTreeCtrl::PreSubclassWindow() {
  if (!m_bDropTargetRegistered) {
    m_dropTarget.SetWindow(this);
    m_bDropTargetRegistered = m_dropTarget.Register(this);
  }
  CTreeCtrl::PreSubclassWindow();
}

// Reports the background as erased without drawing; OnPaint paints the whole picture, and an erase
// in between would show as flicker.
BOOL CNKTTreeCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CNKTTreeCtrl::OnPaint() {
  CPaintDC dc(this);
  CNKTMemDC picture(&dc);
  // The tree view accepts a device context in WM_PAINT's wParam, so its own painting goes to
  // picture and not straight to the window.
  DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(picture.GetSafeHdc()), 0);
}

LRESULT CNKTTreeCtrl::OnRButtonDownMessage(WPARAM, LPARAM point) {
  if (m_bSelectOnRightClick) {
    UINT flags = 0;
    HTREEITEM item = hit_item(this, POINT{short(LOWORD(point)), short(HIWORD(point))}, &flags);
    if (item && (flags & TVHT_ONITEM)) SelectItem(item);
  }
  return Default();
}

// Drag-over notices arrive again and again; this handler arms the hover timer once and notes
// whether the cursor is on an expand button. OnTimer does the waiting and the expanding. The
// answer is DROPEFFECT_NONE in every case, so no drop is offered from here.
LRESULT CNKTTreeCtrl::OnDropTargetDragOver(WPARAM info, LPARAM) {
  const auto* drag = reinterpret_cast<const NKTDropTargetInfo*>(info);
  if (!m_bExpandWhileDragging || !drag) return DROPEFFECT_NONE;
  UINT flags = 0;
  if (hit_item(this, drag->point, &flags)) {
    m_bHoverOnButton = (flags & TVHT_ONITEMBUTTON) != 0;
    if (!m_bHoverTimer) {
      m_nHoverTicks = 0;
      m_bHoverTimer = SetTimer(NKT_HOVER_TIMER, 100, nullptr) != 0;
    }
  } else {
    m_bHoverOnButton = FALSE;
  }
  return DROPEFFECT_NONE;
}

void CNKTTreeCtrl::StopHoverTimer() {
  KillTimer(NKT_HOVER_TIMER);
  m_bHoverTimer = FALSE;
  m_nHoverTicks = 0;
}

void CNKTTreeCtrl::OnTimer(UINT_PTR id) {
  if (id != NKT_HOVER_TIMER) {
    Default();
    return;
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  UINT flags = 0;
  HTREEITEM item = hit_item(this, cursor, &flags);
  const BOOL onButton = (flags & TVHT_ONITEMBUTTON) != 0;
  if (!item || onButton != m_bHoverOnButton) {
    StopHoverTimer();
    return;
  }
  if (++m_nHoverTicks < NKT_HOVER_TICKS) return;
  // Stopped first, because the expansion below can run long while a branch fills and must not be
  // started again by another tick.
  StopHoverTimer();
  if (onButton) SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  else SelectItem(item);
}

// ---- Filling on demand ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWaitingTreeCtrl, CNKTTreeCtrl)
  ON_NOTIFY_REFLECT(TVN_ITEMEXPANDINGW, OnItemExpanding)
  ON_NOTIFY_REFLECT(TVN_ITEMEXPANDEDW, OnItemExpanded)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CWaitingTreeCtrl::~CWaitingTreeCtrl() {
  // Destroying a std::thread that is still joinable ends the process, so it is joined here if a
  // fill was cut short.
  if (m_waitThread.joinable()) StopWaitThread();
}

// The first child is fetched anew each time, because a deleted item's handle cannot lead to its
// sibling. A failed delete breaks off, or the loop would get the same child forever.
void CWaitingTreeCtrl::DeleteChildren(HTREEITEM item) {
  while (HTREEITEM child = next_item(this, item, TVGN_CHILD))
    if (!SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child))) break;
}

// First half of filling a branch: it drops stale children and puts in a placeholder, so that the
// tree has a child to expand. OnItemExpanded then does the slow part. m_hFilling links the two.
void CWaitingTreeCtrl::OnItemExpanding(NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(header);
  // TVE_COLLAPSE is 1 and TVE_EXPAND 2, so a toggle (3) holds both bits and is passed over, as is
  // a plain collapse.
  if ((nm->action & TVE_EXPAND) != TVE_EXPAND || (nm->action & TVE_COLLAPSE)) return;
  HTREEITEM item = nm->itemNew.hItem;
  const BOOL refill = ShouldRepopulate(item);
  if (next_item(this, item, TVGN_CHILD) && !refill) return;
  if (refill) DeleteChildren(item);
  m_hFilling = item;
  // Pending painting is finished before redrawing is switched off, so the window shows the current
  // tree while the branch fills.
  UpdateWindow();
  SetRedraw(FALSE);
  TVINSERTSTRUCTW insert{};
  insert.hParent = item;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = m_strLoading.GetBuffer();
  m_hLoading = reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  m_strLoading.ReleaseBuffer();
  SetProgress(1, 0);
}

// Second half: starts the wait animation on its own thread, fills the branch on this one, then
// stops the thread and switches painting back on. An expansion that OnItemExpanding did not
// prepare leaves early, since m_hFilling does not match. A collapse drops children that would be
// read again anyway.
void CWaitingTreeCtrl::OnItemExpanded(NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(header);
  HTREEITEM item = nm->itemNew.hItem;
  if (nm->action == TVE_COLLAPSE) {
    if (ShouldRepopulate(item)) DeleteChildren(item);
    return;
  }
  if (nm->action != TVE_EXPAND || item != m_hFilling || !item) return;
  StartWaitThread(item);
  // The picture as it is, painted for every erase while the branch fills.
  CRect client;
  GetClientRect(&client);
  if (CDC* window = GetDC()) {
    CDC copy;
    if (copy.CreateCompatibleDC(window) && m_snapshot.CreateCompatibleBitmap(window, client.Width(), client.Height())) {
      CBitmap* old = copy.SelectObject(&m_snapshot);
      copy.BitBlt(0, 0, client.Width(), client.Height(), window, 0, 0, SRCCOPY);
      copy.SelectObject(old);
      m_bSnapshot = TRUE;
    }
    ReleaseDC(window);
  }
  // The placeholder must go before the fill: it carries no item data for a sort to compare, and it
  // would count as a child below.
  if (m_hLoading) SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(m_hLoading));
  m_hLoading = nullptr;
  // TRUE from FillChildren means the branch is known for good, and its button then follows whether
  // a child exists. FALSE means it may read differently later.
  const BOOL filled = FillChildren(item);
  StopWaitThread();
  const HTREEITEM first = next_item(this, item, TVGN_CHILD);
  TVITEMW change{};
  change.hItem = item;
  if (filled) {
    change.mask = TVIF_HANDLE | TVIF_CHILDREN;
    change.cChildren = first ? 1 : 0;
    SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change));
  } else if (!first) {
    // A drive that could not be read now keeps its button for another try.
    change.mask = TVIF_HANDLE | TVIF_STATE;
    change.stateMask = TVIS_EXPANDED;
    change.state = 0;
    SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change));
  }
  m_bSnapshot = FALSE;
  m_snapshot.DeleteObject();
  m_hFilling = nullptr;
  SetRedraw(TRUE);
  // The new children come into view, the item staying on the page.
  HTREEITEM last = first;
  for (HTREEITEM next = last; next; next = next_item(this, next, TVGN_NEXT)) last = next;
  // The last child is shown first and the item second, so for a branch taller than the page the
  // item wins.
  if (last) SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(last));
  SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  Invalidate();
}

BOOL CWaitingTreeCtrl::OnEraseBkgnd(CDC* dc) {
  if (!m_bSnapshot) return CNKTTreeCtrl::OnEraseBkgnd(dc);
  CDC copy;
  BITMAP size{};
  if (dc && copy.CreateCompatibleDC(dc) && m_snapshot.GetBitmap(&size)) {
    CBitmap* old = copy.SelectObject(&m_snapshot);
    dc->BitBlt(0, 0, size.bmWidth, size.bmHeight, &copy, 0, 0, SRCCOPY);
    copy.SelectObject(old);
  }
  // The erase has painted over the animation; waking the thread draws the frame again.
  if (m_hProgressEvent) SetEvent(m_hProgressEvent);
  return TRUE;
}

void CWaitingTreeCtrl::SetProgress(int total, int done) {
  m_nTotal = total;
  m_nDone = done;
  if (m_hProgressEvent) SetEvent(m_hProgressEvent);
}

// The event resets itself, so steps that come faster than frames are drawn merge into one wake-up
// with the newest count.
void CWaitingTreeCtrl::StepProgress() {
  ++m_nDone;
  if (m_hProgressEvent) SetEvent(m_hProgressEvent);
}

void CWaitingTreeCtrl::StartWaitThread(HTREEITEM item) {
  BeginWaitAnimation(item);
  m_bStop = false;
  // Both events reset themselves and start out signalled, so the thread draws its first frames at
  // once. They must exist before the thread, which copies their handles.
  m_hTickEvent = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  m_hProgressEvent = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  m_waitThread = std::thread([this] {
    const HANDLE events[2] = {m_hTickEvent, m_hProgressEvent};
    while (!m_bStop) {
      const DWORD woken = WaitForMultipleObjects(2, events, FALSE, INFINITE);
      if (m_bStop || woken == WAIT_FAILED) break;
      // Index 0 is the tick, for which DrawWaitFrame gets true; a progress wake-up passes false.
      // When both are signalled the wait reports the lower index, the tick, first.
      DrawWaitFrame(woken == WAIT_OBJECT_0, m_nTotal, m_nDone);
    }
  });
  // With TIME_CALLBACK_EVENT_SET the callback argument is an event handle that the timer sets
  // every m_nTickPeriod milliseconds. A period of 0 leaves progress alone to wake the thread.
  if (m_nTickPeriod)
    m_nTimer = timeSetEvent(m_nTickPeriod, 5, reinterpret_cast<LPTIMECALLBACK>(m_hTickEvent), 0,
                            TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
}

// The order matters: the timer is killed before its event is closed, m_bStop is set before the
// event that wakes the thread, and the handles are closed after the join, when the thread no
// longer waits on them. EndWaitAnimation comes last, when the thread can draw no more frames.
void CWaitingTreeCtrl::StopWaitThread() {
  if (m_nTimer) timeKillEvent(m_nTimer);
  m_nTimer = 0;
  m_bStop = true;
  if (m_hProgressEvent) SetEvent(m_hProgressEvent);
  if (m_waitThread.joinable()) m_waitThread.join();
  if (m_hTickEvent) CloseHandle(m_hTickEvent);
  if (m_hProgressEvent) CloseHandle(m_hProgressEvent);
  m_hTickEvent = m_hProgressEvent = nullptr;
  EndWaitAnimation();
}

// ---- The drop target ------------------------------------------------------------------------------

CNKTShellDropTarget::CNKTShellDropTarget(HWND window)
    : m_hWnd(window), m_cfShellIDList(RegisterClipboardFormatW(CFSTR_SHELLIDLIST)) {}

HRESULT CNKTShellDropTarget::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IDropTarget) return E_NOINTERFACE;
  *object = static_cast<IDropTarget*>(this);
  AddRef();
  return S_OK;
}

ULONG CNKTShellDropTarget::AddRef() { return ULONG(++m_nRefs); }

ULONG CNKTShellDropTarget::Release() {
  const LONG left = --m_nRefs;
  if (left == 0) delete this;
  return ULONG(left);
}

// Asks the tree which item lies at the point, then asks that item's parent folder for its
// IDropTarget. The tree answers through the two addresses while SendMessageW waits, and target
// takes over the returned list. The caller releases the result; null means no item or no drop
// support.
IDropTarget* CNKTShellDropTarget::TargetAt(POINTL point) {
  LPITEMIDLIST list = nullptr;
  POINT at{point.x, point.y};
  const LRESULT found =
      ::SendMessageW(m_hWnd, WM_SHELLTREE_TARGETAT, reinterpret_cast<WPARAM>(&list), reinterpret_cast<LPARAM>(&at));
  CShellPidl target(list);
  if (!found || target.IsNull()) return nullptr;
  IShellFolder* parent = nullptr;
  // A single component is a child of the desktop; for A, B the parent is found by binding to A.
  // The AddRef gives both ways a reference for the Release below.
  if (component_count(target) == 1) {
    parent = CShellPidl::Desktop();
    if (parent) parent->AddRef();
  } else if (IShellFolder* desktop = CShellPidl::Desktop()) {
    CShellPidl above(without_last(target));
    if (FAILED(desktop->BindToObject(above, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&parent)))) parent = nullptr;
  }
  if (!parent) return nullptr;
  IDropTarget* drop = nullptr;
  LPCITEMIDLIST last = ILFindLastID(target);
  if (FAILED(parent->GetUIObjectOf(m_hWnd, 1, &last, IID_IDropTarget, nullptr, reinterpret_cast<void**>(&drop))))
    drop = nullptr;
  parent->Release();
  return drop;
}

void CNKTShellDropTarget::Probe(POINTL point, DWORD* effect) {
  if (!effect) return;
  // effect is both input and output; what the source allows must be saved before it is
  // overwritten.
  const DWORD allowed = *effect;
  *effect = DROPEFFECT_NONE;
  IDropTarget* target = TargetAt(point);
  if (!target) return;
  // The folder is offered what the drag allows; it only has to say whether it takes the data.
  DWORD answer = allowed;
  if (FAILED(target->DragEnter(m_pData, m_dwKeys, point, &answer))) answer = DROPEFFECT_NONE;
  target->DragLeave();
  target->Release();
  if (answer == DROPEFFECT_NONE) return;
  // The keys decide the effect: none or Shift alone moves, Ctrl copies, Ctrl with Shift links.
  if (!(m_dwKeys & MK_CONTROL)) *effect = DROPEFFECT_MOVE;
  else if (m_dwKeys & MK_SHIFT) *effect = DROPEFFECT_LINK;
  else *effect = DROPEFFECT_COPY;
}

HRESULT CNKTShellDropTarget::DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
  if (!m_hWnd) return E_FAIL;
  ::SendMessageW(m_hWnd, WM_SHELLTREE_DRAGENTER, 0, 0);
  m_pData = data;
  m_dwKeys = keys;
  Probe(point, effect);
  return S_OK;
}

HRESULT CNKTShellDropTarget::DragOver(DWORD keys, POINTL point, DWORD* effect) {
  if (!m_hWnd) return E_FAIL;
  m_dwKeys = keys;
  Probe(point, effect);
  return S_OK;
}

HRESULT CNKTShellDropTarget::DragLeave() {
  if (!m_hWnd) return E_FAIL;
  ::SendMessageW(m_hWnd, WM_SHELLTREE_DRAGLEAVE, 0, 0);
  m_pData = nullptr;
  return S_OK;
}

HRESULT CNKTShellDropTarget::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  if (!m_hWnd) return E_FAIL;
  m_pData = data;
  LPITEMIDLIST list = nullptr;
  POINT at{point.x, point.y};
  // This first request separates two failures: no item at the point gives E_FAIL, an item without
  // a drop target E_NOTIMPL. Its list is not needed, as TargetAt asks again.
  const LRESULT found =
      ::SendMessageW(m_hWnd, WM_SHELLTREE_TARGETAT, reinterpret_cast<WPARAM>(&list), reinterpret_cast<LPARAM>(&at));
  CoTaskMemFree(list);
  if (!found) {
    DragLeave();
    return E_FAIL;
  }
  IDropTarget* target = TargetAt(point);
  if (!target) {
    DragLeave();
    return E_NOTIMPL;
  }
  // The keys of the last move: at the drop the buttons are already up.
  HRESULT hr = target->DragEnter(data, m_dwKeys, point, effect);
  if (SUCCEEDED(hr)) hr = target->Drop(data, m_dwKeys, point, effect);
  target->Release();
  DragLeave();
  return hr;
}

// ---- The shell namespace as a tree ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CShellTreeCtrl, CWaitingTreeCtrl)
  ON_NOTIFY_REFLECT(TVN_DELETEITEMW, OnDeleteItem)
  ON_NOTIFY_REFLECT(TVN_GETDISPINFOW, OnGetDispInfo)
  ON_MESSAGE(WM_SHELLTREE_DRAGENTER, OnShellDragEnter)
  ON_MESSAGE(WM_SHELLTREE_DRAGLEAVE, OnShellDragLeave)
  ON_MESSAGE(WM_SHELLTREE_TARGETAT, OnShellTargetAt)
END_MESSAGE_MAP()

CShellTreeCtrl::CShellTreeCtrl() : m_pDropTarget(new CNKTShellDropTarget()) {}

// The window is destroyed while this class's handlers still apply, so OnDeleteItem frees the
// items' data. Clearing the drop target's window makes it answer E_FAIL if someone still holds a
// reference to it.
CShellTreeCtrl::~CShellTreeCtrl() {
  if (m_hWnd) {
    RevokeDragDrop(m_hWnd);
    DestroyWindow();
  }
  m_pDropTarget->SetWindow(nullptr);
  m_pDropTarget->Release();
}

void CShellTreeCtrl::PreSubclassWindow() {
  CoInitialize(nullptr);
  m_pDropTarget->SetWindow(m_hWnd);
  RegisterDragDrop(m_hWnd, m_pDropTarget);
  SHFILEINFOW info{};
  // Gets the system image list, which the shell owns and shares. With SHGFI_USEFILEATTRIBUTES the
  // path is not looked up on the disk. The icon numbers stored by InsertChild index this list.
  const auto icons = SHGetFileInfoW(u"C:\\", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                                    SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
  PostMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, LPARAM(icons));
  CWaitingTreeCtrl::PreSubclassWindow();
}

CShellTreeCtrl::ItemData* CShellTreeCtrl::DataOf(HTREEITEM item) {
  if (!item || item == TVI_ROOT) return nullptr;
  TVITEMW query{};
  query.mask = TVIF_HANDLE | TVIF_PARAM;
  query.hItem = item;
  if (!SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query))) return nullptr;
  return reinterpret_cast<ItemData*>(query.lParam);
}

// The new item owns its ItemData through lParam: an absolute list and a reference to the parent
// folder. OnDeleteItem gives both back, or the end of this method does if the insertion fails.
HTREEITEM CShellTreeCtrl::InsertChild(HTREEITEM parent, IShellFolder* folder, LPCITEMIDLIST parentPidl,
                                      LPCITEMIDLIST child, DWORD options) {
  auto* data = new ItemData;
  data->parent = folder;
  folder->AddRef();
  data->pidl.Attach(ILCombine(parentPidl, child));
  data->options = options;

  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  TVITEMW& item = insert.item;
  item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN | TVIF_PARAM;
  item.lParam = reinterpret_cast<LPARAM>(data);

  CString text;
  SFGAOF attributes = SFGAO_FOLDER | SFGAO_SHARE | SFGAO_LINK | SFGAO_GHOSTED | SFGAO_REMOVABLE | SFGAO_HASSUBFOLDER;
  // The desktop's list is the 2-byte terminator alone.
  const bool desktop = ILGetSize(data->pidl) <= sizeof(USHORT);
  SHFILEINFOW info{};
  if (desktop) {
    // The desktop itself: named and drawn by the shell, always a folder with children.
    SHGetFileInfoW(reinterpret_cast<LPCWSTR>(data->pidl.Get()), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME);
    text = info.szDisplayName;
    attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
  } else {
    CShellString name;
    // A STRRET_OFFSET name lies inside the child's list, so the name gets a copy of it to read
    // from.
    name.Pidl().Attach(ILClone(child));
    if (SUCCEEDED(folder->GetDisplayNameOf(child, SHGDN_INFOLDER, name.GetStrRet()))) text = name.GetString();
    if (FAILED(folder->GetAttributesOf(1, &child, &attributes))) attributes = 0;
  }
  item.pszText = text.GetBuffer();
  const auto list = reinterpret_cast<LPCWSTR>(data->pidl.Get());
  SHGetFileInfoW(list, 0, &info, sizeof info, SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
  item.iImage = info.iIcon;
  item.iSelectedImage = info.iIcon;
  const bool isFolder = (attributes & SFGAO_FOLDER) != 0;
  if (isFolder && SHGetFileInfoW(list, 0, &info, sizeof info, SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON))
    item.iSelectedImage = info.iIcon;
  item.stateMask = TVIS_CUT | TVIS_OVERLAYMASK;
  if (attributes & SFGAO_GHOSTED) item.state |= TVIS_CUT;
  if (attributes & SFGAO_SHARE) item.state |= INDEXTOOVERLAYMASK(1);
  else if (attributes & SFGAO_LINK) item.state |= INDEXTOOVERLAYMASK(2);
  // A removable folder gets a button without being searched, and so does every folder when files
  // are shown, since SFGAO_HASSUBFOLDER says nothing about files.
  if (!isFolder) item.cChildren = 0;
  else if ((options & SHELLTREE_NONFOLDERS) || (attributes & SFGAO_REMOVABLE)) item.cChildren = 1;
  else item.cChildren = (attributes & SFGAO_HASSUBFOLDER) ? 1 : 0;

  auto made = reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  text.ReleaseBuffer();
  if (!made) {
    data->parent->Release();
    delete data;
  }
  return made;
}

void CShellTreeCtrl::FillRoot(DWORD options) {
  SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  // Two zero bytes are an empty list, which stands for the desktop, the root of the namespace.
  auto* empty = static_cast<LPITEMIDLIST>(CoTaskMemAlloc(sizeof(USHORT)));
  if (!empty) return;
  std::memset(empty, 0, sizeof(USHORT));
  CShellPidl none(empty);  // holds the desktop while it is asked for
  IShellFolder* desktop = CShellPidl::Desktop();
  if (!desktop) return;
  InsertChild(TVI_ROOT, desktop, nullptr, none, options);
}

BOOL CShellTreeCtrl::FillChildren(HTREEITEM item) {
  if (!item || item == TVI_ROOT) return TRUE;
  ItemData* data = DataOf(item);
  IShellFolder* desktop = CShellPidl::Desktop();
  if (!data || !desktop) return TRUE;
  IShellFolder* folder = nullptr;
  if (ILGetSize(data->pidl) <= sizeof(USHORT)) {
    folder = desktop;
    folder->AddRef();
  } else if (FAILED(desktop->BindToObject(data->pidl, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder))) ||
             !folder) {
    return TRUE;
  }
  SetProgress(0, 0);
  SHCONTF flags = SHCONTF_FOLDERS;
  if (data->options & SHELLTREE_NONFOLDERS) flags |= SHCONTF_NONFOLDERS;
  if (data->options & SHELLTREE_HIDDEN) flags |= SHCONTF_INCLUDEHIDDEN;
  int inserted = 0;
  IEnumIDList* children = nullptr;
  if (SUCCEEDED(folder->EnumObjects(m_hWnd, flags, &children)) && children) {
    LPITEMIDLIST child = nullptr;
    while (children->Next(1, &child, nullptr) == S_OK) {
      if (InsertChild(item, folder, data->pidl, child, data->options)) ++inserted;
      StepProgress();
      CoTaskMemFree(child);
    }
    children->Release();
  }
  if (inserted) {
    // The items are sorted by their absolute lists, compared as the folder compares its entries.
    TVSORTCB sort{item, nullptr, reinterpret_cast<LPARAM>(folder)};
    sort.lpfnCompare = [](LPARAM first, LPARAM second, LPARAM owner) -> int {
      auto* a = reinterpret_cast<const ItemData*>(first);
      auto* b = reinterpret_cast<const ItemData*>(second);
      const HRESULT hr = reinterpret_cast<IShellFolder*>(owner)->CompareIDs(0, ILFindLastID(a->pidl), ILFindLastID(b->pidl));
      // CompareIDs returns its order in the low 16 bits: 0xFFFF must be read as -1, which the cast
      // to short does, and not as 65535.
      return short(LOWORD(hr));
    };
    SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
  }
  SetProgress(1, 1);
  // A folder on a drive that is not fixed may fill later (a disc put in, a network back).
  BOOL result = TRUE;
  WCHAR path[MAX_PATH] = {};
  // A folder without a file system path, such as a virtual one, keeps TRUE. For "D:\Music" the
  // root tested is "D:\".
  if (SHGetPathFromIDListW(data->pidl, path) && path[0]) {
    const WCHAR root[4] = {path[0], path[1], path[2], 0};
    if (GetDriveTypeW(root) != DRIVE_FIXED) result = FALSE;
  }
  folder->Release();
  return result;
}

// Walks down from the desktop's item, one component a level. Expanding fills a branch before
// SendMessage returns, so its children are there to search. An empty list selects the desktop; a
// component not found gives FALSE, and the branches opened so far stay open.
BOOL CShellTreeCtrl::SelectPidl(LPCITEMIDLIST folder) {
  HTREEITEM current = next_item(this, nullptr, TVGN_ROOT);
  if (!current || !folder) return FALSE;
  SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(current));
  for (LPCITEMIDLIST part = folder; part && part->mkid.cb; part = ILGetNext(part)) {
    // This level's component alone.
    CShellPidl component(ILClone(part));
    // The clone starts at this component but runs to the list's end: B, C, end is cut to B, end.
    if (LPITEMIDLIST next = ILGetNext(component)) std::memset(next, 0, sizeof(USHORT));
    HTREEITEM found = nullptr;
    for (HTREEITEM child = next_item(this, current, TVGN_CHILD); child && !found; child = next_item(this, child, TVGN_NEXT)) {
      const ItemData* data = DataOf(child);
      if (!data) continue;
      const HRESULT hr = data->parent->CompareIDs(0, component, ILFindLastID(data->pidl));
      if (SUCCEEDED(hr) && short(LOWORD(hr)) == 0) found = child;
    }
    if (!found) return FALSE;
    SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(found));
    current = found;
  }
  return SelectItem(current);
}

CShellPidl CShellTreeCtrl::GetSelectedPidl() {
  const ItemData* data = DataOf(GetSelectedItem());
  return data ? data->pidl : CShellPidl();
}

void CShellTreeCtrl::OnDeleteItem(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* data = reinterpret_cast<ItemData*>(reinterpret_cast<NMTREEVIEWW*>(header)->itemOld.lParam);
  if (!data) return;
  data->parent->Release();
  delete data;
}

// Every display field is stored when an item is inserted: none is left to this notice.
void CShellTreeCtrl::OnGetDispInfo(NMHDR*, LRESULT* result) { *result = 0; }

LRESULT CShellTreeCtrl::OnShellDragEnter(WPARAM, LPARAM) { return 0; }

LRESULT CShellTreeCtrl::OnShellDragLeave(WPARAM, LPARAM) {
  SendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, 0);
  return 0;
}

// Returns 1 with a copied list when the point is on an item, and moves the drop highlight there.
// Anywhere else it returns 0, leaves the caller's list alone and clears the highlight.
LRESULT CShellTreeCtrl::OnShellTargetAt(WPARAM out, LPARAM point) {
  auto* target = reinterpret_cast<LPITEMIDLIST*>(out);
  const auto* screen = reinterpret_cast<const POINT*>(point);
  if (!target || !screen) return 0;
  POINT client = *screen;
  ScreenToClient(&client);
  UINT flags = 0;
  HTREEITEM item = hit_item(this, client, &flags);
  const ItemData* data = (item && (flags & TVHT_ONITEM)) ? DataOf(item) : nullptr;
  if (!data) {
    SendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, 0);
    return 0;
  }
  *target = data->pidl.Copy();  // the asker frees it with CoTaskMemFree
  SendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(item));
  return 1;
}
