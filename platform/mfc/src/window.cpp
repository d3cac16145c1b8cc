// Windows of the class library on the window layer: the thread's handle map, the framework's
// window procedure with message-map routing and reflection, subclassing, creation through the
// thread's CBT hook, tooltips for child windows, modal loops and menus.
#include <mutex>
#include <set>
#include <cstdio>
#include <cstring>
#include <afxwin.h>
#include <afxdraglist.h>

#include "mfc_internal.h"

#include <win32/user_script.h>

#include <functional>
#include <map>
#include <memory>

// Ties window handles to CWnd objects and turns window messages into message-map calls. state()
// holds, per thread, the handle maps, the object waiting for its window and the message being
// handled. CreateEx arms a CBT hook that attaches the object and installs AfxWndProc while the
// window is being created. AfxWndProc then finds the object and passes the message through
// WindowProc to OnWndMsg, which offers a child's notifications to the child before searching this
// window's maps. What stays unhandled goes to the earlier window procedure, and OnNcDestroy undoes
// the link.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CMenu, CObject)
IMPLEMENT_DYNAMIC(CUserException, CException)

namespace {

struct ThreadState {
  // Borrowed pointers: Attach adds an entry and Detach removes it.
  std::map<HWND, CWnd*> permanent;
  // Owned by the map. A wrapper is deleted once its window is gone and the map is swept, or when
  // Attach takes over the handle.
  std::map<HWND, std::unique_ptr<CWnd>> temporary;
  CWnd* creating = nullptr;  // the wrapper that takes the next window the CBT hook sees
  HHOOK hook = nullptr;
  MSG current{};  // the message being handled, for Default
};

// Being per thread, the maps know nothing of wrappers attached on another thread; a lookup there
// finds no permanent object.
ThreadState& state() {
  static thread_local ThreadState s;
  return s;
}

// Temporary wrappers of destroyed windows are dropped as new ones are asked for.
void sweep_temporaries() {
  auto& t = state().temporary;
  for (auto it = t.begin(); it != t.end();) {
    if (!IsWindow(it->first)) it = t.erase(it);
    else ++it;
  }
}

LRESULT CALLBACK creation_hook(int code, WPARAM wParam, LPARAM lParam) {
  ThreadState& s = state();
  if (code == HCBT_CREATEWND && s.creating) {
    CWnd* wnd = s.creating;
    // Cleared before anything else runs, so that a further window created from inside this
    // creation is not attached to the same object.
    s.creating = nullptr;
    HWND hwnd = reinterpret_cast<HWND>(wParam);
    wnd->Attach(hwnd);
    ovmfc::pre_subclass(wnd);  // a window the framework creates is subclassed as it is born
    WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // The earlier procedure is kept for DefWindowProc. Storing AfxWndProc itself would make
    // default handling call back into this code without end.
    if (old != &AfxWndProc) wnd->m_pfnSuper = old;
  }
  return CallNextHookEx(s.hook, code, wParam, lParam);
}

// Installs the hook for one creation; the hook takes the first window created.
struct CreationScope {
  explicit CreationScope(CWnd* wnd) {
    ThreadState& s = state();
    // Creations nest, for example when a frame makes its bars while handling WM_CREATE. The outer
    // waiting object is put back at the end, and the hook is removed by the scope that installed
    // it.
    saved = s.creating;
    s.creating = wnd;
    if (!s.hook) {
      s.hook = SetWindowsHookExW(WH_CBT, creation_hook, nullptr, GetCurrentThreadId());
      owns = true;
    }
  }
  ~CreationScope() {
    ThreadState& s = state();
    s.creating = saved;
    if (owns) {
      UnhookWindowsHookEx(s.hook);
      s.hook = nullptr;
    }
  }
  CWnd* saved = nullptr;
  bool owns = false;
};

// Searches from the most derived map towards the base and returns the first match, so a derived
// entry hides a base one. An entry without a handler ends a list, and an entry covers the ids from
// nID to nLastID inclusive.
const AFX_MSGMAP_ENTRY* find_entry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->handler; ++e)
      if (e->nMessage == message && e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
    if (!map->pfnGetBaseMap) break;
  }
  return nullptr;
}

bool is_ctlcolor(UINT m) { return m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC; }

}  // namespace

namespace ovmfc {
void pre_subclass(CWnd* wnd) { wnd->PreSubclassWindow(); }

// The first window made inside create is attached to wnd, so the callable should create wnd's own
// window before any other.
HWND create_window_for(CWnd* wnd, const std::function<HWND()>& create) {
  CreationScope scope(wnd);
  return create();
}
}  // namespace ovmfc

// ---- Command targets -----------------------------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The root of the map chain: just the end marker and no base getter, which stops find_entry.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// A per-thread switch. While it is set, OnCmdMsg reports whether a handler exists without running
// it.
bool& ovmfc::command_probe() {
  static thread_local bool probing = false;
  return probing;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, UINT message, UINT code, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const AFX_MSGMAP_ENTRY* e = find_entry(GetMessageMap(), message, code, id);
  if (!e) return FALSE;
  if (ovmfc::command_probe()) return TRUE;
  LRESULT r = 0;
  BOOL handled = e->handler(this, message, wParam, lParam, &r);
  // Written just for a handled message, so the caller's value survives when a handler declines by
  // returning FALSE.
  if (handled && result) *result = r;
  return handled;
}

// ---- The handle map ------------------------------------------------------------------------------

CWnd* CWnd::FromHandlePermanent(HWND window) {
  auto& p = state().permanent;
  auto it = p.find(window);
  return it == p.end() ? nullptr : it->second;
}

// Returns the attached object if there is one, otherwise a temporary wrapper. Do not store the
// pointer: a later call can delete the wrapper once the window is gone.
CWnd* CWnd::FromHandle(HWND window) {
  if (!window) return nullptr;
  if (CWnd* w = FromHandlePermanent(window)) return w;
  sweep_temporaries();
  auto& t = state().temporary;
  auto& slot = t[window];
  if (!slot) {
    slot = std::make_unique<CWnd>();
    // Set directly rather than through Attach, which keeps the wrapper out of the permanent map.
    // The destructor therefore does not destroy a window that was merely looked up.
    slot->m_hWnd = window;
  }
  return slot.get();
}

size_t AfxGetPermanentWindowCount() { return state().permanent.size(); }

CWnd::~CWnd() {
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    // Derived parts of the object are already gone, so messages sent during this destruction reach
    // CWnd's own virtual methods, not overrides.
    if (IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    // Destruction normally detaches through OnNcDestroy; this covers a handle that is still held.
    if (m_hWnd) Detach();
  }
  delete m_pToolTip;
}

BOOL CWnd::Attach(HWND window) {
  // One object holds one handle at a time; a second needs a Detach first.
  if (m_hWnd || !window) return FALSE;
  m_hWnd = window;
  state().permanent[window] = this;
  // Drops a temporary wrapper for the same window, so pointers obtained earlier from FromHandle
  // stop being valid.
  state().temporary.erase(window);
  return TRUE;
}

HWND CWnd::Detach() {
  HWND window = m_hWnd;
  if (window) {
    auto& p = state().permanent;
    auto it = p.find(window);
    // The entry is erased just when it names this object, so another object attached to the same
    // handle keeps its place.
    if (it != p.end() && it->second == this) p.erase(it);
  }
  m_hWnd = nullptr;
  return window;
}

BOOL CWnd::SubclassWindow(HWND window) {
  // Attaching comes before the procedure is swapped: AfxWndProc finds the object through the map
  // and would give default handling to a window it does not know.
  if (!IsWindow(window) || !Attach(window)) return FALSE;
  PreSubclassWindow();
  WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  if (old != &AfxWndProc) *GetSuperWndProcAddr() = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  HWND control = ::GetDlgItem(parent->m_hWnd, int(id));
  return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  // The earlier procedure goes back while m_hWnd is still set; after Detach the handle would no
  // longer be here.
  if (m_pfnSuper) SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// ---- Creation and destruction ---------------------------------------------------------------------

LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  // One name per combination, kept for the process as class names are.
  static std::mutex lock;
  static std::set<std::u16string> names;
  char buf[96];
  // The name is built from the four values, so equal requests share one class: style 3 with no
  // cursor, brush or icon gives "Afx:3:0:0:0".
  snprintf(buf, sizeof buf, "Afx:%x:%llx:%llx:%llx", classStyle, (unsigned long long)(UINT_PTR)cursor,
           (unsigned long long)(UINT_PTR)background, (unsigned long long)(UINT_PTR)icon);
  std::u16string name(buf, buf + strlen(buf));
  std::lock_guard<std::mutex> hold(lock);
  // Elements of a std::set do not move when others are added, so the returned pointer stays good
  // after the lock is released.
  auto it = names.insert(name).first;
  WNDCLASSW known;
  if (!GetClassInfoW(nullptr, it->c_str(), &known)) {
    WNDCLASSW wc{};
    wc.style = classStyle;
    // The class gets the default procedure; AfxWndProc is put in per window by the creation hook,
    // and this one then becomes m_pfnSuper.
    wc.lpfnWndProc = DefWindowProcW;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = it->c_str();
    RegisterClassW(&wc);
  }
  return it->c_str();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  if (!cs.lpszClass) {
    // The framework's own class: a plain window whose procedure is the default one.
    static const WCHAR kClass[] = u"AfxWnd";
    WNDCLASSW known;
    if (!GetClassInfoW(nullptr, kClass, &known)) {
      WNDCLASSW wc{};
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = DefWindowProcW;
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      wc.lpszClassName = kClass;
      RegisterClassW(&wc);
    }
    cs.lpszClass = kClass;
  }
  return TRUE;
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext*) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
  if (m_hWnd) return FALSE;
  InitCommonControls();
  // A rectangle from (10, 20) to (110, 70) becomes position 10, 20 and size 100 by 50. The menu
  // field carries the control id for a child window and is null otherwise.
  CREATESTRUCTW cs{param,
                   AfxGetInstanceHandle(),
                   (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr,
                   parent ? parent->m_hWnd : nullptr,
                   rect.bottom - rect.top,
                   rect.right - rect.left,
                   rect.top,
                   rect.left,
                   LONG(style),
                   windowName,
                   className,
                   exStyle};
  // An override may change cs, and the changed fields are what the window is created from. On
  // FALSE there is no window to send WM_NCDESTROY, so PostNcDestroy is called here directly.
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  HWND hwnd = ovmfc::create_window_for(this, [&] {
    return CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, DWORD(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                           cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  });
  if (!hwnd) {
    // The hook may have attached a handle before creation failed, as when WM_CREATE answers -1. A
    // dead handle that is still held is dropped.
    if (m_hWnd && !IsWindow(m_hWnd)) Detach();
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

void CWnd::OnNcDestroy() {
  // Default handling runs first, while the handle and the earlier procedure are still in place.
  Default();
  if (m_pToolTip) {
    // The tooltip control goes with the window it served.
    if (IsWindow(m_pToolTip->m_hWnd)) m_pToolTip->DestroyWindow();
    delete m_pToolTip;
    m_pToolTip = nullptr;
  }
  // Must come before Detach, which clears m_hWnd.
  if (m_pfnSuper && IsWindow(m_hWnd)) SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  Detach();
  // Comes last because an override may delete the object.
  PostNcDestroy();
}

// ---- The framework's window procedure --------------------------------------------------------------

LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(window);
  if (!wnd) return DefWindowProcW(window, message, wParam, lParam);
  ThreadState& s = state();
  // Handlers send further messages, so this procedure nests. The outer message is saved and put
  // back because Default and ReflectLastMsg read s.current.
  MSG saved = s.current;
  s.current = MSG{window, message, wParam, lParam, 0, {0, 0}};
  LRESULT result = 0;
  try {
    // Skips WindowProc and so the message maps. The object may be gone afterwards, and nothing
    // below uses it.
    if (message == WM_NCDESTROY) {
      // The framework's own last step: default handling, then the wrapper lets go of the handle.
      wnd->OnNcDestroy();
    } else {
      result = wnd->WindowProc(message, wParam, lParam);
    }
  } catch (CException* e) {
    // A handler's failure ends that message, as the framework does: a user exception was reported
    // where it was raised, anything else is reported here; a window being created fails.
    if (!e->IsKindOf(RUNTIME_CLASS(CUserException))) e->ReportError(MB_ICONSTOP);
    e->Delete();
    // An answer of -1 to WM_CREATE makes the system abandon the window.
    result = message == WM_CREATE ? -1 : 0;
    // An area left invalid would bring another WM_PAINT at once, and with it the same failure
    // again.
    if (message == WM_PAINT) ValidateRect(window, nullptr);
  }
  s.current = saved;
  return result;
}

INT_PTR AfxDlgProc(HWND, UINT, WPARAM, LPARAM) {
  // Dialogs are handled through their message maps; the dialog manager does the rest.
  return 0;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A subclassed control keeps its built-in behaviour through this call; without an earlier
  // procedure the system default applies.
  if (m_pfnSuper) return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  // Repeats the message with the parameters it arrived with, so a handler's changes to its own
  // arguments have no effect here. It makes sense just while a message is being handled.
  const MSG& m = state().current;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT r = 0;
  if (message == WM_COMMAND) {
    // Commands are routed by id and notification code in OnCommand and do not reach the plain
    // message search below. FALSE leads to default handling.
    if (OnCommand(wParam, lParam)) {
      *result = 1;
      return TRUE;
    }
    return FALSE;
  }
  if (message == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && hdr->code && OnNotify(wParam, lParam, &r)) {
      *result = r;
      return TRUE;
    }
    return FALSE;
  }
  // A drag list's notification goes back to the list box first.
  if (message == CDragListBox::DragListMessage() && lParam) {
    HWND child = reinterpret_cast<const DRAGLISTINFO*>(lParam)->hWnd;
    // Accepted just for a direct child of this window; otherwise the message goes on to the normal
    // search.
    if (child && ::GetParent(child) == m_hWnd && ReflectLastMsg(child, &r)) {
      *result = r;
      return TRUE;
    }
  }
  // Messages a child sends about itself go back to the child first.
  if (is_ctlcolor(message) || message == WM_DRAWITEM || message == WM_MEASUREITEM || message == WM_DELETEITEM || ((message == WM_HSCROLL || message == WM_VSCROLL) && lParam)) {
    HWND child = nullptr;
    // The child is found where the message carries it: colour and scroll messages have its handle
    // in lParam, a draw request has it in the structure, and the measure and delete requests give
    // the control id in wParam.
    if (is_ctlcolor(message) || message == WM_HSCROLL || message == WM_VSCROLL) child = reinterpret_cast<HWND>(lParam);
    else if (message == WM_DRAWITEM) child = lParam ? reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    else child = ::GetDlgItem(m_hWnd, int(wParam));
    if (child && ReflectLastMsg(child, &r)) {
      *result = r;
      return TRUE;
    }
  }
  // The colour messages share one map entry. The handler is still passed the real message number
  // and can tell them apart.
  UINT key = is_ctlcolor(message) ? UINT(WM_CTLCOLOR) : message;
  const AFX_MSGMAP_ENTRY* e = find_entry(GetMessageMap(), key, 0, 0);
  if (!e) return FALSE;
  // A handler that returns FALSE declines, and the message then gets default handling.
  if (!e->handler(this, message, wParam, lParam, &r)) return FALSE;
  *result = r;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  UINT code = HIWORD(wParam);
  if (control) {
    // A control's notification: the control first (reflection), then this window's maps.
    if (ReflectLastMsg(control)) return TRUE;
  } else {
    // An accelerator puts 1 in the high word, which would not match a menu command's entry with
    // code 0.
    code = 0;  // menus and accelerators: a command without a control
  }
  return OnCmdMsg(id, WM_COMMAND, code, wParam, lParam, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  // OnWndMsg has already made sure that the header is not null.
  if (ReflectLastMsg(hdr->hwndFrom, result)) return TRUE;
  // The id is the sender's own control id (a tooltip's idFrom may be a window handle).
  const UINT id = UINT(::GetDlgCtrlID(hdr->hwndFrom));
  return OnCmdMsg(id, WM_NOTIFY, hdr->code, WPARAM(id), lParam, result);
}

// Passes on the thread's current message rather than arguments, so it must be called while that
// message is being handled. A child without a permanent object gets no reflection, and FALSE gives
// the parent its turn.
BOOL CWnd::ReflectLastMsg(HWND child, LRESULT* result) {
  CWnd* wnd = FromHandlePermanent(child);
  if (!wnd) return FALSE;
  const MSG& m = state().current;
  return wnd->OnChildNotify(m.message, m.wParam, m.lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT r = 0;
  if (message == WM_COMMAND) {
    // Reflected entries use id 0, since the control handles its own notification. A button click
    // arrives as WM_REFLECT_BASE + WM_COMMAND with code BN_CLICKED.
    if (!OnCmdMsg(0, WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), wParam, lParam, &r)) return FALSE;
  } else if (message == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!OnCmdMsg(0, WM_REFLECT_BASE + WM_NOTIFY, hdr->code, wParam, lParam, &r)) return FALSE;
  } else {
    // The reflected message keeps its own number above the base; the family of colour requests
    // has one entry.
    UINT key = is_ctlcolor(message) ? UINT(WM_CTLCOLOR) : message;
    // The lookup uses the shared key, while the handler gets the base plus the original message
    // number.
    const AFX_MSGMAP_ENTRY* e = find_entry(GetMessageMap(), WM_REFLECT_BASE + key, 0, 0);
    if (!e || !e->handler(this, WM_REFLECT_BASE + message, wParam, lParam, &r)) return FALSE;
  }
  if (result) *result = r;
  return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG* msg) {
  // The filter just feeds the tooltip; this returns FALSE so the message still goes to its window.
  if (m_nFlags & WF_TOOLTIPS) FilterToolTipMessage(msg);
  return FALSE;
}

BOOL AfxPreTranslateMessage(MSG* msg) {
  // Asks the target window first and then its ancestors; the first object to return TRUE ends the
  // walk and keeps the message from being dispatched.
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    if (CWnd* w = CWnd::FromHandlePermanent(h))
      if (w->PreTranslateMessage(msg)) return TRUE;
    // Stops at the first window that is not a child. For a popup, GetParent would give the owner,
    // which should not see the dialog's messages.
    if (!(GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) break;
  }
  return FALSE;
}

BOOL AfxPumpMessage() {
  // The pointer's messages reach windows past the queue; they meet PreTranslateMessage all the same.
  static thread_local const bool looking = (ovw::set_loop_pretranslate(AfxPreTranslateMessage), true);
  (void)looking;
  MSG m;
  if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) return FALSE;
  if (m.message == WM_QUIT) {
    // Posted again so the enclosing loops also see the quit. FALSE thus means either an empty
    // queue or a quit, and RunModalLoop peeks for WM_QUIT to tell which.
    PostQuitMessage(int(m.wParam));
    return FALSE;
  }
  if (!AfxPreTranslateMessage(&m)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return TRUE;
}

// ---- Tooltips --------------------------------------------------------------------------------------

BOOL CWnd::EnableToolTips(BOOL enable) {
  if (!enable) {
    m_nFlags &= ~UINT(WF_TOOLTIPS);
    // The control is switched off but kept, so enabling again does not create another one.
    if (m_pToolTip && m_pToolTip->m_hWnd) m_pToolTip->Activate(FALSE);
    return TRUE;
  }
  if (!m_pToolTip) {
    m_pToolTip = new CToolTipCtrl;
    if (!m_pToolTip->Create(this)) {
      delete m_pToolTip;
      m_pToolTip = nullptr;
      return FALSE;
    }
  }
  m_pToolTip->Activate(TRUE);
  // Set once the control exists, so PreTranslateMessage does not start filtering after a failed
  // creation.
  m_nFlags |= WF_TOOLTIPS;
  return TRUE;
}

INT_PTR CWnd::OnToolHitTest(CPoint point, TOOLINFOW* info) const {
  // The visible child window under the point is the tool; its text is asked of this window.
  HWND child = ::ChildWindowFromPoint(m_hWnd, point);
  if (!child || child == m_hWnd || !::IsWindowVisible(child)) return -1;
  if (info) {
    info->hwnd = m_hWnd;
    // The child's handle serves as the tool id; FilterToolTipMessage reads it back as a window.
    info->uId = reinterpret_cast<UINT_PTR>(child);
    info->uFlags |= TTF_IDISHWND;
    info->lpszText = LPSTR_TEXTCALLBACKW;
  }
  // The caller takes a negative number as "no tool", so a child whose control id is -1 gets no
  // tooltip.
  return ::GetDlgCtrlID(child);
}

BOOL CWnd::FilterToolTipMessage(MSG* msg) {
  if (!m_pToolTip || !m_pToolTip->m_hWnd) return FALSE;
  if (msg->message != WM_MOUSEMOVE && msg->message != WM_LBUTTONDOWN && msg->message != WM_RBUTTONDOWN) return FALSE;
  if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
  // The casts to short keep the sign, since a captured pointer can be left of or above the window.
  // The point is then moved from the receiving window to this one through screen coordinates.
  POINT p{short(LOWORD(msg->lParam)), short(HIWORD(msg->lParam))};
  ::ClientToScreen(msg->hwnd, &p);
  ::ScreenToClient(m_hWnd, &p);
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  INT_PTR hit = OnToolHitTest(CPoint(p), &ti);
  HWND tool = hit >= 0 ? reinterpret_cast<HWND>(ti.uId) : nullptr;
  // Just the child under the pointer is registered. On a change the old tool is removed by the
  // window and id it was added with, and then the new one is added.
  if (tool != m_hWndLastTool) {
    if (m_hWndLastTool) {
      TOOLINFOW old{};
      old.cbSize = sizeof old;
      old.hwnd = m_hWnd;
      old.uId = reinterpret_cast<UINT_PTR>(m_hWndLastTool);
      m_pToolTip->DelTool(old);
    }
    if (tool) m_pToolTip->AddTool(ti);
    m_hWndLastTool = tool;
  }
  // A copy is relayed, so the caller's message stays as it was for normal dispatch.
  MSG relay = *msg;
  m_pToolTip->RelayEvent(&relay);
  return FALSE;
}

// ---- Modal loops -----------------------------------------------------------------------------------

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

void CWnd::EndModalLoop(int result) {
  m_nModalResult = result;
  if (m_nFlags & WF_CONTINUEMODAL) {
    m_nFlags &= ~UINT(WF_CONTINUEMODAL);
    // Gives the loop a message to pump, so that it comes round and tests the cleared flag.
    PostMessage(WM_NULL);
  }
}

int CWnd::RunModalLoop(DWORD) {
  // Copied because the window may be destroyed inside the loop, which clears m_hWnd. The object
  // itself must outlive the call, as its flags and result are read at the end.
  HWND self = m_hWnd;
  m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
  ovw::script_modal_enter(self);
  bool shown = false;
  while (IsWindow(self) && ContinueModal()) {
    if (AfxPumpMessage()) continue;
    MSG peek;
    // Reached when the pump returned FALSE; a waiting WM_QUIT ends the dialog with -1 and stays in
    // the queue for the outer loop.
    if (PeekMessageW(&peek, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) {
      EndModalLoop(-1);
      break;
    }
    if (!shown) {
      // The dialog shows once everything it posted to itself has been handled.
      shown = true;
      ::ShowWindow(self, SW_SHOWNORMAL);
      continue;
    }
    if (ovw::script_modal_idle(self)) continue;
    // Nobody to answer: as a non-interactive run, the dialog is cancelled at once.
    ::SendMessageW(self, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(self, IDCANCEL)));
    // If the cancel handler did not end the loop, it is ended here with IDCANCEL, so an unattended
    // run cannot spin on.
    if (ContinueModal()) EndModalLoop(IDCANCEL);
  }
  ovw::script_modal_leave(self);
  m_nFlags &= ~UINT(WF_MODALLOOP | WF_CONTINUEMODAL);
  return m_nModalResult;
}

// ---- Window operations ------------------------------------------------------------------------------

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
// The result may be a temporary wrapper: use it at once and do not store it. A missing window
// gives null.
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }

void CWnd::GetWindowText(CString& out) const {
  int n = GetWindowTextLength();
  // One unit more than the reported length, for the terminator; the resize below cuts the buffer
  // to what was really copied.
  std::u16string buf(size_t(n) + 1, u'\0');
  int got = ::GetWindowTextW(m_hWnd, buf.data(), n + 1);
  buf.resize(size_t(got > 0 ? got : 0));
  out = CString(buf);
}

void CWnd::ScreenToClient(LPRECT rect) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::ClientToScreen(LPRECT rect) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&rect->left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&rect->right));
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  DWORD style = GetStyle();
  // Removal comes before addition, so a bit named in both ends up set. If nothing changes, FALSE
  // is returned and the window is not touched.
  DWORD now = (style & ~remove) | add;
  if (now == style) return FALSE;
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, LONG_PTR(now));
  // The caller's flags are joined with ones that hold size, position, z-order and activation, so
  // just the requested effect, such as a frame recalculation, takes place.
  if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }

CFont* CWnd::GetFont() const { return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))); }

void CWnd::SetFont(CFont* font, BOOL redraw) {
  // A null font makes the control go back to the system font.
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CDC* CWnd::GetDC() {
  HDC dc = ::GetDC(m_hWnd);
  return dc ? CDC::FromHandle(dc) : nullptr;
}

// Each DC taken with GetDC has to come back through here, on the same window.
int CWnd::ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
  HWND owner = ::GetActiveWindow();
  return MessageBoxW(owner, text, u"", type);
}

// Thrown as a pointer. AfxWndProc catches it, shows no further report for this type and frees it
// with Delete.
void AfxThrowUserException() { throw new CUserException; }

// ---- Menus -----------------------------------------------------------------------------------------

BOOL CMenu::Attach(HMENU menu) {
  // As with windows, one object holds one handle, and a second is refused until Detach.
  if (m_hMenu || !menu) return FALSE;
  m_hMenu = menu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU menu = m_hMenu;
  // From here on the caller is responsible for the menu handle.
  m_hMenu = nullptr;
  return menu;
}
