// The request slot between the UI thread and the CAD thread, and the executor that carries the
// requests out on the CAD thread. One table row per code says how the work is framed (the marks),
// what it is, what becomes the result and how a requester waits for it.
#include "render_windows.h"

#include "host_parts.h"
#include "aced.h"
#include "ov3/document.h"
#include "ov3/thread_utils.h"
#include "ov4acad/batch_jobs.h"
#include "ov4acad/sun_study.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/clip_planes.h"
#include "ov4acad/decal_widgets.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/light_placement.h"
#include "ov4acad/lights.h"
#include "ov4acad/materials.h"
#include "ov4acad/model_load.h"
#include "ov4acad/object_properties.h"
#include "ov4acad/panorama.h"
#include "ov4acad/plants.h"
#include "ov4acad/previous_drawings.h"
#include "ov4acad/rpc_objects.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/views.h"
#include "ov4acad/zones.h"

#include <win32/kernel.h>
#include <win32/user.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

namespace {

// ---- The slot ----------------------------------------------------------------------------------

// Code, argument and result are written under the mutex; the done flag publishes the result.
std::mutex g_slot_mutex;
int g_code = 0;
void* g_arg = nullptr;
intptr_t g_result = 0;
DWORD g_poster = 0;  // the thread that posted the request
std::atomic<int> g_done{0};
std::atomic<int> g_redraw_done{0};
int64_t g_selection[2] = {0, 0};

void store_result(intptr_t value) {
  std::lock_guard<std::mutex> lock(g_slot_mutex);
  g_result = value;
}

// ---- The marks ---------------------------------------------------------------------------------

enum : unsigned {
  kH = 0x1,        // CAD window enabled and in front, control window hidden, pick mode 1 around
  kHPlus = 0x2,    // H, then the control window shown in front and the CAD window disabled
  kE = 0x4,        // CAD window enabled and in front first
  kP0 = 0x8,       // pick mode 0 around the work
  kP1 = 0x10,      // pick mode 1 around the work
  kI = 0x20,       // drawing changes ignored while the work runs
  kD = 0x40,       // done before the restoring steps
  kWake = 0x80,    // WM_NULL to the control window after done
  kFront = 0x100,  // CAD window in front first (without enabling it)
  kHide = 0x200,   // control window hidden first
  kShow = 0x400,   // control window shown after the pick mode ends
  kDisable = 0x800,  // CAD window disabled after the work (inside the pick mode)
  kRedraw = 0x1000,  // the redraw-done flag instead of the done flag
};

enum class Rule { Store, Unchanged };
enum Wait { kPoll = 0, kWait = 1, kPump = 2 };

struct Row {
  int code;
  unsigned marks;
  Wait wait;
  Rule rule;
  intptr_t (*work)(void* arg);
  void (*after)(void* arg);  // a restoring step of the row's own, after the pick mode ends
};

_OV3_DOCUMENT* doc() { return host_get_current_doc(); }
_OV3_RENDER_VIEW* current_view() {
  _OV3_DOCUMENT* d = doc();
  return d ? &d->views[d->current_view] : nullptr;
}
HWND main_window() { return ov4::cad_main_window(); }

int later(int code, void* arg) {
  const auto fn = ov4::host_parts().later_request;
  return fn ? fn(code, arg) : 0;
}

// The user selects (with a filter on the render host's application data, or none) into ss; RTNORM
// when something was selected.
int user_selection(const WCHAR* app, ads_name ss) {
  resbuf* filter = app ? acutBuildList(-3, 1001, app, RTNONE) : nullptr;
  const int r = acedSSGet(nullptr, nullptr, nullptr, filter, ss);
  if (filter) acutRelRb(filter);
  return r;
}

// Requests 104 and 702: the selection's records into the argument's list head, or the head cleared
// and 0 when nothing was selected.
intptr_t read_selection(const WCHAR* app, void* arg, int (*read)(const ads_name, intptr_t*)) {
  ov4::host_parts().remove_doc_image();
  auto* head = static_cast<intptr_t*>(arg);
  ads_name ss{};
  if (user_selection(app, ss) != RTNORM) {
    *head = 0;
    return 0;
  }
  const int r = read(ss, head);
  acedSSFree(ss);
  return r;
}

intptr_t run_ucs_region(void*) {
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_SAVE", RTSTR, u"OV3", RTNONE);
  const auto fn = ov4::host_parts().pick_render_region;
  const int r = fn ? fn() : 0;
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_RESTORE", RTSTR, u"OV3", RTNONE);
  return r;
}

// Light kinds the new-light request frames differently: the distant light needs no pick mode, the
// daylight source works in the world's plan view.
constexpr int kParallelLight = 4;
constexpr int kDaylightSource = 5;

const Row kRows[] = {
    {1, kWake, kPump, Rule::Store, [](void*) -> intptr_t { return ac_execute_model_load_request(); }, nullptr},
    {2, kRedraw, kPoll, Rule::Unchanged, [](void*) -> intptr_t { return acedRedraw(nullptr, 0); }, nullptr},
    {5, kE | kDisable | kWake, kWait, Rule::Unchanged,
     [](void* arg) -> intptr_t {
       ov4::host_parts().remove_doc_image();
       auto* ss = static_cast<int64_t*>(arg);
       if (user_selection(nullptr, ss) != RTNORM) ss[0] = ss[1] = 0;
       return 0;
     },
     nullptr},
    {7, 0, kPoll, Rule::Store, [](void* a) -> intptr_t { return ac_delete_entity(static_cast<int64_t*>(a)); }, nullptr},
    {10, 0, kPoll, Rule::Store,
     [](void* a) -> intptr_t { return ac_distance_text(static_cast<ac_distance_record*>(a)); }, nullptr},
    {11, kH, kWait, Rule::Store, [](void* a) -> intptr_t { return ac_pick_point(static_cast<ac_pick_request*>(a)); },
     nullptr},
    {12, kH, kWait, Rule::Store,
     [](void* a) -> intptr_t { return ac_pick_location(static_cast<ac_pick_request*>(a)); }, nullptr},
    {13, kHPlus, kWait, Rule::Store,
     [](void* a) -> intptr_t { return ac_pick_location_and_direction(static_cast<ac_pick_request*>(a)); }, nullptr},
    {14, kHPlus, kWait, Rule::Store,
     [](void* a) -> intptr_t { return ac_pick_location_and_size(static_cast<ac_pick_request*>(a)); }, nullptr},
    {15, kH, kWait, Rule::Store,
     [](void* a) -> intptr_t {
       auto* r = static_cast<ac_three_points_request*>(a);
       return ac_pick_plane(r->prompt[0], r->prompt[1], r->prompt[2], r->points, r->lengths, r->normal, r->x_axis,
                            r->y_axis);
     },
     nullptr},
    {16, kH, kWait, Rule::Store,
     [](void* a) -> intptr_t {
       auto* r = static_cast<ac_two_points_request*>(a);
       return ac_pick_direction(r->prompt[0], r->prompt[1], r->axis);
     },
     nullptr},
    {17, 0, kPoll, Rule::Store, [](void* a) -> intptr_t { return ac_print_text(static_cast<const WCHAR*>(a)), 1; },
     nullptr},
    {20, kP0, kPump, Rule::Store,
     [](void* a) -> intptr_t { return ac_read_cad_view(static_cast<_OV3_RENDER_VIEW*>(a)); }, nullptr},
    {21, 0, kPump, Rule::Store,
     [](void*) -> intptr_t { return current_view() ? ac_set_cad_view(doc(), current_view()) : 0; }, nullptr},
    {22, kFront | kP1, kWait, Rule::Store,
     [](void* a) -> intptr_t { return ac_place_camera(static_cast<_OV3_RENDER_VIEW*>(a)); }, nullptr},
    {23, 0, kPump, Rule::Store,
     [](void* a) -> intptr_t {
       if (!current_view()) return 0;
       if (a) return ac_named_view_for_scene(static_cast<const WCHAR*>(a), doc(), current_view());
       return ac_choose_view(doc(), current_view());
     },
     nullptr},
    {24, 0, kPoll, Rule::Store,
     [](void* a) -> intptr_t { return ac_current_view_for_scene(static_cast<_OV3_RENDER_VIEW*>(a)), 1; }, nullptr},
    {25, kP1, kWait, Rule::Store,
     [](void* a) -> intptr_t { return ac_create_clip_plane(static_cast<ac_clip_plane*>(a)); }, nullptr},
    {26, 0, kPoll, Rule::Store,
     [](void* a) -> intptr_t { return ac_collect_clip_planes(static_cast<ac_clip_plane**>(a)); }, nullptr},
    {27, kP0, kWait, Rule::Store, run_ucs_region, nullptr},
    {28, 0, kPoll, Rule::Store,
     [](void* a) -> intptr_t { return ac_list_views(static_cast<ac_view_name**>(a)); }, nullptr},
    {29, 0, kPoll, Rule::Store,
     [](void* a) -> intptr_t { return ac_restore_view(static_cast<const char*>(a)), 1; }, nullptr},
    {30, 0, kPoll, Rule::Store,
     [](void* a) -> intptr_t { return ac_update_clip_plane_keys(static_cast<ac_clip_plane*>(a)); }, nullptr},
    {31, kP0 | kD, kPoll, Rule::Store, [](void* a) -> intptr_t { return ac_save_view(static_cast<const char*>(a)); },
     [](void*) { acedCommand(RTSTR, u"_.VIEW", RTSTR, u"_R", RTSTR, u"OV3_ENTRY", RTNONE); }},
    {32, 0, kPoll, Rule::Store,
     [](void* a) -> intptr_t {
       const auto fn = ov4::host_parts().cad_viewdir_and_fov;
       return fn ? fn(a) : 0;
     },
     nullptr},
    {33, 0, kPoll, Rule::Store,
     [](void* a) -> intptr_t { return ac_add_view_clipping(static_cast<_OV3_RENDER_VIEW*>(a)); }, nullptr},
    {100, kE | kWake, kWait, Rule::Store,
     [](void* a) -> intptr_t {
       auto* c = static_cast<ac_light_context*>(a);
       if (c->light.core.Type == kParallelLight) return ac_place_light_request(c);
       ac_begin_cad_input(1);
       const int r = ac_place_light_request(c);
       ac_end_cad_input(1);
       return r;
     },
     nullptr},
    {102, 0, kPoll, Rule::Store, [](void* a) -> intptr_t { return ac_read_all_lights(static_cast<intptr_t*>(a)); },
     nullptr},
    {104, kE | kP0 | kDisable | kWake, kWait, Rule::Store,
     [](void* a) -> intptr_t { return read_selection(u"OV3_LIGHT", a, ac_read_selected_lights); }, nullptr},
    {105, 0, kPoll, Rule::Store,
     [](void* a) -> intptr_t { return ac_write_light_request(static_cast<ac_light_context*>(a)); }, nullptr},
    {106, kFront | kWake, kWait, Rule::Store,
     [](void* a) -> intptr_t {
       auto* c = static_cast<ac_light_context*>(a);
       const int mode = c->light.core.Type == kDaylightSource ? 1 : 0;
       ac_begin_cad_input(mode);
       const int r = ac_tag_picked_insert(c);
       ac_end_cad_input(mode);
       return r;
     },
     nullptr},
    {108, kE | kHide | kI | kP1, kWait, Rule::Store,
     [](void* a) -> intptr_t { return ac_pick_map_cone(static_cast<ac_map_cone_request*>(a)); }, nullptr},
    {109, 0, kPoll, Rule::Store,
     [](void* a) -> intptr_t { return ac_modify_lights(static_cast<ac_light_group_edit*>(a)), 1; }, nullptr},
    {200, 0, kPoll, Rule::Unchanged,
     [](void* a) -> intptr_t { return ac_for_each_layer(reinterpret_cast<int (*)(resbuf*)>(a)); }, nullptr},
    {201, kE | kP0 | kDisable, kWait, Rule::Store,
     [](void* a) -> intptr_t {
       ads_name ent{};
       ads_point pt{};
       if (acedEntSel(u"", ent, pt) != RTNORM) return 0;
       resbuf* data = acdbEntGet(ent);
       int r = 0;
       // The requester's buffer holds 256 units, the longest layer name the drawing allows.
       for (const resbuf* rb = data; rb; rb = rb->rbnext)
         if (rb->restype == 8 && rb->resval.rstring) {
           lstrcpynW(static_cast<WCHAR*>(a), rb->resval.rstring, 256);
           r = 1;
         }
       acutRelRb(data);
       return r;
     },
     nullptr},
    {202, 0, kPoll, Rule::Store,
     [](void* a) -> intptr_t { return ac_apply_layer_materials(static_cast<ac_material_assignment*>(a)); }, nullptr},
    {300, 0, kPoll, Rule::Unchanged,
     [](void* a) -> intptr_t { return ac_get_merged_object_properties(static_cast<ac_object_properties*>(a)); },
     nullptr},
    {301, 0, kPoll, Rule::Unchanged,
     [](void* a) -> intptr_t { return ac_set_object_properties_ss(static_cast<ac_object_properties*>(a)); }, nullptr},
    {401, 0, kPoll, Rule::Unchanged, [](void*) -> intptr_t { return ac_store_doc(doc()); }, nullptr},
    {500, 0, kPoll, Rule::Store,
     [](void* a) -> intptr_t {
       if (a) return ov_panorama(static_cast<ac_pan*>(a));
       return reinterpret_cast<intptr_t>(ov_get_all_panoramas());
     },
     nullptr},
    {600, kI | kH | kFront | kD, kWait, Rule::Store,
     [](void* a) -> intptr_t { return ac_place_decal(static_cast<_OV3_DECAL*>(a)); }, nullptr},
    {601, kI | kH | kShow | kD, kWait, Rule::Store,
     [](void* a) -> intptr_t { return ac_adjust_decal(static_cast<_OV3_DECAL*>(a)); }, nullptr},
    {700, kE | kP1, kWait, Rule::Store,
     [](void* a) -> intptr_t { return ac_place_plants(static_cast<ac_plant_instance*>(a)); }, nullptr},
    {701, kE | kP0, kWait, Rule::Store,
     [](void* a) -> intptr_t { return ac_pick_plant(static_cast<ac_plant_instance*>(a)); }, nullptr},
    {702, kE | kP0 | kDisable | kWake, kWait, Rule::Store,
     [](void* a) -> intptr_t { return read_selection(u"OV3_PLANT", a, ac_read_selected_plants); }, nullptr},
    {703, kP0, kPoll, Rule::Store,
     [](void* a) -> intptr_t { return host_edit_plant(static_cast<ac_plant_instance*>(a)); }, nullptr},
    {705, 0, kPoll, Rule::Store, [](void* a) -> intptr_t { return ac_read_all_plants(static_cast<intptr_t*>(a)); },
     nullptr},
    {706, kP0, kPump, Rule::Store,
     [](void* a) -> intptr_t { return ac_modify_plants(static_cast<ac_plant_group_edit*>(a)); }, nullptr},
    {707, kE | kP1, kWait, Rule::Store,
     [](void* a) -> intptr_t { return ac_edit_groundcover_area(static_cast<ac_plant_instance*>(a)); }, nullptr},
    {800, 0, kPump, Rule::Store,
     [](void* a) -> intptr_t { return ac_convert_previous_drawing(a ? static_cast<HWND>(a) : main_window()); },
     nullptr},
    {900, 0, kPoll, Rule::Store, [](void* a) -> intptr_t { return later(900, a); }, nullptr},
    {901, kHPlus | kI | kD, kWait, Rule::Store, [](void* a) -> intptr_t { return later(901, a); }, nullptr},
    {902, kI, kPoll, Rule::Store, [](void* a) -> intptr_t { return later(902, a); }, nullptr},
    {903, 0, kPoll, Rule::Store, [](void* a) -> intptr_t { return later(903, a); }, nullptr},
    {904, 0, kPoll, Rule::Store, [](void* a) -> intptr_t { return later(904, a); }, nullptr},
    {905, kI, kPoll, Rule::Store, [](void* a) -> intptr_t { return later(905, a); }, nullptr},
    {906, kHPlus | kI | kD, kWait, Rule::Store, [](void* a) -> intptr_t { return later(906, a); }, nullptr},
    {1000, 0, kPoll, Rule::Store, [](void* a) -> intptr_t { return ac_job_request(1000, intptr_t(a)); }, nullptr},
    {1001, 0, kPoll, Rule::Store, [](void* a) -> intptr_t { return ac_job_request(1001, intptr_t(a)); }, nullptr},
    {1002, 0, kPoll, Rule::Store, [](void* a) -> intptr_t { return ac_job_request(1002, intptr_t(a)); }, nullptr},
    {1003, 0, kPoll, Rule::Store, [](void* a) -> intptr_t { return ac_job_request(1003, intptr_t(a)); }, nullptr},
    {1004, 0, kPoll, Rule::Store, [](void* a) -> intptr_t { return ac_job_request(1004, intptr_t(a)); }, nullptr},
    // The drawing's sun studies: the list head is the result (the caller frees the records).
    {1100, 0, kPoll, Rule::Store, [](void*) -> intptr_t { return intptr_t(ac_list_sun_studies()); }, nullptr},
    {1101, 0, kPoll, Rule::Store, [](void* a) -> intptr_t { return ac_new_sun_study(static_cast<ac_sun_study*>(a)); },
     nullptr},
    {1102, 0, kPoll, Rule::Store,
     [](void* a) -> intptr_t { return ac_update_sun_study(static_cast<ac_sun_study*>(a)); }, nullptr},
    {1300, 0, kPoll, Rule::Store,
     [](void* a) -> intptr_t { return host_save_color_table(static_cast<ac_material_assignment*>(a)); }, nullptr},
    {1301, 0, kPoll, Rule::Store,
     [](void* a) -> intptr_t { return host_get_color_table(static_cast<ac_material_assignment*>(a)); }, nullptr},
    {1400, 0, kPoll, Rule::Store,
     [](void* a) -> intptr_t { return host_get_lighting_zones(static_cast<ac_zone_list*>(a)); }, nullptr},
    {1401, 0, kPoll, Rule::Store,
     [](void* a) -> intptr_t { return ac_store_lighting_zones(static_cast<const ac_zone_list*>(a)); }, nullptr},
    {1510, 0, kWait, Rule::Store, [](void*) -> intptr_t { return ac_place_rpc(); }, nullptr},
    {1511, 0, kWait, Rule::Store, [](void*) -> intptr_t { return ac_edit_picked_rpc(); }, nullptr},
};

const Row* find_row(int code) {
  const auto* end = std::end(kRows);
  const auto* it = std::lower_bound(std::begin(kRows), end, code, [](const Row& r, int c) { return r.code < c; });
  return it != end && it->code == code ? it : nullptr;
}

// Keeps the table sorted for the search above.
[[maybe_unused]] const bool kSorted = [] {
  for (size_t i = 1; i < std::size(kRows); ++i)
    if (kRows[i - 1].code >= kRows[i].code) std::abort();
  return true;
}();

// The wake of a row so marked: WM_NULL to the control window when the UI thread posted the
// request, else to the thread that did, whose pumping wait then sees the done flag at once.
void wake_poster() {
  DWORD poster;
  {
    std::lock_guard<std::mutex> lock(g_slot_mutex);
    poster = g_poster;
  }
  if (poster == 0 || poster == ov4::ui_thread_id())
    ac_wake_ui_thread();
  else
    PostThreadMessageW(poster, WM_NULL, 0, 0);
}

void publish_done(const Row& row) {
  if (row.marks & kRedraw)
    g_redraw_done.store(1, std::memory_order_release);
  else
    g_done.store(1, std::memory_order_release);
}

// Is the calling thread the one that runs the loops and owns the drawing?
bool on_cad_thread() {
  HWND main = main_window();
  if (main) return GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId();
  return ov4::ui_thread_id() != GetCurrentThreadId();
}

// Pumps the calling thread's messages (the current tab page first) until the flag is set; a
// WM_QUIT is put back for the loop it belongs to.
void pump_until(const std::atomic<int>& flag) {
  while (!flag.load(std::memory_order_acquire)) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // The executor's wake or the control window's timer brings the next message; the timed wait
      // only bounds a wait whose request neither wakes nor has a timer behind it.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
      continue;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    HWND page = ov4::current_page_window().load();
    if (page && IsDialogMessageW(page, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

std::atomic<int>& ac_host_request_done() { return g_done; }
std::atomic<int>& ac_host_redraw_done() { return g_redraw_done; }

int ac_host_request_result() {
  std::lock_guard<std::mutex> lock(g_slot_mutex);
  return static_cast<int>(g_result);
}

intptr_t ac_host_request_value() {
  std::lock_guard<std::mutex> lock(g_slot_mutex);
  return g_result;
}

BOOL ac_wake_cad_thread(void) {
  HWND main = main_window();
  return main ? PostMessageW(main, WM_NULL, 0, 0) : FALSE;
}

BOOL ac_wake_ui_thread(void) {
  HWND control = ov4::control_window_handle();
  if (control) return PostMessageW(control, WM_NULL, 0, 0);
  const DWORD ui = ov4::ui_thread_id();
  return ui ? PostThreadMessageW(ui, WM_NULL, 0, 0) : FALSE;
}

void ac_post_host_request(int code, void* arg) {
  // On the CAD thread itself no loop could take the request while its poster waits: it runs at
  // once. From another thread while no loop runs it would wait for ever: it answers 0, done.
  if (on_cad_thread()) {
    {
      std::lock_guard<std::mutex> lock(g_slot_mutex);
      g_result = 0;
      g_poster = 0;
    }
    ac_execute_host_request(code, arg);
    return;
  }
  if (ov4::render_window_flags().loops.load() == 0) {
    store_result(0);
    g_done.store(1, std::memory_order_release);
    if (code == 2) g_redraw_done.store(1, std::memory_order_release);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(g_slot_mutex);
    g_result = 0;
    g_code = code;
    g_arg = arg;
    g_poster = GetCurrentThreadId();
  }
  ac_wake_cad_thread();
}

int ac_take_host_request(int* code, void** arg) {
  std::lock_guard<std::mutex> lock(g_slot_mutex);
  *code = g_code;
  *arg = g_arg;
  g_code = 0;
  return 1;
}

int ac_execute_host_request(int code, void* arg) {
  const Row* row = find_row(code);
  if (!row) return 0;
  const unsigned m = row->marks;
  HWND main = main_window();
  HWND control = ov4::control_window_handle();
  const bool hide = m & (kH | kHPlus);
  if (hide || (m & kE)) {
    EnableWindow(main, TRUE);
    SetForegroundWindow(main);
  }
  if (m & kFront) SetForegroundWindow(main);
  if ((hide || (m & kHide)) && control) ShowWindow(control, SW_HIDE);
  const int ignored = ac_changes_ignored();
  if (m & kI) ac_ignore_changes(1);
  const int pick = hide || (m & kP1) ? 1 : (m & kP0) ? 0 : -1;
  if (pick >= 0) ac_begin_cad_input(pick);
  const intptr_t r = row->work(arg);
  if (row->rule == Rule::Store) store_result(r);
  if (m & kDisable) EnableWindow(main, FALSE);
  if (m & kD) publish_done(*row);
  if (pick >= 0) ac_end_cad_input(pick);
  if (m & kI) ac_ignore_changes(ignored);
  if ((m & kHPlus) && control) {
    ShowWindow(control, SW_SHOW);
    SetForegroundWindow(control);
    EnableWindow(main, FALSE);
  }
  if ((m & kShow) && control) ShowWindow(control, SW_SHOW);
  if (row->after) row->after(arg);
  if (!(m & kD)) publish_done(*row);
  if (m & kWake) wake_poster();
  return 1;
}

int ac_wait_host_request(void) {
  HWND main = main_window();
  HWND control = ov4::control_window_handle();
  const bool dialogs = ov4::render_window_flags().dialog_mode.load() != 0;
  EnableWindow(main, TRUE);
  if (!dialogs && control) ShowWindow(control, SW_HIDE);
  SetForegroundWindow(main);
  pump_until(g_done);
  EnableWindow(main, FALSE);
  if (!dialogs && control) {
    ShowWindow(control, SW_SHOW);
    SetForegroundWindow(control);
  }
  return 1;
}

int ac_pump_host_request(void) {
  pump_until(g_done);
  return 1;
}

int ac_poll_host_request(int code) {
  std::atomic<int>& flag = code == 2 ? g_redraw_done : g_done;
  // The polling wait reads the flag as a plain word with acquire loads.
  ov_wait_for_state_variable_ex(reinterpret_cast<int*>(&flag), code == 10 ? 10 : 20, -1);
  return 1;
}

int ac_host_request_wait_kind(int code) {
  const Row* row = find_row(code);
  return row ? row->wait : -1;
}

int ac_host_request(int code, void* arg) {
  const Row* row = find_row(code);
  if (!row) return 0;
  (code == 2 ? g_redraw_done : g_done).store(0, std::memory_order_relaxed);
  ac_post_host_request(code, arg);
  switch (row->wait) {
    case kPoll: ac_poll_host_request(code); break;
    case kWait: ac_wait_host_request(); break;
    case kPump: ac_pump_host_request(); break;
  }
  return ac_host_request_result();
}

int ac_quiet_host_request(int code, void* arg) {
  const int ignored = ac_changes_ignored();
  ac_ignore_changes(1);
  const int r = ac_host_request(code, arg);
  ac_ignore_changes(ignored);
  return r;
}

int64_t* ac_select_objects(void) {
  ac_host_request(5, g_selection);
  return g_selection;
}
