// Stand-ins for core services the toolkit calls ahead of the core offering them (core_pending.h).
#include "core_pending.h"

#include <cmath>

namespace {
OV3_MATERIAL_BROWSER_FN g_browser = nullptr;
OV3_COLOR_PICKER_FN g_picker = nullptr;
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
int ov_get_sunsky_data(_OV3_DOCUMENT*, _OV3_SUNSKY_DATA* data) {
  *data = _OV3_SUNSKY_DATA{};
  return 1;
}
int ov_store_sunsky_data(_OV3_DOCUMENT*, const _OV3_SUNSKY_DATA*) { return 1; }
int ov_SunSkyPropSheet(HWND, _OV3_SUNSKY_DATA*) { return 0; }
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
int ov_save_rendering(HWND, _OV3_IMAGE_FILE*, _OV3_RENDER_VIEW*) { return 0; }
