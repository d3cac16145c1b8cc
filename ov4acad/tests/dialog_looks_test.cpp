// Every dialog, sheet and page of the core and the render host as a person meets them in one
// session: the control window opens first (its first page gives the process its dialog font), then
// each dialog in turn in the same process. None may show a clipped caption, a key left unreplaced or
// the "???" of a missing string.
#include "control_window_support.h"
#include "light_drawing.h"
#include "ov3/background.h"
#include "image/gamma.h"
#include "ov3/environment.h"
#include "ov3/host_callbacks.h"
#include "ov3/exposure.h"
#include "ov3/light.h"
#include "ov3/light_sheets.h"
#include "ov3/sunsky_data.h"
#include "ov4acad/lights_dialog.h"
#include "ov4acad/object_properties_sheet.h"
#include "ov4acad/panorama.h"
#include "ov4acad/panorama_dialogs.h"
#include "ov4acad/plant_dialogs.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/search_paths_dialog.h"
#include "ov4acad/spherical_settings.h"
#include "ov4acad/statistics_sheet.h"
#include "render_windows.h"

#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "dialog_test_support.h"
#include "dialog_pictures.h"

#include <win32/messagebox.h>
#include <win32/prsht.h>
#include <win32/resources.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>
#include <string>

using namespace acadtest;

namespace {

// A template's own procedure would fill and hide its controls; this one only re-texts the dialog
// from the string table its module's keys belong to, so that every control the template shows is
// looked at.
INT_PTR CALLBACK retexted(HWND dialog, UINT message, WPARAM, LPARAM lparam) {
  if (message != WM_INITDIALOG) return FALSE;
  ov_init_window_text(dialog, reinterpret_cast<_OV3_STRING_TABLE>(lparam));
  return TRUE;
}

class DialogLooks : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ov4::reset_host_parts();
    ovw::user_set_screen_size(1280, 1024);
    resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    ASSERT_NO_FATAL_FAILURE(use_core_resources());
    // A started core's display gamma: colour swatches show their colours.
    ov_build_gamma_tables();
    ov_build_gamma_tables_2048();
    ov_host.host_format_io = host_format_io;
    // Where start-up finds the core's libraries: the Place page's maps among them.
    lstrcpynW(kept_bin, ov_bin_dir, OV3_DIR_CHARS);
    lstrcpynW(ov_bin_dir, (installation_root() + u"common\\bin\\").c_str(), OV3_DIR_CHARS);
    ASSERT_EQ(acdbRegApp(u"OV3_PLANT"), RTNORM);
    ovw::script_clear();
    ovw::msgbox_clear();
  }
  void TearDown() override {
    ovw::script_clear();
    ovw::msgbox_clear();
    ov_host.host_format_io = nullptr;
    lstrcpynW(ov_bin_dir, kept_bin, OV3_DIR_CHARS);
    ov4::reset_host_parts();
    ov4::set_resource_module(nullptr);
    FreeLibrary(resources);
    LightDrawing::TearDown();
  }

  // Looks at the dialog `open` shows: each of its `pages` tabs in turn when it is a sheet, then
  // Cancel; `also` looks further at each page and its picture. The number of texts looked at.
  static int look_at(const std::string& name, int pages, const std::function<void()>& open,
                     const std::function<void(HWND, int, const std::string&)>& also = nullptr) {
    int looked = 0, seen = 0;
    for (int i = 0; i < pages; ++i) {
      if (pages > 1) ovw::script_choose_index(IDC_PROPSHEET_TAB, i);
      ovw::script_look([&, i](HWND d) {
        const std::string png = temp_path("looks_" + name + "_" + std::to_string(i) + ".png");
        looked += check_dialog_look(d, png);
        if (also) also(d, i, png);
        ++seen;
      });
    }
    ovw::script_click(IDCANCEL);
    open();
    ovw::script_clear();
    EXPECT_EQ(seen, pages) << name << ": not every page was shown";
    return looked;
  }

  // Every template of a resource library, each opened on its own (a page inside a frame of its
  // size) and re-texted from `table`.
  static void look_at_templates(HMODULE module, _OV3_STRING_TABLE table, const std::string& library) {
    const ovw::res::Module* all = ovw::res::module_resources(module);
    ASSERT_NE(all, nullptr);
    for (const ovw::res::Dialog& t : all->dialogs) {
      const std::string name = library + "_" + std::to_string(t.id);
      SCOPED_TRACE(name);
      HWND frame = nullptr, parent = nullptr;
      if (t.style & WS_CHILD) {
        frame = CreateWindowExW(0, WC_DIALOG, u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 700, nullptr, nullptr, nullptr, nullptr);
        parent = frame;
      }
      HWND d = CreateDialogParamW(module, MAKEINTRESOURCEW(t.id), parent, retexted, reinterpret_cast<LPARAM>(table));
      ASSERT_NE(d, nullptr);
      ShowWindow(d, SW_SHOW);
      if (frame) {
        RECT r;
        GetWindowRect(d, &r);
        SetWindowPos(frame, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
      }
      check_dialog_look(d, temp_path("looks_" + name + ".png"));
      DestroyWindow(d);
      if (frame) DestroyWindow(frame);
    }
  }

  HMODULE resources = nullptr;
  WCHAR kept_bin[OV3_DIR_CHARS] = {};
};

TEST_F(DialogLooks, EveryDialogAfterTheControlWindowShowsItsTextsWhole) {
  // The control window first, as a session starts.
  ov4test::ControlWindow control;
  HWND window = control.open(nullptr);
  ASSERT_NE(window, nullptr);
  // Laid out expanded, as the render command shows it.
  ac_collapse_control_window(1);
  ASSERT_EQ(ac_collapse_control_window(0), 1);
  ShowWindow(window, SW_SHOW);
  EXPECT_GE(check_dialog_look(window, temp_path("looks_control_window.png")), 5);
  // The templates name their font by face and size alone: the one dialog font is of normal weight
  // and upright, whatever window was re-texted first.
  LOGFONTW made{};
  ASSERT_NE(0, GetObjectW(ov_get_window_font(), sizeof made, &made));
  EXPECT_EQ(made.lfWeight, FW_NORMAL);
  EXPECT_EQ(made.lfItalic, 0);

  look_at_templates(resources, ov4::string_table(), "ov3acres");
  look_at_templates(ov_resource_module, nullptr, "ov3res");

  // The render host's dialogs and sheets, with the texts their procedures fill in.
  EXPECT_GT(look_at("rt_settings", 2, [&] { ac_rt_settings_sheet(nullptr, doc); }), 20);
  ads_name line, selection = {0, 0};
  static const double a[3] = {0, 0, 0}, b[3] = {1, 2, 3};
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 8, u"Walls", 10, a, 11, b, 0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  acdbEntLast(line);
  ASSERT_EQ(acedSSAdd(line, nullptr, selection), RTNORM);
  EXPECT_GT(look_at("object_properties", 5, [&] { ac_object_properties_sheet(nullptr, selection); }), 30);
  acedSSFree(selection);
  EXPECT_GT(look_at("lights", 1, [] { ac_lights_dialog(nullptr); }), 10);
  EXPECT_GT(look_at("plants", 1, [] { ac_plants_dialog(nullptr); }), 10);
  auto* pan = static_cast<ac_pan*>(ov_calloc(1, sizeof(ac_pan)));
  pan->kind = 2;
  ac_init_panorama_settings(&pan->settings);
  EXPECT_GT(look_at("panorama_name", 1, [&] { ac_get_panorama_name(nullptr, pan); }), 2);
  EXPECT_GT(look_at("panorama", 4, [&] { ac_edit_panorama_settings(nullptr, pan); }), 12);
  ac_free_pan_record(pan);
  // The control window's options and statistics, and the panorama settings outside programs ask for.
  EXPECT_GT(look_at("search_paths", 2, [] { ac_search_paths_dialog(nullptr); }), 8);
  EXPECT_GT(look_at("statistics", 5, [] { ac_show_statistics_sheet(nullptr); }), 30);
  std::vector<uint8_t> spherical(AC_PANORAMA_SETTINGS_BYTES, 0);
  ASSERT_EQ(ovacad_api_dispatch(0, "get_spherical_panorama_defaults", spherical.data()), 1);
  EXPECT_GT(look_at("spherical_panorama", 1, [&] {
              ac_edit_spherical_settings(reinterpret_cast<ac_spherical_panorama_record*>(spherical.data()), nullptr);
            }), 20);

  // The core's sheets and dialogs on the render host's document.
  _OV3_SUNSKY_DATA sky{};
  sky.DATE = 172, sky.TIME = 720, sky.TIME_ZONE = 60, sky.SUN_CT0 = 5000;
  // The Place page shows its map, not an empty picture.
  auto map_shown = [](HWND page, int i, const std::string& png) {
    if (i != 1) return;
    HWND map = nullptr;
    EnumChildWindows(GetAncestor(page, GA_ROOT), [](HWND c, LPARAM found) {
      if (GetDlgCtrlID(c) == 1002 && IsWindowVisible(c)) *reinterpret_cast<HWND*>(found) = c;
      return TRUE;
    }, reinterpret_cast<LPARAM>(&map));
    ASSERT_NE(map, nullptr);
    EXPECT_LT(colour_share(read_png(png), map, RGB(0, 0, 0)), 0.2) << png << ": the map";
  };
  EXPECT_GT(look_at("sun_and_sky", 4, [&] { ov_SunSkyPropSheet(nullptr, &sky); }, map_shown), 20);
  doc->env_flags = OV3_ENV_IMAGE | OV3_ENV_HAZE | OV3_ENV_CLOUDS | OV3_ENV_GROUND;
  EXPECT_GT(look_at("environment", 5, [&] { ov_environment(nullptr, doc); }), 20);
  _OV3_LIGHT light{};
  light.Flags = OV3_LIGHT_ON | OV3_LIGHT_VISIBLE | 0x80;
  light.BrightnessType = 2, light.Flux = 1000.0f, light.LampType = 2, light.LampColor = 5000.0f;
  for (float& c : light.Color) c = 1.0f;
  light.Beam = 0.4f, light.Field = 0.8f, light.ShadowSamples = 1;
  light.AxisX[0] = light.AxisY[1] = light.AxisZ[2] = 1.0;
  EXPECT_GT(look_at("spot_light", 3, [&] { ov_spot_light(doc, nullptr, &light); }), 20);
  EXPECT_GT(look_at("exposure", 1, [&] { ov_adjust_exposure(nullptr, doc, 0, &doc->views[0], nullptr); }), 5);
  WCHAR name[128] = u"Hall";
  EXPECT_GT(look_at("name", 1, [&] { ui_get_name_dialog(nullptr, 0, name); }), 2);
}

}  // namespace
