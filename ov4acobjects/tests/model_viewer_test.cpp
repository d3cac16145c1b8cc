// The model viewer on a window of the window layer, drawing with Mesa's off-screen OpenGL: shading,
// stippled transparency, wireframe, clipping planes in model units, the background image and its
// offset, the call order, the read-back bitmap as identify reads it, and the document's model drawn
// through it.
#include "ov3/background.h"
#include "ov3/document.h"
#include "ov3objects/utility.h"
#include "ov3objects/view.h"
#include "ov4acobjects/model_viewer.h"
#include "ov4acobjects/view.h"
#include "outside_tools.h"
#include "scene_fixture.h"

#include <win32/text.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

struct Pixel {
  int r, g, b;
  bool operator==(const Pixel&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Pixel& p) { return os << p.r << "," << p.g << "," << p.b; }

// A 24-bit BMP of w x h whose pixels the function gives, the lowest row first.
void write_bmp(const std::string& path, int w, int h, const std::function<Pixel(int, int)>& at) {
  const int line = (w * 3 + 3) & ~3;
  std::string bytes(54 + size_t(line) * h, '\0');
  auto put32 = [&](size_t offset, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[offset + k] = char(v >> (8 * k));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, uint32_t(bytes.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  bytes[26] = 1;
  bytes[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Pixel p = at(x, y);
      char* to = &bytes[54 + size_t(y) * line + size_t(x) * 3];
      to[0] = char(p.b);
      to[1] = char(p.g);
      to[2] = char(p.r);
    }
  write_file(path, bytes);
}

class ModelViewer : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    doc = open_drawing();
    ASSERT_NE(doc, nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"OvModelViewerTest";
    RegisterClassExW(&wc);
  }
  void TearDown() override {
    delete viewer;
    delete view;
    for (HWND w : windows) DestroyWindow(w);
    SceneObjects::TearDown();
  }
  // A new drawing at scale 1 without origin shift.
  virtual COv4AcDoc* open_drawing() {
    COv4AcDoc* made = new_drawing_document();
    if (made) {
      EXPECT_EQ(made->SetScale(1.0), 1);
      for (double& o : made->Data()->origin) o = 0;
    }
    return made;
  }
  HWND window(int w, int h) {
    HWND made = CreateWindowExW(0, u"OvModelViewerTest", u"", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                                nullptr, nullptr);
    windows.push_back(made);
    return made;
  }
  // A parallel view down the z axis from (cx, cy, 5), x to the right, the given width across.
  void top_view(double width, double cx = 0, double cy = 0) {
    view = new COv4AcView(doc, u"top");
    const double eye[3] = {cx, cy, 5}, down[3] = {0, 0, -1}, across[3] = {1, 0, 0};
    view->SetEyePoint(eye);
    view->SetViewDirection(down);
    view->SetViewAcrossVector(across);
    view->SetProjection(1);
    view->SetWidth(width);
  }
  // A viewer on a new w x h window over the view, initialised.
  void make_viewer(int w, int h) {
    viewer = new COv4AcModelViewer();
    viewer->SetWindow(window(w, h));
    viewer->SetView(view);
    ASSERT_EQ(viewer->Initialize(), 1);
  }
  // One frame of the given triangles (core units, facing the eye); the picture read back.
  struct Tri {
    double v[3][3];
    float color[3];
    float transparency = 0;
    const float* transmission = nullptr;
  };
  std::vector<unsigned char> frame(const std::vector<Tri>& tris, int w, int h) {
    EXPECT_EQ(viewer->DisplayBackground(), 1);
    EXPECT_EQ(viewer->BeginDisplay(), 1);
    for (Tri t : tris) {
      float colors[3][3];
      double normals[3][3];
      for (int k = 0; k < 3; ++k) {
        std::memcpy(colors[k], t.color, sizeof(colors[k]));
        normals[k][0] = normals[k][1] = 0;
        normals[k][2] = 1;
      }
      viewer->DisplayTriangle(t.v, colors, normals, t.transparency, const_cast<float*>(t.transmission));
    }
    EXPECT_EQ(viewer->EndDisplay(1), 1);
    std::vector<unsigned char> rgb(size_t(w) * h * 3);
    EXPECT_EQ(viewer->ReadPixels(0, 0, w, h, rgb.data()), 1);
    return rgb;
  }
  static Pixel at(const std::vector<unsigned char>& rgb, int w, int x, int y) {
    const unsigned char* p = &rgb[(size_t(y) * w + x) * 3];
    return {p[0], p[1], p[2]};
  }
  // The square (x0, y0)-(x1, y1) at z 0 as two triangles.
  static std::vector<Tri> square(double x0, double y0, double x1, double y1, const float color[3], float transparency = 0,
                                 const float* transmission = nullptr) {
    Tri a{{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}}, {color[0], color[1], color[2]}, transparency, transmission};
    Tri b{{{x0, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, {color[0], color[1], color[2]}, transparency, transmission};
    return {a, b};
  }

  COv4AcDoc* doc = nullptr;
  COv4AcView* view = nullptr;
  COv4AcModelViewer* viewer = nullptr;
  std::vector<HWND> windows;
};

const float kRed[3] = {1, 0, 0};
const float kGreen[3] = {0, 1, 0};
const float kBlue[3] = {0, 0, 1};

}  // namespace

TEST_F(ModelViewer, AShadedTriangleLitFromTheEyeShowsItsColour) {
  top_view(2);
  make_viewer(64, 64);
  const std::vector<unsigned char> rgb = frame({{{{-0.8, -0.8, 0}, {0.8, -0.8, 0}, {0, 0.8, 0}}, {1, 0, 0}}}, 64, 64);
  const Pixel centre = at(rgb, 64, 32, 28);
  EXPECT_GT(centre.r, 150) << centre;
  EXPECT_LT(centre.g, centre.r / 4) << centre;
  EXPECT_LT(centre.b, centre.r / 4) << centre;
  EXPECT_EQ(at(rgb, 64, 2, 60), (Pixel{0, 0, 0}));  // outside: the background colour
}

// Transparency by screen door: with flag 0x2 a half transparent square covers half its pixels in the
// transmission colour; a square of 0.9 is left out and the opaque one after it is solid; without the
// flag every square is solid in its own colour.
TEST_F(ModelViewer, TransparentTrianglesAreStippledOnlyWhenAsked) {
  top_view(2);
  make_viewer(64, 64);
  struct Case {
    int flags;
    float transparency;
    const float* transmission;
    Pixel shown;
    double low, high;  // share of the square's pixels in that colour
  } cases[] = {
      {0x2, 0.5f, kGreen, {0, 255, 0}, 0.45, 0.55},
      {0x2, 0.5f, nullptr, {255, 0, 0}, 0.45, 0.55},
      {0x2, 0.25f, kGreen, {0, 255, 0}, 0.70, 0.80},
      {0x2, 0.75f, kGreen, {0, 255, 0}, 0.20, 0.30},
      {0x0, 0.5f, kGreen, {255, 0, 0}, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    viewer->SetDisplayFlags(c.flags);
    // The square faces the eye head on, so the light at the eye gives its colours full strength.
    const std::vector<unsigned char> rgb = frame(square(-0.5, -0.5, 0.5, 0.5, kRed, c.transparency, c.transmission), 64, 64);
    int inside = 0, shown = 0;
    for (int y = 20; y < 44; ++y)
      for (int x = 20; x < 44; ++x) {
        ++inside;
        const Pixel p = at(rgb, 64, x, y);
        if ((p.r > 128) == (c.shown.r > 128) && (p.g > 128) == (c.shown.g > 128) && p.b < 128 && (p.r > 128 || p.g > 128))
          ++shown;
      }
    const double share = double(shown) / inside;
    EXPECT_GE(share, c.low) << c.flags << " " << c.transparency;
    EXPECT_LE(share, c.high) << c.flags << " " << c.transparency;
  }

  viewer->SetDisplayFlags(0x2);
  std::vector<Tri> tris = square(-0.5, -0.5, 0.5, 0.5, kBlue, 0.9f, kGreen);
  for (const Tri& t : square(-0.25, -0.25, 0.25, 0.25, kRed)) tris.push_back(t);
  const std::vector<unsigned char> rgb = frame(tris, 64, 64);
  for (int y = 10; y < 54; ++y)
    for (int x = 10; x < 54; ++x) {
      const Pixel p = at(rgb, 64, x, y);
      const bool in_red = x >= 24 && x < 40 && y >= 24 && y < 40;
      if (in_red) EXPECT_TRUE(p.r > 128 && p.g == 0 && p.b == 0) << x << "," << y << " " << p;
      else EXPECT_EQ(p, (Pixel{0, 0, 0})) << x << "," << y;
    }
}

// Wireframe draws each outline in the first colour raised by 0.3 and leaves the inside empty.
TEST_F(ModelViewer, WireframeDrawsTheOutlineInTheColourRaised) {
  top_view(2);
  make_viewer(64, 64);
  viewer->SetDisplayMode(1);
  const float dim[3] = {0.5f, 0.2f, 0.1f};
  const std::vector<unsigned char> rgb = frame({{{{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0, 0.5, 0}}, {dim[0], dim[1], dim[2]}}}, 64, 64);
  int outline = 0;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    const Pixel p{rgb[i], rgb[i + 1], rgb[i + 2]};
    if (p == Pixel{0, 0, 0}) continue;
    EXPECT_NEAR(p.r, 204, 1);
    EXPECT_NEAR(p.g, 127, 1);
    EXPECT_NEAR(p.b, 102, 1);
    ++outline;
  }
  EXPECT_GT(outline, 60);
  EXPECT_EQ(at(rgb, 64, 32, 30), (Pixel{0, 0, 0}));
}

// The view's clipping planes are in model units: at a scale of 2 the plane x = 1 of the model is
// x = 2 of the core, through the middle of a view centred there, and half the picture goes.
TEST_F(ModelViewer, AClippingPlaneInModelUnitsRemovesHalfTheView) {
  ASSERT_EQ(doc->SetScale(2.0), 1);
  top_view(2, 1, 0);
  auto* plane = new COv3ClippingPlane();
  const double keep_right_of_one[4] = {1, 0, 0, -1};
  plane->SetPlaneEquation(keep_right_of_one);
  view->AddClippingPlane(plane);
  make_viewer(64, 64);
  const std::vector<unsigned char> rgb = frame(square(-1, -3, 5, 3, kRed), 64, 64);
  int drawn = 0, left_drawn = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (at(rgb, 64, x, y).r > 0) {
        ++drawn;
        if (x < 31) ++left_drawn;
      }
  EXPECT_NEAR(drawn / 4096.0, 0.5, 0.05);
  EXPECT_EQ(left_drawn, 0);
  view->RemoveAllClippingPlanes();
}

// The background picture: cached in the render view, its offset taken in window pixels rounded
// toward zero (-0.25 of 400 is -99), read again only when a reload is asked for.
TEST_F(ModelViewer, TheBackgroundImageIsPlacedByItsOffsetAndReadOnlyAgainWhenAsked) {
  const std::string path = temp_path("backdrop.bmp");
  write_bmp(path, 400, 100, [](int x, int) { return Pixel{x % 256, x / 256 * 100, 50}; });
  _OV3_DOCUMENT* core = doc->Data();
  core->env_flags |= OV3_ENV_IMAGE;
  core->environment.image_projection = 0;
  lstrcpynW(core->environment.image_file, wpath(path).c_str(), 260);
  core->environment.planar_offset[0] = -0.25f;
  core->environment.planar_offset[1] = 0;
  core->environment.planar_scale[0] = core->environment.planar_scale[1] = 1;
  top_view(2);
  make_viewer(400, 100);
  const float backdrop[3] = {0, 0, 1};
  viewer->SetBackgroundColor(backdrop);
  std::vector<unsigned char> rgb = frame({}, 400, 100);
  EXPECT_EQ(at(rgb, 400, 0, 50), (Pixel{99, 0, 50}));
  EXPECT_EQ(at(rgb, 400, 156, 10), (Pixel{255, 0, 50}));
  EXPECT_EQ(at(rgb, 400, 300, 99), (Pixel{399 % 256, 100, 50}));
  EXPECT_EQ(at(rgb, 400, 301, 50), (Pixel{0, 0, 255}));  // beyond the picture
  EXPECT_NE(view->Data()->model_background_image, nullptr);

  write_bmp(path, 400, 100, [](int, int) { return Pixel{7, 7, 7}; });
  rgb = frame({}, 400, 100);
  EXPECT_EQ(at(rgb, 400, 0, 50), (Pixel{99, 0, 50}));  // the cached picture
  viewer->ForceBitmapBackgroundReload(0);
  rgb = frame({}, 400, 100);
  EXPECT_EQ(at(rgb, 400, 0, 50), (Pixel{7, 7, 7}));

  // Without flag 0x1 the frame is the background colour alone.
  viewer->SetDisplayFlags(0x2);
  rgb = frame({}, 400, 100);
  EXPECT_EQ(at(rgb, 400, 0, 50), (Pixel{0, 0, 255}));
}

// Looking down at a tall post beside the view's centre: the plain perspective leans it, the
// perspective that keeps verticals draws it in one column of pixels from foot to top.
TEST_F(ModelViewer, ThePerspectiveKeepingVerticalsDrawsAPostUpright) {
  view = new COv4AcView(doc, u"pitched");
  const double eye[3] = {0, -6, 2}, down[3] = {0, 0.8, -0.6}, across[3] = {1, 0, 0};
  view->SetEyePoint(eye);
  view->SetViewDirection(down);
  view->SetViewAcrossVector(across);
  view->PrepView();
  ASSERT_GT(view->Data()->up[2], 0);
  // The far plane reaches past the scene's box.
  const double box[6] = {-5, -5, -5, 5, 5, 5};
  std::memcpy(doc->Data()->radiosity_box, box, sizeof(box));
  make_viewer(64, 64);
  // The post: 0.3 wide at x = 1.5, from z = -4 to z = 3, in the plane y = 0.
  Tri a{{{1.5, 0, -4}, {1.8, 0, -4}, {1.8, 0, 3}}, {1, 0, 0}};
  Tri b{{{1.5, 0, -4}, {1.8, 0, 3}, {1.5, 0, 3}}, {1, 0, 0}};
  // The left edge of the post in a row, -1 where the row misses it.
  auto left_edge = [](const std::vector<unsigned char>& rgb, int y) {
    for (int x = 0; x < 64; ++x)
      if (at(rgb, 64, x, y).r > 0) return x;
    return -1;
  };
  auto lean = [&](int projection) {
    view->SetProjection(projection);
    const std::vector<unsigned char> rgb = frame({a, b}, 64, 64);
    int low = -1, high = -1;
    for (int y = 0; y < 64 && low < 0; ++y) low = left_edge(rgb, y) >= 0 ? y : -1;
    for (int y = 63; y >= 0 && high < 0; --y) high = left_edge(rgb, y) >= 0 ? y : -1;
    EXPECT_GT(high - low, 20) << projection;
    return left_edge(rgb, high) - left_edge(rgb, low);
  };
  EXPECT_GT(std::abs(lean(2)), 2);
  EXPECT_LE(std::abs(lean(3)), 1);
}

TEST_F(ModelViewer, ItDrawsNothingOutOfOrderOrWithoutWindowContextOrView) {
  COv4AcModelViewer lone;
  EXPECT_EQ(lone.Initialize(), 0);
  EXPECT_EQ(lone.SetupView(), 0);
  EXPECT_EQ(lone.BeginDisplay(), 0);
  EXPECT_EQ(lone.EndDisplay(1), 0);
  EXPECT_EQ(lone.DisplayFlags(), 3);
  EXPECT_EQ(lone.DisplayMode(), 0);

  top_view(2);
  COv4AcModelViewer no_view;
  no_view.SetWindow(window(32, 32));
  EXPECT_EQ(no_view.BeginDisplay(), 0);  // not initialised
  ASSERT_EQ(no_view.Initialize(), 1);
  EXPECT_EQ(no_view.BeginDisplay(), 0);
  EXPECT_EQ(no_view.SetupView(), 0);
  no_view.SetView(view);
  ASSERT_EQ(no_view.BeginDisplay(), 1);
  // A second begin ends the display going on and fails; the next one starts afresh.
  EXPECT_EQ(no_view.BeginDisplay(), 0);
  EXPECT_EQ(no_view.EndDisplay(1), 0);
  ASSERT_EQ(no_view.BeginDisplay(), 1);
  EXPECT_EQ(no_view.EndDisplay(1), 1);
}

// The bitmap is one pixel larger than the client each way, as its callers take it; only the client
// is read, the extra top row and right column are black.
TEST_F(ModelViewer, TheBitmapOfA640By480ClientIs641By481WithTheExtraRowAndColumnBlack) {
  ov_test_require_tool("identify");
  top_view(2);
  make_viewer(640, 480);
  const float white[3] = {1, 1, 1};
  viewer->SetBackgroundColor(white);
  frame({}, 640, 480);
  COv3DibSection* dib = viewer->DibSection();
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->Width(), 641);
  EXPECT_EQ(dib->Height(), 481);
  const auto* bits = static_cast<const unsigned char*>(dib->Bits());
  auto px = [&](int x, int y) {
    const unsigned char* p = bits + size_t(y) * dib->Linelen() + size_t(x) * 3;
    return Pixel{p[2], p[1], p[0]};
  };
  for (int y = 0; y < 481; y += 40) EXPECT_EQ(px(640, y), (Pixel{0, 0, 0})) << y;
  EXPECT_EQ(px(320, 480), (Pixel{0, 0, 0}));
  EXPECT_EQ(px(0, 0), (Pixel{255, 255, 255}));
  EXPECT_EQ(px(639, 479), (Pixel{255, 255, 255}));

  const std::string path = temp_path("viewer.bmp");
  write_bmp(path, 641, 481, px);
  EXPECT_EQ(ov_test_identify("%w %h %[pixel:p{640,240}] %[pixel:p{639,240}]", path), "641 481 srgb(0,0,0) srgb(255,255,255)");
  delete dib;
}

// The document's model through the viewer: looking down on the box standing on the floor, the box
// top shows in the middle in its own colour, the floor around it, nothing in the corners.
class ModelViewerOnBox : public ModelViewer {
  COv4AcDoc* open_drawing() override { return loaded_box(); }
};

TEST_F(ModelViewerOnBox, TheDocumentsModelShowsWhereTheViewSeesIt) {
  view = new COv4AcView(doc, u"above");
  const double eye[3] = {0, 0, 20}, down[3] = {0, 0, -1}, across[3] = {1, 0, 0};
  view->SetEyePoint(eye);
  view->SetViewDirection(down);
  view->SetViewAcrossVector(across);
  view->SetProjection(2);
  viewer = new COv4AcModelViewer();
  viewer->SetWindow(window(64, 64));
  viewer->SetView(view);
  ASSERT_EQ(doc->DisplayModel(viewer), 1);
  COv3DibSection* dib = viewer->DibSection();
  ASSERT_NE(dib, nullptr);
  const auto* bits = static_cast<const unsigned char*>(dib->Bits());
  auto px = [&](int x, int y) {
    const unsigned char* p = bits + size_t(y) * dib->Linelen() + size_t(x) * 3;
    return Pixel{p[2], p[1], p[0]};
  };
  const Pixel top = px(32, 32), floor = px(32 + 12, 32), corner = px(2, 2);
  EXPECT_EQ(corner, (Pixel{0, 0, 0}));
  EXPECT_NE(floor, corner);
  EXPECT_NE(top, floor);
  EXPECT_EQ(px(32 - 12, 32), floor);
  delete dib;
}
