// Windows registered for the shell's change notifications, and the delivery of each notification
// to the windows whose folders hold its items.
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/send_timeout.h"
#include "win32/shell.h"
#include "win32/shlobj.h"
#include "win32/user.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Keeps a process-wide list of windows that want shell change messages and sends each change to
// those whose folders contain it. Registration copies the folders' item lists as bytes; delivery
// turns both changed items into absolute lists, splits them into items and looks for a registered
// folder as a prefix. The list and the id counter share one lock. Delivery collects its targets
// under that lock and sends after releasing it. SHGetSettings stands apart and reads one Explorer
// setting from the registry.
struct Registration {
  ULONG id;
  HWND window;
  LONG events;
  UINT message;
  std::vector<std::vector<BYTE>> folders;  // each folder's list without its terminator
  // Runs parallel to folders: entry n says whether folder n also covers the deeper levels.
  std::vector<bool> recursive;
};

std::mutex& registration_lock() {
  static std::mutex lock;
  return lock;
}
std::vector<Registration>& registrations() {
  static std::vector<Registration> all;
  return all;
}
// Starts at 1 because SHChangeNotifyRegister returns 0 for failure. Changed only under
// registration_lock.
ULONG g_nextId = 1;

std::vector<BYTE> bytes_of(LPCITEMIDLIST list) {
  if (!list) return {};
  // The size includes the two-byte terminator, which is dropped so that a folder's bytes can be a
  // prefix of its items' bytes. Null and an empty list both give an empty vector, so callers test
  // the pointer themselves.
  const UINT size = ILGetSize(list);
  const auto* b = reinterpret_cast<const BYTE*>(list);
  return std::vector<BYTE>(b, b + (size >= 2 ? size - 2 : 0));
}

// The items of a list in bytes, each with its size word.
std::vector<std::vector<BYTE>> items_of(const std::vector<BYTE>& list) {
  std::vector<std::vector<BYTE>> items;
  size_t at = 0;
  while (at + 2 <= list.size()) {
    // The size word is little-endian: bytes 0E 01 give 0x010E, or 270.
    const size_t cb = size_t(list[at]) | size_t(list[at + 1]) << 8;
    // A size below 2 would not move forward and one past the end would read outside the list.
    // Either stops the walk and keeps the items found so far.
    if (cb < 2 || at + cb > list.size()) break;
    items.emplace_back(list.begin() + long(at), list.begin() + long(at + cb));
    at += cb;
  }
  return items;
}

// The item lies inside the folder: directly, or anywhere below it when recursive.
bool inside(const std::vector<BYTE>& folder, bool recursive, const std::vector<BYTE>& item) {
  const auto f = items_of(folder), i = items_of(item);
  // A folder is not inside itself. With a folder of two items, a list of three is directly inside,
  // and a list of four counts only when recursive.
  if (i.size() <= f.size()) return false;
  if (!recursive && i.size() != f.size() + 1) return false;
  for (size_t n = 0; n < f.size(); ++n)
    if (f[n] != i[n]) return false;
  return true;
}

LPITEMIDLIST absolute_of(LPCVOID item, UINT flags) {
  if (!item) return nullptr;
  // Whatever the source, the result is a new list that the caller frees. Other item types give
  // null, which matches no folder.
  switch (flags & SHCNF_TYPE) {
    case SHCNF_IDLIST: return ILClone(static_cast<LPCITEMIDLIST>(item));
    case SHCNF_PATHW: {
      IShellFolder* desktop = nullptr;
      if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return nullptr;
      std::u16string path = static_cast<LPCWSTR>(item);
      LPITEMIDLIST list = nullptr;
      if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, path.data(), nullptr, &list, nullptr))) list = nullptr;
      desktop->Release();
      return list;
    }
    default: return nullptr;
  }
}

}  // namespace

ULONG SHChangeNotifyRegister(HWND window, int sources, LONG events, UINT message, int entries,
                             const SHChangeNotifyEntry* entry) {
  if (!window || !IsWindow(window) || !message || entries < 1 || !entry) return 0;
  // Refused because delivery here passes the lists straight in wParam.
  if (sources & SHCNRF_NewDelivery) return 0;
  Registration r{0, window, events, message, {}, {}};
  for (int n = 0; n < entries; ++n) {
    // The bytes are copied, so the registration does not depend on the caller's lists after this
    // call.
    r.folders.push_back(bytes_of(entry[n].pidl));
    r.recursive.push_back(entry[n].fRecursive != FALSE);
  }
  std::lock_guard<std::mutex> hold(registration_lock());
  // The id is taken and the entry added under one lock, so two threads cannot get the same number.
  r.id = g_nextId++;
  registrations().push_back(std::move(r));
  return registrations().back().id;
}

BOOL SHChangeNotifyDeregister(ULONG id) {
  std::lock_guard<std::mutex> hold(registration_lock());
  auto& all = registrations();
  for (auto it = all.begin(); it != all.end(); ++it)
    if (it->id == id) {
      all.erase(it);
      return TRUE;
    }
  return FALSE;
}

namespace ovw {

void deliver_change_notice(LONG event, UINT flags, LPCVOID item1, LPCVOID item2) {
  struct Target {
    HWND window;
    UINT message;
  };
  // Resolved once, before the lock is taken, as parsing a path calls into the desktop folder.
  LPITEMIDLIST lists[2] = {absolute_of(item1, flags), absolute_of(item2, flags)};
  const std::vector<BYTE> a = bytes_of(lists[0]), b = bytes_of(lists[1]);
  std::vector<Target> targets;
  {
    std::lock_guard<std::mutex> hold(registration_lock());
    for (const Registration& r : registrations()) {
      if (!(r.events & event)) continue;
      bool hit = false;
      // Stops at the first matching folder, so a registration gets one message even when several
      // of its folders match.
      for (size_t n = 0; n < r.folders.size() && !hit; ++n)
        hit = (lists[0] && inside(r.folders[n], r.recursive[n], a)) || (lists[1] && inside(r.folders[n], r.recursive[n], b));
      if (hit) targets.push_back({r.window, r.message});
    }
  }
  // Sent outside the lock: a window told may register or deregister.
  for (const Target& t : targets) {
    // The window may have been destroyed since the targets were collected.
    if (!IsWindow(t.window)) continue;
    DWORD_PTR answer = 0;
    // wParam points at the local array, so the lists are valid only while the message is handled.
    // The send waits for the answer, at most 5000 ms a window, and the lists are freed after the
    // last one.
    SendMessageTimeoutW(t.window, t.message, reinterpret_cast<WPARAM>(lists), LPARAM(event), SMTO_ABORTIFHUNG, 5000, &answer);
  }
  ILFree(lists[0]);
  ILFree(lists[1]);
}

}  // namespace ovw

void SHGetSettings(LPSHELLFLAGSTATE state, DWORD mask) {
  if (!state) return;
  if (mask & SSF_SHOWALLOBJECTS) {
    DWORD hidden = 2, type = 0, size = sizeof hidden;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", 0, KEY_READ,
                      &key) == ERROR_SUCCESS) {
      // A value of another type may already have overwritten hidden, so the default is put back.
      if (RegQueryValueExW(key, u"Hidden", nullptr, &type, reinterpret_cast<LPBYTE>(&hidden), &size) != ERROR_SUCCESS ||
          type != REG_DWORD)
        hidden = 2;
      RegCloseKey(key);
    }
    state->fShowAllObjects = hidden == 1;
  }
}
