// The exchange between a document's environment and the process-wide settings records that the
// environment sheets edit and the settings block reads and writes.
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/core_state.h"
#include "ov3/background.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/memory.h"
#include "ov3/strings.h"

#include <win32/text.h>

// Moves environment data between a document and the process-wide settings and image records, in
// both directions. exchange_fields lists the fields both sides share, and the function passed to
// it decides the direction; values that need converting are handled around it in get_environment
// and store_environment. The main and the reflected environment use the same pair of records, so
// loading one overwrites the other, and a store should follow a load of the same kind. Ground and
// haze values travel only with the main environment.
__attribute__((visibility("default"))) int ov_env_view_known;
__attribute__((visibility("default"))) int ov_env_rebuild_request;
__attribute__((visibility("default"))) int ov_env_single_page;

namespace {

constexpr int kCanvasWidth = 2048;
constexpr int kCanvasHeight = 1536;

// The settings and the document each keep their own copy of a ground string; the one replaced goes.
void copy_string(WCHAR** to, const WCHAR* from) {
  WCHAR* copy = from ? ov_dupestring(from) : nullptr;
  // A null source clears the target, but a failed copy returns here and keeps the old string.
  if (from && !copy) return;
  ov_free(*to);
  *to = copy;
}

// Applies a 2.2 gamma and rounds: 0.5 becomes about 0.73, which gives 186. Nothing is clamped, so
// the input has to lie between 0 and 1.
int color_byte(float c) { return static_cast<int>(std::pow(c, 1.0 / 2.2) * 255.0 + 0.5); }

// Image tiling of the record (bit 1 tile, bit 2 mirror) as the settings' mode: 0 none, 1 repeat, 2 mirror.
int tile_mode(int image_flags) {
  // Mirroring counts only together with tiling: 0x4 alone gives 0, while 0x6 gives 2.
  if (!(image_flags & 0x2)) return 0;
  return image_flags & 0x4 ? 2 : 1;
}
// Mode 2 sets both bits because tile_mode ignores mirror without tile; an unknown mode gives 0.
int tile_flags(int mode) { return mode == 1 ? 0x2 : (mode == 2 ? 0x6 : 0); }

// One field of the exchange, copied toward whichever side is being filled; a text keeps the
// record's 260 characters.
template <class To, class From>
void assign(To& to, const From& from) {
  // The 260 includes the terminator, so 259 characters survive. Callers must pass the fields by
  // reference, since an array passed by value would decay to a pointer and miss this branch.
  if constexpr (std::is_array_v<To>) lstrcpynW(to, from, 260);
  else to = static_cast<To>(from);
}

// The fields the environment and the settings records hold alike, named once for both directions:
// `copy(settings_side, environment_side)` fills whichever side the caller is filling.
template <class Env, class Settings, class Image, class Copy>
void exchange_fields(Env& e, Settings& s, Image& m, Copy copy) {
  // The settings or image member comes first in each call, and both lambdas depend on that order.
  // A field added here travels both ways.
  copy(s.MODE, e.color_mode);
  for (int c = 0; c < 3; ++c) {
    copy(s.COLOR0[c], e.color[c]);
    copy(s.COLOR1[c], e.lower_color[c]);
    copy(s.COLOR2[c], e.middle_color[c]);
    copy(s.CU_COLOR[c], e.cu_color[c]);
    copy(s.CI_COLOR[c], e.ci_color[c]);
    copy(s.CU_SCALE[c], e.cu_scale[c]);
    copy(s.CI_SCALE[c], e.ci_scale[c]);
    copy(s.CLOUD_OFFSET[c], e.cloud_offset[c]);
    copy(m.MASK_COLOR[c], e.mask_color[c]);
  }
  copy(s.ANGLE0, e.gradient_angles[0]);
  copy(s.ANGLE1, e.gradient_angles[1]);
  copy(s.ANGLE2, e.gradient_angles[2]);
  copy(s.CLOUD_FLAGS, e.cloud_flags);
  copy(s.CLOUD_SEED, e.cloud_seed);
  copy(s.CLOUD_ROTATION, e.cloud_rotation);
  copy(s.CU_SCALE_V, e.cu_scale_variation);
  copy(s.CU_NUMBER, e.cu_number);
  copy(s.CI_DENSITY, e.ci_density);
  copy(s.CI_TRANSPARENCY, e.ci_transparency);
  copy(s.CI_HORIZON, e.ci_horizon);
  copy(m.IMAGE_FILENAME, e.image_file);
  copy(m.IMAGE_PROJECTION, e.image_projection);
  copy(m.IMAGE_OPACITY, e.image_opacity);
  for (int i = 0; i < 2; ++i) {
    copy(m.IMAGE_PLANAR_SCALE[i], e.planar_scale[i]);
    copy(m.IMAGE_PLANAR_OFFSET[i], e.planar_offset[i]);
  }
  for (int i = 0; i < 4; ++i) {
    copy(m.IMAGE_CYLINDRICAL_ANGLES[i], e.cylindrical_angles[i]);
    copy(m.IMAGE_SPHERICAL_ANGLES[i], e.spherical_angles[i]);
  }
  copy(m.MASK_TYPE, e.mask_type);
  copy(m.MASK_FLAGS, e.mask_flags);
  copy(m.MASK_RANGE, e.mask_range);
  copy(m.MASK_BLUR, e.mask_blur);
}

void get_environment(const _OV3_ENVIRONMENT& e, _OV3_ENV_SETTINGS& s, _OV3_ENV_IMAGE& m, _OV3_DOCUMENT* document,
                     int reflected) {
  // Fields not filled below start at zero, among them the two view blocks when the host gives no
  // view.
  std::memset(&m, 0, sizeof m);
  s.editing_reflected = reflected;
  m.editing_reflected = reflected;
  // Only the pointer is kept, and the feature pages later read the drawing's scale through it, so
  // the document must outlive the editing.
  s.document = document;
  m.document = document;
  exchange_fields(e, s, m, [](auto& to, const auto& from) { assign(to, from); });
  for (int c = 0; c < 3; ++c) m.mask_color_bytes[c] = color_byte(e.mask_color[c]);
  m.IMAGE_FIT_VP = e.image_flags & 0x1;
  m.IMAGE_TILE_MODE = tile_mode(e.image_flags);
  // Unlike the mask colour, the range is scaled without the gamma curve: 0.5 gives 128.
  m.mask_range_byte = static_cast<int>(e.mask_range * 255.0 + 0.5);
  m.canvas_height = kCanvasHeight;
  m.canvas_width = kCanvasWidth;
  // Canvas pixels, cut to whole numbers, with height stored before width: offsets 0.25 and 0.5
  // with both scales 0.5 give 512, 768, 768 and 1024.
  m.planar[0] = static_cast<int>(e.planar_offset[0] * kCanvasWidth);
  m.planar[1] = static_cast<int>(e.planar_offset[1] * kCanvasHeight);
  m.planar[2] = static_cast<int>(e.planar_scale[1] * kCanvasHeight);
  m.planar[3] = static_cast<int>(e.planar_scale[0] * kCanvasWidth);

  // The host's view: azimuth, altitude, horizontal and vertical field of view.
  double view[4] = {};
  if (ov_control_get_viewdir_and_fov(view)) {
    s.view_azimuth = view[0];
    s.view_altitude = view[1];
    s.view_horizontal_fov = view[2];
    s.view_vertical_fov = view[3];
    for (double* block : {m.cylindrical_view, m.spherical_view}) {
      // Each block swaps both pairs of the host's order: {30, 10, 60, 45} becomes {10, 30, 45,
      // 60}.
      block[0] = view[1];
      block[1] = view[0];
      block[2] = view[3];
      block[3] = view[2];
    }
    ov_env_view_known = 1;
  } else {
    // The settings' view fields keep their earlier values in this case, and this flag marks them
    // as not current.
    ov_env_view_known = 0;
  }
}

void store_environment(_OV3_ENVIRONMENT& e, const _OV3_ENV_SETTINGS& s, const _OV3_ENV_IMAGE& m) {
  // The argument order is the same as when loading, but this lambda writes the second argument,
  // the environment's side.
  exchange_fields(e, s, m, [](const auto& from, auto& to) { assign(to, from); });
  // Built anew from the two settings, so other bits are not kept; fit with mirror gives 0x1 | 0x6
  // = 0x7. The pixel and byte values derived on loading are not read back.
  e.image_flags = (m.IMAGE_FIT_VP ? 0x1 : 0) | tile_flags(m.IMAGE_TILE_MODE);
}

}  // namespace

OV3_API int get_environment_info(_OV3_DOCUMENT* document) {
  _OV3_ENV_IMAGE* m = nullptr;
  _OV3_ENV_SETTINGS* s = get_global_env_ptrs(&m);
  s->FLAGS = document->env_flags;
  s->GP_HEIGHT = document->ground_height;
  copy_string(&s->GP_MATERIAL, document->ground_material);
  copy_string(&s->GP_LIBRARY, document->ground_library);
  s->FOG_TYPE = document->fog_type;
  for (int c = 0; c < 3; ++c) s->FOG_COLOR[c] = document->fog_color[c];
  // Takes the type and colour just loaded, so it has to come after both.
  ov_fog_color(s->FOG_TYPE, s->FOG_COLOR, s->shown_fog_color);
  s->FOG_DISTANCE = document->fog_distance;
  s->FOG_STRENGTH = document->fog_strength;
  get_environment(document->environment, *s, *m, document, 0);
  return 1;
}

OV3_API int get_reflected_environment_info(_OV3_DOCUMENT* document) {
  _OV3_ENV_IMAGE* m = nullptr;
  _OV3_ENV_SETTINGS* s = get_global_env_ptrs(&m);
  // The flags belong to the document as a whole and are read again here, while the ground and haze
  // settings stay as they were.
  s->FLAGS = document->env_flags;
  get_environment(document->reflected_environment, *s, *m, document, 1);
  return 1;
}

OV3_API int store_environment_info(_OV3_DOCUMENT* document) {
  _OV3_ENV_IMAGE* m = nullptr;
  const _OV3_ENV_SETTINGS* s = get_global_env_ptrs(&m);
  document->env_flags = s->FLAGS;
  document->ground_height = s->GP_HEIGHT;
  copy_string(&document->ground_material, s->GP_MATERIAL);
  copy_string(&document->ground_library, s->GP_LIBRARY);
  document->fog_type = s->FOG_TYPE;
  for (int c = 0; c < 3; ++c) document->fog_color[c] = s->FOG_COLOR[c];
  document->fog_distance = s->FOG_DISTANCE;
  document->fog_strength = s->FOG_STRENGTH;
  store_environment(document->environment, *s, *m);
  return 1;
}

OV3_API int store_reflected_environment_info(_OV3_DOCUMENT* document) {
  _OV3_ENV_IMAGE* m = nullptr;
  const _OV3_ENV_SETTINGS* s = get_global_env_ptrs(&m);
  // Both stores write this same field, so the later one decides its value.
  document->env_flags = s->FLAGS;
  store_environment(document->reflected_environment, *s, *m);
  return 1;
}

OV3_API int ov_environment_from_settings(const _OV3_ENV_SETTINGS* settings, const _OV3_ENV_IMAGE* image,
                                         _OV3_ENVIRONMENT* environment) {
  // Only the environment record is written, so this works without a document or the process-wide
  // pair.
  if (!settings || !image || !environment) return 0;
  store_environment(*environment, *settings, *image);
  return 1;
}

OV3_API int ov_store_environment_info(const _OV3_ENV_SETTINGS* settings, const _OV3_ENV_IMAGE* image,
                                      _OV3_DOCUMENT* document) {
  _OV3_ENV_IMAGE* m = nullptr;
  _OV3_ENV_SETTINGS* s = get_global_env_ptrs(&m);
  // The caller's strings are only read: the process-wide pair keeps its own and gets them back.
  const _OV3_ENV_SETTINGS saved_settings = *s;
  // These are shallow copies, so the string pointers are only set aside. The store between swap
  // and restore reads them and duplicates them into the document, and nothing there may free or
  // replace them.
  const _OV3_ENV_IMAGE saved_image = *m;
  *s = *settings;
  *m = *image;
  // Reads only the process-wide pair, which is why the caller's records are swapped in around it.
  store_environment_info(document);
  *s = saved_settings;
  *m = saved_image;
  return 1;
}
