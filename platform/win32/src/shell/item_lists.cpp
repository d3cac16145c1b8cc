/*
 * Allocates, measures, copies and joins item lists, and records change notifications. A list is a
 * run of items, each led by a 16-bit size that counts itself, and a zero size ends it; the
 * functions walk by these sizes with no other bound. Lists made here come from CoTaskMemAlloc and
 * go back through ILFree. SHChangeNotify stores a notice under a lock, then passes the caller's
 * pointers on to deliver_change_notice.
 */
#include "win32/shell.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

// Zero bytes still ask for one, so null can only mean that memory ran out.
LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }

void CoTaskMemFree(LPVOID block) { std::free(block); }

namespace {
const BYTE* bytes(LPCITEMIDLIST list) { return reinterpret_cast<const BYTE*>(list); }
USHORT item_size(const BYTE* p) {
  USHORT cb;
  std::memcpy(&cb, p, sizeof cb);  // items need not be aligned
  return cb;
}
}  // namespace

void ILFree(LPITEMIDLIST list) { CoTaskMemFree(list); }

// After the last item this returns the terminator, not null; null comes only when called on the
// terminator itself.
LPITEMIDLIST ILGetNext(LPCITEMIDLIST item) {
  if (!item) return nullptr;
  USHORT cb = item_size(bytes(item));
  if (cb == 0) return nullptr;
  return reinterpret_cast<LPITEMIDLIST>(const_cast<BYTE*>(bytes(item) + cb));
}

// Items of 4 and 6 bytes give 4 + 6 + 2 = 12, the terminator included.
UINT ILGetSize(LPCITEMIDLIST list) {
  if (!list) return 0;
  const BYTE* p = bytes(list);
  UINT size = 0;
  while (USHORT cb = item_size(p + size)) size += cb;
  return size + sizeof(USHORT);
}

LPITEMIDLIST ILClone(LPCITEMIDLIST list) {
  if (!list) return nullptr;
  UINT size = ILGetSize(list);
  auto* copy = static_cast<LPITEMIDLIST>(CoTaskMemAlloc(size));
  if (copy) std::memcpy(copy, list, size);
  return copy;
}

// For an empty list this is the list itself, that is its terminator.
LPITEMIDLIST ILFindLastID(LPCITEMIDLIST list) {
  if (!list) return nullptr;
  const BYTE* p = bytes(list);
  const BYTE* last = p;
  while (USHORT cb = item_size(p)) {
    last = p;
    p += cb;
  }
  return reinterpret_cast<LPITEMIDLIST>(const_cast<BYTE*>(last));
}

LPITEMIDLIST ILCombine(LPCITEMIDLIST first, LPCITEMIDLIST second) {
  if (!first && !second) return nullptr;
  // The first list loses its terminator and the second brings the final one: sizes 6 and 8 give 4
  // + 8 = 12 bytes.
  UINT a = first ? ILGetSize(first) - sizeof(USHORT) : 0;
  UINT b = second ? ILGetSize(second) : sizeof(USHORT);
  auto* list = static_cast<BYTE*>(CoTaskMemAlloc(a + b));
  if (!list) return nullptr;
  if (a) std::memcpy(list, first, a);
  if (second) {
    std::memcpy(list + a, second, b);
  } else {
    std::memset(list + a, 0, b);
  }
  return reinterpret_cast<LPITEMIDLIST>(list);
}

// ---- Change notifications -------------------------------------------------------------------------

namespace ovw {
void deliver_change_notice(LONG event, UINT flags, LPCVOID item1, LPCVOID item2);  // change_registrations.cpp
}

namespace {
std::mutex& notice_lock() {
  static std::mutex lock;
  return lock;
}
std::vector<ovw::ChangeNotice>& notices() {
  static std::vector<ovw::ChangeNotice> records;
  return records;
}
}  // namespace

void SHChangeNotify(LONG event, UINT flags, LPCVOID item1, LPCVOID item2) {
  ovw::ChangeNotice notice;
  notice.event = event;
  notice.flags = flags;
  auto take = [&](LPCVOID item, std::vector<BYTE>& list, std::u16string& path, DWORD_PTR& value) {
    if (!item) return;
    switch (flags & SHCNF_TYPE) {
      case SHCNF_IDLIST: {
        const auto* bytes = static_cast<const BYTE*>(item);
        list.assign(bytes, bytes + ILGetSize(static_cast<LPCITEMIDLIST>(item)));
        break;
      }
      case SHCNF_PATHW: path = static_cast<LPCWSTR>(item); break;
      // Only the pointer's value is kept for other kinds; what it points to is not copied.
      default: value = reinterpret_cast<DWORD_PTR>(item); break;
    }
  };
  take(item1, notice.list1, notice.path1, notice.value1);
  take(item2, notice.list2, notice.path2, notice.value2);
  {
    std::lock_guard<std::mutex> hold(notice_lock());
    notices().push_back(std::move(notice));
  }
  // Called with the lock released, so a receiver may itself notify or read the notices without a
  // deadlock.
  ovw::deliver_change_notice(event, flags, item1, item2);
}

std::vector<ovw::ChangeNotice> ovw::change_notices() {
  std::lock_guard<std::mutex> hold(notice_lock());
  return notices();
}

void ovw::change_notices_clear() {
  std::lock_guard<std::mutex> hold(notice_lock());
  notices().clear();
}
