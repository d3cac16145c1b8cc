// The environment sheet's Main, Haze and Ground Plane pages as a user works them: the gradient
// preview and the angle gauge, the switches that make the sheet again with other pages, the haze
// colour and the ground plane's picked height and library material.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include <win32/commctrl.h>
#include <win32/gdi.h>
#include <win32/prsht.h>
#include <win32/text.h>
#include <win32/user_script.h>

#include "core/core_state.h"
#include "dialog_test_support.h"
#include "dialogs/resource_ids.h"
#include "image/gamma.h"
#include "ov3/background.h"
#include "ov3/colour.h"
#include "ov3/colour_controls.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/material_browser.h"
#include "ov3/memory.h"
#include "ov_test_env.h"

namespace {

constexpr double kDegree = 3.141592653589793 / 180;
constexpr int kGauge = 1007, kPreview = 1010;

struct Doc {
  _OV3_DOCUMENT* doc = ov_open_document();
  ~Doc() { ov_close_document(doc); }
};

// A control of the page the user looks at.
HWND control(HWND dialog, int id) {
  HWND sheet = GetAncestor(dialog, GA_ROOT);
  return GetDlgItem(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), id);
}

std::u16string text_of(HWND window) {
  WCHAR t[256] = {};
  GetWindowTextW(window, t, 256);
  return t;
}

// A linear channel as the display table shows it.
int display_byte(float linear) { return ov_display_gamma_2048_bytes[std::clamp(int(linear * 2047.0f + 0.5f), 0, 2047)]; }

COLORREF display_colour(float r, float g, float b) {
  return RGB(display_byte(r), display_byte(g), display_byte(b));
}

// The gauge's logical units (the dial's centre at 0, radius 100, altitude up) turned into its
// client pixels the way the page draws them.
POINT gauge_pixel(HWND gauge, double x, double y) {
  RECT rc;
  GetClientRect(gauge, &rc);
  HDC dc = GetDC(gauge);
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowExtEx(dc, 50, 130, nullptr);
  SetWindowOrgEx(dc, 50, 0, nullptr);
  SetViewportExtEx(dc, -rc.right / 2, -rc.bottom / 2, nullptr);
  SetViewportOrgEx(dc, rc.right / 2, rc.bottom / 2, nullptr);
  POINT p{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
  LPtoDP(dc, &p, 1);
  ReleaseDC(gauge, dc);
  return p;
}

// Where the pointer takes a handle: its hit region's middle, 11 x 11 logical units out along it.
POINT handle_pixel(HWND gauge, int handle, double angle) {
  const double r = handle == 1 ? 121 : 110, side = handle == 0 ? 5.5 : (handle == 2 ? -5.5 : 0);
  return gauge_pixel(gauge, r * std::cos(angle) - side * std::sin(angle), side * std::cos(angle) + r * std::sin(angle));
}

// Lengths typed and shown as plain numbers, as a host with decimal units does.
int host_numbers(int direction, double* value, WCHAR* text, int) {
  if (direction == 0) return u16snprintf(text, 64, u"%g", *value) > 0;
  WCHAR* end = nullptr;
  *value = u16tod(text, &end);
  return end != text;
}

int host_view(double* out) {
  out[0] = 0;
  out[1] = 10 * kDegree;  // altitude
  out[2] = 60 * kDegree;
  out[3] = 40 * kDegree;  // vertical field of view
  return 1;
}

class EnvironmentPages : public ::testing::Test {
 protected:
  void SetUp() override {
    use_core_resources();
    ov_build_gamma_tables();
    ov_build_gamma_tables_2048();
    ovw::gdi_set_screen_bits(24);
    ov_host.host_format_io = host_numbers;
    d.doc->env_flags = 0;
    d.doc->last_env_page = 0;
    _OV3_ENVIRONMENT& e = d.doc->environment;
    e.color_mode = 2;
    const float red[3] = {1, 0, 0}, blue[3] = {0, 0, 1};
    std::copy_n(red, 3, e.color);
    std::copy_n(blue, 3, e.lower_color);
    e.gradient_angles[0] = 30 * kDegree;
    e.gradient_angles[1] = 0;
    e.gradient_angles[2] = -30 * kDegree;
  }
  void TearDown() override {
    ovw::script_clear();
    ovw::gdi_set_screen_bits(24);
    ov_host.control_get_viewdir_and_fov = nullptr;
    ov_host.control_pickpoint = nullptr;
    ov_host.host_format_io = nullptr;
    ov_install_material_browser(nullptr);
    ov_free_environment_settings();
  }
  Doc d;
};

}  // namespace

// Row by row from the bottom the preview runs from straight down to straight up: COLOR1 up to
// ANGLE2, the mean of the colours at ANGLE1, COLOR0 from ANGLE0, through the display table; on a
// palette screen only the colour cube's entries appear.
TEST_F(EnvironmentPages, PreviewShowsTheGradientForTheScreen) {
  for (int bits : {24, 8}) {
    SCOPED_TRACE(bits);
    ovw::gdi_set_screen_bits(bits);
    int rows = 0;
    ovw::script_look([&](HWND dialog) {
      HWND preview = control(dialog, kPreview);
      ASSERT_NE(nullptr, preview);
      UpdateWindow(preview);
      RECT rc;
      GetClientRect(preview, &rc);
      const int h = rc.bottom;
      HDC dc = GetDC(preview);
      for (int y = 0; y < h; ++y) {
        if (y == h / 2) continue;  // the horizon line
        const double altitude = -90 + (h - 1 - y) * (180.0 / h);
        for (int x = 0; x < rc.right; x += 5) {
          const COLORREF got = GetPixel(dc, x, y);
          if (bits == 8) {
            // The cube entry the ordered dither picks for the row's colour at this pixel.
            float rgb[3];
            const int row = h - 1 - y;
            const double a = -3.141592653589793 / 2 + row * (3.1415926535 / h);
            const double angles[3] = {30 * kDegree, 0, -30 * kDegree};
            const float colors[9] = {1, 0, 0, 0.5f, 0, 0.5f, 0, 0, 1};
            ov_gradient_color(angles, colors, a, rgb);
            const int i = dither(x, row, BYTE(display_byte(rgb[0])), BYTE(display_byte(rgb[1])), BYTE(display_byte(rgb[2])));
            ASSERT_EQ(RGB(i % 6 * 51, i / 6 % 6 * 51, i / 36 * 51), got) << x << "," << y;
            continue;
          }
          if (altitude >= 30) EXPECT_EQ(display_colour(1, 0, 0), got) << y;
          if (altitude <= -30) EXPECT_EQ(display_colour(0, 0, 1), got) << y;
          if (altitude == 0) {
            const int mean = display_byte(0.5f);
            EXPECT_NEAR(mean, GetRValue(got), 2);
            EXPECT_EQ(0, GetGValue(got));
            EXPECT_NEAR(mean, GetBValue(got), 2);
          }
        }
        ++rows;
      }
      EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 3, h / 2));
      ReleaseDC(preview, dc);
    });
    ovw::script_click(IDCANCEL);
    ov_environment(nullptr, d.doc);
    EXPECT_GT(rows, 50);
  }
}

// With the host's view the gauge shows the view's wedge in light grey and the preview the view's
// top and bottom; without a view neither appears.
TEST_F(EnvironmentPages, AKnownViewDrawsTheWedgeAndItsLines) {
  for (bool view : {true, false}) {
    SCOPED_TRACE(view);
    ov_host.control_get_viewdir_and_fov = view ? host_view : nullptr;
    ovw::script_look([&](HWND dialog) {
      HWND gauge = control(dialog, kGauge), preview = control(dialog, kPreview);
      UpdateWindow(gauge);
      UpdateWindow(preview);
      // Inside the wedge (altitude 10 +- 20 degrees), away from the lines and handles.
      const POINT inside = gauge_pixel(gauge, 70 * std::cos(22 * kDegree), 70 * std::sin(22 * kDegree));
      HDC g = GetDC(gauge);
      EXPECT_EQ(view, GetPixel(g, inside.x, inside.y) == RGB(224, 224, 224));
      ReleaseDC(gauge, g);
      RECT rc;
      GetClientRect(preview, &rc);
      HDC p = GetDC(preview);
      // The view's top at 30 degrees meets red (bright: black line), its bottom at -10 the blend
      // toward blue (dark: white line).
      const int top = static_cast<int>((1 - (30 * kDegree + 3.141592653589793 / 2) * 0.318309886184) * rc.bottom);
      const int bottom = static_cast<int>((1 - (-10 * kDegree + 3.141592653589793 / 2) * 0.318309886184) * rc.bottom);
      EXPECT_EQ(view, GetPixel(p, 4, top) == RGB(0, 0, 0));
      EXPECT_EQ(view, GetPixel(p, 4, bottom) == RGB(255, 255, 255));
      ReleaseDC(preview, p);
    });
    ovw::script_click(IDCANCEL);
    ov_environment(nullptr, d.doc);
  }
}

// Dragging a handle moves its angle with the pointer but never past its neighbours or the dial's
// ends; the angle's edit follows in degrees.
TEST_F(EnvironmentPages, GaugeDragsNeverLetTheAnglesCross) {
  struct Case {
    int handle;
    double to;    // degrees, where the pointer goes
    double want;  // degrees
  } cases[] = {
      {1, 60, 30},    // above ANGLE0: stops at it
      {1, -60, -30},  // below ANGLE2: stops at it
      {1, 15, 15},
      {0, 120, 90},   // past straight up
      {0, -20, 0},    // below ANGLE1
      {0, 50, 50},
      {2, -120, -90}, // below the dial
      {2, 20, 0},     // above ANGLE1
      {2, -45, -45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.handle) + " to " + std::to_string(c.to));
    const double start[3] = {30 * kDegree, 0, -30 * kDegree};
    double got[3] = {};
    std::u16string shown;
    // The pointer's points are known once the page is up: the hand's moves are queued from there.
    ovw::script_look([&](HWND dialog) {
      HWND gauge = control(dialog, kGauge);
      UpdateWindow(gauge);
      const POINT from = handle_pixel(gauge, c.handle, start[c.handle]);
      const POINT to = gauge_pixel(gauge, 100 * std::cos(c.to * kDegree), 100 * std::sin(c.to * kDegree));
      ovw::script_pointer_move(ovw::at_control(kGauge, from.x, from.y));
      ovw::script_pointer_press(ovw::at_control(kGauge, from.x, from.y));
      ovw::script_pointer_move(ovw::at_control(kGauge, to.x, to.y));
      ovw::script_pointer_release(ovw::at_control(kGauge, to.x, to.y));
      ovw::script_look([&](HWND page) {
        const _OV3_ENV_SETTINGS* s = get_global_env_ptrs(nullptr);
        got[0] = s->ANGLE0, got[1] = s->ANGLE1, got[2] = s->ANGLE2;
        shown = text_of(control(page, 1001 + 2 * c.handle));
      });
      ovw::script_click(IDOK);
    });
    ASSERT_EQ(1, ov_environment(nullptr, d.doc));
    EXPECT_NEAR(c.want, got[c.handle] / kDegree, 1.0);
    EXPECT_GE(got[0], got[1]);
    EXPECT_GE(got[1], got[2]);
    EXPECT_LE(got[0], 3.141592653589793 / 2);
    EXPECT_GE(got[2], -3.141592653589793 / 2);
    WCHAR want_text[32];
    u16snprintf(want_text, 32, u"%.2f", got[c.handle] * 57.29577951471995);
    EXPECT_EQ(std::u16string(want_text), shown);
    for (int k = 0; k < 3; ++k)
      if (k != c.handle) EXPECT_DOUBLE_EQ(start[k], got[k]) << k;
    EXPECT_DOUBLE_EQ(got[c.handle], d.doc->environment.gradient_angles[c.handle]);
    // The next case starts from the same angles.
    d.doc->environment.gradient_angles[0] = start[0];
    d.doc->environment.gradient_angles[1] = start[1];
    d.doc->environment.gradient_angles[2] = start[2];
  }
}

// A switch that adds a page closes the sheet with OK and opens it again at that page; switching it
// off opens it at Main. A background image needs a picture first: without one the switch stays off
// and the sheet still comes back.
TEST_F(EnvironmentPages, SwitchesMakeTheSheetAgainAtTheirPage) {
  std::vector<HWND> sheets;
  auto note_sheet = [&] { ovw::script_look([&](HWND dialog) { sheets.push_back(GetAncestor(dialog, GA_ROOT)); }); };

  note_sheet();
  ovw::script_click(1281);  // haze on
  note_sheet();
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_environment(nullptr, d.doc));
  ASSERT_EQ(2u, sheets.size());
  EXPECT_NE(sheets[0], sheets[1]);
  EXPECT_EQ(OV3_ENV_HAZE, d.doc->env_flags);
  EXPECT_EQ(4, d.doc->last_env_page);

  ovw::script_choose(IDC_PROPSHEET_TAB, u"Main");
  ovw::script_click(1281);  // haze off
  ovw::script_look([&](HWND dialog) {
    EXPECT_EQ(nullptr, control(dialog, 1294));  // no haze page
    EXPECT_EQ(BST_UNCHECKED, SendMessageW(control(dialog, 1281), BM_GETCHECK, 0, 0));
  });
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_environment(nullptr, d.doc));
  EXPECT_EQ(0, d.doc->env_flags);
  EXPECT_EQ(0, d.doc->last_env_page);

  sheets.clear();
  note_sheet();
  ovw::script_click(1279);  // background image on: the file dialog is cancelled
  ovw::script_file_cancel();
  ovw::script_look([&](HWND dialog) {
    sheets.push_back(GetAncestor(dialog, GA_ROOT));
    EXPECT_EQ(BST_UNCHECKED, SendMessageW(control(dialog, 1279), BM_GETCHECK, 0, 0));
  });
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_environment(nullptr, d.doc));
  EXPECT_EQ(0u, ovw::script_pending());
  ASSERT_EQ(2u, sheets.size());
  EXPECT_NE(sheets[0], sheets[1]);
  EXPECT_EQ(0, d.doc->env_flags);
  EXPECT_EQ(0, d.doc->last_env_page);
}

// Cancelling the sheet that came back after a switch keeps the document's environment as it was.
TEST_F(EnvironmentPages, CancelAfterSwitchesStoresNothing) {
  ovw::script_click(1282);  // ground plane on
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(0, ov_environment(nullptr, d.doc));
  EXPECT_EQ(0, d.doc->env_flags);
  EXPECT_EQ(2, d.doc->environment.color_mode);
  EXPECT_EQ(0u, ovw::script_pending());
}

// The haze colour swatch is live only for the coloured haze; the shown colour follows the type.
TEST_F(EnvironmentPages, FogColourOnlyForTheColouredHaze) {
  d.doc->env_flags = OV3_ENV_HAZE;
  d.doc->last_env_page = 4;
  d.doc->fog_type = 0;
  const float orange[3] = {1.0f, 0.5f, 0.0f};
  std::copy_n(orange, 3, d.doc->fog_color);
  struct Case {
    int type;
    bool enabled;
    float shown[3];
  } cases[] = {{1, false, {0.2f, 0.2f, 0.2f}}, {2, true, {1.0f, 0.5f, 0.0f}}, {0, false, {0.7f, 0.7f, 0.7f}}};
  ovw::script_look([](HWND dialog) { EXPECT_FALSE(IsWindowEnabled(control(dialog, 1295))); });
  for (const Case& c : cases) {
    ovw::script_choose_index(1294, c.type);
    ovw::script_look([c](HWND dialog) {
      EXPECT_EQ(c.enabled, IsWindowEnabled(control(dialog, 1295)) != 0) << c.type;
      const float* shown = get_global_env_ptrs(nullptr)->shown_fog_color;
      for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(c.shown[k], shown[k]) << c.type;
    });
  }
  ovw::script_choose_index(1294, 2);
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_environment(nullptr, d.doc));
  EXPECT_EQ(2, d.doc->fog_type);
  EXPECT_FLOAT_EQ(0.5f, d.doc->fog_color[1]);
}

namespace {
bool g_sheet_shown_while_picking = true;
int pick_answer(const WCHAR* prompt, double* point, int) {
  EXPECT_EQ(std::u16string(u"Point:"), std::u16string(prompt));
  HWND sheet = GetAncestor(ovw::script_active_dialog(), GA_ROOT);
  g_sheet_shown_while_picking = IsWindowVisible(sheet) != 0;
  point[0] = 1, point[1] = 2, point[2] = 3.5;
  return 1;
}
int pick_cancelled(const WCHAR*, double*, int) { return 0; }

int browse_answer(void*, HWND, WCHAR* name, WCHAR* library) {
  lstrcpynW(name, u"Gravel", 512);
  library[0] = 0;
  return 1;
}
}  // namespace

// The picked point's height becomes the ground plane's height, with the sheet out of the way
// meanwhile; a cancelled pick changes nothing. A material chosen without a library shows as the
// product's own.
TEST_F(EnvironmentPages, GroundPlaneTakesAPickedHeightAndAMaterial) {
  d.doc->env_flags = OV3_ENV_GROUND;
  d.doc->last_env_page = 3;
  d.doc->ground_height = -1;
  ov_host.control_pickpoint = pick_answer;
  ovw::script_look([](HWND dialog) { EXPECT_EQ(u"(none)", text_of(control(dialog, 1241))); });
  ovw::script_click(1157);
  ovw::script_look([](HWND dialog) {
    EXPECT_TRUE(IsWindowVisible(GetAncestor(dialog, GA_ROOT)));
    EXPECT_EQ(3.5, get_global_env_ptrs(nullptr)->GP_HEIGHT);
    ov_host.control_pickpoint = pick_cancelled;
  });
  ovw::script_click(1157);
  ov_install_material_browser(browse_answer);
  ovw::script_click(1380);
  ovw::script_look([](HWND dialog) { EXPECT_EQ(u"ORVISTA\\Gravel", text_of(control(dialog, 1241))); });
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_environment(nullptr, d.doc));
  EXPECT_FALSE(g_sheet_shown_while_picking);
  EXPECT_EQ(3.5, d.doc->ground_height);
  EXPECT_EQ(std::u16string(u"Gravel"), std::u16string(d.doc->ground_material));
  EXPECT_EQ(std::u16string(u""), std::u16string(d.doc->ground_library ? d.doc->ground_library : u""));
}

// Every text of the three pages fits its control inside the page, and the gauge shows its three
// handles in red, green and blue.
TEST_F(EnvironmentPages, PagesShowEveryControlAndTheHandles) {
  d.doc->env_flags = OV3_ENV_HAZE | OV3_ENV_GROUND;
  d.doc->environment.color_mode = 3;
  const std::filesystem::path dir = ov_test_sandbox();
  ovw::script_look([&](HWND dialog) {
    EXPECT_GT(check_dialog_look(dialog, (dir / "environment_main.png").string()), 12);
    HWND gauge = control(dialog, kGauge);
    UpdateWindow(gauge);
    RECT rc;
    GetClientRect(gauge, &rc);
    HDC dc = GetDC(gauge);
    int red = 0, green = 0, blue = 0;
    for (int y = 0; y < rc.bottom; ++y)
      for (int x = 0; x < rc.right; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        red += c == RGB(255, 0, 0), green += c == RGB(0, 255, 0), blue += c == RGB(0, 0, 255);
      }
    ReleaseDC(gauge, dc);
    EXPECT_GT(red, 5);
    EXPECT_GT(green, 5);
    EXPECT_GT(blue, 5);
  });
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Haze");
  ovw::script_look([&](HWND dialog) { EXPECT_GT(check_dialog_look(dialog, (dir / "environment_haze.png").string()), 3); });
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Ground Plane");
  ovw::script_look([&](HWND dialog) { EXPECT_GT(check_dialog_look(dialog, (dir / "environment_ground.png").string()), 3); });
  ovw::script_click(IDCANCEL);
  ov_environment(nullptr, d.doc);
}

namespace {
// A picker that shows the user trying green (the page hears of it at once) and then gives an answer.
int g_picker_answer = 0;
float g_colour_while_picking[3] = {};
int green_picker(HWND, _OV3_COLOR_REQUEST* request) {
  request->rgb[0] = 0, request->rgb[1] = 1, request->rgb[2] = 0;
  request->callback(request->user_data, request);
  std::copy_n(get_global_env_ptrs(nullptr)->COLOR0, 3, g_colour_while_picking);
  return g_picker_answer;
}
}  // namespace

// A colour tried in the picker shows at once and stays only when the picker is confirmed; a typed
// angle stays between its neighbours.
TEST_F(EnvironmentPages, PickedColoursAndTypedAnglesKeepTheirBounds) {
  ov_install_color_picker(green_picker);
  for (int answer : {0, 1}) {
    SCOPED_TRACE(answer);
    g_picker_answer = answer;
    ovw::script_click(1008);
    ovw::script_type(1003, u"40");  // ANGLE1 above ANGLE0 (30)
    ovw::script_type(1005, u"-95");  // ANGLE2 below straight down
    ovw::script_click(IDOK);
    ASSERT_EQ(1, ov_environment(nullptr, d.doc));
    EXPECT_EQ(1.0f, g_colour_while_picking[1]);
    EXPECT_EQ(answer ? 1.0f : 0.0f, d.doc->environment.color[1]);
    EXPECT_EQ(answer ? 0.0f : 1.0f, d.doc->environment.color[0]);
    EXPECT_NEAR(30 * kDegree, d.doc->environment.gradient_angles[1], 1e-9);
    EXPECT_NEAR(-3.141592653589793 / 2, d.doc->environment.gradient_angles[2], 1e-9);
    d.doc->environment.color[0] = 1, d.doc->environment.color[1] = 0;
    d.doc->environment.gradient_angles[1] = 0;
    d.doc->environment.gradient_angles[2] = -30 * kDegree;
  }
  ov_install_color_picker(nullptr);
}
