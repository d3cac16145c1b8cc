// The global atom table and the last active pop-up of a window.
#include "win32/global_atoms.h"
#include "win32/text.h"
#include "win32/user.h"

#include <map>
#include <mutex>
#include <string>

namespace {
struct Atom {
  std::u16string text;
  int count = 0;
};

std::mutex& atoms_lock() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<ATOM, Atom>& atoms() {
  static auto* a = new std::map<ATOM, Atom>;
  return *a;
}

ATOM find(LPCWSTR text) {
  for (auto& [atom, entry] : atoms())
    if (lstrcmpiW(entry.text.c_str(), text) == 0) return atom;
  return 0;
}
}  // namespace

ATOM GlobalAddAtomW(LPCWSTR text) {
  if (!text || !*text || lstrlenW(text) > 255) return 0;
  std::lock_guard<std::mutex> hold(atoms_lock());
  if (ATOM atom = find(text)) {
    ++atoms()[atom].count;
    return atom;
  }
  for (unsigned a = 0xC000; a <= 0xFFFF; ++a) {
    if (atoms().count(ATOM(a))) continue;
    atoms()[ATOM(a)] = Atom{text, 1};
    return ATOM(a);
  }
  return 0;
}

ATOM GlobalFindAtomW(LPCWSTR text) {
  if (!text || !*text) return 0;
  std::lock_guard<std::mutex> hold(atoms_lock());
  return find(text);
}

UINT GlobalGetAtomNameW(ATOM atom, LPWSTR buffer, int size) {
  std::lock_guard<std::mutex> hold(atoms_lock());
  auto it = atoms().find(atom);
  if (it == atoms().end() || !buffer || size <= 0) return 0;
  lstrcpynW(buffer, it->second.text.c_str(), size);
  return UINT(lstrlenW(buffer));
}

ATOM GlobalDeleteAtom(ATOM atom) {
  std::lock_guard<std::mutex> hold(atoms_lock());
  auto it = atoms().find(atom);
  if (it == atoms().end()) return atom;
  if (--it->second.count <= 0) atoms().erase(it);
  return 0;
}

HWND GetLastActivePopup(HWND window) {
  if (!IsWindow(window)) return nullptr;
  // Top-level windows come highest first.
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w != window && GetWindow(w, GW_OWNER) == window && IsWindowVisible(w) && IsWindowEnabled(w)) return w;
  return window;
}
