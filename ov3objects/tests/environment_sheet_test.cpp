// The environment sheet opened through the toolkit's document: the gradient preview a person sees,
// kept as a picture, and the ground plane's height picked in the host's drawing.
#include "../../ov3/tests/dialog_test_support.h"

#include <cmath>
#include <filesystem>
#include <string>

#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3objects/document.h"
#include "ov3objects/toolkit.h"
#include "ov_test_env.h"

#include <win32/paths.h>
#include <win32/prsht.h>

namespace {

constexpr double kDegree = 3.141592653589793 / 180;

std::u16string tree(const char16_t* sub) { return ovw_windows_path(OV3_INSTALL_TREE) + u"\\" + sub; }

// A host's document whose user picks the point (1, 2, 3.5) in the drawing.
struct PickingDoc : COv3Doc {
  int GetPoint(const WCHAR*, double point[3], int) override {
    point[0] = 1, point[1] = 2, point[2] = 3.5;
    return 1;
  }
};

struct EnvironmentSheet : ::testing::Test {
  COv3Toolkit* toolkit = new COv3Toolkit();
  PickingDoc* doc = nullptr;
  void SetUp() override {
    ASSERT_EQ(1, toolkit->Init(tree(u"common\\support").c_str(), tree(u"common\\bin").c_str(), nullptr));
    doc = new PickingDoc();
    ovw::script_clear();
  }
  void TearDown() override {
    ovw::script_clear();
    delete doc;
    delete toolkit;
  }
};

HWND page_control(HWND dialog, int id) {
  HWND sheet = GetAncestor(dialog, GA_ROOT);
  return GetDlgItem(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), id);
}

}  // namespace

// Red above 30 degrees, blue below -30: the preview's picture is red from ANGLE0 up, blue from
// ANGLE2 down and the mean's display value at ANGLE1.
TEST_F(EnvironmentSheet, PreviewPictureShowsTheTwoColourGradient) {
  _OV3_ENVIRONMENT& e = doc->Data()->environment;
  e.color_mode = 2;
  e.color[0] = 1, e.color[1] = 0, e.color[2] = 0;
  e.lower_color[0] = 0, e.lower_color[1] = 0, e.lower_color[2] = 1;
  e.gradient_angles[0] = 30 * kDegree;
  e.gradient_angles[1] = 0;
  e.gradient_angles[2] = -30 * kDegree;
  const std::string png = (std::filesystem::path(ov_test_sandbox()) / "environment_preview.png").string();
  COLORREF top = 0, bottom = 0, middle = 0;
  ovw::script_look([&](HWND dialog) {
    HWND preview = page_control(dialog, 1010);
    ASSERT_NE(nullptr, preview);
    UpdateWindow(preview);
    EXPECT_TRUE(ovw::save_png(preview, png));
    RECT rc;
    GetClientRect(preview, &rc);
    const int h = rc.bottom;
    // Row i from the bottom shows the altitude -90 + i x 180 / h degrees.
    auto row_at = [h](double degrees) { return h - 1 - static_cast<int>(std::ceil((degrees + 90) * h / 180.0)); };
    HDC dc = GetDC(preview);
    top = GetPixel(dc, 5, row_at(45));
    bottom = GetPixel(dc, 5, row_at(-45));
    middle = GetPixel(dc, 5, h - 1 - h / 2);
    ReleaseDC(preview, dc);
  });
  ovw::script_click(IDOK);
  ASSERT_EQ(1, doc->UIEnvironment(nullptr, nullptr));
  EXPECT_EQ(RGB(255, 0, 0), top);
  EXPECT_EQ(RGB(0, 0, 255), bottom);
  const int mean = static_cast<int>(std::lround(255 * std::pow(0.5, 1 / 2.2)));
  EXPECT_NEAR(mean, GetRValue(middle), 2);
  EXPECT_EQ(0, GetGValue(middle));
  EXPECT_NEAR(mean, GetBValue(middle), 2);
  EXPECT_TRUE(std::filesystem::exists(png));
}

// The pick asks the host's document; its point's height becomes the ground plane's.
TEST_F(EnvironmentSheet, GroundPlaneHeightIsPickedInTheHostsDrawing) {
  doc->Data()->ground_height = 0;
  ovw::script_click(1157);
  ovw::script_click(IDOK);
  ASSERT_EQ(1, doc->UIEnvironmentGroundplane(nullptr));
  EXPECT_DOUBLE_EQ(3.5, doc->Data()->ground_height);
}

// The background image page alone, with the view the host hands over: the spherical dial shows the
// view's field in grey, and what is typed and chosen is the document's after OK.
TEST_F(EnvironmentSheet, BackgroundImagePageStoresWhatWasEdited) {
  _OV3_ENVIRONMENT& e = doc->Data()->environment;
  e.image_projection = 0;
  e.image_flags = 0;
  e.image_opacity = 1;
  double view[4] = {0, 0, 60 * kDegree, 40 * kDegree};
  int grey = 0;
  ovw::script_type(1472, u"0.4");
  ovw::script_choose_index(1108, 2);  // mirrored tiles
  ovw::script_choose_index(1105, 2);  // spherical
  ovw::script_look([&](HWND) {
    for (HWND h : ovw::user_find_windows(ovw::WindowQuery{u"", 1413, u""})) {
      if (!IsWindowVisible(h)) continue;
      UpdateWindow(h);
      RECT rc;
      GetClientRect(h, &rc);
      HDC dc = GetDC(h);
      for (int y = 0; y < rc.bottom; ++y)
        for (int x = 0; x < rc.right; ++x) grey += GetPixel(dc, x, y) == RGB(224, 224, 224);
      ReleaseDC(h, dc);
    }
  });
  ovw::script_click(IDOK);
  ASSERT_EQ(1, doc->UIEnvironmentImage(nullptr, view));
  EXPECT_FLOAT_EQ(0.4f, e.image_opacity);
  EXPECT_EQ(0x6, e.image_flags);
  EXPECT_EQ(2, e.image_projection);
  EXPECT_GT(grey, 50);
}
