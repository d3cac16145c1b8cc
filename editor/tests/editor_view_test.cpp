// The image window: display bitmap, zoom, wheel, picks, channel displays, and what the effects see.
#include <win32/user_script.h>

#include <cmath>

#include "editor_fixture.h"
#include "editor_image.h"
#include "resource.h"

namespace editor_test {
namespace {

class ImageWindow : public EditorInstallation {
 protected:
  COV4_EditorView* OpenImage(const ImageLayout& layout) {
    make_ovi("image.ovi", layout);
    if (!Open("image.ovi")) return nullptr;
    return ActiveView();
  }
};

// Fit to window takes the largest 5% step that fits, never less than 5% and never more than 100%.
TEST_F(ImageWindow, FitToWindow) {
  const struct {
    int width, height;
    double zoom;
  } cases[] = {{1000, 800, 0.50}, {10100, 20, 0.05}, {40, 30, 1.0}};
  ASSERT_TRUE(Start());
  for (const auto& c : cases) {
    ImageLayout layout;
    layout.width = c.width;
    layout.height = c.height;
    COV4_EditorView* view = OpenImage(layout);
    ASSERT_NE(view, nullptr);
    SetViewClient(500, 500);
    CRect client;
    view->GetClientRect(&client);
    ASSERT_EQ(client.Width(), 500);
    ASSERT_EQ(client.Height(), 500);
    view->SetZoom(3.0);
    Main()->SendMessage(WM_COMMAND, ID_ZOOM_FIT);
    EXPECT_DOUBLE_EQ(view->Zoom(), c.zoom) << c.width << " x " << c.height;
    app_->m_pDocManager->CloseAllDocuments(FALSE);
  }
}

// A small image is centred on black; its top-left pixel is column 0 and the top row counted from
// the bottom; a pick in the window answers the pixel clicked.
TEST_F(ImageWindow, CentredSmallImageAndPicks) {
  ASSERT_TRUE(Start());
  COV4_EditorView* view = OpenImage(ImageLayout{});
  ASSERT_NE(view, nullptr);
  SetViewClient(200, 100);
  view->SetZoom(1.0);
  const int left = (200 - 40) / 2, top = (100 - 30) / 2;
  CPoint corner(left, top);
  ASSERT_TRUE(view->ClientToImage(corner));
  EXPECT_EQ(corner.x, 0);
  EXPECT_EQ(corner.y, 29);
  view->UpdateWindow();
  HDC dc = GetDC(view->m_hWnd);
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 0));
  EXPECT_NE(GetPixel(dc, left + 20, top + 15), RGB(0, 0, 0));
  ReleaseDC(view->m_hWnd, dc);

  // The effects' pick: one click in the window ends it with the pixel under the click.
  view->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(left + 5, top + 10));
  int x = -1, y = -1;
  EXPECT_TRUE(app_->Image()->PickPointOnImage(x, y, nullptr));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 30 - 1 - 10);
}

// One wheel notch adds 0.125 and keeps the pixel under the cursor; the zoom stays within 0.05 and 10.
TEST_F(ImageWindow, WheelZoomsAboutTheCursor) {
  ImageLayout layout;
  layout.width = 600;
  layout.height = 400;
  ASSERT_TRUE(Start());
  COV4_EditorView* view = OpenImage(layout);
  ASSERT_NE(view, nullptr);
  SetViewClient(300, 200);
  view->SetZoom(1.0);
  view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 100));
  CPoint at(120, 80);
  CPoint before = at;
  ASSERT_TRUE(view->ClientToImage(before));
  CPoint screen = at;
  view->ClientToScreen(&screen);
  view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(screen.x, screen.y));
  EXPECT_DOUBLE_EQ(view->Zoom(), 1.125);
  CPoint after = at;
  ASSERT_TRUE(view->ClientToImage(after));
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);

  view->SetZoom(0.05);
  view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), MAKELPARAM(screen.x, screen.y));
  EXPECT_DOUBLE_EQ(view->Zoom(), 0.05);
  view->SetZoom(10.0);
  view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(screen.x, screen.y));
  EXPECT_DOUBLE_EQ(view->Zoom(), 10.0);

  // Page down from the top of the tall picture moves by one page.
  view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0));
  view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0));
  EXPECT_EQ(view->GetScrollPos(SB_VERT), 200);
}

// The material-id display spreads ids 3 to 7 over the grey scale: 3 black, 7 white.
TEST_F(ImageWindow, ChannelDisplaysSpreadTheRange) {
  ImageLayout layout;
  layout.width = 5;
  layout.height = 4;
  layout.planes = OV3_IMAGE_MATERIAL_PLANE | OV3_IMAGE_DISTANCE_PLANE;
  layout.material = [](int x, int) { return static_cast<unsigned short>(3 + x); };
  ASSERT_TRUE(Start());
  COV4_EditorView* view = OpenImage(layout);
  ASSERT_NE(view, nullptr);
  Main()->SendMessage(WM_COMMAND, ID_DISPLAY_MATERIAL);
  COv3DibSection* dib = view->BuildDisplayBitmap(view->DisplayMode());
  ASSERT_NE(dib, nullptr);
  const auto* bits = static_cast<const unsigned char*>(dib->Bits());
  const int expected[] = {0, 63, 127, 191, 255};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(bits[3 * x], expected[x]) << "id " << 3 + x;
  // Distances 1 + x + y: nearest black, farthest white.
  Main()->SendMessage(WM_COMMAND, ID_DISPLAY_DISTANCE);
  dib = view->BuildDisplayBitmap(view->DisplayMode());
  bits = static_cast<const unsigned char*>(dib->Bits());
  EXPECT_EQ(bits[0], 0);
  EXPECT_EQ(bits[size_t(3) * dib->Linelen() + 3 * 4], 255);
}

// The display commands are there for the channels the image has.
TEST_F(ImageWindow, DisplayCommandsFollowTheChannels) {
  ImageLayout layout;
  layout.planes = OV3_IMAGE_DISTANCE_PLANE;
  ASSERT_TRUE(Start());
  ASSERT_NE(OpenImage(layout), nullptr);
  HMENU view = GetSubMenu(GetMenu(Main()->m_hWnd), 1);
  Main()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), 1);
  auto grayed = [&](UINT id) { return (GetMenuState(view, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  EXPECT_FALSE(grayed(ID_DISPLAY_IMAGE));
  EXPECT_TRUE(GetMenuState(view, ID_DISPLAY_IMAGE, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(grayed(ID_DISPLAY_DISTANCE));
  EXPECT_TRUE(grayed(ID_DISPLAY_ALPHA));
  EXPECT_TRUE(grayed(ID_DISPLAY_MATERIAL));
  EXPECT_FALSE(grayed(ID_VIEW_REFRESH));
}

// What the effects read: the display bitmap's pixels inside the picture only, and the channels of
// the image buffer; an unlisted channel leaves its value alone.
TEST_F(ImageWindow, TheEffectsImage) {
  ImageLayout layout;
  layout.planes = OV3_IMAGE_DISTANCE_PLANE;
  ASSERT_TRUE(Start());
  COV4_EditorView* view = OpenImage(layout);
  ASSERT_NE(view, nullptr);
  COV4_EditorImage* image = app_->Image();
  ASSERT_EQ(image->Width(), 40u);
  ASSERT_EQ(image->Height(), 30u);
  EXPECT_EQ(image->BitsPerPixel(), 24u);
  float r, g, b;
  EXPECT_FALSE(image->GetDIBPixel(40, 0, r, g, b));
  EXPECT_FALSE(image->GetDIBPixel(-1, 1, r, g, b));
  EXPECT_FALSE(image->GetDIBPixel(0, 30, r, g, b));
  ASSERT_TRUE(image->GetDIBPixel(39, 29, r, g, b));
  const unsigned char* last = image->Bits() + 29 * image->LineLength() + 3 * 39;
  EXPECT_FLOAT_EQ(r, last[2] / 255.0f);
  EXPECT_FLOAT_EQ(b, last[0] / 255.0f);

  EXPECT_TRUE(image->ChannelInformationAvailable(OV4PepChannelDistance));
  EXPECT_FALSE(image->ChannelInformationAvailable(OV4PepChannelAlpha));
  float alpha = 0.0f;
  EXPECT_TRUE(image->GetChannelValue(OV4PepChannelAlpha, 3, 4, alpha));
  EXPECT_EQ(alpha, 1.0f);
  const GUID unlisted{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  const GUID channels[] = {OV4PepChannelDistance, unlisted, OV4PepChannelAlpha};
  float values[3] = {-5.0f, -5.0f, -5.0f};
  EXPECT_TRUE(image->GetChannelValues(channels, 3, 4, values, 3));
  EXPECT_FLOAT_EQ(values[0], 8.0f);
  EXPECT_EQ(values[1], -5.0f);
  EXPECT_EQ(values[2], 1.0f);
  float lo = 0, hi = 0;
  EXPECT_TRUE(image->GetMinMaxValuesFromChannel(OV4PepChannelDistance, lo, hi));
  EXPECT_FLOAT_EQ(lo, 1.0f);
  EXPECT_FLOAT_EQ(hi, 69.0f);
  EXPECT_FALSE(image->GetMinMaxValuesFromChannel(OV4PepChannelAlpha, lo, hi));
}

}  // namespace
}  // namespace editor_test
