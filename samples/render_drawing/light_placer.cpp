// A module for the headless CAD host that places a tagged point light through the render host's
// own light writer, so a sample drawing carries a light exactly as the render host stores one.
//
//   (ovs_point_light X Y Z FLUX)   a point light of FLUX lumens at X,Y,Z (drawing units); T or nil
#include "aced.h"
#include "acdbads.h"

#include <windows.h>

#include "ov4acad/lights.h"

namespace {

template <typename Fn>
Fn export_of(const char* name) {
  HMODULE m = GetModuleHandleA("ov4_r18.arx");
  return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

bool real_arg(const resbuf*& a, double& v) {
  if (!a) return false;
  if (a->restype == RTREAL) v = a->resval.rreal;
  else if (a->restype == RTSHORT) v = a->resval.rint;
  else if (a->restype == RTLONG) v = a->resval.rlong;
  else return false;
  a = a->rbnext;
  return true;
}

// The light's symbol: a block of one short line, unit size, as the light blocks are.
bool ensure_block(const ACHAR* name) {
  if (ads_name rec; acdbTblObjName(u"BLOCK", name, rec) == RTNORM) return true;
  static const double o[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  for (resbuf* part : {acutBuildList(RTDXF0, u"BLOCK", 2, name, 70, 0, 10, o, RTNONE),
                       acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, o, 11, b, RTNONE),
                       acutBuildList(RTDXF0, u"ENDBLK", RTNONE)}) {
    const int r = acdbEntMake(part);
    acutRelRb(part);
    if (r != RTNORM) return false;
  }
  return true;
}

void point_light() {
  using Int = int (*)();
  using Default = ac_light* (*)(ac_light*);
  using Tag = int (*)(const ads_name);
  using Edit = int (*)(ac_light*, ads_name);
  auto enter = export_of<Int>("enter_ov");
  auto leave = export_of<Int>("leave_ov");
  auto init = export_of<Int>("init_current_doc");
  auto make_default = export_of<Default>("setup_default_light_params");
  auto tag = export_of<Tag>("tag_insert_as_light");
  auto edit = export_of<Edit>("edit_light");
  resbuf* args = acedGetArgs();
  const resbuf* a = args;
  double p[3], flux;
  if (!enter || !leave || !init || !make_default || !tag || !edit || !real_arg(a, p[0]) || !real_arg(a, p[1]) ||
      !real_arg(a, p[2]) || !real_arg(a, flux) || flux <= 0) {
    acedRetNil();
    return;
  }
  enter();
  init();
  ads_name e;
  resbuf* insert = acutBuildList(RTDXF0, u"INSERT", 8, u"0", 2, u"OV3_LT_POINT", 10, p, 41, 1.0, 42, 1.0, 43, 1.0,
                                 50, 0.0, RTNONE);
  const bool made = ensure_block(u"OV3_LT_POINT") && acdbEntMake(insert) == RTNORM && acdbEntLast(e) == RTNORM;
  acutRelRb(insert);
  bool ok = false;
  if (made && tag(e)) {
    ac_light light;
    make_default(&light);
    for (int i = 0; i < 3; ++i) light.core.Location[i] = p[i];
    light.core.Flux = float(flux);
    ok = edit(&light, e) == 1;
  }
  leave();
  if (ok) acedRetT();
  else acedRetNil();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg: acrxRegisterAppMDIAware(appId); break;
    case AcRx::kLoadDwgMsg: acedDefun(u"ovs_point_light", 1); break;
    case AcRx::kInvkSubrMsg: point_light(); break;
    default: break;
  }
  return AcRx::kRetOK;
}
