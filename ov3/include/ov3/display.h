#pragma once
// The render display: one thread of the core that draws into the host's render window. Every other
// thread asks it for work through a one-slot mailbox: show the current view, redraw the model, or an
// OpenGL raster or pixel request. Also the window messages a host forwards to the core, zoom and
// scrolling of an image view, the false-colour legend and cursor read-out of the lighting analysis,
// and the measurement of a view's world luminance.
//
// What the ray trace sends:
//   redraw the model view and wait:  send_display_msg(OV3_DISPLAY_REDRAW_MODEL, 9, OV3_SEND_WAIT)
//   partial update (skipped while the display is busy):  display_raytrace_image(view, OV3_SEND_IF_IDLE)
//   full update (waits until shown):  display_raytrace_image(view, OV3_SEND_WAIT)
//   no message pending:  ov_is_display_pending() == 0
#include <windows.h>

#include <stdint.h>

#include "ov3/api.h"

struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;

// Message codes.
#define OV3_DISPLAY_SHOW 1            // show the current view
#define OV3_DISPLAY_REDRAW_MODEL 2    // argument: scan flags (0x80 wait cursor, 0x04 stencil, 0x01 present)
#define OV3_DISPLAY_RESIZED 3         // only the common steps: the window size changed
#define OV3_DISPLAY_START 4           // only the common steps: sent once at start
#define OV3_DISPLAY_GL_RASTER 20      // gl_setup_raster on the client rectangle
// 21 to 24: the argument points to 5 words x, y, width, height, buffer. The words are pointer-sized
// here (intptr_t) because the fifth carries the caller's buffer.
#define OV3_DISPLAY_GL_READ_BLOCK 21
#define OV3_DISPLAY_GL_WRITE_BLOCK 22
#define OV3_DISPLAY_GL_READ_PIXEL 23
#define OV3_DISPLAY_GL_READ_STENCIL 24
#define OV3_DISPLAY_QUIT 999

// Sending flags.
#define OV3_SEND_IF_IDLE 1  // do not send when a message is pending
#define OV3_SEND_WAIT 2     // wait until the display thread has taken the message and finished it

// The one mailbox of the process. `pending` is 1 while a message waits or is being handled.
struct _OV3_DISPLAY_MAILBOX {
  int code;
  intptr_t argument;
  int pending;                  // read and written atomically
  CRITICAL_SECTION lock;
  struct _OV3_DOCUMENT* document;
  struct _OV3_RENDER_VIEW* view;
  HWND window;
  HANDLE thread;
};

// Called after a message is posted, still under the mailbox lock, with the sender's word.
typedef void (*OV3_DISPLAY_POSTED_FN)(intptr_t user);

// The process's mailbox.
OV3_API struct _OV3_DISPLAY_MAILBOX* ov_display_mailbox(void);

// ---- Thread ---------------------------------------------------------------------------------------
// Starts the display thread on the window; nonzero once it runs.
OV3_API int ov_init_display(struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view, HWND window);
// Ends it: the wait result, or 0 when no thread runs.
OV3_API DWORD ov_term_display(void);

// 1 sent, 0 not sent (no display thread, or busy with OV3_SEND_IF_IDLE), -1 display turned off.
OV3_API int send_display_msg_ex(struct _OV3_DISPLAY_MAILBOX* mailbox, int code, intptr_t argument, int flags,
                                OV3_DISPLAY_POSTED_FN posted, intptr_t user);
// The short form on the process's mailbox, without a function.
OV3_API int send_display_msg(int code, intptr_t argument, int flags);

// ---- Requests -------------------------------------------------------------------------------------
// With an external display target the result of host_display_raytrace (view); else message 1.
OV3_API int display_raytrace_image(struct _OV3_RENDER_VIEW* view, int flags);
OV3_API int ov_display_repaint(void);
OV3_API int ov_display_regen(struct _OV3_DOCUMENT* document, int flag);
OV3_API int ov_change_display_size(struct _OV3_DOCUMENT* document);
OV3_API int ov_change_document(struct _OV3_DOCUMENT* document);
OV3_API int ov_switch_view(struct _OV3_RENDER_VIEW* view);
OV3_API int ov_change_display_type(int unused, int type);
// Shows the document's radiosity solution tone-mapped in the view (a host with a progress callback
// is told instead, stage 1001). 1.
OV3_API int ov_display_radiosity_solution(struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view);
OV3_API int ov_display_adjust_bounds(struct _OV3_RENDER_VIEW* view);
OV3_API int ov_handle_display_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// ---- Zoom and scrolling of an image view ------------------------------------------------------------
OV3_API int ov_zoom_raytrace_image(int step);
// The magnification one zoom step from m: steps of +-1 walk through ..., 1/3, 1/2, 1, 2, 3, ...
OV3_API double ov_display_zoom_step(double magnification, int step);
OV3_API int scroll_raytrace_image(struct _OV3_RENDER_VIEW* view, UINT message, int code, HWND scroll_bar);
OV3_API int ov_scroll_raytrace_image(struct _OV3_RENDER_VIEW* view, UINT message, int code, HWND scroll_bar);
OV3_API int ov_set_scroll_bars(struct _OV3_RENDER_VIEW* view);

// The image and its centre of projection, for ov_adjust_COP and ov_pan_image.
struct _OV3_COP_FRAME {
  int image_width;
  int image_height;
  double center[2];
};
// Clamps the centre so that the display (in image pixels) stays inside the image and gives the
// scroll positions 0..100; bit 0 when x can scroll, bit 1 when y can.
OV3_API int ov_adjust_COP(struct _OV3_COP_FRAME* frame, const int* display_size, int* positions);
// Moves the centre by display / image x delta on each axis, then adjusts.
OV3_API int ov_pan_image(struct _OV3_COP_FRAME* frame, const int* display_size, const double* delta, int* positions);
OV3_API int ov_set_COP(void);

// ---- Lighting analysis --------------------------------------------------------------------------------
OV3_API int ov_display_get_cursor_value(int unused, HWND text_window, HWND render_window, int x, int y);
OV3_API int ov_set_vertex_scale_domain(double minimum, double maximum);
OV3_API int ov_get_vertex_scale_domain(double* minimum, double* maximum);
OV3_API int ov_set_lighting_analysis_units(double factor);
OV3_API int ov_get_lighting_analysis_units(double* factor);

// ---- World luminance ----------------------------------------------------------------------------------
OV3_API double ov_get_world_log_avg_luminance(struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view);
OV3_API int ov_set_rt_world_log_avg_luminance(struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view);

// ---- Switches -------------------------------------------------------------------------------------------
OV3_API int ov_turn_off_display(int flag);
OV3_API int ov_disable_raytrace_display(int flag);
OV3_API void* ov_external_display(void* target);
// The display palette routine (the OpenGL module's when one is loaded, else the core's): with no
// device context the palette; index 0 or 1 selects and realises it in the DC; a higher index sets
// the animated entry index + 214 (at most 255) to the colour's three ints 0..255.
OV3_API HPALETTE ov_graphlib_palette(HDC dc, int index, const int* rgb);
OV3_API DWORD ov_get_last_display_time(void);
OV3_API int ov_is_display_pending(void);
OV3_API int ov_send_display_idle_msg(void);
OV3_API int ov_display_to_host(void);
OV3_API int ov_display_from_host(void);
OV3_API int ov_is_dialog_message(void);

// ---- The model through the hosts' own callbacks ----------------------------------------------------------
// Run on the calling thread. ov_display_model hands every primitive's draw slot (0, a, item, user)
// and every plant branch (as a line) to branch; the other two draw one of the halves.
struct _OV3_DRAW_ITEM;
typedef int (*OV3_MODEL_ITEM_FN)(struct _OV3_DRAW_ITEM* item);
OV3_API int ov_display_model(struct _OV3_DOCUMENT* document, int unused, INT_PTR a, OV3_MODEL_ITEM_FN item,
                             OV3_MODEL_ITEM_FN branch, INT_PTR user);
OV3_API int ov_display_objects(struct _OV3_DOCUMENT* document, int unused, INT_PTR a, OV3_MODEL_ITEM_FN item,
                               INT_PTR user);
OV3_API int ov_display_branches(struct _OV3_DOCUMENT* document, int unused, INT_PTR a, OV3_MODEL_ITEM_FN branch,
                                INT_PTR user);

// ---- Saving the model view ------------------------------------------------------------------------------
struct _OV3_IMAGE_FILE;
struct _OV3_ROW_REQUEST;
// Asks for a file name and saves what the render window shows in the format of its extension;
// 0 when the dialog is cancelled.
OV3_API int ov_save_model_view(int redraw, HWND owner);
// Writes the render window's client area (presented again first with redraw) with the request's
// writer: 1 when it wrote the file, 0 without a writer or when the write failed.
OV3_API int ov_save_model_view_ex(int redraw, int unused1, int unused2, struct _OV3_IMAGE_FILE* file);
OV3_API int ov_model_view_row(struct _OV3_IMAGE_FILE* file, struct _OV3_ROW_REQUEST* request);
// An image file as red, green, blue bytes without row padding, the first row lowest, for the module's
// pixel writes; header gets the picture's 40-byte header (width, height, 1 plane, 24 bits, no
// compression, the rest 0). Released with ov_free; null when unreadable.
OV3_API void* ov_get_glimage_from_image_file(const WCHAR* path, BITMAPINFOHEADER* header);
