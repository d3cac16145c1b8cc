// A module for the headless CAD host that renders the open drawing by one command through the
// scene-object library, as the UI plug-in does: the toolkit starts in the CAD program, the drawing's
// scene document loads the model, a view takes the drawing's stored walkabout view (or frames the
// model when the drawing has none), the view's ray trace runs on every processor until the core
// reports it finished, and the core's writer saves the image (the road of
// ../common/drawing_render.h, which the big-drawing benchmark takes too).
//
//   RENDERDRAWING  width  height  quality (1..5)  image file (its extension names the format)
//
// A drawing that loads nothing renderable, or a load that fails, writes no image and says why.
#include "aced.h"

#include <win32/text.h>

#include "ov4acobjects/toolkit.h"
#include "../common/drawing_render.h"

#include <string>

namespace {

COv4AcToolkit* g_toolkit = nullptr;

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
  sample::render_open_drawing(g_toolkit, r);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxRegisterAppMDIAware(appId);
      acedRegCmds->addCommand(u"ORVISTA_SAMPLE", u"RENDERDRAWING", u"RENDERDRAWING", ACRX_CMD::kMODAL, render_drawing);
      break;
    case AcRx::kUnloadAppMsg:
      acedRegCmds->removeGroup(u"ORVISTA_SAMPLE");
      delete g_toolkit;
      g_toolkit = nullptr;
      break;
    default: break;
  }
  return AcRx::kRetOK;
}
