// Model loading's module state, the model offset and matrix, and the entity test.
#include "ov4acad/model_load.h"

#include "ov4acad/materials.h"
#include "ov4acad/scene_hooks.h"
#include "resbuf_util.h"

#include <win32/text.h>

#include "acdbads.h"
#include "aced.h"
#include "ov3/document.h"

#include <atomic>
#include "ov3/light.h"
#include "ov3/memory.h"
#include "ov3/plant.h"
#include "ov3/screen_frustum.h"
#include "ov3/voxel_grid.h"

#include <cstring>
#include <malloc.h>

namespace {
// The callback, the caller value, the lights-pass flag and the two hooks are plain variables with
// no lock, unlike the atomic modes.
ac_translate_cb_t g_translate_cb = nullptr;
intptr_t g_caller_value = 0;
// The scene-object library's modes, written on the CAD thread and read on any thread.
std::atomic<int> g_toolkit{0};
// Nonzero only while ac_translate_lights facets its selection; it goes back to 0 before that pass
// frees its sets.
int g_lights_pass = 0;
std::atomic<int> g_external{0};
ac_entity_validator_t g_validator = nullptr;
ac_lighting_zone_fn_t g_zone_fn = nullptr;
// Minimum x, y, z, then maximum x, y, z, already multiplied by the document's scale.
double g_extents[6] = {0, 0, 0, 0, 0, 0};
double g_model_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// On failure the output is left untouched, so the caller's initial values stand.
bool read_point(const ACHAR* name, double* out) {
  resbuf r{};
  if (acedGetVar(name, &r) != RTNORM || r.restype != RT3DPOINT) return false;
  std::memcpy(out, r.resval.rpoint, 3 * sizeof(double));
  return true;
}
}  // namespace

int ac_set_translate_cb(ac_translate_cb_t cb) {
  g_translate_cb = cb;
  return 1;
}
// With no callback set the answer is 1, which lets the load go on. A callback's 0 ends the load at
// the calls that test the result; the reports of codes 999 and 2 ignore it.
int ac_translate_progress(int code, float fraction) {
  return g_translate_cb ? g_translate_cb(g_caller_value, code, fraction) : 1;
}
void ac_set_caller_value(intptr_t value) { g_caller_value = value; }
int ac_set_toolkit_request(int on) {
  g_toolkit.store(on);
  return 1;
}
int ac_toolkit_request(void) { return g_toolkit.load(); }
void ac_set_lights_pass(int on) { g_lights_pass = on; }
int ac_lights_pass(void) { return g_lights_pass; }
int ac_external_solution(int on) {
  g_external.store(on);
  return 1;
}
int ac_external_solution_on(void) { return g_external.load(); }
int install_host_entity_validator(ac_entity_validator_t fn) {
  g_validator = fn;
  return 1;
}

int install_host_apply_lighting_zone(ac_lighting_zone_fn_t fn) {
  g_zone_fn = fn;
  return 1;
}
ac_lighting_zone_fn_t ac_lighting_zone_function(void) { return g_zone_fn; }

// With no validator installed nothing is refused; otherwise a zero answer from it refuses the
// entity.
int ac_entity_validator_refuses(resbuf* data) { return g_validator && !g_validator(data) ? 1 : 0; }

int ac_aec_application_loaded(void) {
  resbuf* apps = acedArxLoaded();
  int found = 0;
  for (const resbuf* r = apps; r && !found; r = r->rbnext) {
    if (r->restype != RTSTR || !r->resval.rstring) continue;
    // An application loaded by its path is named by its file; its folders say nothing of it.
    const WCHAR* name = r->resval.rstring;
    // Each separator moves the name past itself, so C:\apps\AecBase.arx ends as AecBase.arx.
    for (const WCHAR* c = name; *c; ++c)
      if (*c == u'\\' || *c == u'/') name = c + 1;
    // The length test keeps the three reads below inside the string.
    if (u16len(name) >= 3) {
      const WCHAR head[4] = {name[0], name[1], name[2], 0};
      found = u16icmp(head, u"aec") == 0;
    }
  }
  // The list is released from its head; the loop moved only its own cursor.
  acutRelRb(apps);
  return found;
}

int ac_init_translate_context(ac_translate_ctx* ctx, _OV3_DOCUMENT* doc) {
  if (!ctx) return 0;
  // This wipes the whole context, so it has to run before ac_init_translate_matrices, which needs
  // the document set here and fills the matrices.
  std::memset(ctx, 0, sizeof *ctx);
  ctx->document = doc;
  ctx->light_scale = 1.0f;
  ctx->zone_scale = 1.0f;
  if (ac_aec_application_loaded()) ctx->flags |= OV4_CTX_AEC_SEPARATE;
  return 1;
}

namespace {
void empty_group(_OV3_OBJECT_GROUP& g, double* box, double* area) {
  if (g.memory) ov_free_memory_list(&g.memory);
  else ov_init_memory_list(&g.memory, OV_DOCUMENT_LIST_BLOCK);
  // The box starts inside out, minimum above maximum, so that ordinary coordinates replace it, and
  // an empty group does not widen the combined box ac_translate_model builds with min and max.
  for (int a = 0; a < 3; ++a) box[a] = 1e12, box[3 + a] = -1e15;
  for (int& c : g.counters) c = 0;
  *area = 0;
  g.prim_count = 0;
  g.rmeshes = nullptr;
  g.prims = nullptr;
}
}  // namespace

int ac_reset_model_groups(_OV3_DOCUMENT* doc) {
  if (!doc) return 0;
  ov_free_screen_frustum(&doc->views[1]);
  // The grid's cells and the radiosity elements point at the primitives about to go.
  ov_free_voxel_grid(doc);
  ov_free_memory_list(&doc->element_memory);
  for (int& c : doc->element_counters) c = 0;
  const int flags = ov_document_flags(doc);
  // Geometry is emptied when asked for (0x4), when 0x1 is not set, or when 0x8 is. Both pass bits
  // are then set, so the lights are reloaded too; with 0x1 and 0x40 alone, only the lights group
  // goes.
  if ((flags & 0x4) || !(flags & 0x1) || (flags & 0x8)) {
    ov_document_set_flags(doc, 0x40 | 0x4, true);
    empty_group(doc->group_a, doc->box, &doc->area_a);
    // The meshes' material references go with the geometry.
    ac_release_geometry_materials(doc);
    ov_plants_init();
  }
  // The flags are read afresh because the block above may have just set 0x40.
  if (ov_document_flags(doc) & 0x40) {
    empty_group(doc->group_b, doc->box_b, &doc->area_b);
    ov_lights_free(doc, (ov_document_flags(doc) & 0x4) ? 1 : 0);
  }
  malloc_trim(0);
  return 1;
}

int ac_compute_model_offset(_OV3_DOCUMENT* doc) {
  if (!doc) return 0;
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  read_point(u"EXTMIN", lo);
  read_point(u"EXTMAX", hi);
  for (int a = 0; a < 3; ++a) {
    g_extents[a] = lo[a] * doc->scale;
    g_extents[3 + a] = hi[a] * doc->scale;
  }
  for (int a = 0; a < 3; ++a) {
    const double mn = g_extents[a], mx = g_extents[3 + a];
    // An axis is shifted only when both extents lie beyond 1000 on the same side, and then by the
    // one nearer zero: 5000 to 5200 gives 5000, -5200 to -5000 gives -5000, -50 to 5200 gives 0.
    doc->origin[a] = mn > 1000 && mx > 1000 ? mn : mn < -1000 && mx < -1000 ? mx : 0.0;
  }
  return 1;
}
const double* ac_model_extents(void) { return g_extents; }

int ac_init_translate_matrices(ac_translate_ctx* ctx) {
  if (!ctx || !ctx->document) return 0;
  const _OV3_DOCUMENT* doc = ctx->document;
  const double s = doc->scale;
  // Row by row, with the translation in the fourth column. The origin is in scaled units, so it is
  // subtracted after scaling: with scale 2 and origin 5000, x = 2600 becomes 200.
  double m[16] = {s, 0, 0, -doc->origin[0], 0, s, 0, -doc->origin[1], 0, 0, s, -doc->origin[2], 0, 0, 0, 1};
  std::memcpy(g_model_matrix, m, sizeof m);
  std::memcpy(ctx->transform, m, sizeof m);
  std::memcpy(ctx->third_matrix, m, sizeof m);
  const double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(ctx->rotation, id, sizeof id);
  for (double& v : ctx->scales) v = s;
  return 1;
}
const double* ac_model_matrix(void) { return g_model_matrix; }

int ac_use_object_group(ac_translate_ctx* ctx, int lights) {
  if (!ctx || !ctx->document) return 0;
  _OV3_DOCUMENT* doc = ctx->document;
  _OV3_OBJECT_GROUP& g = lights ? doc->group_b : doc->group_a;
  ctx->group_prims = &g.prims;
  ctx->group_prim_count = &g.prim_count;
  ctx->group_rmeshes = &g.rmeshes;
  // The memory list is taken by value, while prims, count and meshes are reached through pointers
  // into the group. The group must therefore be chosen after ac_reset_model_groups, which may
  // create or free that list.
  ctx->group_memory = g.memory;
  ctx->group_counters = g.counters;
  ctx->group_box = lights ? doc->box_b : doc->box;
  ctx->group_area = lights ? &doc->area_b : &doc->area_a;
  return 1;
}

int ac_entity_is_renderable(ac_translate_ctx* ctx) {
  resbuf* data = ctx ? ctx->entity_data : nullptr;
  if (!data) return 0;
  if (ac_entity_validator_refuses(data)) return 0;
  const resbuf* type = ov4::ac_rb_assoc(data, 0);
  if (type && type->resval.rstring && u16cmp(type->resval.rstring, u"OV3_PANORAMA") == 0) return 0;
  int invisible = 0;
  if (ov4::item_int(ov4::ac_rb_assoc(data, 60), &invisible) && invisible == 1) return 0;
  // Only an entity with a parent has its layer tested here.
  if (!ctx->parent) return 1;
  const resbuf* layer = ov4::ac_rb_assoc(data, 8);
  if (!layer || !layer->resval.rstring) return 0;
  // Layer 0 inside a parent passes without a look at the layer table; another layer must be found
  // there and be shown.
  if (u16cmp(layer->resval.rstring, u"0") == 0) return 1;
  resbuf* rec = acdbTblSearch(u"LAYER", layer->resval.rstring, 0);
  const int shown = rec ? ac_layer_is_shown(rec) : 0;
  acutRelRb(rec);
  return shown;
}
