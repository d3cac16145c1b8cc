// New-light defaults, light output texts, the current zone and the freeing of light-node lists.
#include "ov4acad/light_defaults.h"

#include "ov3/document.h"
#include "ov4acad/lifecycle.h"
#include "ov3/memory.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/units.h"
#include "ov4acad/zones.h"

#include <win32/text.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int kNewLightName = 2825;
constexpr int kSimpleRaytracing = 2;
int g_current_zone = 0;

}  // namespace

int ac_current_light_zone(void) { return g_current_zone; }
void ac_set_current_light_zone(int zone) { g_current_zone = zone; }

ac_light* setup_default_light_params(ac_light* light) {
  // The whole struct is zeroed first, so fields not set below start at 0. The light must not still
  // own a goniometry, because that pointer is overwritten here without being freed.
  std::memset(light, 0, sizeof *light);
  _OV3_LIGHT& l = light->core;
  l.Flags = OV3_LIGHT_ON | OV3_LIGHT_VISIBLE;
  l.Type = OV3_LIGHT_SPHERICAL;
  l.Distribution = OV3_DISTRIBUTION_DEFAULT;
  ac_copy_wstring(ac_text(kNewLightName), l.Name, 256);
  const ac_zone_list* zones = ac_module_zones();
  // The current zone is used only when a zone list exists and bit 0 of its flags is set; otherwise
  // the light goes to zone 0.
  light->ZoneID = zones && (zones->flags & 1) ? ac_current_light_zone() : 0;
  l.BrightnessType = 1;
  l.LampType = 1;
  l.Elec = 100;
  l.Flux = 1700;
  // Matches the flux above, spread evenly over a full sphere: 1700 / (4 * pi) = 135.28.
  l.Intensity = 135.2817f;
  l.Rheostat = 1;
  l.Luminance = 1;
  l.LampColor = 5000;
  l.Color[0] = l.Color[1] = l.Color[2] = 1;
  l.Beam = float(M_PI / 12);
  l.Field = float(M_PI / 2);
  l.FalloffExponent = 2;
  l.ShadowDarkness = 1;
  l.Accuracy = 0.8;
  l.ShadowSamples = 1;
  l.ShadowJitter = 0.125f;
  light->OutputForSimpleRaytracing = 1;
  l.Radius = english_units(host_get_current_doc()) ? 0.0254 : 0.025;
  // Right-handed axes with Z pointing down: (1,0,0) x (0,-1,0) = (0,0,-1).
  l.AxisX[0] = 1;
  l.AxisY[1] = -1;
  l.AxisZ[2] = -1;
  return light;
}

// Returns 0 without a usable buffer, and for a portal, whose text stays empty. Outside simple
// raytracing, a light fresh from setup_default_light_params gives "100.0W", its BrightnessType
// being 1.
int ac_format_light_output(const ac_light* light, WCHAR* text, int size) {
  if (!text || size <= 0) return 0;
  text[0] = 0;
  const _OV3_LIGHT& l = light->core;
  if (l.Type == AC_LIGHT_TYPE_LUMINAIRE || l.Type == OV3_LIGHT_PARALLEL) {
    u16snprintf(text, size_t(size), u"%.3f", double(l.Rheostat));
    return 1;
  }
  if (l.Type == OV3_LIGHT_PORTAL) return 0;
  const _OV3_DOCUMENT* doc = host_get_current_doc();
  if (doc && doc->render_method == kSimpleRaytracing)
    u16snprintf(text, size_t(size), u"%.2f", double(light->OutputForSimpleRaytracing));
  else if (l.BrightnessType == 1)
    u16snprintf(text, size_t(size), u"%.1fW", double(l.Elec));
  else if (l.BrightnessType == 3)
    u16snprintf(text, size_t(size), u"%.1fCd", double(l.Intensity));
  else
    u16snprintf(text, size_t(size), u"%.1fLm", double(l.Flux));
  return 1;
}

// Consumes the whole list: next is read before the node is freed, and both goniometries go before
// the node holding them.
void ac_free_light_nodes(ac_light_context* first) {
  while (first) {
    ac_light_context* next = first->next;
    ov_free_goniometry(first->light.core.Goniometry);
    ov_free_goniometry(first->luminaire_goniometry);
    ov_free(first);
    first = next;
  }
}
