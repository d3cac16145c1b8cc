// The framed bitmap preview and the link button in a dialog driven by the scriptable user.
#include <gtest/gtest.h>
#include <nkt/bitmap_preview.h>
#include <win32/gdi.h>
#include <win32/shellapi.h>
#include <win32/user_script.h>

#include "ov_test_files.h"

#include <set>
#include <string>
#include <vector>

namespace {

constexpr UINT kPreviewId = 2001;

// A 32-bit bitmap of w x h: red in the top-left quarter, blue elsewhere.
HBITMAP quartered(int w, int h) {
  std::vector<DWORD> px(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y * w + x)] = x < w / 2 && y < h / 2 ? 0x00FF0000u : 0x000000FFu;
  return CreateBitmap(w, h, 1, 32, px.data());
}

class PreviewDialog : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  PreviewDialog() : CDialog(330U) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    preview.Create(CRect(180, 100, 240, 140), this, kPreviewId);  // 60 x 40, clear of the buttons
    link.SubclassDlgItem(1001, this);
    // The template gives no font: the link is given one, since only a window font is underlined.
    link.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    return TRUE;
  }
  LRESULT OnLeft(WPARAM id, LPARAM) {
    clicks.emplace_back('L', UINT(id));
    return 0;
  }
  LRESULT OnRight(WPARAM id, LPARAM) {
    clicks.emplace_back('R', UINT(id));
    return 0;
  }
  CNKTBitmapPreview preview;
  CNKTHyperlinkButton link;
  std::vector<std::pair<char, UINT>> clicks;
};

BEGIN_MESSAGE_MAP(PreviewDialog, CDialog)
  ON_MESSAGE(WM_NKT_BITMAPPREVIEW_LCLICK, OnLeft)
  ON_MESSAGE(WM_NKT_BITMAPPREVIEW_RCLICK, OnRight)
END_MESSAGE_MAP()

class Preview : public testing::Test {
 protected:
  void SetUp() override {
    m_module = LoadLibraryW(u"nkttestdialogs");
    ASSERT_NE(m_module, nullptr);
    m_saved = AfxGetResourceHandle();
    AfxSetResourceHandle(m_module);
    ovw::script_clear();
    ovw::shell_requests_clear();
  }
  void TearDown() override {
    AfxSetResourceHandle(m_saved);
    ovw::script_clear();
  }
  static std::vector<COLORREF> pixels(CWnd& w) {
    CRect r;
    w.GetClientRect(&r);
    HDC dc = GetDC(w.m_hWnd);
    std::vector<COLORREF> out;
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x) out.push_back(GetPixel(dc, x, y));
    ReleaseDC(w.m_hWnd, dc);
    return out;
  }
  HMODULE m_module = nullptr;
  HINSTANCE m_saved = nullptr;
};

}  // namespace

// A bitmap larger than the inside shows its top-left part unscaled; a smaller one leaves the rest
// in the face colour; the frame stays round it.
TEST_F(Preview, LargeBitmapShowsItsTopLeftPart) {
  PreviewDialog dialog;
  ovw::script_look([&](HWND) {
    dialog.preview.SetBitmap(quartered(200, 200));
    EXPECT_TRUE(dialog.preview.HasBitmap());
    HDC dc = GetDC(dialog.preview.m_hWnd);
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 0, 0));    // inside the 2-pixel frame
    EXPECT_EQ(GetPixel(dc, 57, 37), RGB(255, 0, 0));  // still the top-left quarter at the far corner
    EXPECT_NE(GetPixel(dc, 0, 0), RGB(255, 0, 0));    // the frame
    ReleaseDC(dialog.preview.m_hWnd, dc);
    EXPECT_TRUE(ovw::save_png(dialog.preview.m_hWnd, ov_test::sandbox("preview_large.png")));

    dialog.preview.SetDescription(u"a picture");
    dialog.preview.SetFrameFlat();
    dialog.preview.SetBitmap(quartered(10, 10));
    dc = GetDC(dialog.preview.m_hWnd);
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 9, 9), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 30, 20), GetSysColor(COLOR_BTNFACE));
    ReleaseDC(dialog.preview.m_hWnd, dc);

    dialog.preview.SetBitmap(nullptr);
    EXPECT_FALSE(dialog.preview.HasBitmap());
    EXPECT_TRUE(dialog.preview.GetDescription().IsEmpty());
    dc = GetDC(dialog.preview.m_hWnd);
    EXPECT_EQ(GetPixel(dc, 2, 2), GetSysColor(COLOR_BTNFACE));
    ReleaseDC(dialog.preview.m_hWnd, dc);
  });
  ovw::script_key(VK_ESCAPE);
  dialog.DoModal();
}

// Clicks reach the parent with the control's id as the buttons come up.
TEST_F(Preview, ClicksTellTheParent) {
  PreviewDialog dialog;
  ovw::script_pointer_click(ovw::at_control(int(kPreviewId), 10, 10));
  ovw::script_pointer_click(ovw::at_control(int(kPreviewId), 10, 10), ovw::PointerButton::Right);
  ovw::script_key(VK_ESCAPE);
  dialog.DoModal();
  ASSERT_EQ(dialog.clicks.size(), 2u);
  EXPECT_EQ(dialog.clicks[0], std::make_pair('L', kPreviewId));
  EXPECT_EQ(dialog.clicks[1], std::make_pair('R', kPreviewId));
}

// The link's text is underlined only under the pointer (one line of pixels changes); its caption
// opens when it is an address, never when it names a program.
TEST_F(Preview, LinkUnderlinesUnderThePointerAndOpensOnlySafeCaptions) {
  PreviewDialog dialog;
  std::vector<COLORREF> away, over;
  size_t width = 0;
  ovw::script_look([&](HWND) {
    CRect r;
    dialog.link.GetClientRect(&r);
    width = size_t(r.Width());
    away = pixels(dialog.link);
  });
  ovw::script_pointer_move(ovw::at_control(1001, 5, 5));
  ovw::script_look([&](HWND) {
    dialog.link.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    over = pixels(dialog.link);
    dialog.link.SetWindowText(u"https://example.org");
    dialog.link.OpenCaption();
    dialog.link.SetWindowText(u"cmd.exe");
    dialog.link.OpenCaption();
  });
  ovw::script_key(VK_ESCAPE);
  dialog.DoModal();
  ASSERT_EQ(away.size(), over.size());
  ASSERT_GT(width, 0u);
  std::set<size_t> rows;
  for (size_t i = 0; i < away.size(); ++i)
    if (away[i] != over[i]) rows.insert(i / width);
  EXPECT_GE(rows.size(), 1u);
  EXPECT_LE(rows.size(), 2u);  // the underline, nothing else
  const auto requests = ovw::shell_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].file, u"https://example.org");
  EXPECT_EQ(requests[0].operation, u"open");
  EXPECT_EQ(requests[0].showCommand, SW_SHOWNORMAL);
}
