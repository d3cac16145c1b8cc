// The model view: the scene itself drawn through the OpenGL module (wireframe, lit shading, the
// radiosity solution with or without its mesh edges, the lighting analyses and the stencil marks the
// progressive preview reads), the hosts' own viewers drawing through their callbacks, and saving what
// the render window shows as an image file.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/core_state.h"
#include "display/display_thread_state.h"
#include "display/gl_module.h"
#include "display/model_display.h"
#include "ov3/background.h"
#include "ov3/bitmap.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/image_file.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/plant.h"
#include "ov3/prim.h"
#include "ov3/radiosity_mesh.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "view/view_locks.h"

namespace {

// Client rows taken off the bottom of the image plane for display types 7 and 8, where
// present_model_frame draws the legend.
constexpr int kLegendRows = 100;
constexpr int kSegmentType = 300;

// The scans hand on records without a result; the module's entries answer one the scans ignore.
void scan_edges(_OV3_SCAN_POLYGON* item) { ov_gl.gl_scan_edges(item); }
// None of these four wrappers tests its entry for null, so ov_redraw_model_view checks the
// matching pointer before it starts a scan with one.
void scan_and_light(_OV3_SCAN_POLYGON* item) { ov_gl.gl_scan_and_light_triangle(item); }
void scan_with_edges(_OV3_SCAN_POLYGON* item) { ov_gl.gl_scan_triangle_with_edges(item); }
void scan_plain(_OV3_SCAN_POLYGON* item) { ov_gl.gl_scan_triangle(item); }

// Visits group_a, then group_b, and skips a prim without a vft. The next link is read after fn
// returns, so fn must not free or unlink the prim it is given.
template <class Fn>
void for_each_prim(_OV3_DOCUMENT* document, Fn fn) {
  for (_OV3_PRIM* list : {document->group_a.prims, document->group_b.prims})
    for (_OV3_PRIM* p = list; p; p = p->next)
      if (p->vft) fn(p);
}

void draw_prims(_OV3_DOCUMENT* document, INT_PTR a, OV3_DRAW_ITEM_FN item, INT_PTR user) {
  for_each_prim(document, [&](_OV3_PRIM* p) {
    if (p->vft->draw) p->vft->draw(p, 0, a, item, user);
  });
}

// Picks plant segments by their vft type and draws them through ov_plant_segment_draw instead of
// the prim's own draw entry.
void draw_branches(_OV3_DOCUMENT* document, OV3_DRAW_ITEM_FN item, INT_PTR user) {
  for_each_prim(document, [&](_OV3_PRIM* p) {
    if (p->vft->type == kSegmentType) ov_plant_segment_draw(p, item, user);
  });
}

void show_model_wait_cursor(bool on) {
  ov_host_change_cursor(on ? ov_display_state().wait_cursor : LoadCursorW(nullptr, IDC_ARROW));
}

// The box holds the three minima, then the three maxima. Equal bounds do not count as empty, so a
// flat scene still gets a real clip distance.
bool box_is_empty(const double* box) { return box[0] > box[3] || box[1] > box[4] || box[2] > box[5]; }

// Presents the frame on the window and, for the lighting analyses, the legend below it.
void present_model_frame(_OV3_RENDER_VIEW* view, HWND window) {
  HDC dc = ov_display_state().gl_dc;
  if (!ov_gl.gl_display || !dc) return;
  RECT rc;
  GetClientRect(window, &rc);
  ov_gl.gl_display(dc, &rc);
  if (view->display_type == 7 || view->display_type == 8) ov_draw_legend(view, window);
}

// The copy of the window that a save reads its rows from: a 24-bit bottom-up DIB.
struct ModelViewCopy {
  BYTE* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};
// Filled only while ov_save_model_view_ex runs the file's writer. The bits are borrowed from that
// function, which frees them, so outside a save the pointer is null and row requests answer 0.
ModelViewCopy g_copy;

int model_view_row(_OV3_IMAGE_FILE*, _OV3_ROW_REQUEST* request) {
  request->layout = OV3_ROW_RGB;
  if (!g_copy.bits || request->row < 0 || request->row >= g_copy.height) return 0;
  // Row 0 is the bottom row of the window, because the copy is stored bottom-up.
  const BYTE* src = g_copy.bits + static_cast<ptrdiff_t>(request->row) * g_copy.stride;
  // The DIB stores blue, green, red; the request was marked OV3_ROW_RGB, so the outer two bytes
  // trade places.
  for (int x = 0; x < g_copy.width; ++x) {
    request->buffer[3 * x] = src[3 * x + 2];
    request->buffer[3 * x + 1] = src[3 * x + 1];
    request->buffer[3 * x + 2] = src[3 * x];
  }
  return 1;
}

}  // namespace

double ov_model_far_clip(const _OV3_DOCUMENT* document, const _OV3_RENDER_VIEW* view) {
  const double* box = document->box;
  if (box_is_empty(box)) return 1.0;
  double deepest = 0.0;
  // The three low bits of i choose minimum or maximum for each axis: i = 5 takes the maximum x,
  // the minimum y and the maximum z.
  for (int i = 0; i < 8; ++i) {
    const double corner[3] = {box[(i & 1) ? 3 : 0], box[(i & 2) ? 4 : 1], box[(i & 4) ? 5 : 2]};
    double depth = 0.0;
    // Distance of the corner along view_dir, negative behind the eye. Since deepest starts at 0,
    // such corners never count.
    for (int a = 0; a < 3; ++a) depth += (corner[a] - view->eye[a]) * view->view_dir[a];
    deepest = std::max(deepest, depth);
  }
  return deepest > 0.0 ? 1.01 * deepest : 1.0;
}

int ov_setup_model_camera(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, HWND window) {
  RECT rc;
  if (!GetClientRect(window, &rc)) return 0;
  // The max keeps the height from going negative in a window shorter than the legend strip.
  if (view->display_type == 7 || view->display_type == 8) rc.bottom = std::max<LONG>(rc.top, rc.bottom - kLegendRows);
  // This must come before ov_model_far_clip below, which measures its depths along view_dir.
  for (int a = 0; a < 3; ++a) view->view_dir[a] = -view->back[a];
  const double cw = rc.right + 1.0, ch = rc.bottom + 1.0;
  switch (view->projection) {
    case 4:
      // For this projection the plane holds angles. The vertical one is 2 atan(panorama_v / 2), so
      // a panorama_v of 2 gives a quarter turn, pi / 2.
      view->plane_size[0] = view->panorama_h;
      view->plane_size[1] = 2.0 * std::atan2(0.5 * view->panorama_v, 1.0);
      break;
    case 5:
      view->plane_size[0] = 2.0 * M_PI;
      view->plane_size[1] = M_PI;
      break;
    case 1:
      break;  // a parallel view keeps the size its host gave it
    default: {
      double d = 0.0;
      for (int a = 0; a < 3; ++a) d += (view->eye[a] - view->target[a]) * (view->eye[a] - view->target[a]);
      // Half the plane width at the target's distance: distance 10 with lens 36 gives 5, so a
      // plane 10 wide, and the height follows from the window's aspect. A lens of zero or less
      // gives a plane of size 0 instead of a division by zero.
      const double e = view->lens > 0.0 ? std::sqrt(d) * 18.0 / view->lens : 0.0;
      view->plane_size[0] = 2.0 * e;
      view->plane_size[1] = 2.0 * e * ch / cw;
      break;
    }
  }
  view->pixel_size[0] = view->plane_size[0] / cw;
  view->pixel_size[1] = view->plane_size[1] / ch;
  view->far_clip = ov_model_far_clip(document, view);
  return ov_gl.gl_setup_view ? ov_gl.gl_setup_view(view, window, &rc) : 0;
}

// The order matters: the colour clear, then the background image over it, then the depth clear,
// the camera, and last the scan, which the caller must end with gl_end_scan.
void ov_begin_model_frame(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, HWND window, int flags) {
  float clear[3];
  RGB_to_CC(view->model_background, clear);
  if (ov_gl.gl_clear) ov_gl.gl_clear(clear);
  const _OV3_ENVIRONMENT& env = document->environment;
  if ((view->model_flags & 1) && (document->env_flags & OV3_ENV_IMAGE) && env.image_file[0] &&
      env.image_projection == 0) {
    // The image is loaded on first use and kept on the view for later frames. A failed load leaves
    // the pointer null, so the next frame tries again.
    if (!view->model_background_image)
      view->model_background_image = ov_get_glimage_from_image_file(env.image_file, &view->model_background_size);
    const int iw = view->model_background_size.biWidth, ih = view->model_background_size.biHeight;
    RECT rc;
    GetClientRect(window, &rc);
    if (view->model_background_image && iw > 0 && ih > 0 && ov_gl.gl_write_pixel_block_char) {
      if (ov_gl.gl_setup_raster) ov_gl.gl_setup_raster(window, &rc, 1);
      const int ww = rc.right - rc.left, wh = rc.bottom - rc.top;
      // Offsets are fractions of the window, rounded to whole pixels: 0.25 of a window 800 wide
      // starts the image at 200.
      const int ox = static_cast<int>(ww * static_cast<double>(env.planar_offset[0]) + 0.5);
      const int oy = static_cast<int>(wh * static_cast<double>(env.planar_offset[1]) + 0.5);
      // At a planar scale of 1 the image is stretched to fill the window, whatever its own aspect:
      // 400 image pixels across an 800 pixel window zoom by 2.
      const double zx = static_cast<double>(ww) / iw * env.planar_scale[0];
      const double zy = static_cast<double>(wh) / ih * env.planar_scale[1];
      const int visible_w = iw + std::min(ox, 0), visible_h = ih + std::min(oy, 0);
      if (visible_w > 0 && visible_h > 0)
        ov_gl.gl_write_pixel_block_char(ox, oy, iw, ih, zx, zy,
                                        static_cast<const BYTE*>(view->model_background_image));
    }
  }
  // Depth is cleared after the image is written, so no depth left by that write can hide the
  // scene.
  if (ov_gl.gl_clear_depth) ov_gl.gl_clear_depth();
  ov_setup_model_camera(document, view, window);
  if (ov_gl.gl_begin_scan) ov_gl.gl_begin_scan(flags);
}

OV3_API void ov_stencil_scan_item(_OV3_SCAN_POLYGON* item) {
  int value = 0;
  _OV3_PRIM* prim = item->prim;
  // A prim without a vft, a get_material entry or a material is still scanned, with value 0.
  const _OV3_MATERIAL* m = prim && prim->vft && prim->vft->get_material ? prim->vft->get_material(prim) : nullptr;
  if (m) {
    // The two marks add up, so a material that is both blended and reflecting gives 3.
    if (m->Flags & OV3_MATERIAL_BLENDED) value += 2;
    if (m->Surface && (m->Surface->SpecularReflectance != 0.0f || m->Surface->SpecularTransmission != 0.0f)) value += 1;
  }
  ov_gl.gl_scan_triangle_stencil(item, value);
}

void ov_redraw_model_view(int argument) {
  _OV3_DISPLAY_MAILBOX* mailbox = ov_display_mailbox();
  // Of the argument's bits only three are kept: 0x1 presents the finished frame, 0x4 asks for the
  // stencil pass and 0x80 shows the wait cursor.
  const int c = argument & 0x85;
  _OV3_DOCUMENT* document;
  _OV3_RENDER_VIEW* view;
  double eye[3];
  HWND window = mailbox->window;
  {
    // The lock covers reading the mailbox, copying the eye and setting the camera, but not the
    // drawing. The radiosity mesh scans below use the copied eye, so a later change to the view's
    // eye does not reach them halfway through.
    OvViewLockGuard guard(ov_view_lock());
    document = mailbox->document;
    view = mailbox->view;
    if (!document || !view || view->kind != 2 || !(ov_document_flags(document) & 0x80)) return;
    std::memcpy(eye, view->eye, sizeof eye);
    ov_setup_model_camera(document, view, window);
  }
  // Every path below draws through the module: without it there is nothing to draw with.
  if (!ov_gl.gl_begin_scan || !ov_gl.gl_end_scan) return;
  // Set only after the last early return, so the arrow is put back at the end on every path that
  // gets here.
  if (c & 0x80) show_model_wait_cursor(true);

  // Each path ends its scan once, with the flags it began its last scan with.
  int final_flags;
  // With this document flag set, the frame is cleared and begun but no geometry is scanned; the
  // status message stands in for it.
  if (ov_document_flags(document) & 0x8) {
    ov_begin_model_frame(document, view, window, c | 2);
    ov_host_status_message(ov_get_message(nullptr, 5080));
    final_flags = c | 2;
  } else if (c & 0x4) {
    ov_gl.gl_begin_scan(c);
    ov_begin_model_frame(document, view, window, c);
    if (ov_gl.gl_scan_triangle_stencil) ov_rmesh_scan(document, eye, ov_stencil_scan_item, 0);
    final_flags = c;
  } else {
    const int type = view->display_type;
    if (type == 1 || type == 2) {
      // Type 1 draws edges and type 2 lit triangles. The same flags f must go to gl_end_scan
      // below.
      const int f = type == 1 ? (c | 0x8) : (c | 0x22);
      ov_begin_model_frame(document, view, window, f);
      auto* fn = type == 1 ? ov_gl.gl_scan_edges : ov_gl.gl_scan_and_light_triangle;
      if (fn) {
        if (type == 1)
          ov_scan_radiosity_triangles(document, nullptr, scan_edges);
        else
          ov_scan_radiosity_triangles_ex(document, nullptr, scan_and_light);
        // The radiosity triangles come first, then the prims draw themselves through the same
        // module entry.
        draw_prims(document, 0, fn, 0);
      }
      // Branch lines need a scan of their own with flag 0x40. It is begun directly, because
      // ov_begin_model_frame would clear the surfaces just drawn.
      ov_gl.gl_end_scan(f);
      final_flags = c | 0x40;
      ov_gl.gl_begin_scan(final_flags);
      if (ov_gl.gl_scan_lines) draw_branches(document, ov_gl.gl_scan_lines, 0);
    } else if (type == 6) {
      final_flags = c | 0x10;
      ov_begin_model_frame(document, view, window, final_flags);
      if (ov_gl.gl_scan_triangle_with_edges) ov_rmesh_scan(document, eye, scan_with_edges, 0);
    } else {
      // Every other display type lands here, including 7 and 8, whose legend is added when the
      // frame is presented.
      final_flags = c | 2;
      ov_begin_model_frame(document, view, window, final_flags);
      if (ov_gl.gl_scan_triangle) ov_rmesh_scan(document, eye, scan_plain, 0);
    }
  }
  ov_gl.gl_end_scan(final_flags);
  if (c & 0x1) present_model_frame(view, window);
  if (c & 0x80) show_model_wait_cursor(false);
}

// ---- The hosts' own viewers ------------------------------------------------------------------------

OV3_API int ov_display_model(_OV3_DOCUMENT* document, int, INT_PTR a, OV3_DRAW_ITEM_FN b, OV3_DRAW_ITEM_FN scan,
                             INT_PTR c) {
  // All three viewer entries answer 1 even when there was no document or no callback to draw with.
  if (!document) return 1;
  // The first callback receives the prims and the second the plant segments; either may be null to
  // leave its part out.
  if (b) draw_prims(document, a, b, c);
  if (scan) draw_branches(document, scan, c);
  return 1;
}

OV3_API int ov_display_objects(_OV3_DOCUMENT* document, int, INT_PTR a, OV3_DRAW_ITEM_FN item, INT_PTR c) {
  if (document && item) draw_prims(document, a, item, c);
  return 1;
}

OV3_API int ov_display_branches(_OV3_DOCUMENT* document, int, INT_PTR, OV3_DRAW_ITEM_FN item, INT_PTR c) {
  if (document && item) draw_branches(document, item, c);
  return 1;
}

// ---- Saving the model view -------------------------------------------------------------------------

OV3_API int ov_save_model_view_ex(int redraw, int, int, _OV3_IMAGE_FILE* file) {
  _OV3_DISPLAY_MAILBOX* mailbox = ov_display_mailbox();
  HWND window = mailbox->window;
  // Nothing can be written without a writer: saying otherwise would report a file that is not there.
  if (!file || !file->writer || !window) return 0;
  // The module's context belongs to the display thread: the frame is presented again there.
  if (redraw) send_display_msg(OV3_DISPLAY_REDRAW_MODEL, 1, OV3_SEND_WAIT);
  RECT rc;
  GetClientRect(window, &rc);
  const int width = rc.right - rc.left, height = rc.bottom - rc.top;
  if (width <= 0 || height <= 0) return 0;
  HDC window_dc = GetDC(window);
  HDC memory_dc = CreateCompatibleDC(window_dc);
  HBITMAP copy = CreateCompatibleBitmap(window_dc, width, height);
  HGDIOBJ previous = SelectObject(memory_dc, copy);
  BitBlt(memory_dc, 0, 0, width, height, window_dc, 0, 0, SRCCOPY);
  // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
  // before the rows are read.
  SelectObject(memory_dc, previous);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // DIB rows are padded to a multiple of four bytes: 5 pixels need 15 bytes and take 16.
  const int stride = (width * 3 + 3) & ~3;
  int result = 0;
  BYTE* bits = static_cast<BYTE*>(ov_malloc(stride * height));
  // Fewer rows than asked for counts as a failure, and the writer is then not called.
  if (bits && GetDIBits(memory_dc, copy, 0, height, bits, &info, DIB_RGB_COLORS) == height) {
    // The copy must be in place before the writer runs, since the writer gets its pixels by
    // calling model_view_row.
    g_copy = {bits, width, height, stride};
    file->width = width;
    file->height = height;
    file->jpeg_compression = 5;
    file->row_source = model_view_row;
    result = file->writer(file) ? 1 : 0;
    // Cleared before the bits are freed, so a later row request finds no pointer to them.
    g_copy = {};
  }
  ov_free(bits);
  DeleteObject(copy);
  DeleteDC(memory_dc);
  ReleaseDC(window, window_dc);
  return result;
}

OV3_API int ov_model_view_row(_OV3_IMAGE_FILE* file, _OV3_ROW_REQUEST* request) { return model_view_row(file, request); }

OV3_API int ov_save_model_view(int redraw, HWND owner) {
  WCHAR path[OV3_IMAGE_PATH_CHARS] = {};
  WCHAR title[256] = {};
  lstrcpynW(title, ov_get_message(nullptr, 5030), 256);
  // The literal's own terminator follows the written one, which gives the double null that ends a
  // filter list.
  static const WCHAR kFilter[] = u"JPEG (*.jpg)\0*.jpg\0";
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = kFilter;
  dialog.lpstrFile = path;
  dialog.nMaxFile = OV3_IMAGE_PATH_CHARS;
  dialog.lpstrTitle = title;
  dialog.lpstrDefExt = u"jpg";
  dialog.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  if (!ov_GetSaveFileName(&dialog)) return 0;
  _OV3_IMAGE_FILE file{};
  WCHAR extension[OV3_FORMAT_EXT_CHARS] = {};
  const WCHAR* dot = nullptr;
  // Finds the last dot of the file name only. A path separator drops a dot seen earlier, so a
  // folder named a.b does not supply an extension.
  for (const WCHAR* p = path; *p; ++p) {
    if (*p == u'.') dot = p;
    if (*p == u'\\' || *p == u'/') dot = nullptr;
  }
  if (dot) lstrcpynW(extension, dot + 1, OV3_FORMAT_EXT_CHARS);
  // The result is not tested here; a file left without a writer makes ov_save_model_view_ex return
  // 0.
  ov_get_bitmap_format_by_ext(extension, &file);
  lstrcpynW(file.path, path, OV3_IMAGE_PATH_CHARS);
  return ov_save_model_view_ex(redraw, 0, 0, &file);
}
