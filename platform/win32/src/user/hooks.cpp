// Hooks of a thread: the CBT hook's window-creation event, through which a class library takes
// over a window before its first message.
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

}  // namespace

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (idHook != WH_CBT || !proc || (threadId && threadId != current_tid())) {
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
  // The next hook is the one installed before this one.
  for (size_t i = t_hooks.size(); i-- > 0;)
    if (t_hooks[i].handle == hook) {
      if (i == 0) return 0;
      Hook next = t_hooks[i - 1];
      return next.proc(code, wParam, lParam);
    }
  return 0;
}

namespace ovw::user {

LRESULT call_cbt_hooks(int code, WPARAM wParam, LPARAM lParam) {
  if (t_hooks.empty()) return 0;
  Hook newest = t_hooks.back();
  return newest.proc(code, wParam, lParam);
}

}  // namespace ovw::user
