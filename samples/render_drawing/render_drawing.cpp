// A module for the headless CAD host that renders the open drawing by one command. Loaded after
// the render host (libov4_r18.so), it asks for the image and takes the road of
// ../common/drawing_render.h: the render host's exports in the order the scene-object library's
// document load uses them, the drawing's stored render view (or a view framing the model when the
// drawing has none) ray traced on every processor, the image written with the core's writer.
//
//   RENDERDRAWING  width  height  quality (1..5)  image file (its extension names the format)
//
// A drawing that loads nothing renderable, or a load that fails, writes no image and says why.
#include "aced.h"

#include <win32/text.h>

#include "../common/drawing_render.h"

#include <string>

namespace {

bool ask(sample::DrawingRender& r) {
  if (acedGetInt(u"Image width: ", &r.width) != RTNORM || acedGetInt(u"Image height: ", &r.height) != RTNORM ||
      acedGetInt(u"Quality (1-5): ", &r.quality) != RTNORM)
    return false;
  ACHAR path[2049] = u"";
  if (acedGetString(1, u"Image file: ", path) != RTNORM || !path[0]) return false;
  r.out = utf16_to_utf8(path);
  return true;
}

void render_drawing() {
  sample::DrawingRender r;
  if (!ask(r)) {
    sample::say("*Cancel*");
    return;
  }
  sample::render_open_drawing(r);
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
