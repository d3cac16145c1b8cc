// The global atom table and the last active pop-up of a window.
#include "win32/global_atoms.h"
#include "other_process_windows.h"
#include "win32/text.h"
#include "win32/user.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <mutex>
#include <string>

namespace {
// Keeps counted names under numbers from 0xC000 to 0xFFFF, shared between processes through a file
// in the desktop's folder, and finds a window's active pop-up. Each atom call goes through
// with_table, which loads the file into a SharedTable, runs the operation on the map and lets the
// destructor write back what changed. If the file cannot be opened or locked, the same operation
// runs on a table private to the process.
struct Atom {
  std::u16string text;
  int count = 0;
};
using Table = std::map<ATOM, Atom>;

std::mutex& atoms_lock() {
  // Never deleted, so it still works while static objects are being destroyed at exit.
  static auto* m = new std::mutex;
  return *m;
}
// The process's own table, for when the desktop's cannot be had.
Table& local_atoms() {
  static auto* a = new Table;
  return *a;
}

// The desktop's table, shared by the user's processes on it: a file of "atom count text" lines,
// read and written whole under an exclusive lock of the file.
class SharedTable {
 public:
  SharedTable() {
    const std::string folder = ovw::desktop_folder();
    if (folder.empty()) return;
    m_fd = ::open((folder + "/atoms").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) return;
    // Waits until other holders let go. The lock is held from this read to the write in the
    // destructor, so no other process's update falls between them.
    if (::flock(m_fd, LOCK_EX) != 0) {
      ::close(m_fd);
      // A negative descriptor is what usable() reports as no shared table.
      m_fd = -1;
      return;
    }
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      unsigned atom = 0;
      int count = 0;
      if (!(fields >> atom >> count) || atom < 0xC000 || atom > 0xFFFF || count <= 0) continue;
      std::string text;
      std::getline(fields, text);
      // Only the separating space is removed, so a text that itself starts with a space keeps it.
      if (!text.empty() && text[0] == ' ') text.erase(0, 1);
      m_table[ATOM(atom)] = Atom{utf8_to_utf16(text), count};
    }
  }
  ~SharedTable() {
    if (m_fd < 0) return;
    // Lookups leave the file as it was; only an operation that called changed() rewrites it.
    if (m_changed) {
      std::string out;
      for (const auto& [atom, entry] : m_table)
        out += std::to_string(atom) + " " + std::to_string(entry.count) + " " + utf16_to_utf8(entry.text) + "\n";
      if (::ftruncate(m_fd, 0) == 0 && ::lseek(m_fd, 0, SEEK_SET) == 0) {
        size_t done = 0;
        // A write may take only part of the bytes, so the rest is offered again.
        while (done < out.size()) {
          const ssize_t n = ::write(m_fd, out.data() + done, out.size() - done);
          if (n <= 0) break;
          done += size_t(n);
        }
      }
    }
    ::close(m_fd);  // gives the lock back
  }
  // A copy would close the same descriptor a second time.
  SharedTable(const SharedTable&) = delete;
  SharedTable& operator=(const SharedTable&) = delete;
  bool usable() const { return m_fd >= 0; }
  Table& table() { return m_table; }
  void changed() { m_changed = true; }

 private:
  int m_fd = -1;
  bool m_changed = false;
  Table m_table;
};

ATOM find(Table& atoms, LPCWSTR text) {
  // The comparison ignores case, so "Foo" and "foo" share one atom, which keeps the spelling first
  // added.
  for (auto& [atom, entry] : atoms)
    if (lstrcmpiW(entry.text.c_str(), text) == 0) return atom;
  return 0;
}

// Runs the operation on the desktop's table, or on the process's own when there is none.
template <class Op>
auto with_table(Op op) {
  // Declared before the shared table and so released after it, once the file is written and
  // closed. It also guards the process's own table.
  std::lock_guard<std::mutex> hold(atoms_lock());
  SharedTable shared;
  if (shared.usable()) return op(shared.table(), [&] { shared.changed(); });
  return op(local_atoms(), [] {});
}
}  // namespace

ATOM GlobalAddAtomW(LPCWSTR text) {
  if (!text || !*text || lstrlenW(text) > 255) return 0;
  return with_table([&](Table& atoms, auto changed) -> ATOM {
    if (ATOM atom = find(atoms, text)) {
      ++atoms[atom].count;
      changed();
      return atom;
    }
    // Takes the lowest free number: with 0xC000 and 0xC002 in use, the next new text gets 0xC001.
    for (unsigned a = 0xC000; a <= 0xFFFF; ++a) {
      if (atoms.count(ATOM(a))) continue;
      atoms[ATOM(a)] = Atom{text, 1};
      changed();
      return ATOM(a);
    }
    return 0;
  });
}

ATOM GlobalFindAtomW(LPCWSTR text) {
  if (!text || !*text) return 0;
  return with_table([&](Table& atoms, auto) { return find(atoms, text); });
}

UINT GlobalGetAtomNameW(ATOM atom, LPWSTR buffer, int size) {
  return with_table([&](Table& atoms, auto) -> UINT {
    auto it = atoms.find(atom);
    if (it == atoms.end() || !buffer || size <= 0) return 0;
    lstrcpynW(buffer, it->second.text.c_str(), size);
    return UINT(lstrlenW(buffer));
  });
}

ATOM GlobalDeleteAtom(ATOM atom) {
  return with_table([&](Table& atoms, auto changed) -> ATOM {
    auto it = atoms.find(atom);
    if (it == atoms.end()) return atom;
    // A text added twice survives the first delete with a count of 1 and goes with the second.
    if (--it->second.count <= 0) atoms.erase(it);
    changed();
    return 0;
  });
}

// Picks the highest visible, enabled window owned directly by this one, or the window itself when
// there is none.
HWND GetLastActivePopup(HWND window) {
  if (!IsWindow(window)) return nullptr;
  // Top-level windows come highest first.
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w != window && GetWindow(w, GW_OWNER) == window && IsWindowVisible(w) && IsWindowEnabled(w)) return w;
  return window;
}
