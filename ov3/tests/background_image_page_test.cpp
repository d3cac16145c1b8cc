// The environment sheet's Background Image page as a user works it: the planar rectangle dragged by
// its edges and as a whole, fitting and tiling, the dials' handles of the cylindrical and spherical
// placements, the picture and its mask chosen in the bitmap dialog, and what the page looks like.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include <win32/gdi.h>
#include <win32/paths.h>
#include <win32/prsht.h>
#include <win32/text.h>
#include <win32/user_script.h>

#include "bmp_bytes.h"
#include "core/core_state.h"
#include "dialog_test_support.h"
#include "dialogs/resource_ids.h"
#include "image/gamma.h"
#include "ov3/background.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/material.h"
#include "ov_test_env.h"
#include "ov_test_files.h"

namespace {

constexpr double kDegree = 3.141592653589793 / 180;
constexpr double kQuarter = 1.570795;  // the dials' quarter turn
constexpr int kPosition = 1214;

struct Doc {
  _OV3_DOCUMENT* doc = ov_open_document();
  ~Doc() { ov_close_document(doc); }
};

// A control the user sees in the sheet: on the page or on its panel.
HWND control(HWND dialog, int id) {
  HWND sheet = GetAncestor(dialog, GA_ROOT);
  for (HWND h : ovw::user_find_windows(ovw::WindowQuery{u"", id, u""}))
    if (GetAncestor(h, GA_ROOT) == sheet && IsWindowVisible(h)) return h;
  return nullptr;
}

std::u16string text_of(HWND window) {
  WCHAR t[512] = {};
  GetWindowTextW(window, t, 512);
  return t;
}

// A logical point of a control's mapping in its client pixels.
template <class Map>
POINT pixel_of(HWND window, double x, double y, Map map) {
  RECT rc;
  GetClientRect(window, &rc);
  HDC dc = GetDC(window);
  map(dc, rc);
  POINT p{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
  LPtoDP(dc, &p, 1);
  ReleaseDC(window, dc);
  return p;
}

template <class Map>
POINT logical_of(HWND window, POINT p, Map map) {
  RECT rc;
  GetClientRect(window, &rc);
  HDC dc = GetDC(window);
  map(dc, rc);
  DPtoLP(dc, &p, 1);
  ReleaseDC(window, dc);
  return p;
}

// The position control: the 2048 x 1536 viewport on the middle half of the control, y up.
void planar_map(HDC dc, const RECT& rc) {
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowExtEx(dc, 2048, 1536, nullptr);
  SetWindowOrgEx(dc, 1024, 768, nullptr);
  SetViewportExtEx(dc, rc.right / 2, -rc.bottom / 2, nullptr);
  SetViewportOrgEx(dc, rc.right / 2, rc.bottom / 2, nullptr);
}

// The dials: x to the left, y up; the vertical dial's centre at the control's right edge.
void dial_map(HDC dc, const RECT& rc, int extent_x, int origin_x) {
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowExtEx(dc, extent_x, 130, nullptr);
  SetWindowOrgEx(dc, origin_x, 0, nullptr);
  SetViewportExtEx(dc, -rc.right / 2, -rc.bottom / 2, nullptr);
  SetViewportOrgEx(dc, rc.right / 2, rc.bottom / 2, nullptr);
}
void vertical_map(HDC dc, const RECT& rc) { dial_map(dc, rc, 50, 50); }
void horizontal_map(HDC dc, const RECT& rc) { dial_map(dc, rc, 100, 0); }

// The middle of a handle's hit region: 11 x 11 units out along its angle from where it sits, to the
// side of its barb.
POINT handle_point(double angle, double side, double radius = 110, double x0 = 0, double y0 = 0) {
  return POINT{LONG(std::lround(x0 + radius * std::cos(angle) - side * std::sin(angle))),
               LONG(std::lround(y0 + side * std::cos(angle) + radius * std::sin(angle)))};
}

// A hand dragging from one pixel of a control to another; with a cursor to fill, the control's
// cursor once the pointer rests on the starting pixel.
void drag(int id, POINT from, POINT to, HCURSOR* cursor = nullptr) {
  ovw::script_pointer_move(ovw::at_control(id, from.x, from.y));
  if (cursor)
    ovw::script_look([id, cursor](HWND dialog) {
      *cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrW(control(dialog, id), GCLP_HCURSOR));
    });
  ovw::script_pointer_press(ovw::at_control(id, from.x, from.y));
  ovw::script_pointer_move(ovw::at_control(id, to.x, to.y));
  ovw::script_pointer_release(ovw::at_control(id, to.x, to.y));
}

double number_in(HWND edit) {
  const std::u16string t = text_of(edit);
  WCHAR* end = nullptr;
  return u16tod(t.c_str(), &end);
}

std::u16string two_decimals(double degrees) {
  WCHAR t[32];
  u16snprintf(t, 32, u"%.2f", degrees);
  return t;
}

int host_view(double* out) {
  out[0] = 20 * kDegree;  // azimuth
  out[1] = 10 * kDegree;  // altitude
  out[2] = 60 * kDegree;
  out[3] = 40 * kDegree;
  return 1;
}

class BackgroundImagePage : public ::testing::Test {
 protected:
  void SetUp() override {
    use_core_resources();
    ov_build_gamma_tables();
    ov_build_gamma_tables_2048();
    d.doc->env_flags = OV3_ENV_IMAGE;
    d.doc->last_env_page = 1;
    _OV3_ENVIRONMENT& e = d.doc->environment;
    e.image_projection = 0;
    e.image_flags = 0;
    e.image_opacity = 1;
    e.planar_scale[0] = e.planar_scale[1] = 1;
    e.planar_offset[0] = e.planar_offset[1] = 0;
    const float sphere[4] = {float(30 * kDegree), float(-30 * kDegree), 0, float(90 * kDegree)};
    std::copy_n(sphere, 4, e.spherical_angles);
    const float cylinder[4] = {float(20 * kDegree), float(-20 * kDegree), 0, float(90 * kDegree)};
    std::copy_n(cylinder, 4, e.cylindrical_angles);
  }
  void TearDown() override {
    ovw::script_clear();
    ov_host.control_get_viewdir_and_fov = nullptr;
    ov_free_environment_settings();
  }
  _OV3_ENV_IMAGE& settings() {
    _OV3_ENV_IMAGE* m = nullptr;
    get_global_env_ptrs(&m);
    return *m;
  }
  Doc d;
};

}  // namespace

// Each edge of the planar rectangle drags its own side, the rectangle drags as a whole; scale and
// offset keep their limits, their edits follow, and OK keeps them in the document.
TEST_F(BackgroundImagePage, PlanarRectangleFollowsItsHandles) {
  struct Case {
    const char* name;
    double from_x, from_y, dx, dy;  // viewport units: 2048 x 1536
    float scale[2], offset[2];
    const WCHAR* cursor;  // over the starting point
  } cases[] = {
      {"lower edge up half the height", 1024, 0, 0, 768, {1, 0.5f}, {0, 0.5f}, IDC_SIZENS},
      {"upper edge down a quarter", 1024, 1536, 0, -384, {1, 0.75f}, {0, 0}, IDC_SIZENS},
      {"right edge far out", 2048, 768, 20000, 0, {4, 1}, {0, 0}, IDC_SIZEWE},
      {"left edge to the middle", 0, 768, 1024, 0, {0.5f, 1}, {0.5f, 0}, IDC_SIZEWE},
      {"moved left and up", 1024, 600, -512, 384, {1, 1}, {-0.25f, 0.25f}, IDC_SIZEALL},
      {"moved far down", 1024, 600, 0, -20000, {1, 1}, {0, -1.48f}, IDC_SIZEALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float scale[2] = {}, offset[2] = {};
    double shown[4] = {};
    double tolerance = 0;
    HCURSOR over = nullptr, after = nullptr;
    ovw::script_look([&](HWND dialog) {
      HWND position = control(dialog, kPosition);
      ASSERT_NE(nullptr, position);
      UpdateWindow(position);
      const POINT from = pixel_of(position, c.from_x, c.from_y, planar_map);
      const POINT to = pixel_of(position, c.from_x + c.dx, c.from_y + c.dy, planar_map);
      // Two pixels of the control, as parts of the viewport.
      const POINT one = logical_of(position, POINT{2, 0}, planar_map), zero = logical_of(position, POINT{0, 0}, planar_map);
      tolerance = std::abs(one.x - zero.x) / 1536.0;
      drag(kPosition, from, to, &over);
      ovw::script_look([&](HWND page) {
        after = reinterpret_cast<HCURSOR>(GetClassLongPtrW(control(page, kPosition), GCLP_HCURSOR));
        std::copy_n(settings().IMAGE_PLANAR_SCALE, 2, scale);
        std::copy_n(settings().IMAGE_PLANAR_OFFSET, 2, offset);
        const int edits[4] = {1210, 1207, 1201, 1204};
        for (int i = 0; i < 4; ++i) shown[i] = number_in(control(page, edits[i]));
      });
      ovw::script_click(IDOK);
    });
    ASSERT_EQ(1, ov_environment(nullptr, d.doc));
    ASSERT_GT(tolerance, 0);
    EXPECT_EQ(LoadCursorW(nullptr, c.cursor), over);
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), after);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(c.scale[i], scale[i], tolerance) << i;
      EXPECT_NEAR(c.offset[i], offset[i], tolerance) << i;
      EXPECT_NEAR(scale[i], shown[i], 0.0005) << i;
      EXPECT_NEAR(offset[i], shown[2 + i], 0.0005) << i;
      EXPECT_EQ(scale[i], d.doc->environment.planar_scale[i]);
      EXPECT_EQ(offset[i], d.doc->environment.planar_offset[i]);
    }
    // Limits are met exactly.
    if (c.scale[0] == 4) {
      EXPECT_EQ(4.0f, scale[0]);
    }
    if (c.offset[1] == -1.48f) {
      EXPECT_EQ(-1.48f, offset[1]);
    }
    d.doc->environment.planar_scale[0] = d.doc->environment.planar_scale[1] = 1;
    d.doc->environment.planar_offset[0] = d.doc->environment.planar_offset[1] = 0;
  }
}

// Fitting draws the rectangle on the viewport and disables the placement controls; tiling repeats
// the rectangle's edges in dotted red across the control.
TEST_F(BackgroundImagePage, FitAndTilingShowOnThePositionControl) {
  _OV3_ENVIRONMENT& e = d.doc->environment;
  e.planar_scale[0] = e.planar_scale[1] = 0.5f;
  e.planar_offset[0] = e.planar_offset[1] = 0.25f;
  // Red pixels down a column of the control at a viewport x, and whether the viewport's left edge
  // is drawn red halfway up.
  struct Seen {
    int red_in_column = 0;
    bool edge_red = false;
    int enabled[14] = {};  // -1: no control of that id
  };
  auto look = [this](Seen& seen) {
    ovw::script_look([&seen](HWND dialog) {
      HWND position = control(dialog, kPosition);
      UpdateWindow(position);
      RECT rc;
      GetClientRect(position, &rc);
      const POINT column = pixel_of(position, 512 - 1024, 0, planar_map);
      const POINT edge = pixel_of(position, 0, 768, planar_map);
      HDC dc = GetDC(position);
      for (int y = 2; y < rc.bottom - 2; ++y) seen.red_in_column += GetPixel(dc, column.x, y) == RGB(255, 0, 0);
      seen.edge_red = GetPixel(dc, edge.x, edge.y) == RGB(255, 0, 0) || GetPixel(dc, edge.x + 1, edge.y) == RGB(255, 0, 0);
      ReleaseDC(position, dc);
      for (int id = 1201; id <= 1214; ++id) {
        HWND h = nullptr;
        for (HWND w : ovw::user_find_windows(ovw::WindowQuery{u"", id, u""}))
          if (GetAncestor(w, GA_ROOT) == GetAncestor(dialog, GA_ROOT)) h = w;
        seen.enabled[id - 1201] = h ? IsWindowEnabled(h) != 0 : -1;
      }
    });
  };
  Seen plain, fitted, unfitted, tiled;
  look(plain);
  ovw::script_click(1109);
  look(fitted);
  ovw::script_click(1109);
  look(unfitted);
  ovw::script_choose_index(1108, 1);
  look(tiled);
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_environment(nullptr, d.doc));
  EXPECT_FALSE(plain.edge_red);
  EXPECT_TRUE(fitted.edge_red);
  EXPECT_FALSE(unfitted.edge_red);
  int controls = 0;
  for (int i = 0; i < 14; ++i) {
    if (plain.enabled[i] < 0) continue;
    ++controls;
    EXPECT_EQ(1, plain.enabled[i]) << 1201 + i;
    EXPECT_EQ(0, fitted.enabled[i]) << 1201 + i;
    EXPECT_EQ(1, unfitted.enabled[i]) << 1201 + i;
  }
  EXPECT_EQ(13, controls);  // four edits, their spins and labels, and the position control
  EXPECT_EQ(0, plain.red_in_column);
  EXPECT_GT(tiled.red_in_column, 6);
  EXPECT_EQ(0x2, e.image_flags);  // repeated tiles, not fitted
}

// The spherical vertical dial's handles go to the pointer's direction in whole degrees, never past
// each other or the dial's ends; their edits show the degrees.
TEST_F(BackgroundImagePage, VerticalDialSnapsToWholeDegreesWithinItsLimits) {
  d.doc->environment.image_projection = 2;
  struct Case {
    bool top;
    double to;          // degrees, the pointer's direction from the dial's centre
    double want;        // radians
    const char16_t* shown;
  } cases[] = {
      {true, 10.4, 10 * 0.017453277777777776, u"10.00"},
      {true, 10.6, 11 * 0.017453277777777776, u"11.00"},
      {true, -10.6, -11 * 0.017453277777777776, u"-11.00"},
      {true, -60, float(-30 * kDegree), nullptr},  // past the bottom handle: stops there
      {true, 120, kQuarter, u"90.00"},              // above the dial
      {false, -135, -kQuarter, u"-90.00"},           // below the dial
      {false, 45, float(30 * kDegree), nullptr},     // past the top handle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + " to " + std::to_string(c.to));
    double got[2] = {};
    std::u16string shown;
    HCURSOR over = nullptr;
    ovw::script_look([&](HWND dialog) {
      HWND dial = control(dialog, 1414);
      ASSERT_NE(nullptr, dial);
      UpdateWindow(dial);
      const double start = c.top ? 30 * kDegree : -30 * kDegree;
      const POINT h = handle_point(start, c.top ? 5.5 : -5.5);
      const POINT from = pixel_of(dial, h.x, h.y, vertical_map);
      // Far out, so that a pixel is a small angle.
      const POINT to = pixel_of(dial, 3000 * std::cos(c.to * kDegree), 3000 * std::sin(c.to * kDegree), vertical_map);
      drag(1414, from, to, &over);
      ovw::script_look([&](HWND page) {
        got[0] = settings().IMAGE_SPHERICAL_ANGLES[0];
        got[1] = settings().IMAGE_SPHERICAL_ANGLES[1];
        shown = text_of(control(page, c.top ? 1401 : 1404));
      });
      ovw::script_click(IDOK);
    });
    ASSERT_EQ(1, ov_environment(nullptr, d.doc));
    const double value = got[c.top ? 0 : 1];
    EXPECT_EQ(LoadCursorW(ov_resource_module, MAKEINTRESOURCEW(IDC_OV_ENV_GAUGE_CURSOR)), over);
    EXPECT_NEAR(c.want, value, 1e-7);
    if (c.shown) {
      EXPECT_EQ(std::u16string(c.shown), shown);
    }
    EXPECT_EQ(two_decimals(value * 57.295827908797776), shown);
    EXPECT_GE(got[0], got[1]);
    EXPECT_EQ(float(value), d.doc->environment.spherical_angles[c.top ? 0 : 1]);
    d.doc->environment.spherical_angles[0] = float(30 * kDegree);
    d.doc->environment.spherical_angles[1] = float(-30 * kDegree);
  }
}

// The horizontal dial: the centre snaps to whole degrees; a start or end handle makes the width
// twice its angle from the centre, the short way round, unsnapped and never above a full turn.
TEST_F(BackgroundImagePage, HorizontalDialSetsCentreAndWidth) {
  d.doc->environment.image_projection = 2;
  enum Handle { kStart, kEnd, kCentre };
  struct Case {
    Handle handle;
    double to;    // degrees, 0 up, clockwise
    int value;    // 2 centre, 3 width
    double want;  // radians
    double within;
  } cases[] = {
      {kCentre, 10.6, 2, 11 * 0.017453277777777776, 1e-7},
      {kEnd, 60, 3, 120 * kDegree, 0.5 * kDegree},
      {kStart, 180, 3, 6.283185307, 1e-9},         // opposite the centre: a full turn
      {kStart, -170, 3, 340 * kDegree, 0.5 * kDegree},
      {kEnd, -30, 3, 60 * kDegree, 0.5 * kDegree},  // the end dragged round past the centre
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.handle) + " to " + std::to_string(c.to));
    double got = 0;
    std::u16string shown;
    ovw::script_look([&](HWND dialog) {
      HWND dial = control(dialog, 1413);
      ASSERT_NE(nullptr, dial);
      UpdateWindow(dial);
      // Centre 0 (up), width 90: the start at -45, the end at 45, drawn at value + a quarter turn.
      const double at = (c.handle == kStart ? -45 : c.handle == kEnd ? 45 : 0) * kDegree + kQuarter;
      const POINT h = c.handle == kCentre ? handle_point(at, 0, 121) : handle_point(at, c.handle == kEnd ? 5.5 : -5.5);
      const POINT from = pixel_of(dial, h.x, h.y, horizontal_map);
      const double v = c.to * kDegree;
      const POINT to = pixel_of(dial, -3000 * std::sin(v), 3000 * std::cos(v), horizontal_map);
      drag(1413, from, to);
      ovw::script_look([&](HWND page) {
        got = settings().IMAGE_SPHERICAL_ANGLES[c.value];
        shown = text_of(control(page, c.value == 2 ? 1407 : 1410));
      });
      ovw::script_click(IDOK);
    });
    ASSERT_EQ(1, ov_environment(nullptr, d.doc));
    EXPECT_NEAR(c.want, got, c.within);
    EXPECT_LE(got, 6.283185307);
    EXPECT_EQ(two_decimals(got * 57.29577951471995), shown);
    EXPECT_EQ(float(got), d.doc->environment.spherical_angles[c.value]);
    d.doc->environment.spherical_angles[2] = 0;
    d.doc->environment.spherical_angles[3] = float(90 * kDegree);
  }
}

// A reflected environment is never planar: its projection list starts at cylindrical. The
// cylindrical top handle stops at half a quarter turn; choosing spherical changes the panel.
TEST_F(BackgroundImagePage, ReflectedEnvironmentOffersCylindricalFirst) {
  d.doc->env_flags = OV3_ENV_REFLECTED_IMAGE;
  d.doc->last_reflected_page = 1;
  _OV3_ENVIRONMENT& r = d.doc->reflected_environment;
  r.image_projection = 1;
  const float cylinder[4] = {float(20 * kDegree), float(-20 * kDegree), 0, float(90 * kDegree)};
  std::copy_n(cylinder, 4, r.cylindrical_angles);
  int count = 0;
  LRESULT selection = -1;
  std::u16string first;
  double top = 0;
  bool spherical_panel = false, cylindrical_panel = true;
  ovw::script_look([&](HWND dialog) {
    HWND combo = control(dialog, 1105);
    count = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    selection = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    WCHAR t[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(t));
    first = t;
    HWND dial = control(dialog, 1314);
    ASSERT_NE(nullptr, dial);
    UpdateWindow(dial);
    EXPECT_GT(check_dialog_look(dialog, (std::filesystem::path(ov_test_sandbox()) / "environment_cylindrical.png").string()), 8);
    // The top handle lies flat at the height where the elevation meets the cylinder.
    const POINT h = handle_point(0, 5.5, 110, 0, std::tan(20 * kDegree) * 100);
    drag(1314, pixel_of(dial, h.x, h.y, vertical_map), pixel_of(dial, 10, 3000, vertical_map));
    // What the hand does is queued from here, after the drag.
    ovw::script_look([&](HWND) { top = settings().IMAGE_CYLINDRICAL_ANGLES[0]; });
    ovw::script_choose_index(1105, 1);
    ovw::script_look([&](HWND page) {
      spherical_panel = control(page, 1414) != nullptr;
      cylindrical_panel = control(page, 1314) != nullptr;
    });
    ovw::script_click(IDOK);
  });
  ASSERT_EQ(1, ov_reflected_environment(nullptr, d.doc));
  EXPECT_EQ(2, count);
  EXPECT_EQ(u"Cylindrical", first);
  EXPECT_EQ(0, selection);
  EXPECT_DOUBLE_EQ(kQuarter / 2, top);
  EXPECT_TRUE(spherical_panel);
  EXPECT_FALSE(cylindrical_panel);
  EXPECT_EQ(2, r.image_projection);
  EXPECT_EQ(float(kQuarter / 2), r.cylindrical_angles[0]);
  EXPECT_EQ(0, d.doc->environment.image_projection);  // the main environment is not touched
}

// The picture and its mask come from the bitmap dialog; cancelling it keeps them. The opacity is
// held to 0..1.
TEST_F(BackgroundImagePage, PictureMaskAndOpacityAreKept) {
  std::vector<unsigned char> bmp = ov_test_bmp24(8, 8);
  const std::string file = ov_test::sandbox("background.bmp");
  ov_test::save(file, bmp);
  const std::u16string path = ovw_windows_path(file);
  u16cpy(d.doc->environment.image_file, u"C:\\old.bmp");
  d.doc->environment.mask_type = 0;
  ovw::script_click(1102);
  ovw::script_click(IDC_OV_PANEL_BROWSE);
  ovw::script_file_answer(path);
  ovw::script_choose(IDC_OV_PANEL_MASK_TYPE, u"Colour key");
  ovw::script_click(IDOK);
  std::u16string shown;
  ovw::script_look([&](HWND dialog) { shown = text_of(control(dialog, 1101)); });
  ovw::script_click(1102);  // opened again and cancelled
  ovw::script_click(IDCANCEL);
  ovw::script_type(1472, u"2");
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_environment(nullptr, d.doc));
  EXPECT_EQ(0u, ovw::script_pending());
  EXPECT_EQ(path, shown);
  EXPECT_EQ(path, std::u16string(d.doc->environment.image_file));
  EXPECT_EQ(OV3_MASK_COLOR_KEY, d.doc->environment.mask_type);
  EXPECT_EQ(1.0f, d.doc->environment.image_opacity);
}

// The planar and the spherical panels lie inside the page with every text whole; the dials show
// their handles in red and blue (vertical) and green and yellow (horizontal) over the view's grey.
TEST_F(BackgroundImagePage, PanelsShowEveryControlInsideThePage) {
  ov_host.control_get_viewdir_and_fov = host_view;
  const std::filesystem::path dir = ov_test_sandbox();
  auto inside_page = [](HWND dialog) {
    HWND sheet = GetAncestor(dialog, GA_ROOT);
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    RECT whole;
    GetWindowRect(page, &whole);
    int seen = 0;
    for (HWND h : ovw::user_find_windows(ovw::WindowQuery{}))
      if (h != page && IsChild(page, h) && IsWindowVisible(h)) {
        RECT r;
        GetWindowRect(h, &r);
        EXPECT_TRUE(r.left >= whole.left && r.top >= whole.top && r.right <= whole.right && r.bottom <= whole.bottom)
            << GetDlgCtrlID(h);
        ++seen;
      }
    return seen;
  };
  auto count = [](HWND window, COLORREF colour) {
    UpdateWindow(window);
    RECT rc;
    GetClientRect(window, &rc);
    HDC dc = GetDC(window);
    int n = 0;
    for (int y = 0; y < rc.bottom; ++y)
      for (int x = 0; x < rc.right; ++x) n += GetPixel(dc, x, y) == colour;
    ReleaseDC(window, dc);
    return n;
  };
  ovw::script_look([&](HWND dialog) {
    EXPECT_GT(check_dialog_look(dialog, (dir / "environment_planar.png").string()), 8);
    EXPECT_GT(inside_page(dialog), 20);
  });
  ovw::script_choose_index(1105, 2);
  ovw::script_look([&](HWND dialog) {
    HWND vertical = control(dialog, 1414), horizontal = control(dialog, 1413);
    ASSERT_NE(nullptr, vertical);
    EXPECT_GT(count(vertical, RGB(255, 0, 0)), 5);
    EXPECT_GT(count(vertical, RGB(0, 0, 255)), 5);
    EXPECT_GT(count(vertical, RGB(224, 224, 224)), 50);
    EXPECT_GT(count(horizontal, RGB(0, 255, 0)), 10);
    EXPECT_GT(count(horizontal, RGB(255, 255, 0)), 5);
    EXPECT_GT(count(horizontal, RGB(224, 224, 224)), 50);
    EXPECT_GT(check_dialog_look(dialog, (dir / "environment_spherical.png").string()), 8);
    EXPECT_GT(inside_page(dialog), 20);
  });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(0, ov_environment(nullptr, d.doc));
}
