// The control window on the test's thread: collapse and expand, the placement it remembers and
// takes back, closing during a run and when idle, the legend's steps with Shift and Control held,
// the image view's zoom, and what the expanded window shows.
#include "control_window_support.h"
#include "control_menus.h"
#include "core/core_state.h"
#include "host_parts.h"
#include "host_strings.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"

#include "ov_test_programs.h"

#include <win32/commctrl.h>
#include <win32/gdi.h>
#include <win32/registry.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

const WCHAR kKey[] = u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous";

// Puts an "EXPANDED" placement into the registry, or takes it out (null).
void put_expanded(const WCHAR* text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), ERROR_SUCCESS);
  if (text) RegSetValueExW(key, u"EXPANDED", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD((lstrlenW(text) + 1) * 2));
  else RegDeleteValueW(key, u"EXPANDED");
  RegCloseKey(key);
}

// The text of a value as the registry file holds it; "" when the file has none.
std::string stored(const std::string& name) {
  const char* path = std::getenv("OV_REGISTRY");
  if (!path) return "?";
  std::ifstream in(path);
  std::string line;
  const std::string head = "\"" + name + "\"=";
  while (std::getline(in, line)) {
    if (line.rfind(head, 0) != 0) continue;
    const size_t open = line.find(":\"");
    if (open == std::string::npos) return "?";
    const size_t end = line.find_first_of("\\\"", open + 2);
    return line.substr(open + 2, end - open - 2);
  }
  return "";
}

RECT rect_of(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

// A child's rectangle in its parent's client coordinates.
RECT in_parent(HWND child) {
  RECT r = rect_of(child);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class ControlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(strings.load());
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ov4::reset_host_parts();
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    ov_host.host_get_current_doc = host_get_current_doc;
    ovw::user_set_screen_size(1280, 1024);
    doc->flags &= ~0x100;
    doc->image_width = 640, doc->image_height = 480;
    doc->views[0].navigation = 1;
    put_expanded(nullptr);
    window = control.open(doc);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    control.close();
    ov_term_display();
    ov_host.host_get_current_doc = nullptr;
    ov4::clear_documents();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ov4::reset_host_parts();
    ovw::script_clear();
    strings.release();
  }
  // The window laid out expanded from the placement given (null: none kept).
  void expand_with(const WCHAR* placement) {
    ac_collapse_control_window(1);
    put_expanded(placement);
    ASSERT_EQ(ac_collapse_control_window(0), 1);
  }

  ov4test::HostStrings strings;
  ov4test::ControlWindow control;
  _OV3_DOCUMENT* doc = nullptr;
  HWND window = nullptr;
};

// Collapsing twice answers 1 then 0, expanding likewise; the document's expanded bit and the
// maximize box follow, and the collapsed window is the panel's width.
TEST_F(ControlWindowTest, CollapseAndExpandAnswerOnceEach) {
  EXPECT_EQ(ac_collapse_control_window(1), 1);
  EXPECT_EQ(ac_collapse_control_window(1), 0);
  EXPECT_EQ(doc->flags & 0x100, 0);
  EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & WS_MAXIMIZEBOX, 0);
  const RECT collapsed = rect_of(window);
  RECT panel = rect_of(GetDlgItem(window, 1153));
  EXPECT_EQ(collapsed.right - collapsed.left, panel.right - panel.left + 20);
  EXPECT_EQ(collapsed.bottom - collapsed.top, 500);
  auto shown = [&](int id) { return (GetWindowLongW(GetDlgItem(window, id), GWL_STYLE) & WS_VISIBLE) != 0; };
  EXPECT_FALSE(shown(1147));
  EXPECT_FALSE(shown(1165));
  EXPECT_TRUE(shown(IDOK));
  EXPECT_EQ(ac_collapse_control_window(0), 1);
  EXPECT_EQ(ac_collapse_control_window(0), 0);
  EXPECT_EQ(doc->flags & 0x100, 0x100);
  EXPECT_NE(GetWindowLongW(window, GWL_STYLE) & WS_MAXIMIZEBOX, 0);
  EXPECT_TRUE(shown(1147));
  EXPECT_TRUE(shown(1165));
  // While collapsed nothing reaches the status field.
  ac_collapse_control_window(1);
  EXPECT_EQ(host_status_message(u"hidden"), 0);
}

// The placement kept under "EXPANDED" on a 1280 x 1024 screen: maximised, clamped to the screen,
// raised to 640 x 520, and the default 800 x 640 centred on the CAD main window for text that is
// no placement and for none.
TEST_F(ControlWindowTest, TheExpandedPlacementIsTakenBackWithinTheScreen) {
  const RECT main = rect_of(adsw_acadMainWnd());
  const int cx = (main.left + main.right - 800) / 2, cy = (main.top + main.bottom - 640) / 2;
  struct Case {
    const WCHAR* text;
    bool maximised;
    RECT want;
  };
  const Case cases[] = {
      {u"-99999", true, {}},
      {u"100,50,2000,2000", false, {0, 0, 1280, 1024}},
      {u"10,10,300,200", false, {10, 10, 650, 530}},
      {u"1200 900 700 600", false, {580, 424, 1280, 1024}},
      {u"x,y", false, {cx, cy, cx + 800, cy + 640}},
      {u"10,10,300", false, {cx, cy, cx + 800, cy + 640}},
      {u"10,10,300,200,5", false, {cx, cy, cx + 800, cy + 640}},
      {nullptr, false, {cx, cy, cx + 800, cy + 640}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? s8(c.text) : "none");
    ASSERT_NO_FATAL_FAILURE(expand_with(c.text));
    EXPECT_EQ(IsZoomed(window) != 0, c.maximised);
    if (c.maximised) continue;
    const RECT r = rect_of(window);
    EXPECT_EQ(r.left, c.want.left);
    EXPECT_EQ(r.top, c.want.top);
    EXPECT_EQ(r.right, c.want.right);
    EXPECT_EQ(r.bottom, c.want.bottom);
  }
}

// Moving the expanded window keeps its rectangle, the collapsed one its position, the minimised
// one nothing, as the registry file shows.
TEST_F(ControlWindowTest, MovingKeepsThePlacementOfTheLayoutShown) {
  ASSERT_NO_FATAL_FAILURE(expand_with(nullptr));
  SetWindowPos(window, nullptr, 30, 40, 700, 560, SWP_NOZORDER);
  EXPECT_EQ(stored("EXPANDED"), "30,40,700,560");
  ac_collapse_control_window(1);
  SetWindowPos(window, nullptr, 70, 80, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  const RECT r = rect_of(window);
  EXPECT_EQ(stored("COLLAPSED"), "70,80");
  EXPECT_EQ(r.left, 70);
  EXPECT_EQ(stored("EXPANDED"), "30,40,700,560");
  ShowWindow(window, SW_MINIMIZE);
  SetWindowPos(window, nullptr, 5, 5, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  EXPECT_EQ(stored("COLLAPSED"), "70,80");
  ShowWindow(window, SW_RESTORE);
}

// Closing while a ray trace runs sends the render host to the background and keeps the loop;
// restoring the CAD main window brings it back. Closing when idle hides the window and ends the
// loop.
TEST_F(ControlWindowTest, ClosingDuringARunGoesToTheBackgroundAndWhenIdleEndsTheLoop) {
  ov4::RenderWindowFlags& f = ov4::render_window_flags();
  HWND main = adsw_acadMainWnd();
  f.end = 0, f.background = 0, f.idle = 0;
  ShowWindow(window, SW_SHOW);
  doc->raytrace_thread = 1;
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(f.background.load(), 1);
  EXPECT_EQ(f.end.load(), 0);
  EXPECT_TRUE(IsIconic(main));
  EXPECT_TRUE(IsWindowEnabled(main));
  ShowWindow(main, SW_RESTORE);
  EXPECT_EQ(f.background.load(), 0);
  doc->raytrace_thread = 0;
  SendMessageW(window, WM_COMMAND, IDOK, 0);  // the Close button
  EXPECT_EQ(f.end.load(), 1);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(f.background.load(), 0);
  f.end = 0, f.idle = 1;
}

// During a region selection the keys end the selection and nothing else: Escape cancels it (the left
// pixel -2) without stopping the running ray trace, Enter keeps a region chosen before, and Enter
// without one leaves the selection waiting.
TEST_F(ControlWindowTest, KeysDuringARegionSelectionEndItWithoutStoppingTheRun) {
  struct Case {
    int selection;
    double left;
    WPARAM key;
    int selection_after, left_pixel_after;
  };
  const Case cases[] = {
      {2, -1, VK_ESCAPE, 0, -2},
      {1, 0.25, VK_RETURN, 0, 7},
      {1, -1, VK_RETURN, 1, 7},
  };
  // A run the keys must leave alone: stopping it would reach the command's callback with event 3.
  doc->raytrace_thread = 1;
  static int stops;
  stops = 0;
  ov4::render_window_flags().callback_active = 1;
  ov4::loop_callback_record().callback = [](ac_loop_callback* r) { return stops += r->event == 3, 1; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ov4::RenderRegion& r = ov4::render_region();
    r.reset();
    r.selection = c.selection, r.left = c.left, r.pixels[0] = 7;
    SendMessageW(window, WM_KEYUP, c.key, 0);
    EXPECT_EQ(r.selection, c.selection_after);
    EXPECT_EQ(r.pixels[0], c.left_pixel_after);
    EXPECT_EQ(stops, 0);
  }
  // Without a selection Escape stops the run.
  ov4::render_region().reset();
  SendMessageW(window, WM_KEYUP, VK_ESCAPE, 0);
  EXPECT_EQ(stops, 1);
  ov4::loop_callback_record() = {};
  ov4::render_window_flags().callback_active = 0;
  doc->raytrace_thread = 0;
}

// A person holds a legend button in walk mode: forward moves the eye by the walk step, twice it
// with Shift held and half with Control, once per repeat of the button.
TEST_F(ControlWindowTest, ALegendButtonHeldWithShiftOrControlScalesTheStep) {
  ASSERT_NO_FATAL_FAILURE(expand_with(nullptr));
  HWND legend = ac_navigation_legend();
  ASSERT_NE(legend, nullptr);
  ShowWindow(window, SW_SHOW);
  doc->walk_step = 0.5;
  struct Case {
    unsigned keys;
    double moved;
  };
  for (const Case& c : {Case{0, 0.5}, Case{ovw::PointerShift, 1.0}, Case{ovw::PointerControl, 0.25}}) {
    SCOPED_TRACE(c.keys);
    _OV3_RENDER_VIEW& v = doc->views[0];
    const double eye[3] = {0, 0, 1}, target[3] = {0, 10, 1}, back[3] = {0, -1, 0};
    std::copy_n(eye, 3, v.eye), std::copy_n(target, 3, v.target), std::copy_n(back, 3, v.back);
    ovw::script_modal_enter(legend);
    ovw::script_pointer_press(ovw::at_control(1148, 4, 4), ovw::PointerButton::Left, c.keys);
    ovw::script_modal_idle(legend);
    // The button repeats on its timer while it is held; the hand lets go after the first repeat.
    MSG m;
    for (int n = 0; n < 5000 && v.eye[1] == 0; ++n) {
      if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        Sleep(1);
        continue;
      }
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    ovw::script_pointer_release(ovw::at_control(1148, 4, 4), ovw::PointerButton::Left, c.keys);
    ovw::script_modal_idle(legend);
    ovw::script_modal_leave(legend);
    EXPECT_NEAR(v.eye[1], c.moved, 1e-9);
    EXPECT_NEAR(v.target[1], 10 + c.moved, 1e-9);
  }
}

// With the image view current, 1155 zooms in even while a ray trace holds the menu; in the model
// view the same command leaves the camera alone then.
TEST_F(ControlWindowTest, ZoomWorksOnTheImageDuringARunAndTheModelViewStaysPut) {
  ASSERT_NO_FATAL_FAILURE(expand_with(nullptr));
  host_set_main_menu(doc, 1);
  ASSERT_EQ(ac_menu_mode(), 1);
  _OV3_RENDER_VIEW& image = doc->views[1];
  image.kind = 1;
  image.magnification = image.inverse_magnification = 1;
  image.width = 640, image.height = 480;
  ac_insert_image_tab();
  ac_select_view(doc, 1);
  ov_switch_view(&image);
  SendMessageW(window, WM_COMMAND, 1155, 0);
  EXPECT_EQ(image.magnification, 2);
  // The image tab names the image and its zoom.
  WCHAR label[128] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT, item.pszText = label, item.cchTextMax = 128;
  HWND tabs = FindWindowExW(window, nullptr, WC_TABCONTROLW, nullptr);
  if (tabs == GetDlgItem(window, 1153)) tabs = FindWindowExW(window, tabs, WC_TABCONTROLW, nullptr);
  SendMessageW(tabs, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(std::u16string(label), std::u16string(ac_text(5161)) + u"640 x 480 [2:1]");

  ac_select_view(doc, 0);
  ov_switch_view(&doc->views[0]);
  _OV3_RENDER_VIEW& model = doc->views[0];
  model.eye[0] = 1, model.eye[1] = 2, model.eye[2] = 3;
  model.back[0] = 0, model.back[1] = -1, model.back[2] = 0;
  doc->look_angle = 0.1;
  SendMessageW(window, WM_COMMAND, 1155, 0);
  EXPECT_EQ(model.eye[1], 2);
  EXPECT_EQ(model.back[1], -1);
  host_set_main_menu(doc, 0);
}

// The expanded window at 800 x 640: the panel on the right (method tabs, legend, Close), the view
// tabs with their scroll bars on the left and the status field along the bottom, each where the
// layout puts it and every caption fitting its control; the picture shows the legend's icons and
// the texts.
TEST_F(ControlWindowTest, TheExpandedWindowShowsEveryPartWhereTheLayoutPutsIt) {
  ASSERT_NO_FATAL_FAILURE(expand_with(nullptr));
  ac_insert_image_tab();
  ShowWindow(window, SW_SHOW);
  host_status_message(u"The drawing is ready.");
  RECT wr = rect_of(window);
  ASSERT_EQ(wr.right - wr.left, 800);
  ASSERT_EQ(wr.bottom - wr.top, 640);
  RECT client{};
  GetClientRect(window, &client);
  const int W = client.right, H = client.bottom;
  HWND method = GetDlgItem(window, 1153), close = GetDlgItem(window, IDOK), status = GetDlgItem(window, 1165);
  HWND vbar = GetDlgItem(window, 1157), hbar = GetDlgItem(window, 5039), legend = ac_navigation_legend();
  HWND views = FindWindowExW(window, nullptr, WC_TABCONTROLW, nullptr);
  if (views == method) views = FindWindowExW(window, views, WC_TABCONTROLW, nullptr);
  const RECT b1158 = rect_of(GetDlgItem(FindWindowExW(method, nullptr, nullptr, nullptr), 1158));
  const int b = b1158.bottom - b1158.top, t = rect_of(method).right - rect_of(method).left;
  const int m = 10 - GetSystemMetrics(SM_CXFRAME), v = GetSystemMetrics(SM_CXVSCROLL), h = GetSystemMetrics(SM_CYHSCROLL);
  const int x = W - t - m;
  struct Part {
    const char* name;
    HWND w;
    RECT want;
  };
  const int lw = rect_of(legend).right - rect_of(legend).left;
  const Part parts[] = {
      {"method tabs", method, {x, 0, x + t, H - 3 * b - 16}},
      {"Close", close, {x, H - b - 4, x + t, H - 4}},
      {"view tabs", views, {0, 0, x - v - m, H - b - h - 8}},
      {"vertical bar", vbar, {x - v - m, 0, x - m, H - b - h - 8}},
      {"horizontal bar", hbar, {0, H - b - h - 8, x - v - m, H - b - 8}},
      {"status", status, {4, H - b - 4, x - 4, H - 4}},
      {"legend", legend, {x + (t - lw) / 2, H - 3 * b - 8, x + (t - lw) / 2 + lw, H - b - 8}},
  };
  for (const Part& p : parts) {
    SCOPED_TRACE(p.name);
    ASSERT_NE(p.w, nullptr);
    EXPECT_TRUE(IsWindowVisible(p.w));
    const RECT r = in_parent(p.w);
    EXPECT_EQ(r.left, p.want.left);
    EXPECT_EQ(r.top, p.want.top);
    EXPECT_EQ(r.right, p.want.right);
    EXPECT_EQ(r.bottom, p.want.bottom);
  }
  // Captions fit: the Close button's text in the button, every tab (sized by the tab control for
  // its label) within its control.
  HDC dc = GetDC(window);
  SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(close, WM_GETFONT, 0, 0)));
  auto fits = [&](const WCHAR* text, int width) {
    SIZE s{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &s);
    return s.cx < width;
  };
  WCHAR caption[64] = {};
  GetWindowTextW(close, caption, 64);
  EXPECT_EQ(std::u16string(caption), u"Close");
  EXPECT_TRUE(fits(caption, t - 4));
  for (HWND tabs : {method, views}) {
    const int n = int(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ(n, 2);
    for (int i = 0; i < n; ++i) {
      WCHAR label[64] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT, item.pszText = label, item.cchTextMax = 64;
      SendMessageW(tabs, TCM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
      RECT ir{};
      SendMessageW(tabs, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&ir));
      EXPECT_FALSE(std::u16string(label).empty());
      RECT tr{};
      GetClientRect(tabs, &tr);
      EXPECT_LE(ir.right, tr.right) << s8(label);
    }
  }
  ReleaseDC(window, dc);

  // The picture: the walk set's orange in the legend, dark text in the status field and on Close.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  const std::string png = temp_path("control_window.png"), ppm = temp_path("control_window.ppm");
  ASSERT_TRUE(ovw::save_png(window, png));
  int status_code = -1;
  ov_test_exec({"convert", png, ppm}, &status_code);
  ASSERT_EQ(status_code, 0);
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int pw = 0, ph = 0, maxval = 0;
  in >> magic >> pw >> ph >> maxval;
  in.get();
  std::vector<unsigned char> px(size_t(pw) * ph * 3);
  in.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
  ASSERT_EQ(magic, "P6");
  // The picture is of the client area or of the whole window: client points are offset to match.
  POINT origin{0, 0};
  if (pw == 800) {
    ClientToScreen(window, &origin);
    origin.x -= wr.left, origin.y -= wr.top;
  }
  auto count = [&](HWND w, auto test) {
    const RECT r = in_parent(w);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int xx = r.left; xx < r.right; ++xx) {
        const int at_x = xx + origin.x, at_y = y + origin.y;
        if (at_x < 0 || at_y < 0 || at_x >= pw || at_y >= ph) continue;
        const unsigned char* p = &px[(size_t(at_y) * pw + at_x) * 3];
        n += test(p[0], p[1], p[2]);
      }
    return n;
  };
  auto orange = [](int r, int g, int bl) { return r > 180 && g > 100 && g < 160 && bl < 90; };
  auto dark = [](int r, int g, int bl) { return r < 80 && g < 80 && bl < 80; };
  EXPECT_GT(count(legend, orange), 100);
  EXPECT_GT(count(status, dark), 20);
  EXPECT_GT(count(close, dark), 20);
}

}  // namespace
