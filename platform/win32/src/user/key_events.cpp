// The recorder behind keybd_event; the key's state follows each stroke.
#include "user/key_events.h"
#include "user/user_internal.h"

#include "win32/keyboard.h"

#include <mutex>

namespace {

// Records each synthetic key stroke and passes it on to at most one receiver. A stroke is logged,
// then the key's state is set, then the receiver runs, so it already sees the new state. One mutex
// guards both the log and the receiver pointer.
std::mutex g_lock;
std::vector<ovw::KeyEventRecord> g_events;
ovw::KeyReceiver g_receiver = nullptr;

}  // namespace

void keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, ULONG_PTR) {
  ovw::KeyReceiver receiver;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_events.push_back({virtualKey, scanCode, flags});
    // Copied so the call below runs unlocked; a receiver may then call key_events() without
    // deadlock.
    receiver = g_receiver;
  }
  ovw::user::key_state_set(virtualKey, (flags & KEYEVENTF_KEYUP) == 0);
  if (receiver) receiver(virtualKey, flags);
}

namespace ovw {

void set_key_receiver(KeyReceiver receiver) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_receiver = receiver;
}

std::vector<KeyEventRecord> key_events() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_events;
}

void key_events_clear() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_events.clear();
}

}  // namespace ovw
