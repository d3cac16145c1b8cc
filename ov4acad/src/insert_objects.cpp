// What tagged block inserts become while the face file is read. A plant or a content object is
// handed to its renderer; a light is read from the insert's keyed values, placed by the enclosing
// level's transform, dimmed by its zone, its folder and its luminaire, and inserted into its folder
// or the document's light list.
#include "ov4acad/insert_objects.h"

#include "ov3/document.h"
#include "ov3/light.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/face_mesh.h"
#include "ov4acad/light_defaults.h"
#include "ov4acad/lights.h"
#include "ov4acad/model_load.h"
#include "ov4acad/plants.h"
#include "ov4acad/rpc_objects.h"
#include "ov4acad/zones.h"
#include "resbuf_util.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {
// Routes one tagged insert at a time: ac_insert_objects_to_render tries plant, then content, then
// light, and the first match ends the search. A light is described in a local ac_light, and from
// it ac_insert_light_to_render sets the scales and flags of ctx before ov_create_light makes the
// light that is linked. A folder is linked through the parent level and then becomes ctx's folder,
// so lights later added through ctx land inside it. The numbering counter and the two renderer
// pointers are shared by all calls in the process.
constexpr int kLightType = 2000;
constexpr int kLuminaireRheostat = 2016;
constexpr int kPlantTag = 3199;
constexpr double kPi = 3.1415926535;

int g_numbering = 0;
ac_plant_render_fn g_plant_renderer = ac_plant_to_render;
ac_content_render_fn g_content_renderer = ac_rpc_to_render;
int g_next_number = 0;

// Applies only the 3x3 part, leaving out the offsets m[3], m[7] and m[11], so it suits directions,
// not points. The out array must not be v, because later rows still read the whole of v.
void apply3(const double m[16], const double v[3], double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[4 * r] * v[0] + m[4 * r + 1] * v[1] + m[4 * r + 2] * v[2];
}

// Normalising takes the transform's scale out again: under a uniform scale of 2, (1,0,0) becomes
// (2,0,0) and ends as (1,0,0). An axis with no length stays zero instead of dividing by zero.
void place_axis(const double m[16], double axis[3]) {
  double t[3];
  apply3(m, axis, t);
  const double len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  for (int i = 0; i < 3; ++i) axis[i] = len > 0 ? t[i] / len : 0.0;
}

bool block_is(const resbuf* data, const WCHAR* name) {
  const resbuf* b = ov4::ac_rb_assoc(const_cast<resbuf*>(data), 2);
  return b && b->resval.rstring && u16icmp(b->resval.rstring, name) == 0;
}
}  // namespace

int ac_is_lightsource(resbuf* data) {
  int type = -1;
  return data && ac_xd_get_int(kLightType, data, &type, -1) && type >= 0 ? 1 : 0;
}

int ac_is_dome_source(const resbuf* data) { return block_is(data, u"OV3_LT_DOMESOURCE") ? 1 : 0; }
int ac_is_any_dome_source(const resbuf* data) {
  return ac_is_dome_source(data) || block_is(data, u"OV4_DOMELIGHTSOURCE") ? 1 : 0;
}

void ac_set_light_numbering(int on) {
  g_numbering = on;
  // Restarted on each call, so the next numbered light gets 1.
  g_next_number = 0;
}
int ac_light_numbering_on(void) { return g_numbering; }

int ac_read_insert_light(ac_light* light, resbuf* data, const ac_translate_ctx* parent) {
  const int answer = ac_read_light_xdata(light, data);
  _OV3_LIGHT& l = light->core;
  const double* m = parent->transform;
  // Each row needs all three untransformed coordinates, so they are copied before Location is
  // overwritten.
  const double at[3] = {l.Location[0], l.Location[1], l.Location[2]};
  for (int r = 0; r < 3; ++r) l.Location[r] = m[4 * r] * at[0] + m[4 * r + 1] * at[1] + m[4 * r + 2] * at[2] + m[4 * r + 3];
  place_axis(m, l.AxisX);
  place_axis(m, l.AxisY);
  place_axis(m, l.AxisZ);
  if (l.Type == OV3_LIGHT_AREA || l.Type == OV3_LIGHT_PORTAL) {
    // Uses the placed centre and axes, so it has to follow them. With Length 4, Width 2, the
    // centre at the origin and axes along X and Y, the corners run (-2,-1), (2,-1), (2,1), (-2,1)
    // and Area is 8.
    const double hl = l.Length / 2, hw = l.Width / 2;
    double* corners[4] = {l.V0, l.V1, l.V2, l.V3};
    const double sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < 3; ++i) corners[c][i] = l.Location[i] + sx[c] * hl * l.AxisX[i] + sy[c] * hw * l.AxisY[i];
    l.NumSides = 4;
    l.Area = l.Length * l.Width;
  } else if (l.Type == OV3_LIGHT_CYLINDRICAL) {
    l.Area = 2 * kPi * l.Radius * l.Length;
  } else {
    l.Area = 4 * kPi * l.Radius * l.Radius;
  }
  return answer;
}

int ac_add_render_light(_OV3_LIGHT* light, ac_translate_ctx* ctx) {
  if (!light || !ctx) return 0;
  // The number is taken before the scale test, so a light refused for scale 0 still uses one up.
  if (g_numbering) light->IdLen = ++g_next_number;
  const float s = ctx->light_scale;
  if (s == 0) return 0;
  // Scales of 1 and above leave the values alone; at 0.25 a Flux of 1000 becomes 250.
  if (s < 1) {
    float* values[8] = {&light->Flux, &light->Intensity, &light->Elec, &light->Luminance,
                        &light->ColorIntensity[0], &light->ColorIntensity[1], &light->ColorIntensity[2],
                        &light->SimpleIntensity};
    for (float* v : values) *v *= s;
  }
  _OV3_DOCUMENT* doc = ctx->document;
  if (light->Type != OV3_LIGHT_FOLDER && doc) ++doc->light_count;
  if (_OV3_LIGHT* folder = ctx->folder_light) {
    ov_insert_light_source(&folder->Child, light, nullptr);
    // The values are already dimmed here, so the folder's totals are sums of dimmed values.
    folder->Flux += light->Flux;
    folder->Elec += light->Elec;
    light->Parent = folder;
  } else if (doc) {
    ov_insert_light_source(&doc->lights, light, nullptr);
  }
  return 1;
}

namespace {
// Inserts the light or, when no list takes it (light scale 0), frees it at once: nothing else
// refers to a light that is in no list.
bool add_or_free(_OV3_LIGHT* light, ac_translate_ctx* at) {
  if (ac_add_render_light(light, at)) return true;
  ov_light_free(light);
  return false;
}
}  // namespace

int ac_insert_light_to_render(ac_translate_ctx* ctx, resbuf* data) {
  ac_translate_ctx* parent = ctx->parent;
  _OV3_DOCUMENT* doc = ctx->document;
  auto light = std::make_unique<ac_light>();
  setup_default_light_params(light.get());
  const int answer = ac_read_insert_light(light.get(), data, parent);
  _OV3_LIGHT& d = light->core;
  if (!ac_lights_pass() && d.Type == OV3_LIGHT_PORTAL) {
    ov_free_goniometry(d.Goniometry);
    return 0;
  }
  d.Flags |= OV3_LIGHT_KEEP;

  double q = 1.0;
  if (!parent->folder_light) {
    // -1 means no dimmer has been given: the installed zone function is asked first, then the
    // light's ZoneID. Inside a folder q stays 1, since the folder's scale already holds the zone's
    // dimmer.
    q = -1.0;
    if (ac_lighting_zone_fn_t fn = ac_lighting_zone_function()) q = fn(data);
    if (q == -1.0) q = ac_zone_dimmer(light->ZoneID);
  }
  float rheostat = 1.0f;
  ac_xd_get_float(kLuminaireRheostat, data, &rheostat, 1.0);
  // Set before the jumps to done, so ctx has its scales even when the light is off. With both
  // parent scales 1, rheostat 0.5 and q 0.8, zone_scale is 0.4 and light_scale 0.8; a folder with
  // Rheostat 0.5 lowers the latter to 0.4.
  ctx->zone_scale = float(parent->zone_scale * rheostat * q);
  ctx->light_scale = float(parent->light_scale * q);
  if (d.Type == OV3_LIGHT_FOLDER) ctx->light_scale *= d.Rheostat;
  if (d.Type == OV3_LIGHT_PARALLEL && ac_is_any_dome_source(data)) ctx->dome_marker = 1;

  const bool shown = (d.Flags & OV3_LIGHT_VISIBLE) && (d.Type != OV3_LIGHT_PORTAL || (d.Flags & 0x40));
  if (!shown) ctx->flags |= OV4_CTX_NOT_MESHED;

  int created = 0;
  _OV3_LIGHT* core = nullptr;
  if (ctx->flags & OV4_CTX_LIGHTS_OFF) goto done;
  if (!(d.Flags & OV3_LIGHT_ON)) {
    if (d.Type == OV3_LIGHT_FOLDER) ctx->flags |= OV4_CTX_LIGHTS_OFF;
    goto done;
  }
  if (d.Type == OV3_LIGHT_PORTAL) {
    if (!doc || doc->daylight != 3) goto done;
    // A portal at scale 0 will not be linked, so it is not counted.
    if (ctx->light_scale != 0) ac_count_daylight_portal();
  }
  if (d.Type == OV3_LIGHT_PARALLEL) std::memcpy(d.SceneBox, ac_model_extents(), sizeof d.SceneBox);
  core = ov_create_light(&d, doc ? doc->sunsky : nullptr);
  if (!core) goto done;
  if (core->Type == 0) {
    ov_light_free(core);
    goto done;
  }
  if (core->Type == OV3_LIGHT_FOLDER) {
    // ac_add_render_light adds each member's share to these totals, so keeping the folder's own
    // figures would count them on top.
    core->Flux = core->Elec = 0;
    if (!add_or_free(core, parent)) goto done;
    ctx->folder_light = core;
    created = 1;
    if (answer == 2) {
      ac_light second = *light;
      // The second source shares the first's distribution, which the description frees below.
      ac_luminaire_second_source(&second, data);
      if (_OV3_LIGHT* s = ov_create_light(&second.core, doc ? doc->sunsky : nullptr)) {
        if (add_or_free(s, ctx)) ++created;
      }
    }
  } else {
    // Recorded before the insert and withdrawn if the insert fails, as the light is then freed.
    if (core->Type != OV3_LIGHT_PORTAL) ctx->own_light = core;
    if (add_or_free(core, ctx)) created = 1;
    else if (ctx->own_light == core) ctx->own_light = nullptr;
  }
done:
  ov_free_goniometry(d.Goniometry);
  return created;
}

void ac_install_insert_renderers(ac_plant_render_fn plant, ac_content_render_fn content) {
  g_plant_renderer = plant ? plant : ac_plant_to_render;
  g_content_renderer = content ? content : ac_rpc_to_render;
}

int ac_insert_objects_to_render(ac_translate_ctx* ctx, resbuf* data) {
  if (!ctx || !ctx->parent || !data) return 0;
  int plant = 0;
  if (ac_xd_get_int(kPlantTag, data, &plant, 0) && plant != 0) {
    // The plant's outline block is a symbol: the plant itself is what renders.
    ctx->flags |= OV4_CTX_PLANT;
    return g_plant_renderer(data, ctx);
  }
  if (ac_has_content_key(data)) {
    ac_load_entity_properties(ctx->parent);
    ctx->flags |= OV4_CTX_NOT_MESHED;
    return g_content_renderer(data, ctx->parent, ctx);
  }
  if (ac_is_lightsource(data) && !ac_external_solution_on()) return ac_insert_light_to_render(ctx, data);
  return 0;
}
