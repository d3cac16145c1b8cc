#pragma once
// Rendering the CAD host's open drawing through the render host (libov4_r18.so, loaded already):
// its exports are driven in the order the scene-object library's document load uses them, the
// drawing's stored render view (or a view framing the model when the drawing has none) is ray
// traced on every processor and the image written with the core's writer. The drawing-render
// module's command and the big-drawing benchmark take this one road.
#include "aced.h"

#include <windows.h>
#include <win32/text.h>

#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/voxel_grid.h"
#include "sample_render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace sample {

// The render host's exports, bound by name from the loaded module.
template <typename Fn>
Fn host_export(const char* name) {
  HMODULE m = GetModuleHandleA("ov4_r18.arx");
  return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

inline void say(const std::string& text) { acutPrintf(u"%s\n", utf8_to_utf16(text).c_str()); }

// The translate callback: the load's progress on the command line, a line per stage and per tenth
// of the face records read. It never stops the load.
inline int g_last_tenth = -1;
inline int on_load_progress(int, int code, float fraction) {
  switch (code) {
    case 100: say("lights pass"); break;
    case 200: g_last_tenth = -1; break;
    case 101:
    case 201: {
      const int tenth = int(fraction * 10.0f);
      if (tenth != g_last_tenth) {
        g_last_tenth = tenth;
        say("  read " + std::to_string(tenth * 10) + "%");
      }
      break;
    }
    case 102: say("geometry pass"); break;
    case 999: say("a pass failed"); break;
    default: break;
  }
  return 1;
}

// The stored view when the drawing has one; else a view from the front right and above, at a
// distance that holds the model's bounding sphere within the lens's narrower angle.
inline void choose_view(_OV3_DOCUMENT* doc, bool stored, double eye[3], double target[3], double& lens, int width,
                        int height) {
  if (stored) {
    for (int a = 0; a < 3; ++a) eye[a] = doc->views[0].eye[a], target[a] = doc->views[0].target[a];
    lens = doc->views[0].lens > 0 ? doc->views[0].lens : 35.0;
    return;
  }
  const double* box = doc->radiosity_box;  // minimum then maximum, render coordinates
  double radius = 0;
  for (int a = 0; a < 3; ++a) {
    target[a] = (box[a] + box[a + 3]) / 2;
    radius += (box[a + 3] - box[a]) * (box[a + 3] - box[a]) / 4;
  }
  radius = std::max(std::sqrt(radius), 1e-3);
  lens = 35.0;
  // The lens's focal length against a 36 mm film width; a tall image narrows the width's angle.
  const double half = std::atan(18.0 / lens) * std::min(1.0, double(width) / height);
  const double distance = radius / std::sin(half) * 1.05;
  const double dir[3] = {0.55, -0.75, 0.45};
  const double n = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  for (int a = 0; a < 3; ++a) eye[a] = target[a] + dir[a] / n * distance;
}

struct DrawingRender {
  int width = 640, height = 480, quality = 3;
  std::string out;
};

// Seconds each stage took on the wall clock: the model load, the voxel grid, the ray trace.
struct DrawingRenderTimes {
  double load = 0, grid = 0, trace = 0;
};

// Renders the current drawing as asked; true when the image was written. Every failure is said
// on the command line.
inline bool render_open_drawing(const DrawingRender& r, DrawingRenderTimes* times = nullptr) {
  if (r.width < 16 || r.height < 16 || r.width > 8192 || r.height > 8192 || r.quality < 1 || r.quality > 5) {
    say("Image size must lie within 16..8192 and quality within 1..5; no image written.");
    return false;
  }
  using Int = int (*)();
  using DocInt = int (*)(_OV3_DOCUMENT*, int);
  using Load = int (*)(_OV3_DOCUMENT*, int, int, int);
  using SetInt = int (*)(int);
  using SetFn = int (*)(void*);
  using Doc = _OV3_DOCUMENT* (*)();
  auto enter = host_export<Int>("enter_ov");
  auto leave = host_export<Int>("leave_ov");
  auto init = host_export<Int>("init_current_doc");
  auto current = host_export<Doc>("host_get_current_doc");
  auto view_present = host_export<Int>("ac_is_last_view_present");
  auto force_reload = host_export<DocInt>("ac_force_reload");
  auto validator = host_export<SetFn>("install_host_entity_validator");
  auto zone_fn = host_export<SetFn>("install_host_apply_lighting_zone");
  auto toolkit = host_export<SetInt>("ac_set_toolkit_request");
  auto translate_cb = host_export<SetFn>("ac_set_translate_cb");
  auto load = host_export<Load>("acad_load_model");
  if (!enter || !leave || !init || !current || !view_present || !force_reload || !validator || !zone_fn || !toolkit ||
      !translate_cb || !load) {
    say("The render host (ov4_r18) is not loaded; no image written.");
    return false;
  }
  using Clock = std::chrono::steady_clock;
  auto seconds_since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
  const Clock::time_point loading = Clock::now();
  enter();
  init();
  _OV3_DOCUMENT* doc = current();
  if (!doc) {
    leave();
    say("The drawing has no render document; no image written.");
    return false;
  }
  const bool stored_view = view_present() != 0;
  // The scene-object library's order: both passes asked for, its two functions installed (it
  // has neither here), the sun and sky set, toolkit mode around the load, and its own mark after it.
  translate_cb(reinterpret_cast<void*>(&on_load_progress));
  force_reload(doc, 68);
  validator(nullptr);
  zone_fn(nullptr);
  // The sun's place, strengths and colours from the drawing's settings, for a drawing lit by day.
  ov_set_sun_and_sky(doc);
  toolkit(1);
  say("loading the drawing");
  const int loaded = load(doc, 0, 0, 0);
  doc->flags |= 0x200;
  toolkit(0);
  leave();
  if (times) times->load = seconds_since(loading);
  if (loaded != 1) {
    if (loaded == RTERROR)
      say("Nothing renderable in the drawing (selection status " + std::to_string(loaded) + "); no image written.");
    else
      say("The drawing could not be loaded (status " + std::to_string(loaded) + "); no image written.");
    return false;
  }
  say(std::to_string(doc->group_a.prim_count) + " triangles, " + std::to_string(doc->light_count) + " lights");
  if (doc->group_a.prim_count + doc->group_b.prim_count == 0) {
    say("Nothing renderable in the drawing; no image written.");
    return false;
  }
  doc->quality = r.quality;
  doc->image_width = r.width;
  doc->image_height = r.height;
  const Clock::time_point gridding = Clock::now();
  if (!ov_build_voxel_grid(doc)) {
    say("The voxel grid could not be built; no image written.");
    return false;
  }
  if (times) times->grid = seconds_since(gridding);
  _OV3_RENDER_VIEW* view = &doc->views[2];
  ov_init_view(doc, view, nullptr);
  double eye[3], target[3], lens = 35.0;
  choose_view(doc, stored_view, eye, target, lens, r.width, r.height);
  say(stored_view ? "the drawing's stored view" : "no stored view: framed from the model's extents");
  aim_view(view, eye, target, lens, r.width, r.height);
  std::string why;
  const Clock::time_point tracing = Clock::now();
  const bool traced = trace_view(doc, view, why);
  if (times) times->trace = seconds_since(tracing);
  std::error_code ec;
  const std::filesystem::path out = std::filesystem::absolute(r.out, ec);
  bool written = false;
  if (!traced) say(why + "; no image written.");
  else if (!write_image(view, out, r.width, r.height)) say("The image could not be written to " + r.out + ".");
  else say("Image written to " + out.string()), written = true;
  ov_free_raytrace_buffer(view);
  ov_term_view(view);
  return written;
}

}  // namespace sample
