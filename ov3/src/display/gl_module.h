#pragma once
// The OpenGL scan-conversion module. The core never talks to OpenGL itself: it loads a separate module
// and draws through the 22 gl_* entry points bound here by name. Without the module (start-up mode 0)
// only the palette entry is set, to the core's own palette routine.
#include <windows.h>

#include "ov3/api.h"
#include "core/core_state.h"

struct _OV3_DRAW_ITEM;
struct _OV3_RENDER_VIEW;

// Entry points in the order they are bound; an entry the module lacks stays null.
struct _OV3_GL_FUNCS {
  int (*gl_scan_triangle)(struct _OV3_DRAW_ITEM* item);
  int (*gl_scan_and_light_triangle)(struct _OV3_DRAW_ITEM* item);
  int (*gl_scan_triangle_with_edges)(struct _OV3_DRAW_ITEM* item);
  int (*gl_scan_triangle_stencil)(struct _OV3_DRAW_ITEM* item, int value);
  int (*gl_scan_edges)(struct _OV3_DRAW_ITEM* item);
  int (*gl_begin_scan)(int flags);
  int (*gl_end_scan)(int flags);
  int (*gl_display)(HDC dc, RECT* rect);
  int (*gl_setup_view)(struct _OV3_RENDER_VIEW* view, HWND window, RECT* rect);
  HGLRC (*gl_init)(HDC dc, RECT* rect);
  int (*gl_term)(void);
  int (*gl_read_pixel)(int x, int y, float* rgb);
  int (*gl_read_pixel_block)(int x, int y, int width, int height, float* rgb);
  int (*gl_write_pixel_block)(int x, int y, int width, int height, const float* rgb);
  int (*gl_write_pixel_block_char)(int x, int y, int width, int height, double zoom_x, double zoom_y,
                                   const BYTE* rgb);
  int (*gl_read_stencil_buffer)(int x, int y, int width, int height, BYTE* out);
  int (*gl_setup_raster)(HWND window, RECT* rect, int back_buffer);
  HPALETTE (*gl_palette)(HDC dc, int index, const int* color);
  void (*gl_dither)(int on);
  int (*gl_scan_lines)(struct _OV3_DRAW_ITEM* item);
  void (*gl_clear)(const float* rgb);
  void (*gl_clear_depth)(void);
};

#define OV3_GL_ENTRY_NAMES(X)                                                                        \
  X(gl_scan_triangle) X(gl_scan_and_light_triangle) X(gl_scan_triangle_with_edges)                  \
  X(gl_scan_triangle_stencil) X(gl_scan_edges) X(gl_begin_scan) X(gl_end_scan) X(gl_display)        \
  X(gl_setup_view) X(gl_init) X(gl_term) X(gl_read_pixel) X(gl_read_pixel_block)                    \
  X(gl_write_pixel_block) X(gl_write_pixel_block_char) X(gl_read_stencil_buffer) X(gl_setup_raster) \
  X(gl_palette) X(gl_dither) X(gl_scan_lines) X(gl_clear) X(gl_clear_depth)

extern OV3_STATE _OV3_GL_FUNCS ov_gl;
extern OV3_STATE HMODULE ov_gl_module;
extern OV3_STATE WCHAR ov_gl_module_name[OV3_DIR_CHARS];

// Loads the module (a full path: the core's own modules come from its bin directory only) and binds
// its entries; null when it cannot be loaded, with every entry null.
OV3_STATE HMODULE ov_bind_gl_module(const WCHAR* module_path);

// The core's palette when no OpenGL module draws: the 6 x 6 x 6 cube in steps of 51 and 40 entries
// kept for animation. With no device context it returns the palette; index 0 or 1 selects and
// realises it (index as the force-background flag); a higher index animates entry index + 214
// (at most 255) to the low bytes of the three colour words.
OV3_API HPALETTE ov_core_palette(HDC dc, int index, const int* color);
