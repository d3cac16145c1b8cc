// Material previewer instances: slots, the instance's render thread and its lock, and how a
// slot's picture reaches its window.
#include "core/core_state.h"
#include "ov3/colour.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/material.h"
#include "ov3/material_library.h"
#include "ov3/preview_instance.h"
#include "ov3/sys_calls.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Shared by all instances: render_current and draw_label hand it to the size calls. It may be
// null, in which case the render thread leaves out the size label when scale_type is 3.
_OV3_DOCUMENT* g_mat_doc = nullptr;
// One-shot request: the next InitPreviewInstance reloads that instance's filled slots from the
// library and sets this back to 0.
int g_reload = 0;
// While nonzero, ov_select_preview_slot only passes the choice to the callback and leaves the
// instance as it is.
int g_browser_running = 0;

// DIB rows are padded to a multiple of 4 bytes. A 24-bit row 101 pixels wide takes 303 bytes, and
// (303 + 3) & ~3 gives 304.
int row_bytes(int width, int bytes_per_pixel) { return (width * bytes_per_pixel + 3) & ~3; }

// 8 bits with the 216-colour cube on palette screens, else 24 bits; the instance's size.
HBITMAP create_preview_dib(HDC dc, int width, int height, void** bits) {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  // A positive height makes the DIB bottom-up, so row 0 of the bits is the lowest line of the
  // picture.
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biCompression = BI_RGB;
  if (ov_previewer_low_colour()) {
    info.header.biBitCount = 8;
    info.header.biClrUsed = info.header.biClrImportant = 216;
    // RGBQUAD starts with blue, so an index is 36 * blue + 6 * green + red, each from 0 to 5.
    // Index 100 splits into 2, 4 and 4, which gives blue 102, green 204 and red 204.
    for (int i = 0; i < 216; ++i)
      info.colours[i] = RGBQUAD{BYTE(i / 36 * 51), BYTE(i / 6 % 6 * 51), BYTE(i % 6 * 51), 0};
  } else {
    info.header.biBitCount = 24;
  }
  return CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, bits, nullptr, 0);
}

// Must agree with the depth create_preview_dib chose, since row strides into the slot images are
// worked out from it.
int pixel_bytes() { return ov_previewer_low_colour() ? 1 : 3; }

// The render thread's own hold on the lock; everyone else goes through ov_preview_lock.
void thread_lock(_OV3_PREVIEW_INSTANCE* inst) { WaitForSingleObject(inst->lock, INFINITE); }
// Counts as an edit, so a pass in progress gives way to it. The render thread must not use it, or
// its own wait would look like an edit.
void lock(_OV3_PREVIEW_INSTANCE* inst) { ov_preview_lock(inst); }
void unlock(_OV3_PREVIEW_INSTANCE* inst) { ReleaseMutex(inst->lock); }

// Comparing and exchanging 0 with 0 changes nothing; it is an atomic read of the counter.
bool edit_waiting(_OV3_PREVIEW_INSTANCE* inst) { return InterlockedCompareExchange(&inst->edits_waiting, 0, 0) != 0; }

// What render_current answers for a pass that gave way to an edit.
constexpr int kPassGaveWay = -1;

// An instance whose materials were loaded with bitmap caching off owns their pictures: they are
// freed with caching off too, and the caller's caching state comes back after.
void free_slot_material(const _OV3_PREVIEW_INSTANCE* inst, _OV3_MATERIAL* material) {
  const int saved = ov_bitmap_ui_not_cached();
  if (inst->bitmaps_not_cached) ov_set_bitmap_ui_not_cached(1);
  free_material(material);
  ov_set_bitmap_ui_not_cached(saved);
}

// Copies the slot's picture into its window at (2, 2), with the core's palette realised.
void show_image(_OV3_PREVIEW_INSTANCE* inst, const _OV3_PREVIEW_SLOT& slot, HDC dc) {
  HPALETTE palette = ov_graphlib_palette(nullptr, 0, nullptr);
  HPALETTE old_palette = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
  if (palette) RealizePalette(dc);
  if (HDC memory = CreateCompatibleDC(dc)) {
    // A bitmap can be selected into only one DC at a time, so both callers hold the instance's
    // lock while the slot's image is in use here.
    HGDIOBJ old = SelectObject(memory, slot.image);
    // The offset of 2 and the size less 4 keep the picture off the edge drawn round the slot. A
    // 100-pixel width copies 96 columns.
    BitBlt(dc, 2, 2, inst->width - 4, inst->height - 4, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  if (old_palette) SelectPalette(dc, old_palette, FALSE);
}

void draw_label(_OV3_PREVIEW_INSTANCE* inst, const _OV3_PREVIEW_SLOT& slot, HDC dc) {
  const WCHAR* text = ov_material_preview_size_text(g_mat_doc, slot.root, &inst->engine);
  if (!text) return;
  HGDIOBJ old_font = SelectObject(dc, ov_get_window_font());
  int old_mode = SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 3, 3, text, lstrlenW(text));
  SetBkMode(dc, old_mode);
  SelectObject(dc, old_font);
}

// Renders the current slot into its image and shows it; the caller holds the lock. Returns 1 when
// shown, 0 when there was no slot, material, image or DC to work with, or kPassGaveWay. The thread
// treats 0 as a finished pass, so a waiting request is released even if nothing was drawn.
int render_current(_OV3_PREVIEW_INSTANCE* inst) {
  if (inst->current < 0 || inst->current >= inst->count) return 0;
  _OV3_PREVIEW_SLOT& slot = inst->slots[inst->current];
  if (!(slot.flags & 1) || !slot.root || !slot.image_bits) return 0;
  // The engine belongs to the whole instance, not to a slot, so units are set again before each
  // use.
  inst->engine.units = inst->scale_type;
  ov_set_preview_size(g_mat_doc, slot.root, nullptr, &inst->engine);
  HDC dc = GetDC(slot.window);
  if (dc) {
    // The busy mark, covered by the picture when the pass ends.
    RECT rc;
    GetClientRect(slot.window, &rc);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, rc.right - 10, rc.bottom - 10, nullptr);
    LineTo(dc, rc.right - 18, rc.bottom - 10);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  const bool palette = ov_previewer_low_colour() != 0;
  const int stride = row_bytes(inst->width, palette ? 1 : 3);
  // The hit list is walked along with the pixels and moves on only when pr_get_pixel returns 2. It
  // therefore depends on this scan order, and a pass that stopped midway has to begin again from
  // the first hit.
  const _OV3_PREVIEW_HIT* hit = inst->engine.hits;
  auto* bits = static_cast<BYTE*>(slot.image_bits);
  for (int y = 0; y < inst->height; ++y) {
    // Checked once a row, so an edit waits for at most one row of pixels rather than the whole
    // picture.
    if (edit_waiting(inst)) {
      if (dc) ReleaseDC(slot.window, dc);
      return kPassGaveWay;
    }
    BYTE* row = bits + size_t(y) * size_t(stride);
    for (int x = 0; x < inst->width; ++x) {
      BYTE rgb[3] = {0, 0, 0};
      const _OV3_PREVIEW_PIXEL& pixel = inst->engine.pixels[size_t(y) * size_t(inst->width) + size_t(x)];
      if (pr_get_pixel(&pixel, hit, slot.root, rgb) == 2 && hit) hit = hit->next;
      if (palette) {
        row[x] = BYTE(dither(x, y, rgb[0], rgb[1], rgb[2]));
      } else {
        // 24-bit DIB pixels are stored blue, green, red, the reverse of rgb.
        row[x * 3] = rgb[2];
        row[x * 3 + 1] = rgb[1];
        row[x * 3 + 2] = rgb[0];
      }
    }
  }
  if (!dc) return 0;
  show_image(inst, slot, dc);
  if (g_mat_doc || inst->scale_type != 3) draw_label(inst, slot, dc);
  ReleaseDC(slot.window, dc);
  return 1;
}

unsigned __stdcall preview_thread(void* argument) {
  auto* inst = static_cast<_OV3_PREVIEW_INSTANCE*>(argument);
  for (;;) {
    // The semaphore holds at most one count, so several requests made during a pass lead to a
    // single further pass.
    WaitForSingleObject(inst->redraw, INFINITE);
    for (;;) {
      thread_lock(inst);
      // Tested under the lock before each attempt, including restarts, and the lock is released
      // before the thread ends.
      if (std::atomic_ref<int>(inst->stop).load()) {
        unlock(inst);
        return 0;
      }
      const int rendered = render_current(inst);
      unlock(inst);
      if (rendered != kPassGaveWay) break;
      // The pass starts again from the top once the edits that stopped it hold the lock; they
      // take it before this thread can, and it waits behind them.
      while (edit_waiting(inst)) Sleep(1);
    }
    // Cleared only after a whole pass: a waiting request sees the material as it last changed.
    InterlockedExchange(&inst->redraw_pending, 0);
  }
}

int find_slot(const _OV3_PREVIEW_INSTANCE* inst, int id) {
  for (int i = 0; i < inst->count; ++i)
    if (inst->slots[i].control_id == id) return i;
  return -1;
}

}  // namespace

OV3_API int ov_set_mat_doc(_OV3_DOCUMENT* document) {
  g_mat_doc = document;
  return 1;
}
OV3_API _OV3_DOCUMENT* ov_get_mat_doc(void) { return g_mat_doc; }
OV3_API int ov_set_preview_reload(int on) {
  g_reload = on;
  return 1;
}
OV3_API int ov_set_material_browser_running(int on) {
  g_browser_running = on;
  return 1;
}

// Can be called again for the same instance: the engine, the slot images and the thread are each
// set up only while missing, while the owner and the slot windows are refreshed. The thread starts
// last, once the slots are filled in.
OV3_API int InitPreviewInstance(HWND owner, _OV3_PREVIEW_INSTANCE* inst, _OV3_MATERIAL* material) {
  if (!inst->prepared && inst->count > 0) {
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    HWND first = inst->slots[0].control_id ? GetDlgItem(owner, inst->slots[0].control_id) : inst->slots[0].window;
    InitializePreviewer(first, &inst->engine);
    inst->prepared = inst->engine.initialised;
    inst->width = inst->engine.width;
    inst->height = inst->engine.height;
    SetCursor(previous);
  }
  inst->owner = owner;
  for (int i = 0; i < inst->count; ++i) {
    _OV3_PREVIEW_SLOT& slot = inst->slots[i];
    if (slot.control_id) slot.window = GetDlgItem(owner, slot.control_id);
    if (!slot.image && inst->width > 0 && inst->height > 0) {
      HDC dc = GetDC(slot.window);
      slot.image = create_preview_dib(dc, inst->width, inst->height, &slot.image_bits);
      ReleaseDC(slot.window, dc);
    }
    // The given material goes into slot 0 only if that slot is empty. The slot keeps the pointer
    // itself, not a copy.
    if (i == 0 && material && !(slot.flags & 1)) {
      slot.root = slot.edited = material;
      slot.flags |= 1;
    } else if (g_reload && (slot.flags & 1)) {
      // The lock does not exist before the first start. Later it keeps the render thread off the
      // material while it is freed and replaced.
      if (inst->lock) lock(inst);
      free_slot_material(inst, slot.root);
      slot.root = inst->bitmaps_not_cached ? ov_load_from_library(slot.material_name, slot.library_name)
                                           : ov_load_from_library_ex(slot.material_name, slot.library_name, 1);
      slot.edited = slot.root;
      // A failed load marks the slot empty, so render_current and the drawing code pass over it.
      if (!slot.root) slot.flags &= ~1u;
      if (inst->lock) unlock(inst);
    }
  }
  g_reload = 0;
  // The redraw handle doubles as the sign that the thread is already running; ClosePreviewInstance
  // sets it back to null.
  if (inst->redraw) return 1;
  inst->redraw = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  inst->lock = CreateMutexW(nullptr, FALSE, nullptr);
  inst->stop = 0;
  InterlockedExchange(&inst->redraw_pending, 0);
  inst->thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, preview_thread, inst, 0, nullptr));
  if (inst->thread) SetThreadPriority(inst->thread, THREAD_PRIORITY_BELOW_NORMAL);
  return 1;
}

// Stops the thread but leaves images and materials in the slots, so InitPreviewInstance can start
// it again. The caller must not hold the instance's lock: the thread needs it to see the stop
// flag, and the wait below would never end.
OV3_API int ClosePreviewInstance(_OV3_PREVIEW_INSTANCE* inst) {
  if (!inst->redraw) return 1;
  // Set before the semaphore is released, so the thread finds it when it wakes.
  std::atomic_ref<int>(inst->stop).store(1);
  ReleaseSemaphore(inst->redraw, 1, nullptr);
  WaitForSingleObject(inst->thread, INFINITE);
  CloseHandle(inst->thread);
  CloseHandle(inst->redraw);
  CloseHandle(inst->lock);
  inst->thread = inst->redraw = inst->lock = nullptr;
  InterlockedExchange(&inst->redraw_pending, 0);
  return 1;
}

OV3_API int SetPreviewEvent(_OV3_PREVIEW_INSTANCE* inst) { return ov_SetPreviewEvent(inst, 0); }

// With wait set, returns only after a pass has cleared redraw_pending. Calling it that way while
// holding the lock would hang, because the pass cannot start.
OV3_API int ov_SetPreviewEvent(_OV3_PREVIEW_INSTANCE* inst, int wait) {
  // A stopped instance has no thread to run the pass: nothing to wait for.
  if (!inst->redraw) return 1;
  // Raised before the thread is woken; the other way round, a quick pass could clear it first and
  // the waiter would then wait on a flag nobody clears.
  InterlockedExchange(&inst->redraw_pending, 1);
  ReleaseSemaphore(inst->redraw, 1, nullptr);
  if (wait)
    while (InterlockedCompareExchange(&inst->redraw_pending, 0, 0) != 0) Sleep(10);
  return 1;
}

OV3_API void ov_preview_lock(_OV3_PREVIEW_INSTANCE* inst) {
  if (!inst || !inst->lock) return;
  // Raised before the wait so that the running pass notices and gives way, and lowered only once
  // the lock is held, which keeps the thread sleeping until then.
  InterlockedIncrement(&inst->edits_waiting);
  WaitForSingleObject(inst->lock, INFINITE);
  InterlockedDecrement(&inst->edits_waiting);
}

OV3_API void ov_preview_unlock(_OV3_PREVIEW_INSTANCE* inst) {
  if (inst && inst->lock) ReleaseMutex(inst->lock);
}

OV3_API int free_preview_material(_OV3_PREVIEW_INSTANCE* inst, _OV3_MATERIAL* material) {
  // A Win32 mutex can be taken again by the thread that owns it, so a caller already inside
  // ov_preview_lock may come here.
  if (inst->lock) lock(inst);
  free_slot_material(inst, material);
  if (inst->lock) unlock(inst);
  return 1;
}

OV3_API _OV3_MATERIAL* GetCurrentPreviewMaterial(_OV3_PREVIEW_INSTANCE* inst) {
  if (inst->current < 0 || inst->current >= inst->count) return nullptr;
  return inst->slots[inst->current].root;
}

// Returns 1 when the message was dealt with and 0 when the dialog should go on with it.
OV3_API int ov_preview_slot_message_handler(_OV3_PREVIEW_INSTANCE* inst, HWND, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  if (message == WM_DRAWITEM) {
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
    int i = find_slot(inst, int(wparam));
    if (i < 0 || !(item->itemAction & ODA_DRAWENTIRE)) return 0;
    RECT r = item->rcItem;
    if (i == inst->current) {
      DrawEdge(item->hDC, &r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
      // The null brush keeps the two rectangles as bare outlines; a filled one would paint over
      // the slot.
      HGDIOBJ old_brush = SelectObject(item->hDC, GetStockObject(NULL_BRUSH));
      HGDIOBJ old_pen = SelectObject(item->hDC, GetStockObject(BLACK_PEN));
      Rectangle(item->hDC, r.left, r.top, r.right, r.bottom);
      Rectangle(item->hDC, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
      SelectObject(item->hDC, old_pen);
      SelectObject(item->hDC, old_brush);
    } else {
      DrawEdge(item->hDC, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
    _OV3_PREVIEW_SLOT& slot = inst->slots[i];
    if ((slot.flags & 1) && slot.image && inst->lock) {
      lock(inst);
      inst->engine.units = inst->scale_type;
      show_image(inst, slot, item->hDC);
      draw_label(inst, slot, item->hDC);
      unlock(inst);
    }
    return 1;
  }
  // A high word of 0 is the click notification (BN_CLICKED).
  if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    int i = find_slot(inst, LOWORD(wparam));
    if (i < 0 || i == inst->current) return 0;
    ov_select_preview_slot(inst, i);
    return 1;
  }
  return 0;
}

// Makes a slot current. An empty slot first receives a duplicate of the current slot's material,
// names and picture, so it has something to show before its own pass has run.
OV3_API int ov_select_preview_slot(_OV3_PREVIEW_INSTANCE* inst, int chosen) {
  if (g_browser_running) return inst->slot_changed ? inst->slot_changed(chosen, inst->data) : 1;
  if (chosen < 0 || chosen >= inst->count) return 0;
  if (inst->lock) lock(inst);
  if (inst->current >= 0 && inst->current < inst->count) {
    _OV3_PREVIEW_SLOT& from = inst->slots[inst->current];
    if (HDC dc = GetDC(from.window)) {
      RECT rc;
      GetClientRect(from.window, &rc);
      // Without BF_MIDDLE only the border is redrawn: it replaces the black frame of the slot
      // being left and keeps its picture.
      DrawEdge(dc, &rc, EDGE_RAISED, BF_RECT);
      ReleaseDC(from.window, dc);
    }
    _OV3_PREVIEW_SLOT& to = inst->slots[chosen];
    if (!(to.flags & 1) && (from.flags & 1)) {
      to.root = to.edited = dupe_material(from.root);
      // The sizes match because all slot images of an instance share its width, height and depth.
      if (to.image_bits && from.image_bits)
        std::memcpy(to.image_bits, from.image_bits,
                    size_t(row_bytes(inst->width, pixel_bytes())) * size_t(inst->height));
      std::memcpy(to.material_name, from.material_name, sizeof to.material_name);
      std::memcpy(to.library_name, from.library_name, sizeof to.library_name);
      to.flags |= 1;
    }
  }
  // Changed under the lock, so a pass works on one slot from start to end.
  inst->current = chosen;
  if (inst->lock) unlock(inst);
  // Called after the lock is released, so the callback may itself ask for a redraw and wait for
  // it. A return of 0 skips the redraw below.
  if (inst->slot_changed && !inst->slot_changed(chosen, inst->data)) {
    SetFocus(inst->owner);
    return 0;
  }
  SetFocus(inst->owner);
  SetPreviewEvent(inst);
  // Brings a WM_DRAWITEM for the new slot, which draws its sunken edge and black frame.
  InvalidateRect(inst->slots[chosen].window, nullptr, FALSE);
  return 1;
}
