// The render host's side of the scene-object library: its hooks and modes, the anti-aliasing
// threshold of a quality level, and the later parts' entries it reaches through the table.
#include "ov4acad/scene_hooks.h"

#include "host_parts.h"
#include "ov3/document.h"
#include "ov4acad/model_load.h"

#include <atomic>

namespace {
// Holds process-wide hooks and mode switches for the render host and forwards some of its calls to
// entries in the host_parts table. The hooks and switches are atomics, so each can be set and read
// from different threads, though no two change as a unit. The forwarding functions look up their
// entry on each call and answer 0 when it is empty.
std::atomic<ac_toolkit_cov_fn> g_cov_fn{nullptr};
std::atomic<ac_material_browser_fn> g_browser{nullptr};
std::atomic<ac_doc_destroyed_fn> g_destroyed{nullptr};
std::atomic<int> g_ignore_changes{0};
std::atomic<int> g_no_save_request{0};
}  // namespace

// Replaces the earlier hook; null removes it. The getter returns null until one is installed, so
// its callers must test the result.
int ac_install_toolkit_cov_func(ac_toolkit_cov_fn fn) {
  g_cov_fn.store(fn);
  return 1;
}
ac_toolkit_cov_fn ac_toolkit_cov_func(void) { return g_cov_fn.load(); }

int ac_install_material_browser(ac_material_browser_fn fn) {
  g_browser.store(fn);
  return 1;
}
ac_material_browser_fn ac_material_browser(void) { return g_browser.load(); }

// Qualities 2 and 3, and values outside 1 to 5, fall to the default of 0.9.
double ac_aa_threshold(int quality) {
  switch (quality) {
    case 1: return 0.0;
    case 4: return 0.95;
    case 5: return 1.0;
    default: return 0.9;
  }
}

int set_aa_params_from_quality(_OV3_DOCUMENT* doc) {
  // Must be called again after quality changes, as sensitivity is a stored copy. A null document
  // is ignored and still answers 1.
  if (doc) doc->sensitivity = ac_aa_threshold(doc->quality);
  return 1;
}

int ac_ignore_changes(int on) {
  g_ignore_changes.store(on);
  return 1;
}
int ac_changes_ignored(void) { return g_ignore_changes.load(); }

int ac_set_no_rendering_save_request(int on) {
  g_no_save_request.store(on);
  return 1;
}
int ac_no_rendering_save_request(void) { return g_no_save_request.load(); }

int host_SetDocToBeDestroyedCallback(ac_doc_destroyed_fn fn) {
  g_destroyed.store(fn);
  return 1;
}
ac_doc_destroyed_fn ac_doc_destroyed_callback(void) { return g_destroyed.load(); }

int ac_get_current_view(_OV3_RENDER_VIEW* view) {
  // The entry is read once into a local, so the pointer tested is the one called.
  auto f = ov4::host_parts().get_current_view;
  return f ? f(view) : 0;
}

int ac_get_name_view_params(const WCHAR* name, _OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view) {
  auto f = ov4::host_parts().get_name_view_params;
  return f ? f(name, doc, view) : 0;
}

int ac_get_clip_planes_ss(ads_name selection) {
  auto f = ov4::host_parts().get_clip_planes_ss;
  return f ? f(selection) : 0;
}

int change_panorama_objects_to_inserts(void) {
  auto f = ov4::host_parts().panoramas_to_inserts;
  return f ? f() : 0;
}

int change_inserts_to_panorama_objects(void) {
  auto f = ov4::host_parts().inserts_to_panoramas;
  return f ? f() : 0;
}
