// Stand-ins for core services the toolkit calls ahead of the core offering them (core_pending.h).
#include "core_pending.h"

#include "ov3/camera.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/matrix.h"

#include <cmath>

namespace {
OV3_MATERIAL_BROWSER_FN g_browser = nullptr;
OV3_COLOR_PICKER_FN g_picker = nullptr;
int g_rad_threads = 8;
int g_plant_size = 0;
int g_no_pick = 0;
int g_themed = 0;
unsigned char g_sky[3] = {54, 227, 252};
int g_no_caching = 1;
}  // namespace

int ov_install_material_browser(OV3_MATERIAL_BROWSER_FN hook) {
  g_browser = hook;
  return 1;
}
int ov_install_color_picker(OV3_COLOR_PICKER_FN hook) {
  g_picker = hook;
  return 1;
}
OV3_COLOR_PICKER_FN ov_installed_color_picker() { return g_picker; }
// The core's colour sheet asks the installed picker first; its own sheet answers Cancel here.
int ov_color_picker(HWND parent, _OV3_COLOR_REQUEST* request) { return g_picker ? g_picker(parent, request) : 0; }
int ov_color_temp(HWND, _OV3_COLOR_TEMP*) { return 0; }
int ov_material_library(WCHAR*, WCHAR*, HWND) { return 0; }
int ov_plant_library(WCHAR*, WCHAR*, HWND) { return 0; }
int ov_environment(_OV3_DOCUMENT*, HWND) { return 0; }
int ov_environment_ex(_OV3_DOCUMENT*, HWND, int) { return 0; }
int ov_reflected_environment(_OV3_DOCUMENT*, HWND) { return 0; }
int ov_get_sunsky_data(_OV3_DOCUMENT*, _OV3_SUNSKY_DATA* data) {
  *data = _OV3_SUNSKY_DATA{};
  return 1;
}
int ov_store_sunsky_data(_OV3_DOCUMENT*, const _OV3_SUNSKY_DATA*) { return 1; }
int ov_SunSkyPropSheet(HWND, _OV3_SUNSKY_DATA*) { return 0; }
int ov_write_vrml(const WCHAR*, _OV3_DOCUMENT*, _OV3_RENDER_VIEW*, int, int, HWND) { return 0; }
int ov_set_max_rad_threads(int n) {
  if (n >= 1 && n <= 8) g_rad_threads = n;
  else if (n > 8 || n == -1) g_rad_threads = 8;
  return g_rad_threads;
}
int ov_set_max_plant_size(int bytes) {
  g_plant_size = bytes < 0 ? 0 : bytes;
  return 1;
}
int ov_max_plant_size() { return g_plant_size; }
int ov_no_pick_button(int hide) {
  g_no_pick = hide;
  return 1;
}
int ov_SetThemedApp(int on) {
  g_themed = on;
  return 1;
}
int ov_set_plant_preview_sky_color(const unsigned char rgb[3]) {
  for (int i = 0; i < 3; ++i) g_sky[i] = rgb[i];
  return 1;
}
int ov_set_no_bitmap_caching(int off) {
  g_no_caching = off;
  return 1;
}
int ov_no_bitmap_caching() { return g_no_caching; }
void CC_to_RGB(const float display[3], float linear[3]) {
  for (int i = 0; i < 3; ++i) linear[i] = static_cast<float>(std::pow(display[i] > 0 ? display[i] : 0.0f, 2.2));
}
// The solution file's mesh records arrive with the radiosity files; until then a mesh's geometry
// block holds nothing and reading one adds nothing.
int ov_radfile_write_mesh(FILE*, _OV3_RMESH*) { return 1; }
int ov_radfile_read_mesh(FILE*, _OV3_RMESH*) { return 1; }
// The document's bitmap cache arrives with the bitmap dialogs; until then there is nothing to free.
int ov_free_all_bitmaps(_OV3_DOCUMENT*) { return 1; }

int ov_build_screen_frustum(_OV3_DOCUMENT*, _OV3_RENDER_VIEW* view) { return ov_init_projection(view); }
int ov_get_screen_frustum_allocation(_OV3_RENDER_VIEW*) { return 0; }

int ov_set_sun_and_sky(_OV3_DOCUMENT* doc) {
  _OV3_SUNSKY* s = doc ? doc->sunsky : nullptr;
  if (s && (s->flags & 0x1)) {
    ov_sun_angles_to_vector(s->azimuth, s->altitude, s->north, s->sun_direction);
    s->computed_azimuth = s->azimuth;
    s->computed_altitude = s->altitude;
  }
  return 1;
}

int ov_hdri_vector_to_pixels(const double d[3], float width, float height, float* x, float* y) {
  const double e = d[0] * d[0] + d[2] * d[2];
  if (e >= 1e-10) {
    const double k = std::acos(-d[1]) * 0.318309886184 / std::sqrt(e);
    *x = static_cast<float>((d[0] * k + 1.0) * 0.5 * width);
    *y = static_cast<float>((d[2] * k + 1.0) * 0.5 * height);
  } else if (d[1] < 0.0) {
    // Straight along the probe's axis: its centre, where the formula tends.
    *x = 0.5f * width;
    *y = 0.5f * height;
  } else {
    *x = *y = 0.0f;
  }
  return 1;
}

int ov_hdri_pixels_to_vector(float x, float width, float y, float height, double direction[3], float* azimuth,
                             float* altitude) {
  const double u = x / (width - 1.0) * 2.0 - 1.0, v = y / (height - 1.0) * 2.0 - 1.0;
  const double e = u * u + v * v;
  if (e > 1.001) return 0;
  static const double z_axis[3] = {0.0, 0.0, 1.0}, y_axis[3] = {0.0, 1.0, 0.0};
  double m[16], n[16];
  fill_rotation_matrix(z_axis, std::sqrt(e) * 3.1415926535, m);
  fill_rotation_matrix(y_axis, std::atan2(v, u), n);
  // (0, 1, 0) through the first rotation is its second column, then through the second.
  const double a[3] = {m[1], m[5], m[9]};
  double d[3];
  for (int r = 0; r < 3; ++r) d[r] = n[4 * r] * a[0] + n[4 * r + 1] * a[1] + n[4 * r + 2] * a[2];
  direction[0] = -d[0];
  direction[1] = d[1];
  direction[2] = d[2];
  // The angles of the direction arrive with the environments; nothing asks for them yet.
  (void)azimuth;
  (void)altitude;
  return 1;
}

int ov_save_rendering(HWND, _OV3_IMAGE_FILE*, _OV3_RENDER_VIEW*) { return 0; }
