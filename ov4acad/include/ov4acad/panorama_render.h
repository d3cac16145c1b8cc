#pragma once
// Rendering a panorama: one ray trace per selected vista on the control window's panorama page
// (template 319), the panorama's render settings pushed into the render document for the run and
// put back after it, and each vista's image turned into the file the panorama's kind needs.
#include <windows.h>

#include <string>

#ifndef OV4_API
#define OV4_API extern "C" __attribute__((visibility("default")))
#endif

struct _OV3_RENDER_VIEW;
struct ac_pan;
struct ac_pan_node;

// Writes the view's rendered image as the vista's output, beside the panorama's output file: kind 2
// through a temporary JPEG ("ov3<hex>.jpg", made anew, deleted again on every path) into the vista's
// archive (the output path for the first vista, else <name>_<vista>.pan); any other kind as
// <name>_<vista>.jpg, which the VRML world names. JPEG quality 95. 1 written, 0 not.
OV4_API int ac_write_pan_vista_image(_OV3_RENDER_VIEW* view, const ac_pan* record, const ac_pan_node* vista);

// The page's procedure, and the same page as a modeless dialog of the parent.
INT_PTR CALLBACK ac_pan_render_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
HWND ac_create_pan_render_page(HWND parent);
// Starts a run over the page's selected vistas of the current panorama: 1 started, 0 not (no
// vista selected, the output's folder missing or its output not written: both told in a message).
int ac_start_pan_render(HWND page);
// Writes the vista just rendered and starts the next one; 0 when the run has ended.
int ac_render_next_pan_node(void);
// Ends the run and puts the document back. 1.
int ac_finish_pan_render(void);
// Refreshes the page's times, bars, status line and vista counter. 1.
int ac_update_pan_progress(HWND page);

namespace ov4 {
struct HostParts;
// The panorama the page renders (not owned; the ray-trace page's list keeps it), null for none.
ac_pan*& current_render_panorama();
// The run's progress figures: the vista being rendered (-1 before the first), their count, the
// overall fraction and the remaining seconds last shown.
struct PanRenderProgress {
  int index;
  int count;
  double overall;
  int remaining;
};
PanRenderProgress pan_render_progress();
// The whole run's fraction with the vista index of the count at the vista's fraction (1 once the
// index reaches the count), and the remaining seconds after total seconds: 0 while the run's
// fraction is at most 1e-5.
double pan_overall_progress(int index, int count, double vista_fraction, int total, int* remaining);
// The ray-trace page's render entry, the page procedure for template 319 and the run's entries the
// control window calls.
void install_panorama_render(HostParts& parts);
}  // namespace ov4
