// The ray-trace settings record: filled from the render document, written back into the document
// and its views, and the RENDER block of the settings files through it.
#include "ov4acad/rt_settings.h"

#include "host_parts.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/settings_store.h"

#include <cstring>

ac_rt_settings_record ac_rt_settings{};

namespace {

constexpr int kDisplayView = 0;
constexpr int kRayTraceView = 1;
constexpr int kExpandedFlag = 0x100;  // the document's host flags: the control window is expanded
constexpr int kRayTraceViewKind = 2;

int g_select_before_loading = 0;
int g_reload_whole_model = 0;
int g_reload_mark = 0;

// The target must hold 260 characters: at most 259 are copied and the zero goes after them. A null
// source gives an empty name.
void copy_name(WCHAR* to, const WCHAR* from) {
  int n = 0;
  for (; from && from[n] && n < 259; ++n) to[n] = from[n];
  to[n] = 0;
}

// Only the ray-tracing methods render into the drawing's viewport.
bool into_viewport_possible(const _OV3_DOCUMENT* doc) { return doc->render_method == 0 || doc->render_method == 2; }

}  // namespace

int& ac_rt_select_before_loading() { return g_select_before_loading; }
int& ac_rt_reload_whole_model() { return g_reload_whole_model; }
int& ac_rt_reload_mark() { return g_reload_mark; }

int ac_load_rt_settings(_OV3_DOCUMENT* doc) {
  ac_rt_settings_record& r = ac_rt_settings;
  // Reset first, so that with no document the record holds its defaults and not the values of an
  // earlier one.
  r = ac_rt_settings_record{};
  if (!doc) return 0;
  // Widths below -1 are viewport multiples (-3 is 3X), which render method 1 cannot use, so both
  // sides fall back to -1, the image area's size.
  if (doc->image_width < -1 && doc->render_method == 1) doc->image_width = doc->image_height = -1;
  ac_doc_settings* s = ac_get_doc_settings(doc);
  r.width = doc->image_width;
  r.height = doc->image_height;
  r.flags = doc->raytrace_flags;
  r.view = &doc->views[kRayTraceView];
  r.projection = r.view->projection;
  r.quality = doc->quality;
  r.refractions = doc->refraction_bounces;
  r.reflections = doc->reflection_bounces;
  r.jitter = float(doc->jitter);
  r.focal_distance = doc->focal_distance;
  r.f_stop = float(doc->f_stop);
  r.aspect = float(s->rt_view_aspect);
  // These two are constants here, and the store does not write them back.
  r.aa_threshold = 0.9f;
  r.shadows = 0.85f;
  if (into_viewport_possible(doc))
    r.viewport = (r.flags & AC_RT_INTO_VIEWPORT) ? 1 : 0;
  else
    r.flags &= ~AC_RT_INTO_VIEWPORT;
  r.autosave_format = s->auto_save;
  copy_name(r.autosave_name, s->auto_save_name[0] ? s->auto_save_name : ov4::drawing_name());
  return 1;
}

int ac_store_rt_settings(_OV3_DOCUMENT* doc) {
  const ac_rt_settings_record& r = ac_rt_settings;
  if (!doc) return 0;
  ac_doc_settings* s = ac_get_doc_settings(doc);
  _OV3_RENDER_VIEW& display = doc->views[kDisplayView];
  _OV3_RENDER_VIEW& traced = doc->views[kRayTraceView];
  traced.projection = r.projection;
  // The display view gets projection 3 only if the trace has it and the image does not go into the
  // viewport (render method 1 ignores that flag). Panoramas, 4 and 5, leave the display at 2.
  display.projection = r.projection == 3 && (!(r.flags & AC_RT_INTO_VIEWPORT) || doc->render_method == 1) ? 3 : 2;
  s->rt_view_aspect = r.aspect;
  doc->raytrace_flags = r.flags;
  doc->image_width = r.width;
  doc->image_height = r.height;
  doc->quality = r.quality;
  // Takes just the document, so the new quality has to be in it by now.
  set_aa_params_from_quality(doc);
  doc->f_stop = r.f_stop;
  doc->focal_distance = r.focal_distance;
  doc->reflection_bounces = r.reflections;
  doc->refraction_bounces = r.refractions;
  doc->jitter = r.jitter;
  for (double& j : s->noise) j = r.jitter;
  s->auto_save = r.autosave_format;
  copy_name(s->auto_save_name, r.autosave_name);

  ov4::HostParts& parts = ov4::host_parts();
  // Panoramas and viewport images end here: the view aspect and the display window stay as they
  // are, and the ray-trace aspect stays the record's.
  if (r.projection == 4 || r.projection == 5 || r.viewport) {
    if (parts.display_regen) parts.display_regen(doc, 0);
    return 1;
  }
  // Height over width, so 800x600 gives 0.75; -1 stands for an image that follows the image area.
  // The result also replaces the ray-trace aspect stored above.
  s->view_aspect = r.width == -1 ? -1.0 : double(r.height) / r.width;
  s->rt_view_aspect = s->view_aspect;
  if (ov_document_flags(doc) & kExpandedFlag) {
    RECT area;
    if (parts.size_display_window && parts.image_area && parts.image_area(&area))
      parts.size_display_window(doc, doc->current_view, &area);
    if (doc->views[doc->current_view].kind == kRayTraceViewKind) ov_change_display_size(doc);
  }
  return 1;
}

int ac_save_render_block(FILE* file, _OV3_DOCUMENT* doc) {
  // The writer gets just the file, so the record has to be filled from the document before the
  // call.
  ac_load_rt_settings(doc);
  ov4::HostParts& parts = ov4::host_parts();
  return parts.write_render_block ? parts.write_render_block(file) : 0;
}

int ac_apply_render_block(FILE* file, _OV3_DOCUMENT* doc) {
  ov4::HostParts& parts = ov4::host_parts();
  if (!parts.read_render_block) return 0;
  const int read = parts.read_render_block(file);
  ac_store_rt_settings(doc);
  return read;
}
