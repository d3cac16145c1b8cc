// The full ray trace of the current drawing in the control window: the render document brought up
// to date with the drawing, the ray-trace view and its image size set up, the region the user
// picks, the request handed to the core; the ray-trace commands and the programming interface's
// ray trace, which run the control loop with a loop callback of their own; and the automatic save
// of the finished image under a name that overwrites nothing.
#include "rt_driver.h"

#include "acdocman.h"
#include "control_menus.h"
#include "control_window.h"
#include "host_parts.h"
#include "lisp_functions.h"
#include "render_windows.h"
#include "rt_run.h"
#include "view_setup.h"
#include "viewport_image.h"
#include "ov3/bitmap.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/host_callbacks.h"
#include "ov3/image_buffer.h"
#include "ov3/image_file.h"
#include "ov3/material.h"
#include "ov3/raytrace.h"
#include "ov3/render_view.h"
#include "ov3/rpc_content.h"
#include "ov3/screen_frustum.h"
#include "ov3/search_paths.h"
#include "ov3/voxel_grid.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/materials.h"
#include "ov4acad/model_load.h"
#include "ov4acad/outside_api.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/settings_store.h"

#include <win32/commctrl.h>
#include <win32/files.h>
#include <win32/text.h>
#include <win32/user.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kDisplayView = 0;
constexpr int kRayTraceView = 1;

// The render document's host flags.
constexpr int kModelLoaded = 0x1;
constexpr int kColourTableOnly = 0x2;
constexpr int kGeometryChanged = 0x4;
constexpr int kViewChanged = 0x8;
constexpr int kSolution = 0x10;
constexpr int kRadiosityGrid = 0x20;
constexpr int kLightsChanged = 0x40;
constexpr int kViewData = 0x80;
constexpr int kExpanded = 0x100;

// The view's status bit under which the display thread hands the image to the CAD viewport.
constexpr int kViewportStatus = 0x2;

// The page's start button and the stop button it becomes while tracing.
constexpr int kStartButton = 1233;
constexpr int kStopButton = 1198;

// Texts of the string table.
constexpr int kStopText = 1123;
constexpr int kPickRegionText = 1390;
constexpr int kPickAgainText = 1396;
constexpr int kNoFreeNameText = 5510;
constexpr int kNameRejectedText = 5511;
constexpr int kNotWrittenText = 5512;

// The commands' choices: w asks for a region first, i renders in daylight mode 2.
int g_command_w = 0, g_command_i = 0;
// The saved-image result handed back to the caller of the control loop.
int g_saved_result = 0;

_OV3_DOCUMENT* current_doc() { return host_get_current_doc(); }
HWND control_window() { return ov4::control_window_handle(); }
HWND view_tab_control() { return ac_view_tab_control(control_window()); }

void enable_view_tabs(bool on) {
  if (HWND tabs = view_tab_control()) EnableWindow(tabs, on);
}
void select_view_tab(int index) {
  if (HWND tabs = view_tab_control()) SendMessageW(tabs, TCM_SETCURSEL, WPARAM(index), 0);
}
void set_main_menu(int mode) {
  if (ov4::host_parts().set_main_menu) ov4::host_parts().set_main_menu(mode);
}
bool traces_model(const _OV3_DOCUMENT* doc) { return doc->render_method == 0 || doc->render_method == 2; }
bool into_viewport(const _OV3_DOCUMENT* doc) { return (doc->raytrace_flags & AC_RT_INTO_VIEWPORT) != 0; }
// The method tabs stay as another run (a panorama run) left them.
bool stage_tabs_locked() { return ov4::host_parts().panorama_run_active && ov4::host_parts().panorama_run_active(); }
void stage_idle() {
  if (!stage_tabs_locked()) ac_set_stage_tabs(2, 1);
}

// Makes view n the one shown: current, its display window sized, the display switched, its tab.
void show_view(_OV3_DOCUMENT* doc, int view) {
  ac_select_view(doc, view);
  ov_switch_view(&doc->views[view]);
  select_view_tab(view);
}

// ---- The region -----------------------------------------------------------------------------------

// Takes the picked region into the request.
int take_region(const ov4::RenderRegion& r) {
  _OV3_RAYTRACE_ARGS& request = ov4::rt_request();
  request.flags = OV3_RT_REGION;
  request.region[0] = r.left, request.region[1] = r.bottom, request.region[2] = r.right, request.region[3] = r.top;
  return 1;
}

// In the CAD viewport: the user drags the region there (request 27) with the control window away.
int pick_region_in_viewport() {
  HWND main = ov4::cad_main_window(), control = control_window();
  EnableWindow(main, TRUE);
  SetActiveWindow(main);
  if (control) ShowWindow(control, SW_HIDE);
  const int picked = ac_host_request(27, nullptr);
  if (control) ShowWindow(control, SW_SHOW);
  EnableWindow(main, FALSE);
  if (picked <= 0) {
    if (control) SetForegroundWindow(control);
    return 0;
  }
  return take_region(ov4::render_region());
}

// Everything the user could start or leave with while the region is picked, on or off.
void enable_around_pick(bool on) {
  HWND control = control_window();
  HWND page = ov4::current_page_window().load();
  if (page) {
    EnableWindow(GetParent(page), on);
    for (int id : {kStartButton, 1018, 1382})
      if (HWND c = GetDlgItem(page, id)) EnableWindow(c, on);
  }
  if (!control) return;
  if (HWND close = GetDlgItem(control, IDOK)) EnableWindow(close, on);
  if (HMENU menu = GetMenu(control)) {
    for (UINT i = 0; i < 6; ++i) EnableMenuItem(menu, i, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    DrawMenuBar(control);
  }
  if (HWND legend = ac_navigation_legend()) ShowWindow(legend, on ? SW_SHOW : SW_HIDE);
  InvalidateRect(control, nullptr, TRUE);
}

// In the display window: the UI thread's messages are pumped until the display window has the
// dragged region, the user pressed Escape (or Enter to keep the region picked before), or the
// thread is told to end. 1 picked, 0 cancelled.
int pick_region_in_display(_OV3_DOCUMENT* doc) {
  ov4::RenderRegion& region = ov4::render_region();
  const bool before = region.left >= 0;
  ov4::host_parts().show_status(ac_text(before ? kPickAgainText : kPickRegionText));
  enable_around_pick(false);
  if (doc->current_view == kRayTraceView) {
    show_view(doc, kDisplayView);
    ac_display_regen(doc, 1);
  }
  // The control window's Escape marks the first pixel -2; a drag gives real pixels, Enter keeps
  // the region picked before.
  if (region.pixels[0] == -2) region.pixels[0] = -1;
  region.selection = 1;
  bool picked = false;
  MSG msg;
  for (;;) {
    if (region.selection == 0) {
      picked = region.pixels[0] != -2 && region.left >= 0;
      break;
    }
    if (ov4::render_window_flags().stop || GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    HWND page = ov4::current_page_window().load();
    if (page && IsDialogMessageW(page, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  region.selection = 0;
  enable_around_pick(true);
  if (!picked) return 0;
  take_region(region);
  show_view(doc, kRayTraceView);
  return 1;
}

// ---- Preparing the document -------------------------------------------------------------------------

// Render method 1: the colour table again, or the whole material list from the layers.
void reload_solution_materials(_OV3_DOCUMENT* doc) {
  if (ov_document_flags(doc) & kColourTableOnly) {
    ac_build_color_materials();
    return;
  }
  ov_free_material_list(doc);
  ac_reload_layer_and_color_materials();
}

int load_failed() {
  stage_idle();
  ac_collapse_control_window(1);
  return 0;
}

// ---- Autosave -----------------------------------------------------------------------------------------

// 1 when a file of the name exists, 0 when none does, -1 when the file search rejects the name.
int file_state(const std::u16string& path) {
  if (ov4::name_rejected(path)) return -1;
  WIN32_FIND_DATAW found{};
  HANDLE h = FindFirstFileW(path.c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    FindClose(h);
    return 1;
  }
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0 : -1;
}

// The first name of folder + base (+ " (n)") + extension no file has; empty after counter 10000 or
// when the name is rejected (reason set).
std::u16string unique_name(const std::u16string& stem, const WCHAR* extension, bool make_unique, int* reason) {
  std::u16string name = stem + extension;
  int state = file_state(name);
  if (state < 0) return *reason = kNameRejectedText, std::u16string();
  if (!make_unique) return name;
  for (int counter = 1; state > 0; ++counter) {
    if (counter >= 10001) return *reason = kNoFreeNameText, std::u16string();
    WCHAR text[600];
    u16snprintf(text, 600, u"%s (%i)%s", stem.c_str(), counter, extension);
    name = text;
    state = file_state(name);
    if (state < 0) return *reason = kNameRejectedText, std::u16string();
  }
  return name;
}

// Says on the status field and the command line that the image was not saved, and why.
void report_not_saved(int reason, const std::u16string& name) {
  WCHAR text[1024];
  u16snprintf(text, 1024, ac_text(reason), name.c_str());
  if (ov4::host_parts().show_status) ov4::host_parts().show_status(text);
  std::u16string line = u"\n";
  line += text;
  line += u"\n";
  ac_print_via_host(line.c_str());
}

// The drawing's folder, ending in a backslash.
std::u16string drawing_folder() {
  std::u16string folder = host_get_model_path() ? host_get_model_path() : u"";
  if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
  return folder;
}

// ---- The programming interface's copy of the document -----------------------------------------------

struct SavedDocument {
  int flags;
  int raytrace_flags;
  int width, height;
  int quality;
  double sensitivity;
  double focal_distance, f_stop, jitter;
  int reflections, refractions;
  float brightness[2], contrast[2];
  double exposure;
  int projection;
};
SavedDocument g_saved{};
_OV3_RENDER_VIEW g_saved_display{};

void api_start(_OV3_DOCUMENT* doc, const ac_api_raytrace_request& r) {
  _OV3_RENDER_VIEW& display = doc->views[kDisplayView];
  _OV3_RENDER_VIEW& traced = doc->views[kRayTraceView];
  ov_begin_view_changes();
  g_saved = {ov_document_flags(doc), doc->raytrace_flags, doc->image_width, doc->image_height, doc->quality,
             doc->sensitivity, doc->focal_distance, doc->f_stop, doc->jitter, doc->reflection_bounces, doc->refraction_bounces,
             {display.brightness, traced.brightness}, {display.contrast, traced.contrast}, doc->raytrace_ambient,
             traced.projection};
  std::memcpy(static_cast<void*>(&g_saved_display), &display, sizeof display);
  doc->image_width = r.width;
  doc->image_height = r.height;
  doc->raytrace_flags = r.flags;
  doc->quality = r.quality;
  set_aa_params_from_quality(doc);
  doc->focal_distance = r.focal_distance;
  doc->f_stop = r.f_stop;
  doc->jitter = r.jitter;
  doc->reflection_bounces = r.reflections;
  doc->refraction_bounces = r.refractions;
  display.brightness = traced.brightness = r.brightness;
  display.contrast = traced.contrast = r.contrast;
  doc->raytrace_ambient = r.exposure;
  for (int i = 0; i < 3; ++i) {
    display.eye[i] = r.eye[i];
    display.back[i] = -r.direction[i];
    display.view_dir[i] = -r.direction[i];
    display.target[i] = r.eye[i] + r.direction[i];
  }
  ov_make_axes(display.back, display.across, display.up, 1e-6);
  display.lens = r.lens;
  display.projection = 2;
  traced.projection = r.projection;
  if (traces_model(doc) && (doc->daylight & 0x1)) doc->daylight |= r.sun_flags;
  display.pixel_aspect = r.projection == 4 || r.projection == 5 ? -1.0 : double(r.height) / double(r.width);
  doc->raytrace_flags &= ~AC_RT_INTO_VIEWPORT;
  ov_document_set_flags(doc, kViewData, true);
  ov_end_view_changes();
  if (ov_document_flags(doc) & kExpanded) show_view(doc, kDisplayView);
}

void api_restore(_OV3_DOCUMENT* doc) {
  _OV3_RENDER_VIEW& display = doc->views[kDisplayView];
  _OV3_RENDER_VIEW& traced = doc->views[kRayTraceView];
  if (g_saved.flags & kViewData) {
    ov_begin_view_changes();
    const _OV3_RENDER_VIEW& s = g_saved_display;
    for (int i = 0; i < 3; ++i) {
      display.eye[i] = s.eye[i], display.target[i] = s.target[i], display.back[i] = s.back[i];
      display.across[i] = s.across[i], display.up[i] = s.up[i], display.view_dir[i] = s.view_dir[i];
    }
    display.lens = s.lens;
    display.pixel_aspect = s.pixel_aspect;
    display.projection = s.projection;
    ov_end_view_changes();
    ac_select_view(doc, kDisplayView);
  }
  ov_begin_view_changes();
  doc->raytrace_flags = g_saved.raytrace_flags;
  doc->image_width = g_saved.width, doc->image_height = g_saved.height;
  doc->quality = g_saved.quality;
  doc->sensitivity = g_saved.sensitivity;
  doc->focal_distance = g_saved.focal_distance, doc->f_stop = g_saved.f_stop, doc->jitter = g_saved.jitter;
  doc->reflection_bounces = g_saved.reflections, doc->refraction_bounces = g_saved.refractions;
  display.brightness = g_saved.brightness[0], traced.brightness = g_saved.brightness[1];
  display.contrast = g_saved.contrast[0], traced.contrast = g_saved.contrast[1];
  doc->raytrace_ambient = g_saved.exposure;
  traced.projection = g_saved.projection;
  ov_end_view_changes();
}

// The ray-trace page opened in the method tabs of the document's render method.
void open_rt_page(const _OV3_DOCUMENT* doc) {
  if (HWND control = control_window()) ac_open_method_page(control, doc->render_method == 1 ? 2 : 1, doc->render_method);
}

void end_loop() {
  if (HWND control = control_window()) SendMessageW(control, WM_COMMAND, IDOK, 0);
}

// Runs the control loop in mode 999 with the callback installed; the saved-image result.
int run_with_callback(int (*callback)(ac_loop_callback*), void* settings) {
  g_saved_result = 0;
  ac_run_loop_callback(callback, settings);
  return g_saved_result;
}

}  // namespace

void ac_run_loop_callback(int (*callback)(ac_loop_callback*), void* settings) {
  ac_loop_callback& record = ov4::loop_callback_record();
  record.event = 0;
  record.settings = settings;
  record.callback = callback;
  enter_ov();
  ac_run_control_loop(999);
  ov4::RenderWindowFlags& f = ov4::render_window_flags();
  f.action_mode = 0;
  f.callback_active = 0;
  record.callback = nullptr;
  record.settings = nullptr;
  leave_ov();
}

// ---- Starting ---------------------------------------------------------------------------------------------

int start_full_raytrace_ex(HWND owner, int mode, int prepare_only) {
  static int starts = 0;
  _OV3_DOCUMENT* doc = current_doc();
  if (!doc) return 0;
  ++starts;
  enable_view_tabs(false);
  ac_collapse_control_window(0);
  if (ac_rt_reload_whole_model()) {
    ov_document_set_flags(doc, kGeometryChanged, true);
    ac_rt_reload_whole_model() = 0;
  }
  if (ov4::ViewportImage* shown = ov4::find_viewport_image(adsw_acadDocWnd()); shown && shown->shown)
    ac_clear_viewport_image();
  ac_compute_model_offset(doc);
  if (!ac_prepare_view(doc)) {
    enable_view_tabs(true);
    return 0;
  }
  ov4::rt_elapsed_seconds() = 0;
  if (!stage_tabs_locked()) ac_set_stage_tabs(2, 0);

  _OV3_RENDER_VIEW& display = doc->views[kDisplayView];
  _OV3_RENDER_VIEW& traced = doc->views[kRayTraceView];
  _OV3_RAYTRACE_ARGS& request = ov4::rt_request();
  request.kind = 1;
  request.flags = 0;
  std::atomic_ref<double>(request.progress.fraction).store(0.0, std::memory_order_release);
  request.document = doc;
  request.view = &traced;

  int size[2] = {doc->image_width, doc->image_height};
  if (doc->image_width < 0) {
    RECT client{};
    GetClientRect(display.window, &client);
    size[0] = (client.right + 1) * -doc->image_width;
    size[1] = (client.bottom + 1) * -doc->image_width;
  }
  ac_insert_image_tab();

  // A region start the user cancels leaves the image traced before: the view's record is kept
  // aside, image and all, while the view is made again, and put back when nothing is traced.
  std::unique_ptr<_OV3_RENDER_VIEW> kept;
  if (mode == 2) {
    kept = std::make_unique<_OV3_RENDER_VIEW>();
    ov_begin_view_changes();
    std::memcpy(kept.get(), &traced, sizeof traced);
    traced.image = nullptr;
    ov_end_view_changes();
  }

  if (doc->render_method == 1) {
    traced.status &= ~kViewportStatus;
    ov_new_render_view(&traced, &display, size);
  } else if (into_viewport(doc)) {
    int multiple[2] = {doc->image_width, doc->image_width};
    ac_update_view_clip_planes(doc, &display);
    ac_prepare_viewport_view(&traced, multiple, display.window);
    traced.tone_operator = display.tone_operator;
    traced.tone_flags = display.tone_flags;
    traced.brightness = display.brightness;
    traced.contrast = display.contrast;
    traced.indirect = display.indirect;
    traced.background = display.background;
  } else {
    traced.status &= ~kViewportStatus;
    ac_update_view_clip_planes(doc, &display);
    ov_new_render_view(&traced, &display, size);
  }
  if (traced.projection == 4) {
    traced.panorama_h = 6.28318530718;
    traced.panorama_v = 1.57079632679;
  }
  show_view(doc, kRayTraceView);
  set_main_menu(1);

  if (!ov_pre_raytrace(&request, owner, mode == 2)) {
    if (kept) {
      ov_free_raytrace_buffer(&traced);
      ov_begin_view_changes();
      std::memcpy(&traced, kept.get(), sizeof traced);
      ov_end_view_changes();
    }
    set_main_menu(0);
    enable_view_tabs(true);
    return 0;
  }
  if (kept && kept->image) ov_destroy_image_buffer(kept->image);
  int result = 0;
  if (ov_build_screen_frustum(doc, &traced)) {
    if (ov4::render_window_flags().background) EnableWindow(ov4::cad_main_window(), TRUE);
    if (prepare_only) {
      result = 1;
    } else {
      HWND control = control_window();
      ov_put_window_on_top_of_host(control);
      // The core tells the end of the trace to the progress record's window.
      doc->progress.dialog = control;
      if (ov_raytrace(&request) > 0) {
        if (control) SetFocus(control);
        if (HWND page = ov4::current_page_window().load()) {
          if (HWND start = GetDlgItem(page, kStartButton)) {
            ov_release_dropdown_button(start);
            SetWindowLongPtrW(start, GWLP_ID, kStopButton);
            SetWindowTextW(start, ac_text(kStopText));
          }
        }
        if (into_viewport(doc) && traces_model(doc)) {
          HWND main = ov4::cad_main_window();
          EnableWindow(main, TRUE);
          BringWindowToTop(main);
          if (control) ShowWindow(control, SW_HIDE);
          InvalidateRect(adsw_acadDocWnd(), nullptr, TRUE);
          if (ov4::host_parts().open_rt_progress_window) ov4::host_parts().open_rt_progress_window();
        }
        enable_view_tabs(true);
        return 1;
      }
    }
  }
  stage_idle();
  set_main_menu(0);
  enable_view_tabs(true);
  (void)starts;
  return result;
}

int ac_start_raytrace(HWND owner, int mode) { return start_full_raytrace_ex(owner, mode, 0); }

int ov_pre_raytrace(_OV3_RAYTRACE_ARGS* request, HWND owner, int pick_region) {
  _OV3_DOCUMENT* doc = current_doc();
  if (!doc) return 0;
  ac_collapse_control_window(0);
  const bool model = traces_model(doc);
  if (model && (ov_document_flags(doc) & kGeometryChanged)) {
    ov_free_all_bitmaps(doc);
    doc->material_bitmaps = nullptr;
    ov_free_temp_bitmaps();
    ov_free_rpc_mesh_list(doc->rpc_meshes);
    doc->rpc_meshes = nullptr;
  }
  if (model) ac_prepare_document();
  else reload_solution_materials(doc);
  if (model && (ov_document_flags(doc) & kSolution))
    ov_document_set_flags(doc, kModelLoaded | kSolution | kRadiosityGrid, false);
  const int flags = ov_document_flags(doc);
  if (doc->render_method == 1 || ((flags & kModelLoaded) && !(flags & (kGeometryChanged | kViewChanged))))
    ac_reload_doc_materials();
  else
    ac_free_doc_materials();
  if (model && (!(flags & kModelLoaded) || (flags & (kGeometryChanged | kViewChanged | kLightsChanged)))) {
    if (ac_load_model_for_render(owner) <= 0) return load_failed();
    // The load answers 1 also when the view could not be prepared: the model must be there.
    if (!(ov_document_flags(doc) & kModelLoaded)) return load_failed();
  }
  if (model && doc->views[kDisplayView].display_type != 1 && doc->views[kDisplayView].display_type != 2) {
    doc->views[kDisplayView].display_type = 2;
    ac_set_display_type(control_window(), 2, 1);
  }
  if (pick_region) {
    const int picked = ac_pick_raytrace_region(owner);
    if (!picked) {
      stage_idle();
      return 0;
    }
  }
  if (ov_document_flags(doc) & kRadiosityGrid) return 1;
  // The grid's progress window runs on a thread of its own while this thread waits for it without
  // taking messages: it is owned by the CAD main window, whose thread keeps taking them.
  doc->progress.parent = ov4::cad_main_window();
  if (ov_build_voxel_grid(doc) == 1) return 1;
  if (pick_region && model && into_viewport(doc)) {
    EnableWindow(ov4::cad_main_window(), FALSE);
    if (HWND control = control_window()) {
      ShowWindow(control, SW_SHOW);
      SetForegroundWindow(control);
    }
  }
  stage_idle();
  (void)request;
  return 0;
}

int ac_pick_raytrace_region(HWND owner) {
  _OV3_DOCUMENT* doc = current_doc();
  if (!doc) return 0;
  (void)owner;
  if (into_viewport(doc) && traces_model(doc)) return pick_region_in_viewport();
  return pick_region_in_display(doc);
}

// ---- The commands and the programming interface ----------------------------------------------------------

int ac_rt_command_callback(ac_loop_callback* record) {
  _OV3_DOCUMENT* doc = current_doc();
  if (record->event == 1) {
    if (!doc) return 0;
    if ((ov_document_flags(doc) & kExpanded) && doc->current_view == kRayTraceView) show_view(doc, kDisplayView);
    open_rt_page(doc);
    doc->raytrace_flags &= ~AC_RT_DRAFT;
    if (g_command_i) doc->daylight |= 0x2;
    else doc->daylight &= ~0x2;
    ov4::rt_pending_start() = g_command_w ? 3 : 1;
    return 1;
  }
  g_saved_result = record->event == 2 ? 1 : 0;
  end_loop();
  return 1;
}

int ac_run_raytrace_command(int w, int i) {
  g_command_w = w, g_command_i = i;
  _OV3_DOCUMENT* doc = current_doc();
  if (!doc) return 0;
  if (doc->render_method == 1 && (!(ov_document_flags(doc) & kSolution) || doc->radiosity_step == 0)) {
    ov4::ac_lisp_error(7);
    return 0;
  }
  return run_with_callback(ac_rt_command_callback, nullptr);
}

int ac_api_raytrace_callback(ac_loop_callback* record) {
  _OV3_DOCUMENT* doc = current_doc();
  auto* request = static_cast<ac_api_raytrace_request*>(record->settings);
  if (!doc || !request) {
    if (record->event != 1) end_loop();
    return 0;
  }
  if (record->event == 1) {
    api_start(doc, *request);
    open_rt_page(doc);
    ov4::rt_pending_start() = 1;
    return 1;
  }
  int written = 1;
  if (record->event == 2 && request->output_file[0]) {
    WCHAR name[OV3_IMAGE_PATH_CHARS] = {};
    MultiByteToWideChar(CP_ACP, 0, request->output_file, -1, name, OV3_IMAGE_PATH_CHARS - 1);
    written = ov4::write_rendering(&doc->views[kRayTraceView], name) > 0 ? 1 : 0;
  }
  api_restore(doc);
  g_saved_result = record->event == 2 ? written : 0;
  end_loop();
  return 1;
}

int ac_run_api_raytrace(void* request) {
  return run_with_callback(ac_api_raytrace_callback, request);
}

// ---- Autosave ---------------------------------------------------------------------------------------------

int ac_autosave_image(const WCHAR* path, int format, int do_not_make_unique) {
  _OV3_DOCUMENT* doc = current_doc();
  if (!doc || !path) return 0;
  const WCHAR* extension = format == 2 ? u".bmp" : format == 3 ? u".tga" : format == 4 ? u".tif" : u".jpg";
  const ov4::AutosavePath split = ov4::split_autosave_path(path);
  const std::u16string& base = split.base;
  const std::u16string folder = ov4::output_folder(split);
  int reason = 0;
  std::u16string name = unique_name(folder + base, extension, !do_not_make_unique, &reason);
  if (name.empty() && reason == kNameRejectedText && folder != drawing_folder()) {
    reason = 0;
    name = unique_name(drawing_folder() + base, extension, !do_not_make_unique, &reason);
  }
  if (name.empty()) {
    report_not_saved(reason, folder + base + extension);
    return 0;
  }
  if (ov4::write_rendering(&doc->views[kRayTraceView], name.c_str()) <= 0) report_not_saved(kNotWrittenText, name);
  return 0;
}

ov4::AutosavePath ov4::split_autosave_path(const std::u16string& given) {
  AutosavePath out;
  const size_t slash = given.find_last_of(u"\\/");
  const bool drive = given.size() >= 2 && given[1] == u':';
  out.base = slash == std::u16string::npos ? given.substr(drive ? 2 : 0) : given.substr(slash + 1);
  const size_t dot = out.base.rfind(u'.');
  if (dot != std::u16string::npos && dot > 0) out.base.erase(dot);
  out.has_folder = slash != std::u16string::npos || drive;
  if (out.has_folder) out.folder = slash != std::u16string::npos ? given.substr(0, slash + 1) : given.substr(0, 2);
  return out;
}

std::u16string ov4::output_folder(const AutosavePath& split) {
  std::u16string folder;
  if (split.has_folder) {
    folder = split.folder;
    if (!ov_is_valid_directory(folder.c_str())) folder = drawing_folder();
  } else {
    WCHAR output[MAX_PATH] = {};
    if (ov_get_output_path(output, MAX_PATH) && output[0] && ov_is_valid_directory(output)) {
      folder = output;
      if (folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
    } else {
      folder = drawing_folder();
    }
  }
  return folder;
}

bool ov4::name_rejected(const std::u16string& path) {
  const size_t start = path.size() >= 2 && path[1] == u':' ? 2 : 0;
  for (size_t i = start; i < path.size(); ++i) {
    const char16_t c = path[i];
    if (c < 32 || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|' || c == u':') return true;
  }
  return false;
}

// ---- Installing ---------------------------------------------------------------------------------------------

void ov4::install_rt_driver(HostParts& p) {
  p.start_raytrace = ac_start_raytrace;
  p.run_raytrace_command = ac_run_raytrace_command;
  p.run_raytrace_request = ac_run_api_raytrace;
  p.autosave_image = [](_OV3_DOCUMENT* doc) {
    if (!doc) return;
    const ac_doc_settings* s = ac_get_doc_settings(doc);
    if (!s->auto_save) return;
    ac_autosave_image(s->auto_save_name[0] ? s->auto_save_name : ov4::drawing_name(), s->auto_save, 0);
  };
}
