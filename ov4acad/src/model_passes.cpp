// The lights pass and the geometry pass of a load: each selects its entities, points the context
// at its object group and facets the selection into render meshes.
#include "ov4acad/cad_util.h"
#include "ov4acad/face_mesh.h"
#include "ov4acad/model_load.h"

#include "acdbads.h"
#include "aced.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"

#include <win32/messagebox.h>

namespace {
int g_render_selection = 0;
ads_name g_saved_selection = {0, 0};
int g_portals = 0;

// The first entity of the pipeline set and the set's length.
void start_set(ac_translate_ctx* ctx) {
  ctx->zone_scale = 1.0f;
  acedSSName(ctx->pipeline_set, 0, ctx->entity);
  ctx->next_index = 1;
  acedSSLength(ctx->pipeline_set, &ctx->set_length);
}

void free_sets(ac_translate_ctx* ctx) {
  if (ctx->pipeline_set[0]) acedSSFree(ctx->pipeline_set);
  if (ctx->pass_set[0]) acedSSFree(ctx->pass_set);
  ads_name_clear(ctx->pipeline_set);
  ads_name_clear(ctx->pass_set);
  ctx->flags &= ~OV4_CTX_PIPELINE_SET;
}

bool daylight_mode(const _OV3_DOCUMENT* doc) { return doc->daylight == 3 && !ac_external_solution_on(); }
}  // namespace

void ac_set_render_selection(int on, const ads_name saved) {
  g_render_selection = on;
  if (saved) ads_name_set(saved, g_saved_selection);
  else ads_name_clear(g_saved_selection);
}
int ac_daylight_portal_count(void) { return g_portals; }
void ac_count_daylight_portal(void) { ++g_portals; }

int ac_check_daylight_portals(_OV3_DOCUMENT* doc) {
  if (g_portals > 0) return 1;
  if (doc->render_method == 1) {
    MessageBoxW(host_hwnd(), ac_text(5902), ac_text(5903), MB_ICONERROR | MB_HELP);
    return 0;
  }
  doc->daylight |= 0x8;
  return 1;
}

int ac_translate_lights(ac_translate_ctx* ctx) {
  if (!ctx || !ctx->document) return 0;
  _OV3_DOCUMENT* doc = ctx->document;
  g_portals = 0;
  doc->daylight &= ~(0x4 | 0x8);
  resbuf* filter = ac_light_filter();
  const int selected = ac_select_for_translation(ctx, filter, g_render_selection ? "_P" : "_X");
  acutRelRb(filter);
  // A drawing without tagged lights is no error.
  if (selected != RTNORM) {
    free_sets(ctx);
    return daylight_mode(doc) && !ac_check_daylight_portals(doc) ? -1 : 1;
  }
  ac_use_object_group(ctx, 1);
  start_set(ctx);
  ac_set_lights_pass(1);
  int result = ac_facet_selection(ctx, ac_mesh_to_render);
  ac_set_lights_pass(0);
  free_sets(ctx);
  if (daylight_mode(doc) && !ac_check_daylight_portals(doc)) result = -1;
  return result;
}

int ac_translate_geometry(ac_translate_ctx* ctx, int, int) {
  if (!ctx || !ctx->document) return 0;
  const char* mode = "_X";
  if (g_render_selection) {
    // The saved selection becomes the previous set, which the selection then takes.
    acedCommand(RTSTR, u"_.SELECT", RTPICKS, g_saved_selection, RTSTR, u"", RTNONE);
    mode = "_P";
  }
  resbuf* filter = ac_nonlight_filter();
  const int selected = ac_select_for_translation(ctx, filter, mode);
  acutRelRb(filter);
  if (selected != RTNORM) {
    free_sets(ctx);
    return selected;
  }
  ac_use_object_group(ctx, 0);
  start_set(ctx);
  const int result = ac_facet_selection(ctx, ac_mesh_to_render);
  free_sets(ctx);
  return result;
}
