// Per-thread message queues: sent and posted messages, the quit flag, timers on the stand-in's
// clock, paint requests, and the waits that combine them with kernel objects. Queue state lives
// under the kernel's lock so that every wait goes through the one clock.
#include "user_internal.h"
#include "other_process_windows.h"

#include "kernel/kernel_internal.h"
#include "win32/clock.h"
#include "win32/global_atoms.h"
#include "win32/send_timeout.h"
#include "win32/type_ahead.h"
#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <unordered_map>

namespace ovw::user {
namespace {

std::unordered_map<DWORD, std::shared_ptr<Queue>>& queues() {
  static auto* m = new std::unordered_map<DWORD, std::shared_ptr<Queue>>;  // under the kernel lock
  return *m;
}

// Each queue's input event lets MsgWaitForMultipleObjects wait for input and kernel objects in one
// kernel wait. Made on first use by the waiting thread; signalled outside the kernel lock.
struct QueueEvents {
  std::mutex mu;
  std::unordered_map<DWORD, HANDLE> events;
};
QueueEvents& queue_events() {
  static auto* q = new QueueEvents;
  return *q;
}

void signal_input_event(DWORD tid) {
  HANDLE ev = nullptr;
  {
    std::lock_guard<std::mutex> g(queue_events().mu);
    auto it = queue_events().events.find(tid);
    if (it != queue_events().events.end()) ev = it->second;
  }
  if (ev) SetEvent(ev);
}

// Ends a thread's queue: messages sent to it and not yet taken complete with 0, so no sender waits
// for a thread that is gone.
struct QueueHolder {
  std::shared_ptr<Queue> q;
  ~QueueHolder() {
    if (!q) return;
    HANDLE ev = nullptr;
    {
      std::lock_guard<std::mutex> lk(kernel_lock());
      q->alive = false;
      for (auto& sm : q->sent) {
        sm->done = true;
        if (sm->sender) sm->sender->cv.notify_all();
      }
      q->sent.clear();
      queues().erase(q->tid);
    }
    {
      std::lock_guard<std::mutex> g(queue_events().mu);
      auto it = queue_events().events.find(q->tid);
      if (it != queue_events().events.end()) {
        ev = it->second;
        queue_events().events.erase(it);
      }
    }
    if (ev) CloseHandle(ev);
    forget_thread_windows(q->tid);
  }
};
thread_local QueueHolder t_queue;

uint64_t g_timerIds = 0;  // under the kernel lock

bool msg_in_range(UINT msg, UINT lo, UINT hi) {
  if (lo == 0 && hi == 0) return true;
  if (hi < lo) return msg >= lo || msg <= hi;
  return msg >= lo && msg <= hi;
}

// Whether a message for `target` passes a window filter (null: all; -1: thread messages only).
bool hwnd_passes(HWND target, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return target == nullptr;
  return target == filter || IsChild(filter, target);
}

DWORD now32() { return DWORD(clock_now_ms()); }

// A window of this thread that waits for WM_PAINT, parents before children.
HWND paint_candidate(DWORD tid, HWND filter) {
  WmGuard g(wm_lock());
  for (HWND h : all_windows()) {
    auto w = get_window(h);
    // A window with redrawing switched off keeps its update area until it is switched on again.
    if (!w || w->threadId != tid || !w->needsPaint || w->destroying || !w->redraw) continue;
    if (!IsWindowVisible(h)) continue;
    if (filter && filter != reinterpret_cast<HWND>(-1) && h != filter && !IsChild(filter, h)) continue;
    if (filter == reinterpret_cast<HWND>(-1)) continue;
    return h;
  }
  return nullptr;
}

// Under the kernel lock: the earliest timer of the queue that passes the filter.
Timer* next_timer(Queue& q, HWND filter) {
  Timer* best = nullptr;
  for (auto& t : q.timers) {
    if (!hwnd_passes(t.hwnd, filter)) continue;
    if (!best || t.due < best->due) best = &t;
  }
  return best;
}

enum class Fetch { Got, None };

std::atomic<TypeAheadSource> g_typeAhead{nullptr};

// Keys pressed while the thread was busy, posted when it finds its queue empty (true: some were).
bool type_ahead_posted() {
  thread_local bool asking = false;
  const TypeAheadSource source = g_typeAhead.load();
  if (!source || asking) return false;
  asking = true;
  const bool posted = source();
  asking = false;
  return posted;
}

// One look at the queue in the platform's order: sent messages are handled first, then posted
// messages, the quit flag, paint requests and due timers.
Fetch fetch(Queue& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
  process_sent_messages();
  {
    std::lock_guard<std::mutex> lk(kernel_lock());
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
      if (!hwnd_passes(it->hwnd, filter) || !msg_in_range(it->message, lo, hi)) continue;
      *out = *it;
      if (remove) q.posted.erase(it);
      q.last = *out;
      return Fetch::Got;
    }
    if (q.quit && (!filter || filter == reinterpret_cast<HWND>(-1))) {
      *out = MSG{nullptr, WM_QUIT, WPARAM(q.quitCode), 0, now32(), {0, 0}};
      if (remove) q.quit = false;
      return Fetch::Got;
    }
  }
  if (msg_in_range(WM_PAINT, lo, hi)) {
    if (HWND p = paint_candidate(q.tid, filter)) {
      *out = MSG{p, WM_PAINT, 0, 0, now32(), {0, 0}};
      return Fetch::Got;  // stays until the window is validated
    }
  }
  if (msg_in_range(WM_TIMER, lo, hi)) {
    std::lock_guard<std::mutex> lk(kernel_lock());
    uint64_t now = clock_now_ms();
    Timer* t = next_timer(q, filter);
    if (t && t->due <= now) {
      *out = MSG{t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc), DWORD(now), {0, 0}};
      if (remove) t->due = now + t->elapse;
      q.last = *out;
      return Fetch::Got;
    }
  }
  return Fetch::None;
}

// Blocks until something arrives for the queue or its next timer falls due (in test mode the clock
// moves to that timer at once).
void wait_for_input(Queue& q, HWND filter, uint64_t seen) {
  std::unique_lock<std::mutex> lk(kernel_lock());
  Timer* t = next_timer(q, filter);
  uint64_t deadline = t ? t->due : kNoDeadline;
  clock_wait(lk, q.cv, deadline, [&] { return q.changes != seen || !q.sent.empty(); });
}

bool peek_or_get(MSG* msg, HWND filter, UINT lo, UINT hi, bool remove, bool wait) {
  Queue& q = current_queue();
  if (filter && filter != reinterpret_cast<HWND>(-1) && !IsWindow(filter)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard<std::mutex> lk(kernel_lock());
      seen = q.changes;
    }
    if (fetch(q, msg, filter, lo, hi, remove) == Fetch::Got) {
      get_message_hooks(msg, remove);
      return true;
    }
    if (type_ahead_posted()) continue;
    // A loop taking any message is the thread's own loop: the scriptable user may act now.
    if (remove && !filter && lo == 0 && hi == 0 && script_thread_idle()) continue;
    if (!wait) return false;
    wait_for_input(q, filter, seen);
  }
}

}  // namespace

DWORD current_tid() { return current_thread_id(); }

Queue& current_queue() {
  if (!t_queue.q) {
    auto q = std::make_shared<Queue>();
    q->tid = current_tid();
    std::lock_guard<std::mutex> lk(kernel_lock());
    queues()[q->tid] = q;
    t_queue.q = q;
  }
  return *t_queue.q;
}

std::shared_ptr<Queue> queue_of_thread(DWORD tid) {
  std::lock_guard<std::mutex> lk(kernel_lock());
  auto it = queues().find(tid);
  return it == queues().end() ? nullptr : it->second;
}

void wake_thread(DWORD tid) {
  {
    std::lock_guard<std::mutex> lk(kernel_lock());
    auto it = queues().find(tid);
    if (it == queues().end()) return;
    ++it->second->changes;
    it->second->cv.notify_all();
  }
  signal_input_event(tid);
}

void process_sent_messages() {
  Queue& q = current_queue();
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    {
      std::lock_guard<std::mutex> lk(kernel_lock());
      if (q.sent.empty()) return;
      sm = q.sent.front();
      q.sent.pop_front();
      ++q.inSend;
    }
    LRESULT r = IsWindow(sm->hwnd) ? deliver_sent(sm->hwnd, sm->msg, sm->wp, sm->lp, false) : 0;
    {
      std::lock_guard<std::mutex> lk(kernel_lock());
      --q.inSend;
      sm->result = r;
      sm->done = true;
      if (sm->sender) sm->sender->cv.notify_all();
    }
  }
}

void drop_window_timers(HWND hwnd, DWORD tid) {
  std::lock_guard<std::mutex> lk(kernel_lock());
  auto it = queues().find(tid);
  if (it == queues().end()) return;
  auto& v = it->second->timers;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Timer& t) { return t.hwnd == hwnd; }), v.end());
  auto& p = it->second->posted;
  p.erase(std::remove_if(p.begin(), p.end(), [&](const MSG& m) { return m.hwnd == hwnd; }), p.end());
}

// ---- Atoms ------------------------------------------------------------------------------------
namespace {
struct AtomTable {
  std::mutex mu;
  std::map<std::u16string, ATOM> byName;  // upper-cased
  std::map<ATOM, std::u16string> names;
  ATOM next = 0xC000;
};
AtomTable& atoms() {
  static auto* t = new AtomTable;
  return *t;
}
}  // namespace

ATOM atom_for(std::u16string_view name, bool create) {
  if (name.empty()) return 0;
  std::u16string key(name);
  CharUpperBuffW(key.data(), DWORD(key.size()));
  AtomTable& t = atoms();
  std::lock_guard<std::mutex> g(t.mu);
  auto it = t.byName.find(key);
  if (it != t.byName.end()) return it->second;
  if (!create || t.next == 0xFFFF) return 0;
  ATOM a = t.next++;
  t.byName[key] = a;
  t.names[a] = std::u16string(name);
  return a;
}

std::u16string atom_name(ATOM atom) {
  AtomTable& t = atoms();
  std::lock_guard<std::mutex> g(t.mu);
  auto it = t.names.find(atom);
  if (it != t.names.end()) return it->second;
  return u"#" + utf8_to_utf16(std::to_string(atom));
}

}  // namespace ovw::user

void ovw::set_type_ahead_source(TypeAheadSource source) { user::g_typeAhead = source; }

using namespace ovw;
using namespace ovw::user;

// A registered message has one number for every process of the desktop, so that one process can
// post it to another's window: the desktop's atom table numbers it (once per process and name; the
// entry is never given back), the process's own table when there is none.
UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  static std::mutex* lock = new std::mutex;
  static auto* registered = new std::map<std::u16string, UINT>;
  std::u16string key(name);
  CharUpperBuffW(key.data(), DWORD(key.size()));
  std::lock_guard<std::mutex> hold(*lock);
  auto it = registered->find(key);
  if (it != registered->end()) return it->second;
  UINT message = GlobalAddAtomW(name);
  if (!message) message = atom_for(name, true);
  if (message) (*registered)[key] = message;
  return message;
}

// ---- Sending and posting ----------------------------------------------------------------------

// A message to one window; another thread's answer is waited for until the deadline (clock
// milliseconds), after which a message that thread has not taken yet is withdrawn and *timedOut
// is set.
static LRESULT send_to(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, uint64_t deadline, bool* timedOut);

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND t : top_level_windows()) SendMessageW(t, msg, wParam, lParam);
    return 0;
  }
  bool timedOut = false;
  return send_to(hwnd, msg, wParam, lParam, kNoDeadline, &timedOut);
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeout, DWORD_PTR* result) {
  if (result) *result = 0;
  if (hwnd == HWND_BROADCAST) {
    for (HWND t : top_level_windows()) SendMessageTimeoutW(t, msg, wParam, lParam, 0, timeout, nullptr);
    return TRUE;
  }
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool timedOut = false;
  const LRESULT answer = send_to(hwnd, msg, wParam, lParam, clock_now_ms() + timeout, &timedOut);
  if (timedOut) {
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  if (result) *result = DWORD_PTR(answer);
  return TRUE;
}

static LRESULT send_to(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, uint64_t deadline, bool* timedOut) {
  auto w = checked_window(hwnd);
  if (!w) return 0;
  DWORD tid = w->threadId;
  w.reset();
  Queue& me = current_queue();
  if (tid == me.tid) return deliver_sent(hwnd, msg, wParam, lParam, true);

  // Another thread's window: the message waits in that thread's queue until the thread takes it;
  // meanwhile this thread still answers messages sent to it, so two threads sending to each other
  // never lock up.
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wp = wParam;
  sm->lp = lParam;
  sm->sender = &me;
  sm->senderHold = t_queue.q;
  {
    std::lock_guard<std::mutex> lk(kernel_lock());
    auto it = queues().find(tid);
    if (it == queues().end() || !it->second->alive) return 0;
    it->second->sent.push_back(sm);
    ++it->second->changes;
    it->second->cv.notify_all();
  }
  signal_input_event(tid);
  for (;;) {
    process_sent_messages();
    std::unique_lock<std::mutex> lk(kernel_lock());
    if (sm->done) break;
    if (!me.sent.empty()) continue;
    clock_wait(lk, me.cv, deadline, [&] { return sm->done || !me.sent.empty(); });
    if (sm->done) break;
    if (me.sent.empty() && deadline != kNoDeadline && clock_now_ms() >= deadline) {
      // A message the receiver has not taken yet is withdrawn, so it never arrives late; one it
      // is already handling is waited for, since it has been delivered.
      auto target = queues().find(tid);
      if (target != queues().end()) {
        auto& waiting = target->second->sent;
        auto mine = std::find(waiting.begin(), waiting.end(), sm);
        if (mine != waiting.end()) {
          waiting.erase(mine);
          *timedOut = true;
          return 0;
        }
      }
      if (sm->done) break;
      deadline = kNoDeadline;
    }
  }
  LRESULT r = sm->result;
  sm->senderHold.reset();
  return r;
}

// A message to a window of this thread is handed over at once; one to another thread's window waits
// in that thread's queue with the sent messages, and nobody waits for its answer.
void ovw::user::send_notify(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = checked_window(hwnd);
  if (!w) return;
  const DWORD tid = w->threadId;
  w.reset();
  if (tid == current_tid()) {
    deliver_sent(hwnd, msg, wParam, lParam, true);
    return;
  }
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wp = wParam;
  sm->lp = lParam;
  {
    std::lock_guard<std::mutex> lk(kernel_lock());
    auto it = queues().find(tid);
    if (it == queues().end() || !it->second->alive) return;
    it->second->sent.push_back(sm);
    ++it->second->changes;
    it->second->cv.notify_all();
  }
  signal_input_event(tid);
}

static BOOL post_to(DWORD tid, const MSG& m) {
  {
    std::lock_guard<std::mutex> lk(kernel_lock());
    auto it = queues().find(tid);
    if (it == queues().end() || !it->second->alive) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return FALSE;
    }
    it->second->posted.push_back(m);
    ++it->second->changes;
    it->second->cv.notify_all();
  }
  signal_input_event(tid);
  return TRUE;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  POINT pt{};
  GetCursorPos(&pt);
  if (hwnd == HWND_BROADCAST) {
    for (HWND t : top_level_windows()) PostMessageW(t, msg, wParam, lParam);
    return TRUE;
  }
  if (!hwnd) return PostThreadMessageW(current_tid(), msg, wParam, lParam);
  if (is_other_process_window(hwnd)) return post_to_other_process_window(hwnd, msg, wParam, lParam) ? TRUE : FALSE;
  auto w = checked_window(hwnd);
  if (!w) return FALSE;
  return post_to(w->threadId, MSG{hwnd, msg, wParam, lParam, now32(), pt});
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  POINT pt{};
  GetCursorPos(&pt);
  return post_to(threadId, MSG{nullptr, msg, wParam, lParam, now32(), pt});
}

void PostQuitMessage(int exitCode) {
  Queue& q = current_queue();
  std::lock_guard<std::mutex> lk(kernel_lock());
  q.quit = true;
  q.quitCode = exitCode;
  ++q.changes;
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!peek_or_get(msg, hwnd, filterMin, filterMax, true, true)) return -1;
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  MSG tmp;
  return peek_or_get(msg ? msg : &tmp, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, false);
}

BOOL WaitMessage() {
  Queue& q = current_queue();
  MSG m;
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard<std::mutex> lk(kernel_lock());
      seen = q.changes;
    }
    if (fetch(q, &m, nullptr, 0, 0, false) == Fetch::Got) return TRUE;
    wait_for_input(q, nullptr, seen);
  }
}

DWORD GetQueueStatus(UINT flags) {
  Queue& q = current_queue();
  DWORD bits = 0;
  {
    std::lock_guard<std::mutex> lk(kernel_lock());
    for (auto& m : q.posted) {
      if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) bits |= QS_KEY;
      else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) bits |= QS_MOUSEBUTTON;
      else bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    }
    if (q.quit) bits |= QS_POSTMESSAGE;
    if (!q.sent.empty()) bits |= QS_SENDMESSAGE;
    uint64_t now = clock_now_ms();
    for (auto& t : q.timers)
      if (t.due <= now) bits |= QS_TIMER;
  }
  if (paint_candidate(q.tid, nullptr)) bits |= QS_PAINT;
  bits &= flags;
  return MAKELONG(bits, bits);
}

namespace {
// Whether the queue holds input of the kinds in the mask now.
bool has_input(Queue& q, DWORD mask) { return (HIWORD(GetQueueStatus(mask | QS_SENDMESSAGE)) & (mask | QS_SENDMESSAGE)) != 0; }
}  // namespace

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags) {
  if (count >= MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  Queue& q = current_queue();
  HANDLE ev;
  {
    std::lock_guard<std::mutex> g(queue_events().mu);
    HANDLE& e = queue_events().events[q.tid];
    if (!e) e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ev = e;
  }
  uint64_t start = clock_now_ms();
  bool waitAll = (flags & MWMO_WAITALL) != 0;
  if (waitAll && count) {
    // All objects first, then input.
    DWORD r = WaitForMultipleObjects(count, handles, TRUE, milliseconds);
    if (r == WAIT_TIMEOUT || r == WAIT_FAILED) return r;
  }
  for (;;) {
    // Messages sent to this thread count as input; the caller takes them with PeekMessage.
    if (has_input(q, wakeMask)) return WAIT_OBJECT_0 + count;
    uint64_t now = clock_now_ms();
    uint64_t left = milliseconds == INFINITE ? UINT64_MAX : (now - start >= milliseconds ? 0 : milliseconds - (now - start));
    if (wakeMask & QS_TIMER) {
      std::lock_guard<std::mutex> lk(kernel_lock());
      if (Timer* t = next_timer(q, nullptr)) left = std::min<uint64_t>(left, t->due > now ? t->due - now : 0);
    }
    std::vector<HANDLE> hs;
    if (!waitAll) hs.assign(handles, handles + count);
    hs.push_back(ev);
    DWORD r = WaitForMultipleObjects(DWORD(hs.size()), hs.data(), FALSE,
                                     left == UINT64_MAX ? INFINITE : DWORD(std::min<uint64_t>(left, 0xFFFFFFFEu)));
    if (r == WAIT_FAILED) return r;
    if (r == WAIT_TIMEOUT) {
      if (has_input(q, wakeMask)) return WAIT_OBJECT_0 + count;
      if (milliseconds != INFINITE && clock_now_ms() - start >= milliseconds) return WAIT_TIMEOUT;
      continue;
    }
    DWORD idx = r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + hs.size() ? r - WAIT_ABANDONED_0 : r - WAIT_OBJECT_0;
    if (idx + 1 < hs.size() || (!waitAll && idx < count)) return r;
    // The input event: loop to see whether the input is of a wanted kind.
  }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
  return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

BOOL InSendMessage() {
  Queue& q = current_queue();
  std::lock_guard<std::mutex> lk(kernel_lock());
  return q.inSend > 0;
}

LONG GetMessageTime() { return LONG(current_queue().last.time); }
DWORD GetMessagePos() {
  MSG& m = current_queue().last;
  WORD lo = WORD(m.pt.x & 0xFFFF), hi = WORD(m.pt.y & 0xFFFF);
  return DWORD(MAKELONG(lo, hi));
}

// ---- Translation and dispatch -----------------------------------------------------------------

namespace {
// The character a key gives with the current shift state, or 0.
WCHAR key_char(UINT vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return WCHAR(vk - 'A' + 1);
    return (shift != caps) ? WCHAR(vk) : WCHAR(vk - 'A' + 'a');
  }
  if (vk >= '0' && vk <= '9') {
    static const char shifted[] = ")!@#$%^&*(";
    return shift ? WCHAR(shifted[vk - '0']) : WCHAR(vk);
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return WCHAR('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return u'\r';
    case VK_TAB: return u'\t';
    case VK_BACK: return 8;
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return u'*';
    case VK_ADD: return u'+';
    case VK_SUBTRACT: return u'-';
    case VK_DECIMAL: return u'.';
    case VK_DIVIDE: return u'/';
    case 0xBA: return shift ? u':' : u';';
    case 0xBB: return shift ? u'+' : u'=';
    case 0xBC: return shift ? u'<' : u',';
    case 0xBD: return shift ? u'_' : u'-';
    case 0xBE: return shift ? u'>' : u'.';
    case 0xBF: return shift ? u'?' : u'/';
    case 0xC0: return shift ? u'~' : u'`';
    case 0xDB: return shift ? u'{' : u'[';
    case 0xDC: return shift ? u'|' : u'\\';
    case 0xDD: return shift ? u'}' : u']';
    case 0xDE: return shift ? u'"' : u'\'';
  }
  return 0;
}
}  // namespace

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_SHIFT) >= 0) {
    // F1 alone asks for help: the window with the key gets WM_KEYF1, which its default turns into WM_HELP.
    PostMessageW(msg->hwnd, WM_KEYF1, 0, 0);
    return TRUE;
  }
  WCHAR c = key_char(UINT(msg->wParam));
  if (!c) return FALSE;
  PostMessageW(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, c, msg->lParam);
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a procedure that a live timer names is called: a posted WM_TIMER cannot jump anywhere.
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    bool known = false;
    {
      Queue& q = current_queue();
      std::lock_guard<std::mutex> lk(kernel_lock());
      for (auto& t : q.timers)
        if (t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc) known = true;
    }
    if (known) proc(msg->hwnd, WM_TIMER, msg->wParam, now32());
    return 0;
  }
  if (!msg->hwnd) return 0;
  if (run_call_from_other_process(*msg)) return 0;
  auto w = checked_window(msg->hwnd);
  if (!w) return 0;
  if (w->threadId != current_tid()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  w.reset();
  LRESULT r = call_window_proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_PAINT) {
    // A window procedure that does not validate its window would be asked again for ever.
    ValidateRect(msg->hwnd, nullptr);
  }
  return r;
}

// ---- Timers -----------------------------------------------------------------------------------

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  DWORD tid;
  if (hwnd) {
    auto w = checked_window(hwnd);
    if (!w) return 0;
    tid = w->threadId;
  } else {
    tid = current_queue().tid;
  }
  elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
  std::lock_guard<std::mutex> lk(kernel_lock());
  auto it = queues().find(tid);
  if (it == queues().end()) return 0;
  Queue& q = *it->second;
  uint64_t due = clock_now_ms() + elapse;
  if (!hwnd) {
    // Thread timers get an id of their own unless an existing one is named.
    for (auto& t : q.timers)
      if (!t.hwnd && t.id == id && id) {
        t.elapse = elapse;
        t.due = due;
        t.proc = proc;
        return id;
      }
    do id = UINT_PTR(++g_timerIds + 0x7FFF); while (std::any_of(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return !t.hwnd && t.id == id; }));
  } else {
    for (auto& t : q.timers)
      if (t.hwnd == hwnd && t.id == id) {
        t.elapse = elapse;
        t.due = due;
        t.proc = proc;
        ++q.changes;
        q.cv.notify_all();
        return id ? id : 1;
      }
  }
  q.timers.push_back(Timer{hwnd, id, elapse, due, proc});
  ++q.changes;
  q.cv.notify_all();
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  DWORD tid;
  if (hwnd) {
    auto w = checked_window(hwnd);
    if (!w) return FALSE;
    tid = w->threadId;
  } else {
    tid = current_queue().tid;
  }
  std::lock_guard<std::mutex> lk(kernel_lock());
  auto it = queues().find(tid);
  if (it == queues().end()) return FALSE;
  auto& v = it->second->timers;
  auto t = std::find_if(v.begin(), v.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
  if (t == v.end()) return FALSE;
  v.erase(t);
  return TRUE;
}
