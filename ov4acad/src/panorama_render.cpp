// Rendering a panorama on the control window's panorama page (template 319): the page, the run
// over the selected vistas (one ray trace each, started through the driver, continued by the
// control window when a trace ends), the document's settings kept aside for the run, the vista
// files written, and the progress with its time estimates. All of it runs on the render windows'
// thread; the trace threads only write the vista fraction that ov4::rt_progress reads.
#include "ov4acad/panorama_render.h"

#include "control_window.h"
#include "host_parts.h"
#include "render_windows.h"
#include "rt_driver.h"
#include "rt_run.h"
#include "view_setup.h"

#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/exposure.h"
#include "ov3/geometry_utils.h"
#include "ov3/raytrace.h"
#include "ov3/render_view.h"
#include "ov3/host_callbacks.h"
#include "ov3/sys.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/model_load.h"
#include "ov4acad/panorama.h"
#include "ov4acad/panorama_dialogs.h"
#include "ov4acad/panorama_output.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/units.h"

#include <win32/files.h>
#include <win32/kernel.h>
#include <win32/text.h>
#include <win32/user.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Controls of the page.
constexpr int kClose = IDOK, kVistaBar = 1236, kOverallBar = 1237, kElapsed = 1214, kTotal = 1215,
              kRemaining = 1238, kVistas = 1404, kCounter = 1408, kRender = 1233, kStop = 1198;
// Items of the render button's menu; page_command turns them into daylight 3 or 1 before starting
// the run.
constexpr int kSunDaylight = 4211, kSunOnly = 4212;
constexpr UINT_PTR kTimer = 1;
// A command number of the control window, not a control of this page.
constexpr int kStopCommand = 3;
// Indices into the document's views: the first is the one aimed at each vista, the second the one
// whose image is written to disk.
constexpr int kDisplayView = 0, kRayTraceView = 1;
constexpr int kTemporaryTries = 64;

// What a run changes in the document. A setting newly touched by apply_panorama, aim_at_vista or
// ac_render_next_pan_node has to be added here, in save_document and in restore_document, or it
// would outlast the run. Members with two entries hold one for each view.
struct SavedDocument {
  double eye[3], target[3], back[3], across[3], up[3], view_dir[3], model_eye[3], model_target[3];
  double lens, pixel_aspect;
  int projection;
  int tone_operator[2], tone_flags[2];
  float brightness[2], contrast[2], indirect[2];
  int raytrace_flags, width, height, quality, reflections, refractions;
  double jitter, noise[3];
  int traced_projection;
};

// State of the run, kept between traces. The vista pointers belong to the panorama record, which
// therefore has to outlive the run.
struct Run {
  ac_pan* panorama = nullptr;
  std::vector<ac_pan_node*> vistas;
  // -1 until the first vista is begun, then the vista being traced, and equal to the number of
  // vistas once the last one is written.
  int index = -1;
  int accumulated = 0;  // seconds of the vistas finished
  HWND page = nullptr;
  SavedDocument saved{};
  std::u16string unwritten;  // the files not written, one a line
};

struct PageState {
  HWND window = nullptr;
  // The document's ray-trace flags as found when the page opened; close_page puts them back.
  int saved_flags = 0;
  double last_fraction = 0;
  _OV3_PROGRESS_BAR overall{};
  HMENU menu = nullptr;
};

Run g_run;
PageState g_page;
// The panorama shown on the page. The list box rows carry pointers to its nodes, so replacing it
// calls for a refilled list.
ac_pan* g_current = nullptr;
// Set from the start of a run until its end; it refuses a second start and lets the control
// window's hooks pass over traces that are not part of a panorama.
std::atomic<int> g_run_active{0};
std::atomic<int> g_page_active{0};
// Kept outside the page state so that a page created during a run can show the overall progress at
// once.
double g_overall = 0;
int g_remaining = 0;

_OV3_DOCUMENT* doc() { return host_get_current_doc(); }

// Acquire order, because the trace runs on a thread of its own. Without a document nothing is
// being traced.
bool tracing(const _OV3_DOCUMENT* d) { return d && __atomic_load_n(&d->raytrace_thread, __ATOMIC_ACQUIRE) != 0; }

void set_time(HWND window, int id, int seconds) {
  WCHAR text[16];
  ov_format_time(seconds, text);
  SetDlgItemTextW(window, id, text);
}

void set_percent(_OV3_PROGRESS_BAR& bar, double fraction) {
  // The cast cuts rather than rounds, so 0.999 shows 99% and 100% appears only at the end. The
  // length passed is in characters, not bytes.
  u16snprintf(bar.text, int(sizeof bar.text / sizeof bar.text[0]), u"%i%%", int(fraction * 100.0));
}

bool is_folder(std::u16string folder) {
  while (folder.size() > 1 && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
  WIN32_FIND_DATAW found{};
  // A search path must not end in a separator, hence the trimming above: "D:\out\" is looked up as
  // "D:\out".
  HANDLE h = ov_FindFirstFile(folder.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void output_message(HWND owner, const std::u16string& what) {
  const WCHAR* text = ac_text(2191);
  const std::u16string line = std::u16string(text ? text : u"") + u" " + what;
  const WCHAR* caption = ac_text(2190);
  MessageBoxW(owner, line.c_str(), caption ? caption : u"", MB_OK | MB_ICONEXCLAMATION);
}

// ---- The document's settings for the run -----------------------------------------------------------

void copy3(double* to, const double* from) {
  for (int i = 0; i < 3; ++i) to[i] = from[i];
}

// Has to run before apply_panorama and aim_at_vista, or the run's own values would be taken for
// the user's.
void save_document(_OV3_DOCUMENT* d, SavedDocument& s) {
  const _OV3_RENDER_VIEW& v = d->views[kDisplayView];
  copy3(s.eye, v.eye), copy3(s.target, v.target), copy3(s.back, v.back), copy3(s.across, v.across);
  copy3(s.up, v.up), copy3(s.view_dir, v.view_dir), copy3(s.model_eye, v.model_eye), copy3(s.model_target, v.model_target);
  s.lens = v.lens, s.pixel_aspect = v.pixel_aspect, s.projection = v.projection;
  for (int i = 0; i < 2; ++i) {
    const _OV3_RENDER_VIEW& t = d->views[i];
    s.tone_operator[i] = t.tone_operator, s.tone_flags[i] = t.tone_flags;
    s.brightness[i] = t.brightness, s.contrast[i] = t.contrast, s.indirect[i] = t.indirect;
  }
  s.raytrace_flags = d->raytrace_flags, s.width = d->image_width, s.height = d->image_height;
  s.quality = d->quality, s.reflections = d->reflection_bounces, s.refractions = d->refraction_bounces;
  s.jitter = d->jitter;
  const ac_doc_settings* settings = ac_get_doc_settings(d);
  for (int i = 0; i < 3; ++i) s.noise[i] = settings ? settings->noise[i] : 0;
  s.traced_projection = d->views[kRayTraceView].projection;
}

void restore_document(_OV3_DOCUMENT* d, const SavedDocument& s) {
  ov_begin_view_changes();
  _OV3_RENDER_VIEW& v = d->views[kDisplayView];
  copy3(v.eye, s.eye), copy3(v.target, s.target), copy3(v.back, s.back), copy3(v.across, s.across);
  copy3(v.up, s.up), copy3(v.view_dir, s.view_dir), copy3(v.model_eye, s.model_eye), copy3(v.model_target, s.model_target);
  v.lens = s.lens, v.pixel_aspect = s.pixel_aspect, v.projection = s.projection;
  d->views[kRayTraceView].projection = s.traced_projection;
  for (int i = 0; i < 2; ++i) {
    _OV3_RENDER_VIEW& t = d->views[i];
    t.tone_operator = s.tone_operator[i], t.tone_flags = s.tone_flags[i];
    t.brightness = s.brightness[i], t.contrast = s.contrast[i], t.indirect = s.indirect[i];
  }
  d->raytrace_flags = s.raytrace_flags, d->image_width = s.width, d->image_height = s.height;
  d->quality = s.quality;
  // Works from the quality just stored, so it must follow that assignment.
  set_aa_params_from_quality(d);
  d->reflection_bounces = s.reflections, d->refraction_bounces = s.refractions;
  d->jitter = s.jitter;
  if (ac_doc_settings* settings = ac_get_doc_settings(d))
    for (int i = 0; i < 3; ++i) settings->noise[i] = s.noise[i];
  ov_end_view_changes();
}

// The panorama's render settings into the document and both views.
void apply_panorama(_OV3_DOCUMENT* d, const ac_pan* pan) {
  const ac_pan_settings& p = pan->settings;
  ov_begin_view_changes();
  for (int i = 0; i < 2; ++i) {
    _OV3_RENDER_VIEW& t = d->views[i];
    // Both views get the same exposure, so the display and the traced image agree.
    t.brightness = p.doc_1060, t.contrast = p.doc_1061, t.indirect = p.doc_1062;
    t.tone_operator = p.doc_1070, t.tone_flags = 0;
  }
  d->raytrace_flags = p.raytrace_flags, d->image_width = p.width, d->image_height = p.height;
  d->quality = p.quality;
  set_aa_params_from_quality(d);
  d->reflection_bounces = p.first_bounces, d->refraction_bounces = p.second_bounces;
  d->jitter = p.jitter;
  if (ac_doc_settings* settings = ac_get_doc_settings(d))
    for (double& n : settings->noise) n = p.jitter;
  ov_end_view_changes();
}

// View 0 at the vista, looking along its direction; its drawing-unit copy too, from which the
// driver places the camera again.
void aim_at_vista(_OV3_DOCUMENT* d, const ac_pan_node* vista) {
  _OV3_RENDER_VIEW& v = d->views[kDisplayView];
  // The heading is in radians in the horizontal plane and the third component is 0, so the camera
  // always looks level.
  const double direction[3] = {std::cos(vista->heading), std::sin(vista->heading), 0.0};
  // An unset inverse scale falls back to 1; with 0 every target coordinate would collapse to the
  // drawing's origin.
  const double inverse = d->inverse_scale > 0 ? d->inverse_scale : 1.0;
  ov_begin_view_changes();
  for (int i = 0; i < 3; ++i) {
    v.model_eye[i] = vista->position[i];
    // From drawing units to the model's: position 10 with scale 0.3048 and origin 1 gives 2.048.
    // The target two lines of arithmetic on takes the way back, adding the origin and applying the
    // inverse scale.
    v.eye[i] = vista->position[i] * d->scale - d->origin[i];
    v.view_dir[i] = direction[i];
    v.back[i] = -direction[i];
    v.target[i] = v.eye[i] + 2.0 * direction[i];
    v.model_target[i] = (v.target[i] + d->origin[i]) * inverse;
  }
  // Across and up are derived from the back vector, so the loop must have filled all three of its
  // components first.
  ov_make_axes(v.back, v.across, v.up, 1e-7);
  ov_end_view_changes();
}

// ---- The page ---------------------------------------------------------------------------------------

bool drop_down_look(const _OV3_DOCUMENT* d) { return d && d->render_method == 0 && (d->daylight & 0x1); }

void fill_vistas(HWND page) {
  HWND list = GetDlgItem(page, kVistas);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (ac_pan_node* n = g_current ? g_current->nodes : nullptr; n; n = n->next) {
    const LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n->name));
    // The row carries its node's pointer, so a selection finds the right vista whatever order the
    // list shows. A negative row number means the string could not be added.
    if (row >= 0) SendMessageW(list, LB_SETITEMDATA, WPARAM(row), reinterpret_cast<LPARAM>(n));
  }
  // Index -1 applies to every row: all vistas start out selected.
  SendMessageW(list, LB_SETSEL, TRUE, LPARAM(-1));
}

void init_page(HWND page) {
  ov_init_window_text(page, ov4::string_table());
  ov_SetDialogBackgroundAsPropertyPage(page);
  _OV3_DOCUMENT* d = doc();
  if (d) {
    g_page.saved_flags = d->raytrace_flags;
    // Viewport output and draft mode stay off while the page is open; the flags are saved just
    // before.
    d->raytrace_flags &= ~(AC_RT_INTO_VIEWPORT | AC_RT_DRAFT);
  }
  g_page.window = page;
  g_page_active.store(1);
  ac_center_page(GetParent(page), page);
  fill_vistas(page);
  _OV3_RAYTRACE_ARGS& request = ov4::rt_request();
  const double fraction = ov4::rt_progress(d).fraction;
  // While a trace runs, the text of its bar is left alone.
  if (!tracing(d)) set_percent(request.progress, fraction);
  // Points the ray tracer's own progress at this page's bar; WM_DESTROY takes the window out
  // again.
  request.progress.window = GetDlgItem(page, kVistaBar);
  ov_init_progress_bar(&request.progress);
  g_page.overall = _OV3_PROGRESS_BAR{};
  g_page.overall.fraction = g_overall;
  set_percent(g_page.overall, g_overall);
  g_page.overall.window = GetDlgItem(page, kOverallBar);
  ov_init_progress_bar(&g_page.overall);
  g_page.last_fraction = fraction;
  // The one-second interval is also the clock: each tick handled during a trace adds one second to
  // the elapsed time.
  SetTimer(page, kTimer, 1000, nullptr);
  if (drop_down_look(d)) ov_init_dropdown_button(GetDlgItem(page, kRender));
}

void open_render_menu(HWND page) {
  // Loaded and translated on first use, then kept in g_page for later pages.
  if (!g_page.menu) {
    g_page.menu = LoadMenuW(ov4::resource_module(), MAKEINTRESOURCEW(148));
    if (HMENU popup = g_page.menu ? GetSubMenu(g_page.menu, 0) : nullptr) ov_set_menu_text(popup, ov4::string_table());
  }
  HMENU popup = g_page.menu ? GetSubMenu(g_page.menu, 0) : nullptr;
  if (!popup) return;
  RECT r{};
  GetWindowRect(GetDlgItem(page, kRender), &r);
  // The menu's choice arrives at the page as a WM_COMMAND and so ends up in page_command.
  TrackPopupMenu(popup, TPM_LEFTBUTTON, r.left, r.bottom, 0, page, nullptr);
}

void close_page(HWND page) {
  _OV3_DOCUMENT* d = doc();
  // Cleared before the tabs are rebuilt, so that the panorama_page hook no longer hands out this
  // page.
  g_page_active.store(0);
  g_page.window = nullptr;
  if (d) d->raytrace_flags = g_page.saved_flags;
  const bool radiosity = d && d->render_method != 0;
  (void)page;
  ac_build_method_tabs(ov4::control_window_handle(), radiosity ? 2 : 1, radiosity ? 1 : 0);
}

void page_command(HWND page, int id) {
  _OV3_DOCUMENT* d = doc();
  switch (id) {
    case kRender:
      if (drop_down_look(d)) open_render_menu(page);
      else ac_start_pan_render(page);
      return;
    case kSunDaylight:
    case kSunOnly:
      if (d) d->daylight = id == kSunDaylight ? 3 : 1;
      ac_start_pan_render(page);
      return;
    case kStop:
      if (HWND control = ov4::control_window_handle()) {
        // Posted rather than sent, so this handler returns before the control window acts on the
        // stop.
        PostMessageW(control, WM_COMMAND, kStopCommand, 0);
        SetFocus(control);
      }
      return;
    case kClose:
      return close_page(page);
  }
}

// ---- The run's entries for the control window and the ray-trace page ---------------------------------


void render_panorama(HWND page, int index) {
  (void)page;
  g_current = ac_fetched_panorama(index);
  // An index without a panorama leaves the tabs as they are.
  if (g_current) ac_build_method_tabs(ov4::control_window_handle(), 0, 98);
}

}  // namespace

ac_pan*& ov4::current_render_panorama() { return g_current; }

ov4::PanRenderProgress ov4::pan_render_progress() {
  return PanRenderProgress{g_run.index, int(g_run.vistas.size()), g_overall, g_remaining};
}

// Each vista counts for an equal share, and the remaining time assumes the pace so far. Index 1 of
// 4 at half gives 0.25 + 0.125 = 0.375; after 30 seconds that makes 80 in all, 50 of them left.
// Very small fractions give 0 instead of a huge estimate.
double ov4::pan_overall_progress(int index, int count, double vista_fraction, int total, int* remaining) {
  const double overall = index >= count ? 1.0 : double(index) / count + vista_fraction / count;
  *remaining = overall > 0.00001 ? int(total / overall - total) : 0;
  return overall;
}

// ---- Writing a vista's image ----------------------------------------------------------------------------

int ac_write_pan_vista_image(_OV3_RENDER_VIEW* view, const ac_pan* record, const ac_pan_node* vista) {
  // Kind 2 packs the image into the node's archive; the other kinds write it straight to the name
  // the VRML text refers to.
  if (!view || !record || !vista) return 0;
  if (record->kind != 2)
    return ov4::write_rendering(view, ac_pan_node_file(record, vista, u".jpg", false).c_str()) > 0 ? 1 : 0;
  // The image goes into the archive through a file of its own, made here and nowhere else: a name
  // already taken (another frame in the same tick, or a file of the user's) moves to the next one.
  const std::u16string folder = ac_pan_output_folder(record);
  std::u16string image;
  DWORD tick = GetTickCount();
  for (int i = 0; i < kTemporaryTries && image.empty(); ++i, ++tick) {
    WCHAR name[32];
    // The tick count in hexadecimal makes the name, and each further try adds one to it.
    u16snprintf(name, 32, u"ov3%x.jpg", unsigned(tick));
    const std::u16string path = folder + name;
    // CREATE_NEW tests and creates in one step, so a file that is already there cannot be
    // overwritten.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      image = path;
    } else if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
      // Any other error concerns the folder or disk, and another name would not help.
      return 0;
    }
  }
  if (image.empty()) return 0;
  // The list's first node uses the output path itself, matching ac_write_panorama_archives.
  const bool first = vista == record->nodes;
  const std::u16string archive = ac_pan_node_file(record, vista, u".pan", first);
  const bool written = ov4::write_rendering(view, image.c_str()) > 0 &&
                       ac_write_panorama_archive(archive.c_str(), image.c_str()) != 0;
  // Removed whether or not the archive was written, so no temporary image is left after a failure.
  ov_DeleteFile(image.c_str());
  return written ? 1 : 0;
}

// ---- The run ----------------------------------------------------------------------------------------------

int ac_start_pan_render(HWND page) {
  ac_pan* pan = g_current;
  if (!pan || g_run_active.load()) return 0;
  HWND list = GetDlgItem(page, kVistas);
  // Returns -1 for an error and 0 for an empty selection; both end here.
  const int selected = int(SendMessageW(list, LB_GETSELCOUNT, 0, 0));
  if (selected <= 0) return 0;
  const std::u16string folder = ac_pan_output_folder(pan);
  if (folder.size() > 1 && !is_folder(folder)) {
    output_message(page, pan->output_path);
    return 0;
  }
  // Written before any tracing, so an unusable path shows up at once rather than after a long
  // render. The user may choose another path meanwhile; vista names are built from the record
  // later and follow it.
  if (!ac_write_panorama_output(pan)) {
    output_message(page, pan->output_path);
    return 0;
  }
  std::vector<int> rows(size_t(selected), 0);
  // A failure returns -1: the loop then adds nothing and the empty list ends the start below.
  const int got = int(SendMessageW(list, LB_GETSELITEMS, WPARAM(selected), reinterpret_cast<LPARAM>(rows.data())));
  g_run.vistas.clear();
  for (int i = 0; i < got; ++i)
    if (auto* vista = reinterpret_cast<ac_pan_node*>(SendMessageW(list, LB_GETITEMDATA, WPARAM(rows[size_t(i)]), 0)))
      g_run.vistas.push_back(vista);
  if (g_run.vistas.empty()) return 0;
  g_run.panorama = pan;
  g_run.page = page;
  g_run.index = -1;
  g_run.unwritten.clear();
  // Set before the first vista, because a failure in the call below ends in ac_finish_pan_render,
  // which restores the document only for an active run.
  g_run_active.store(1);
  ac_render_next_pan_node();
  return 1;
}

// One step of the run: writes the vista just traced, if there was one, then aims at the next and
// starts its trace. It returns while that trace works and is called again when it ends. The result
// is 0 once there is nothing more to trace.
int ac_render_next_pan_node(void) {
  _OV3_DOCUMENT* d = doc();
  if (!d || !g_run.panorama) {
    ac_finish_pan_render();
    return 0;
  }
  const int count = int(g_run.vistas.size());
  if (g_run.index == -1) {
    g_run.accumulated = 0;
    // Comes before saving, so the values kept are those of the prepared view.
    ac_prepare_view(d);
    save_document(d, g_run.saved);
    apply_panorama(d, g_run.panorama);
    g_overall = 0;
    g_page.overall.fraction = 0;
    set_percent(g_page.overall, 0);
    if (g_page.overall.window) ov_set_progress_bar(g_page.overall.window, &g_page.overall, nullptr);
    // The page cannot be closed during the run; ac_finish_pan_render enables the button again.
    EnableWindow(GetDlgItem(g_run.page, kClose), FALSE);
  } else {
    const ac_pan_node* vista = g_run.vistas[size_t(g_run.index)];
    if (!ac_write_pan_vista_image(&d->views[kRayTraceView], g_run.panorama, vista)) {
      const bool first = g_run.panorama->kind == 2 && vista == g_run.panorama->nodes;
      // A vista that could not be written is only noted, and the run goes on; the names are shown
      // together at the end.
      g_run.unwritten += u"\n" + ac_pan_node_file(g_run.panorama, vista, g_run.panorama->kind == 2 ? u".pan" : u".jpg", first);
    }
    // The last vista is left out because ac_finish_pan_render updates the times once more and adds
    // its seconds there; counting it here would double it.
    if (g_run.index + 1 < count) g_run.accumulated += ov4::rt_elapsed_seconds();
  }
  if (++g_run.index >= count) {
    ac_finish_pan_render();
    return 0;
  }
  const int kind = g_run.panorama->kind;
  // Archives and the two sphere kinds take projection 5, the cylinder kinds 1 and 3 take 4.
  d->views[kRayTraceView].projection = kind == 2 || kind == 4 || kind == 5 ? 5 : 4;
  // Done first, since aim_at_vista places the eye with the document's scale and origin.
  ac_compute_model_offset(d);
  aim_at_vista(d, g_run.vistas[size_t(g_run.index)]);
  _OV3_RAYTRACE_ARGS& request = ov4::rt_request();
  set_percent(request.progress, ov4::rt_progress(d).fraction);
  if (request.progress.window) ov_set_progress_bar(request.progress.window, &request.progress, nullptr);
  d->raytrace_flags &= ~AC_RT_DRAFT;
  // A trace that does not start would bring no later call, so the run is ended here and the
  // document restored.
  if (!ac_start_raytrace(g_run.page, 0)) ac_finish_pan_render();
  return 1;
}

int ac_finish_pan_render(void) {
  _OV3_DOCUMENT* d = doc();
  const bool was_running = g_run_active.load() != 0;
  // From index 0 on the settings have been saved; before that the saved block holds nothing of
  // this run and must not be copied back.
  if (d && was_running && g_run.index >= 0) restore_document(d, g_run.saved);
  // Cleared before the page is updated, so a hook called from here on finds no run to continue.
  g_run_active.store(0);
  HWND page = g_run.page;
  // The page may have been destroyed during the run, so the handle is checked before use.
  if (page && IsWindow(page)) {
    ac_update_pan_progress(page);
    // One button serves both purposes. It gets the render id back first; the lookup under that id
    // just below depends on it.
    if (HWND button = GetDlgItem(page, kStop)) SetWindowLongPtrW(button, GWLP_ID, kRender);
    if (HWND button = GetDlgItem(page, kRender)) {
      ov_release_dropdown_button(button);
      SetWindowTextW(button, ac_text(2140));
    }
    EnableWindow(GetDlgItem(page, kClose), TRUE);
  }
  ac_clear_viewport_image();
  if (was_running && !g_run.unwritten.empty()) {
    // Each name was added with a line break in front, so the first character is dropped.
    output_message(page && IsWindow(page) ? page : ov4::control_window_handle(), g_run.unwritten.substr(1));
    g_run.unwritten.clear();
  }
  return 1;
}

int ac_update_pan_progress(HWND page) {
  _OV3_DOCUMENT* d = doc();
  // Time is counted in calls, one second each, which is why the page's timer runs at 1000
  // milliseconds.
  const int elapsed = ++ov4::rt_elapsed_seconds();
  const int total = g_run.accumulated + elapsed;
  set_time(page, kElapsed, elapsed);
  set_time(page, kTotal, total);
  const int count = int(g_run.vistas.size());
  const ov4::RtProgress progress = ov4::rt_progress(d);
  // Bars and estimate are redrawn only when the fraction has moved. The test on count also keeps
  // pan_overall_progress from dividing by zero.
  if (progress.fraction > 1e-10 && progress.fraction != g_page.last_fraction && count > 0) {
    _OV3_RAYTRACE_ARGS& request = ov4::rt_request();
    if (request.progress.window) InvalidateRect(request.progress.window, nullptr, FALSE);
    g_overall = ov4::pan_overall_progress(g_run.index, count, progress.fraction, total, &g_remaining);
    set_time(page, kRemaining, g_remaining);
    g_page.overall.fraction = g_overall;
    set_percent(g_page.overall, g_overall);
    if (g_page.overall.window) ov_set_progress_bar(g_page.overall.window, &g_page.overall, nullptr);
    WCHAR line[256];
    const WCHAR* format = ac_text(5502);
    u16snprintf(line, 250, format ? format : u"%i %i %i", progress.pass, d && (d->raytrace_flags & AC_RT_DRAFT) ? 2 : 3,
                int(progress.pass_value));
    host_status_message(line);
  }
  WCHAR counter[64];
  // Shown from 1 and held at the count: index 0 of 4 reads "1 of 4", and index 4 after the end
  // still reads "4 of 4". Before any run it is "0 of 0".
  const int number = g_run.index + 1 < count ? g_run.index + 1 : count;
  u16snprintf(counter, 64, u"%i %s %i", number, u"of", count);
  SetDlgItemTextW(page, kCounter, counter);
  // Stored last, since the comparison above needs the previous tick's value.
  g_page.last_fraction = progress.fraction;
  return 1;
}

// ---- The page's procedure ------------------------------------------------------------------------------

INT_PTR CALLBACK ac_pan_render_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // The bars see each message first and end its handling when they take it.
  if (ov_progress_bar_message_handler(page, message, wparam, lparam, kVistaBar)) return TRUE;
  if (ov_progress_bar_message_handler(page, message, wparam, lparam, kOverallBar)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      init_page(page);
      return TRUE;
    case WM_TIMER:
      // Ticks outside a trace are ignored, so time spent writing images is not counted.
      if (wparam == kTimer && tracing(doc())) ac_update_pan_progress(page);
      return TRUE;
    case WM_COMMAND:
      page_command(page, LOWORD(wparam));
      return TRUE;
    case WM_DESTROY: {
      KillTimer(page, kTimer);
      _OV3_RAYTRACE_ARGS& request = ov4::rt_request();
      // The request outlives the page. Its window is cleared only if it belongs to this page, as a
      // newer page may already have put in its own bar.
      if (request.progress.window && GetParent(request.progress.window) == page) request.progress.window = nullptr;
      if (g_page.overall.window && GetParent(g_page.overall.window) == page) g_page.overall.window = nullptr;
      if (g_page.window == page) g_page.window = nullptr;
      return FALSE;
    }
  }
  return FALSE;
}

HWND ac_create_pan_render_page(HWND parent) {
  return CreateDialogParamW(ov4::resource_module(), MAKEINTRESOURCEW(319), parent, ac_pan_render_page_proc, 0);
}

void ov4::install_panorama_render(HostParts& parts) {
  enter_method_page(parts, 319, ac_pan_render_page_proc);
  parts.render_panorama = render_panorama;
  parts.panorama_run_active = [] { return g_run_active.load(); };
  // These two hooks do nothing outside a panorama run, so the control window may call them after
  // any trace.
  parts.continue_panorama_run = [] {
    if (g_run_active.load()) ac_render_next_pan_node();
  };
  parts.finish_panorama_run = [] {
    if (g_run_active.load()) ac_finish_pan_render();
  };
  parts.panorama_page = []() -> HWND {
    // Both the flag and the window are checked, because destroying the page clears the handle but
    // leaves the flag set.
    return g_page_active.load() && g_page.window && IsWindow(g_page.window) ? g_page.window : nullptr;
  };
}
