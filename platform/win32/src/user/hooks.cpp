// Hooks of a thread: window creation for a class library, sent messages before their window
// procedure, messages as the queue hands them out, and the pointer's messages.
#include "user_internal.h"

#include "win32/errors.h"

#include <atomic>
#include <vector>

using namespace ovw::user;

namespace {

struct Hook {
  HHOOK handle;
  int kind;
  HOOKPROC proc;
};

// Hooks are per thread: each thread's list, newest last.
thread_local std::vector<Hook> t_hooks;
std::atomic<uintptr_t> g_next{1};

bool supported(int kind) {
  return kind == WH_CBT || kind == WH_CALLWNDPROC || kind == WH_GETMESSAGE || kind == WH_MOUSE;
}

// The newest hook of a kind installed before position `below` (exclusive), or null.
const Hook* newest_below(int kind, size_t below) {
  for (size_t i = below; i-- > 0;)
    if (t_hooks[i].kind == kind) return &t_hooks[i];
  return nullptr;
}

}  // namespace

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (!supported(idHook) || !proc || (threadId && threadId != current_tid())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HHOOK h = reinterpret_cast<HHOOK>(g_next.fetch_add(1) << 4);
  t_hooks.push_back({h, idHook, proc});
  return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  for (auto it = t_hooks.begin(); it != t_hooks.end(); ++it)
    if (it->handle == hook) {
      t_hooks.erase(it);
      return TRUE;
    }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  // The next hook is the older one of the same kind; the chain ends with 0.
  for (size_t i = t_hooks.size(); i-- > 0;)
    if (t_hooks[i].handle == hook) {
      const Hook* next = newest_below(t_hooks[i].kind, i);
      if (!next) return 0;
      HOOKPROC proc = next->proc;  // the list may change while the hook runs
      return proc(code, wParam, lParam);
    }
  return 0;
}

namespace ovw::user {

LRESULT call_hooks(int kind, int code, WPARAM wParam, LPARAM lParam) {
  const Hook* newest = newest_below(kind, t_hooks.size());
  if (!newest) return 0;
  HOOKPROC proc = newest->proc;
  return proc(code, wParam, lParam);
}

LRESULT call_cbt_hooks(int code, WPARAM wParam, LPARAM lParam) { return call_hooks(WH_CBT, code, wParam, lParam); }

LRESULT deliver_sent(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool fromThisThread) {
  if (newest_below(WH_CALLWNDPROC, t_hooks.size())) {
    CWPSTRUCT cwp{lp, wp, msg, hwnd};
    call_hooks(WH_CALLWNDPROC, HC_ACTION, fromThisThread ? 1 : 0, reinterpret_cast<LPARAM>(&cwp));
  }
  return call_window_proc(hwnd, msg, wp, lp);
}

bool mouse_hooks_discard(const MSG& m, UINT hitTest) {
  if (!newest_below(WH_MOUSE, t_hooks.size())) return false;
  MOUSEHOOKSTRUCT mh{m.pt, m.hwnd, hitTest, 0};
  return call_hooks(WH_MOUSE, HC_ACTION, m.message, reinterpret_cast<LPARAM>(&mh)) != 0;
}

void get_message_hooks(MSG* m, bool removed) {
  if (!newest_below(WH_GETMESSAGE, t_hooks.size())) return;
  call_hooks(WH_GETMESSAGE, HC_ACTION, removed ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(m));
}

}  // namespace ovw::user
