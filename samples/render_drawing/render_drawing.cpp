// A module for the headless CAD host that renders the open drawing by one command. Loaded after
// the render host (libov4_r18.so), it drives the render host's exports in the order the
// scene-object library's document load uses them, ray traces the drawing's stored render view (or
// a view framing the model when the drawing has none) on every processor, and writes the image
// with the core's writer.
//
//   RENDERDRAWING  width  height  quality (1..5)  image file (its extension names the format)
//
// A drawing that loads nothing renderable, or a load that fails, writes no image and says why.
#include "aced.h"

#include <windows.h>
#include <win32/text.h>

#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/voxel_grid.h"
#include "../common/sample_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

struct resbuf;

namespace {

// The render host's exports, bound by name from the loaded module.
HMODULE host() { return GetModuleHandleA("ov4_r18.arx"); }

template <typename Fn>
Fn export_of(const char* name) {
  HMODULE m = host();
  return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

void say(const std::string& text) { acutPrintf(u"%s\n", utf8_to_utf16(text).c_str()); }

// The translate callback: the load's progress on the command line, a line per stage and per tenth
// of the face records read. It never stops the load.
int g_last_tenth = -1;
int on_progress(int, int code, float fraction) {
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
void choose_view(_OV3_DOCUMENT* doc, bool stored, double eye[3], double target[3], double& lens, int width, int height) {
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

struct Request {
  int width = 640, height = 480, quality = 3;
  std::string out;
};

bool ask(Request& r) {
  if (acedGetInt(u"Image width: ", &r.width) != RTNORM || acedGetInt(u"Image height: ", &r.height) != RTNORM ||
      acedGetInt(u"Quality (1-5): ", &r.quality) != RTNORM)
    return false;
  ACHAR path[2049] = u"";
  if (acedGetString(1, u"Image file: ", path) != RTNORM || !path[0]) return false;
  r.out = utf16_to_utf8(path);
  return true;
}

void render_drawing() {
  Request r;
  if (!ask(r)) {
    say("*Cancel*");
    return;
  }
  if (r.width < 16 || r.height < 16 || r.width > 8192 || r.height > 8192 || r.quality < 1 || r.quality > 5) {
    say("Image size must lie within 16..8192 and quality within 1..5; no image written.");
    return;
  }
  using Int = int (*)();
  using DocInt = int (*)(_OV3_DOCUMENT*, int);
  using Load = int (*)(_OV3_DOCUMENT*, int, int, int);
  using SetInt = int (*)(int);
  using SetFn = int (*)(void*);
  using Doc = _OV3_DOCUMENT* (*)();
  auto enter = export_of<Int>("enter_ov");
  auto leave = export_of<Int>("leave_ov");
  auto init = export_of<Int>("init_current_doc");
  auto current = export_of<Doc>("host_get_current_doc");
  auto view_present = export_of<Int>("ac_is_last_view_present");
  auto force_reload = export_of<DocInt>("ac_force_reload");
  auto validator = export_of<SetFn>("install_host_entity_validator");
  auto zone_fn = export_of<SetFn>("install_host_apply_lighting_zone");
  auto toolkit = export_of<SetInt>("ac_set_toolkit_request");
  auto translate_cb = export_of<SetFn>("ac_set_translate_cb");
  auto load = export_of<Load>("acad_load_model");
  if (!enter || !leave || !init || !current || !view_present || !force_reload || !validator || !zone_fn || !toolkit ||
      !translate_cb || !load) {
    say("The render host (ov4_r18) is not loaded; no image written.");
    return;
  }
  enter();
  init();
  _OV3_DOCUMENT* doc = current();
  if (!doc) {
    leave();
    say("The drawing has no render document; no image written.");
    return;
  }
  const bool stored_view = view_present() != 0;
  // The scene-object library's order: both passes asked for, its two functions installed (it
  // has neither here), the sun and sky set, toolkit mode around the load, and its own mark after it.
  translate_cb(reinterpret_cast<void*>(&on_progress));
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
  if (loaded != 1) {
    if (loaded == RTERROR)
      say("Nothing renderable in the drawing (selection status " + std::to_string(loaded) + "); no image written.");
    else
      say("The drawing could not be loaded (status " + std::to_string(loaded) + "); no image written.");
    return;
  }
  say(std::to_string(doc->group_a.prim_count) + " triangles, " + std::to_string(doc->light_count) + " lights");
  if (doc->group_a.prim_count + doc->group_b.prim_count == 0) {
    say("Nothing renderable in the drawing; no image written.");
    return;
  }
  doc->quality = r.quality;
  doc->image_width = r.width;
  doc->image_height = r.height;
  if (!ov_build_voxel_grid(doc)) {
    say("The voxel grid could not be built; no image written.");
    return;
  }
  _OV3_RENDER_VIEW* view = &doc->views[2];
  ov_init_view(doc, view, nullptr);
  double eye[3], target[3], lens = 35.0;
  choose_view(doc, stored_view, eye, target, lens, r.width, r.height);
  say(stored_view ? "the drawing's stored view" : "no stored view: framed from the model's extents");
  sample::aim_view(view, eye, target, lens, r.width, r.height);
  std::string why;
  const bool traced = sample::trace_view(doc, view, why);
  std::error_code ec;
  const std::filesystem::path out = std::filesystem::absolute(r.out, ec);
  if (!traced) say(why + "; no image written.");
  else if (!sample::write_image(view, out, r.width, r.height)) say("The image could not be written to " + r.out + ".");
  else say("Image written to " + out.string());
  ov_free_raytrace_buffer(view);
  ov_term_view(view);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxRegisterAppMDIAware(appId);
      acedRegCmds->addCommand(u"ORVISTA_SAMPLE", u"RENDERDRAWING", u"RENDERDRAWING", ACRX_CMD::kMODAL, render_drawing);
      break;
    case AcRx::kUnloadAppMsg: acedRegCmds->removeGroup(u"ORVISTA_SAMPLE"); break;
    default: break;
  }
  return AcRx::kRetOK;
}
