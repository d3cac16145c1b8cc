// The process-wide clipboard. Blocks handed over with SetClipboardData belong to it until it is
// emptied; text in the other text format is made on request and kept beside the original.
#include "win32/clipboard.h"
#include "win32/errors.h"
#include "win32/gdi.h"
#include "win32/heap.h"
#include "win32/kernel.h"
#include "win32/text.h"
#include "win32/user.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Keeps one clipboard for the whole process, as a map from format number to the handle it owns,
// plus the table of registered format names. The mutex guards each single call, while the `open`
// flag is a claim that lasts from OpenClipboard to CloseClipboard and belongs to one thread.
// Emptying, setting and getting data need that claim; asking whether a format is there and
// registering a name do not. Text asked for in the format that is missing is converted from the
// other and stored, so later requests return the same handle.
struct ClipboardState {
  std::mutex lock;
  bool open = false;
  std::thread::id openThread;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  std::map<UINT, HANDLE> blocks;
  std::vector<std::u16string> names;  // index i is format 0xC000 + i
};

// Allocated once and never deleted, so code that runs during process exit can still use it.
ClipboardState& state() {
  static auto* s = new ClipboardState;
  return *s;
}

// The caller must hold s.lock. Only the thread counts here, not the window given at opening.
bool opened_by_caller(const ClipboardState& s) {
  return s.open && s.openThread == std::this_thread::get_id();
}

// A metafile is held by its GDI handle; every other format is a memory block.
void free_data(UINT format, HANDLE data) {
  if (format == CF_ENHMETAFILE) DeleteEnhMetaFile(static_cast<HENHMETAFILE>(data));
  else GlobalFree(data);
}

// The caller must hold s.lock; handles returned earlier by GetClipboardData are invalid
// afterwards.
void free_blocks(ClipboardState& s) {
  for (auto& [format, mem] : s.blocks) free_data(format, mem);
  s.blocks.clear();
}

// Makes CF_TEXT from CF_UNICODETEXT or the reverse; null when the source is missing or unreadable.
HANDLE synthesize(ClipboardState& s, UINT format) {
  const UINT source = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
  auto it = s.blocks.find(source);
  if (it == s.blocks.end()) return nullptr;
  const void* p = GlobalLock(it->second);
  if (!p) return nullptr;
  const SIZE_T size = GlobalSize(it->second);
  HANDLE made = nullptr;
  if (format == CF_TEXT) {
    const auto* w = static_cast<const WCHAR*>(p);
    // Bounded by the block's size because the data may lack a terminator; a 7-byte block is read
    // as at most 3 whole characters.
    std::u16string text(w, u16nlen(w, size / sizeof(WCHAR)));
    std::string ansi = utf16_to_ansi(text);
    made = GlobalAlloc(GMEM_MOVEABLE, ansi.size() + 1);
    if (char* d = made ? static_cast<char*>(GlobalLock(made)) : nullptr) {
      std::memcpy(d, ansi.c_str(), ansi.size() + 1);
      GlobalUnlock(made);
    }
  } else {
    const auto* a = static_cast<const char*>(p);
    std::u16string text = ansi_to_utf16(std::string_view(a, strnlen(a, size)));
    made = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
    if (WCHAR* d = made ? static_cast<WCHAR*>(GlobalLock(made)) : nullptr) {
      std::memcpy(d, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
      GlobalUnlock(made);
    }
  }
  GlobalUnlock(it->second);
  // Once stored, the block belongs to the clipboard and is freed with the others.
  if (made) s.blocks[format] = made;
  return made;
}

bool is_text(UINT format) { return format == CF_TEXT || format == CF_UNICODETEXT; }

}  // namespace

// Fails at once rather than waiting when another thread, or another window of the same thread, has
// the clipboard open.
BOOL OpenClipboard(HWND newOwner) {
  if (newOwner && !IsWindow(newOwner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto& s = state();
  std::lock_guard<std::mutex> lk(s.lock);
  if (s.open) {
    // Repeated opens are not counted: after two of them the first CloseClipboard already closes
    // it.
    if (opened_by_caller(s) && s.openWindow == newOwner) return TRUE;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  s.open = true;
  s.openThread = std::this_thread::get_id();
  s.openWindow = newOwner;
  return TRUE;
}

BOOL CloseClipboard() {
  auto& s = state();
  std::lock_guard<std::mutex> lk(s.lock);
  if (!opened_by_caller(s)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  s.open = false;
  s.openWindow = nullptr;
  return TRUE;
}

// Frees the blocks and makes the window given at opening the owner, which is null if none was
// given.
BOOL EmptyClipboard() {
  auto& s = state();
  std::lock_guard<std::mutex> lk(s.lock);
  if (!opened_by_caller(s)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  free_blocks(s);
  s.owner = s.openWindow;
  return TRUE;
}

// On success the clipboard owns mem and the caller must not free it; on failure it remains the
// caller's. A null handle is refused, so there is no promise to render later.
HANDLE SetClipboardData(UINT format, HANDLE mem) {
  auto& s = state();
  std::lock_guard<std::mutex> lk(s.lock);
  if (!opened_by_caller(s) || !mem || format == 0) {
    SetLastError(opened_by_caller(s) ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto it = s.blocks.find(format);
  // Handing over the handle already stored must not free it, as it would go straight back into the
  // map.
  if (it != s.blocks.end() && it->second != mem) free_data(format, it->second);
  s.blocks[format] = mem;
  // A text format given anew replaces what was made from the old one.
  if (is_text(format)) {
    const UINT other = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
    auto o = s.blocks.find(other);
    if (o != s.blocks.end()) {
      GlobalFree(o->second);
      s.blocks.erase(o);
    }
  }
  return mem;
}

// The handle stays the clipboard's: the caller reads or copies it and must not free it. It lasts
// until the clipboard is emptied or that format is replaced.
HANDLE GetClipboardData(UINT format) {
  auto& s = state();
  std::lock_guard<std::mutex> lk(s.lock);
  if (!opened_by_caller(s)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto it = s.blocks.find(format);
  if (it != s.blocks.end()) return it->second;
  HANDLE made = is_text(format) ? synthesize(s, format) : nullptr;
  if (!made) SetLastError(ERROR_NOT_FOUND);
  return made;
}

// Looks only at which formats are present and converts nothing, so a text request may still fail
// afterwards.
BOOL IsClipboardFormatAvailable(UINT format) {
  auto& s = state();
  std::lock_guard<std::mutex> lk(s.lock);
  if (s.blocks.count(format)) return TRUE;
  if (format == CF_TEXT) return s.blocks.count(CF_UNICODETEXT) ? TRUE : FALSE;
  if (format == CF_UNICODETEXT) return s.blocks.count(CF_TEXT) ? TRUE : FALSE;
  return FALSE;
}

// Names compare without regard to case and are never removed, so a number stays valid for the life
// of the process. The first name gets 0xC000, the third 0xC002.
UINT RegisterClipboardFormatW(LPCWSTR formatName) {
  if (!formatName || !*formatName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& s = state();
  std::lock_guard<std::mutex> lk(s.lock);
  for (size_t i = 0; i < s.names.size(); ++i)
    if (u16icmp(s.names[i].c_str(), formatName) == 0) return UINT(0xC000 + i);
  // 0x4000 names fill the range 0xC000 to 0xFFFF; one more would no longer fit in 16 bits.
  if (s.names.size() >= 0x4000) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  s.names.emplace_back(formatName);
  return UINT(0xC000 + s.names.size() - 1);
}
