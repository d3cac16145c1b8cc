// A module for the headless CAD host that writes a rendering's options into the drawing through the
// render host's own settings store, as the UI plug-in's settings would: the image size, the quality
// level, the image shown on the raytrace layout (not in the viewport) and the automatic save of the
// finished image (its format and its name, saved beside the drawing), and, when given, the view the
// drawing stores for its rendering (eye and target in drawing units, the lens in millimetres, in
// perspective), which every road that renders the drawing then takes.
//
//   (ovs_render_options WIDTH HEIGHT QUALITY MODE NAME [EYE TARGET LENS])   T, or nil for a value
//   out of range
//   MODE: 1 .ovi, 2 .bmp, 3 .tif, 4 .tga, 5 .jpg, 6 .png
// After a rendering it tells what the render host loaded of the drawing, the way the direct road
// does:
//   (ovs_render_report)   prints "N triangles, M lights" and answers T; nil when no model is loaded
#include "aced.h"
#include "acdbads.h"

#include <windows.h>
#include <win32/text.h>

#include "ov3/document.h"
#include "ov4acad/settings_store.h"

namespace {

template <typename Fn>
Fn export_of(const char* name) {
  HMODULE m = GetModuleHandleA("ov4_r18.arx");
  return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

bool int_arg(const resbuf*& a, int& v) {
  if (!a || (a->restype != RTSHORT && a->restype != RTLONG)) return false;
  v = a->restype == RTSHORT ? a->resval.rint : a->resval.rlong;
  a = a->rbnext;
  return true;
}

bool point_arg(const resbuf*& a, double p[3]) {
  if (!a || a->restype != RT3DPOINT) return false;
  for (int i = 0; i < 3; ++i) p[i] = a->resval.rpoint[i];
  a = a->rbnext;
  return true;
}

bool real_arg(const resbuf*& a, double& v) {
  int whole = 0;
  if (a && a->restype == RTREAL) {
    v = a->resval.rreal;
    a = a->rbnext;
    return true;
  }
  if (!int_arg(a, whole)) return false;
  v = whole;
  return true;
}

constexpr int kRenderToViewport = 0x2000;  // the ray-trace flag that draws into the viewport
constexpr int kStoredViewDocFlag = 0x80;   // the document holds a view, which the store writes

void render_options() {
  using Int = int (*)();
  using Doc = _OV3_DOCUMENT* (*)();
  using Store = int (*)(_OV3_DOCUMENT*);
  using Settings = ac_doc_settings* (*)(_OV3_DOCUMENT*);
  auto enter = export_of<Int>("enter_ov");
  auto leave = export_of<Int>("leave_ov");
  auto init = export_of<Int>("init_current_doc");
  auto current = export_of<Doc>("get_current_document");
  auto store = export_of<Store>("ac_store_doc");
  auto settings = export_of<Settings>("ac_get_doc_settings");
  resbuf* args = acedGetArgs();
  const resbuf* a = args;
  int width = 0, height = 0, quality = 0, mode = 0;
  const bool given = int_arg(a, width) && int_arg(a, height) && int_arg(a, quality) && int_arg(a, mode) && a &&
                     a->restype == RTSTR && a->resval.rstring && a->resval.rstring[0];
  const WCHAR* name = given ? a->resval.rstring : nullptr;
  if (given) a = a->rbnext;
  double eye[3] = {}, target[3] = {}, lens = 0;
  const bool view = a != nullptr;
  const bool viewGiven = !view || (point_arg(a, eye) && point_arg(a, target) && real_arg(a, lens) && !a &&
                                   lens > 0 && (eye[0] != target[0] || eye[1] != target[1] || eye[2] != target[2]));
  if (!enter || !leave || !init || !current || !store || !settings || !given || !viewGiven || width < 16 ||
      height < 16 || width > 8192 || height > 8192 || quality < 1 || quality > 5 || mode < 1 || mode > 6 ||
      u16len(name) >= 260) {
    acedRetNil();
    return;
  }
  enter();
  init();
  bool ok = false;
  if (_OV3_DOCUMENT* doc = current()) {
    doc->image_width = width;
    doc->image_height = height;
    doc->quality = quality;
    doc->raytrace_flags &= ~kRenderToViewport;
    ac_doc_settings* s = settings(doc);
    s->auto_save = mode;
    lstrcpynW(s->auto_save_name, name, 260);
    if (view) {
      _OV3_RENDER_VIEW& v = doc->views[0];
      for (int i = 0; i < 3; ++i) v.model_eye[i] = eye[i], v.model_target[i] = target[i];
      v.lens = lens;
      v.projection = 2;
      ov_document_set_flags(doc, kStoredViewDocFlag, true);
    }
    ok = store(doc) == 1;
  }
  leave();
  if (ok) acedRetT();
  else acedRetNil();
}

// The loaded model's size: the render document's primitives (its faces, each a triangle) and lights.
void render_report() {
  using Doc = _OV3_DOCUMENT* (*)();
  auto current = export_of<Doc>("get_current_document");
  _OV3_DOCUMENT* doc = current ? current() : nullptr;
  if (!doc || !(doc->flags & 0x1)) {
    acedRetNil();
    return;
  }
  const int triangles = doc->group_a.prim_count, lights = doc->light_count;
  acutPrintf(u"%d triangle%s, %d light%s\n", triangles, triangles == 1 ? u"" : u"s", lights, lights == 1 ? u"" : u"s");
  acedRetT();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg: acrxRegisterAppMDIAware(appId); break;
    case AcRx::kLoadDwgMsg:
      acedDefun(u"ovs_render_options", 1);
      acedDefun(u"ovs_render_report", 2);
      break;
    case AcRx::kInvkSubrMsg:
      if (acedGetFunCode() == 2) render_report();
      else render_options();
      break;
    default: break;
  }
  return AcRx::kRetOK;
}
