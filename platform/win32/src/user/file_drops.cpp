// Files dropped from the shell on a window that accepts them.
#include "win32/file_drops.h"
#include "win32/heap.h"
#include "win32/shobjidl.h"
#include "win32/text.h"
#include "win32/user.h"

#include <cstring>

// Marks windows that accept dropped files, builds the block that carries a drop, and reads it
// back. script_drop_files climbs from a window to the nearest one with the accepting style, fills
// a global block with a DROPFILES header and the paths, and posts it as WM_DROPFILES. The receiver
// may query names and point in any order, but DragFinish comes last because it frees the block.
void DragAcceptFiles(HWND window, BOOL accept) {
  if (!IsWindow(window)) return;
  const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
  SetWindowLongPtrW(window, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~LONG_PTR(WS_EX_ACCEPTFILES)));
}

namespace {
// The file names of the block: the list after the header, each terminated, an empty one last.
std::vector<std::u16string> names_of(HDROP drop, DROPFILES* header) {
  std::vector<std::u16string> names;
  const SIZE_T size = GlobalSize(drop);
  // The offset must lie past the header and inside the block, otherwise the subtraction below
  // would wrap. A list not marked as wide yields no names.
  if (!header || size < sizeof(DROPFILES) || header->pFiles < sizeof(DROPFILES) || header->pFiles >= size ||
      !header->fWide)
    return names;
  const auto* base = reinterpret_cast<const BYTE*>(header);
  const size_t count = (size - header->pFiles) / sizeof(WCHAR);
  if (count == 0) return names;
  // pFiles is a byte offset and may be odd, so the characters are copied to aligned storage first.
  std::vector<WCHAR> chars(count);
  std::memcpy(chars.data(), base + header->pFiles, count * sizeof(WCHAR));
  size_t at = 0;
  // With "a", 0, "bc", 0, 0 the names start at 0 and 2, and the zero at 5 ends the walk. The bound
  // on count ends a list that lacks its terminators.
  while (at < count && chars[at]) {
    size_t end = at;
    while (end < count && chars[end]) ++end;
    names.emplace_back(chars.data() + at, end - at);
    at = end + 1;
  }
  return names;
}
}  // namespace

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT size) {
  auto* header = static_cast<DROPFILES*>(GlobalLock(drop));
  const std::vector<std::u16string> names = names_of(drop, header);
  if (header) GlobalUnlock(drop);
  if (index == 0xFFFFFFFF) return UINT(names.size());
  if (index >= names.size()) return 0;
  const std::u16string& name = names[index];
  if (!buffer) return UINT(name.size());
  if (size == 0) return 0;
  // The size includes the terminator: a name of 5 characters in a buffer of 4 is cut to 3, and 3
  // is returned.
  lstrcpynW(buffer, name.c_str(), int(size));
  return UINT(lstrlenW(buffer));
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  if (!point || GlobalSize(drop) < sizeof(DROPFILES)) return FALSE;  // a block too short for its header
  auto* header = static_cast<DROPFILES*>(GlobalLock(drop));
  if (!header) return FALSE;
  *point = header->pt;
  const BOOL client = !header->fNC;
  GlobalUnlock(drop);
  return client;
}

void DragFinish(HDROP drop) {
  if (drop) GlobalFree(drop);
}

namespace ovw {

bool script_drop_files(HWND window, const std::vector<std::u16string>& paths, POINT at) {
  HWND target = window;
  while (target && !(GetWindowLongPtrW(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) {
    // The point follows into the parent's client coordinates.
    HWND parent = GetParent(target);
    if (parent) MapWindowPoints(target, parent, &at, 1);
    target = parent;
  }
  if (!target) return false;
  // Paths of 3 and 5 characters need 1 + 4 + 6 = 11. The extra one stays zero from GMEM_ZEROINIT
  // and ends the list.
  size_t chars = 1;
  for (const std::u16string& p : paths) chars += p.size() + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(WCHAR));
  if (!block) return false;
  auto* header = static_cast<DROPFILES*>(GlobalLock(block));
  header->pFiles = sizeof(DROPFILES);
  header->pt = at;
  RECT client{};
  GetClientRect(target, &client);
  header->fNC = !(at.x >= client.left && at.x < client.right && at.y >= client.top && at.y < client.bottom);
  header->fWide = TRUE;
  auto* out = reinterpret_cast<WCHAR*>(header + 1);
  for (const std::u16string& p : paths) {
    std::memcpy(out, p.c_str(), (p.size() + 1) * sizeof(WCHAR));
    out += p.size() + 1;
  }
  GlobalUnlock(block);
  // A posted block belongs to the receiver; only a failed post leaves it to be freed here.
  if (!PostMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0)) {
    GlobalFree(block);
    return false;
  }
  return true;
}

}  // namespace ovw
