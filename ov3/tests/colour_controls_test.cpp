// The colour picker, colour control, swatches and colour temperature, driven as a person would.
#include "control_dialog_support.h"

#include "dialogs/resource_ids.h"
#include "image/gamma.h"
#include "ov3/colour_controls.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/light.h"
#include "ov_test_files.h"
#include "win32/gdi.h"
#include "win32/prsht.h"

#include <cmath>
#include <filesystem>

namespace {

HWND find_control(int id) { return ovw::user_find_window(ovw::WindowQuery{u"", id, u""}); }

// The zeroed buffer makes the result an empty string when nothing is copied into it; text beyond
// 255 characters is cut.
std::u16string text_of(int id) {
  WCHAR t[256] = {};
  GetWindowTextW(find_control(id), t, 256);
  return t;
}

// Takes the colour as display values and stores it through CC_to_RGB, because the request carries
// rgb in the other, linear form. Everything not set here stays zero, display included, so a test
// that later reads r.display sees what the picker wrote.
_OV3_COLOR_REQUEST request_of(float display_red, float display_green, float display_blue) {
  _OV3_COLOR_REQUEST r{};
  const float display[3] = {display_red, display_green, display_blue};
  CC_to_RGB(display, r.rgb);
  r.x = 900;
  r.y = 400;
  return r;
}

TEST(ColourPicker, InstalledPickerAnswersAndNoSheetOpens) {
  use_core_resources();
  ovw::script_clear();
  ov_install_color_picker([](HWND, _OV3_COLOR_REQUEST* r) {
    r->rgb[0] = 0.25f;
    return 7;
  });
  ovw::script_click(IDOK);  // would be taken by a sheet, were one open
  _OV3_COLOR_REQUEST r = request_of(0, 0, 0);
  EXPECT_EQ(7, ov_color_picker(nullptr, &r));
  EXPECT_EQ(0.25f, r.rgb[0]);
  // The queued click is still waiting, which proves that no dialog consumed it. It has to be
  // cleared below or the next scripted dialog would receive it.
  EXPECT_EQ(1u, ovw::script_pending());
  // The installed picker is global state: left in place, it would answer the calls in the tests
  // that follow.
  ov_install_color_picker(nullptr);
  ovw::script_clear();
}

TEST(ColourPicker, BarsPageShowsBytesAndLimitsTypedValues) {
  use_core_resources();
  ovw::script_clear();
  _OV3_COLOR_REQUEST r = request_of(0.5f, 0.2f, 0.0f);
  // The whole script is queued before the blocking picker call and runs while the sheet is open,
  // so these strings, captured by reference, are filled only by the time ov_color_picker returns.
  std::u16string opened, typed, mode;
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Bars");
  ovw::script_choose(1231, u"0 to 255");
  ovw::script_look([&](HWND) { opened = text_of(1222); });
  ovw::script_type(1222, u"300");
  ovw::script_pointer_click(ovw::at_control(1226, 2, 2));  // the focus moves on
  ovw::script_look([&](HWND) { typed = text_of(1222); });
  ovw::script_click(IDOK);
  EXPECT_EQ(1, ov_color_picker(nullptr, &r));
  // 0.5 * 255 = 127.5, shown rounded up to 128. The typed 300 is held at 255, which is 1.0 both as
  // a display value and as a linear one.
  EXPECT_EQ(u"128", opened);
  EXPECT_EQ(u"255", typed);
  EXPECT_FLOAT_EQ(1.0f, r.rgb[0]);
  EXPECT_FLOAT_EQ(1.0f, r.display[0]);
  EXPECT_EQ(0u, ovw::script_pending());
}

TEST(ColourPicker, ZoomButtonReadsTheOtherZoom) {
  use_core_resources();
  ovw::script_clear();
  _OV3_COLOR_REQUEST r = request_of(0.5f, 0.5f, 0.5f);
  std::vector<std::u16string> seen;
  // One look before, between and after two clicks, so the label is seen to change and to change
  // back.
  auto look = [&](HWND) { seen.push_back(text_of(1075)); };
  ovw::script_look(look);
  ovw::script_click(1075);
  ovw::script_look(look);
  ovw::script_click(1075);
  ovw::script_look(look);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(0, ov_color_picker(nullptr, &r));
  EXPECT_EQ((std::vector<std::u16string>{u"2X", u"1X", u"2X"}), seen);
}

TEST(ColourPicker, FieldClickSetsBothChannelsOfThePlane) {
  use_core_resources();
  ovw::script_clear();
  _OV3_COLOR_REQUEST r = request_of(0.3f, 0.3f, 0.3f);
  r.model = 0;
  r.channel = 0;  // red on the strip: the field is green across and blue upwards
  RECT field{};
  // The size is read inside the script because the control exists only while the sheet is open.
  ovw::script_look([&](HWND) { GetClientRect(find_control(1073), &field); });
  ovw::script_pointer_click(ovw::at_control(1073, 52, 32));
  ovw::script_click(IDOK);
  EXPECT_EQ(1, ov_color_picker(nullptr, &r));
  EXPECT_FLOAT_EQ(0.3f, r.display[0]);
  // The plane lies inside a 2 pixel border, so the click at (52, 32) is 50 across and 30 down, and
  // 4 comes off each dimension. With a client width of 204 the green would be 50 / 200 = 0.25.
  // Blue is subtracted from 1 because it grows upwards while y grows downwards.
  EXPECT_FLOAT_EQ(float(50.0 / (field.right - 4)), r.display[1]);
  EXPECT_FLOAT_EQ(float(1.0 - 30.0 / (field.bottom - 4)), r.display[2]);
}

// Column x of a channel bar holds the colour with that channel at x / width, through the display
// gamma table; on a palette screen the cube's dither of it.
TEST(ColourPicker, BarColumnsFollowTheGammaTableOrTheCube) {
  use_core_resources();
  ov_build_gamma_tables();
  ov_build_gamma_tables_2048();
  ASSERT_EQ(255, ov_display_gamma_2048_bytes[2047]);
  for (int bits : {24, 8}) {
    SCOPED_TRACE(bits);
    ovw::gdi_set_screen_bits(bits);
    ovw::script_clear();
    _OV3_COLOR_REQUEST r = request_of(0.4f, 0.0f, 0.0f);
    int checked = 0;
    ovw::script_choose(IDC_PROPSHEET_TAB, u"Bars");
    ovw::script_choose(1231, u"0 to 1");
    ovw::script_look([&](HWND) {
      HWND bar = find_control(1218);
      RECT rc;
      GetClientRect(bar, &rc);
      // Forces any pending paint through before pixels are read back.
      UpdateWindow(bar);
      HDC dc = GetDC(bar);
      for (int x = 0; x < rc.right; x += 7) {
        float display[3] = {float(double(x) / rc.right), 0, 0}, linear[3];
        CC_to_RGB(display, linear);
        // The expected byte is worked out the long way: display value to linear, then rounded to
        // the nearest of 2048 table entries. A linear 0.5 gives 1023.5 + 0.5, entry 1024.
        int red = ov_display_gamma_2048_bytes[std::clamp(int(linear[0] * 2047.0f + 0.5f), 0, 2047)];
        COLORREF want = RGB(red, 0, 0);
        if (bits == 8) {
          // The dither depends on position, so it gets the same x and row 3 that GetPixel reads.
          // Its index counts red fastest, then green, then blue, six levels each, 51 apart: index
          // 3 is (153, 0, 0).
          int i = dither(x, 3, BYTE(red), 0, 0);
          want = RGB(i % 6 * 51, i / 6 % 6 * 51, i / 36 * 51);
        }
        EXPECT_EQ(want, GetPixel(dc, x, 3)) << x;
        ++checked;
      }
      ReleaseDC(bar, dc);
    });
    ovw::script_click(IDCANCEL);
    ov_color_picker(nullptr, &r);
    // Guards against a loop that compared next to nothing: at a step of 7, more than 10 checks
    // need a bar at least 71 pixels wide.
    EXPECT_GT(checked, 10);
  }
  // The screen depth outlives this test, so it is put back for the others.
  ovw::gdi_set_screen_bits(24);
}

// Every text of the picker's pages and the temperature pop-up fits its control in the dialog font,
// and a picture of each is kept for a person to look at.
TEST(ColourPicker, PagesShowEveryTextWithinItsControl) {
  use_core_resources();
  ov_build_gamma_tables();
  ov_build_gamma_tables_2048();
  const std::filesystem::path dir = ov_test_sandbox();
  auto check = [&](const char* name) {
    // Name and directory are captured by value, since the returned function runs later, when the
    // script reaches it.
    return [name, dir](HWND dialog) { expect_picture_with_fitting_texts(dialog, (dir / name).string()); };
  };
  ovw::script_clear();
  _OV3_COLOR_REQUEST r = request_of(0.8f, 0.4f, 0.1f);
  ovw::script_look(check("palettes.png"));
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Bars");
  ovw::script_look(check("bars.png"));
  ovw::script_click(IDCANCEL);
  ov_color_picker(nullptr, &r);
  _OV3_COLOR_TEMP t{};
  t.kelvin = 5000;
  t.x = 600;
  t.y = 300;
  ovw::script_look(check("temperature.png"));
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(0, ov_color_temp(nullptr, &t));
  EXPECT_EQ(0u, ovw::script_pending());
}

TEST(ColourSwatch, DrawsItsColourOnlyWithAPaletteIndex) {
  ov_build_gamma_tables();
  ov_build_gamma_tables_2048();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(40, 40, 1, 24, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  for (int index : {-1, 3}) {
    SCOPED_TRACE(index);
    RECT all{0, 0, 40, 40};
    // White is neither of the expected centre colours, so a pixel that is no longer white was
    // drawn by the handler.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HWND window = CreateWindowExW(0, u"Button", u"", WS_POPUP | BS_OWNERDRAW, 0, 0, 40, 40, nullptr, nullptr, nullptr,
                                  nullptr);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = 77;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = window;
    item.hDC = dc;
    item.rcItem = all;
    const float red[3] = {1, 0, 0};
    EXPECT_EQ(1, color_swatch_message_handler(nullptr, WM_DRAWITEM, 77, reinterpret_cast<LPARAM>(&item), 77, red, index));
    // A negative index leaves the button face in the middle; otherwise linear red 1 takes the last
    // table entry.
    EXPECT_EQ(index < 0 ? GetSysColor(COLOR_BTNFACE) : RGB(ov_display_gamma_2048_bytes[2047], 0, 0), GetPixel(dc, 20, 20));
    EXPECT_NE(RGB(255, 255, 255), GetPixel(dc, 0, 0));  // the edge
    DestroyWindow(window);
  }
  // The ids 78 and 77 differ, so the message is declined. Item and colour are null here, so the
  // ids must be compared before either is read.
  EXPECT_EQ(0, color_swatch_message_handler(nullptr, WM_DRAWITEM, 78, 0, 77, nullptr, 0));
  // A bitmap cannot be deleted properly while selected into a device context, hence the old one
  // goes back first.
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
}

TEST(ColourPalette, TheDisplayRoutineAnimatesEntryIndexPlus214) {
  HDC dc = CreateCompatibleDC(nullptr);
  const int red[3] = {255, 0, 0};
  HPALETTE palette = ov_graphlib_palette(dc, 2, red);
  ASSERT_NE(nullptr, palette);
  PALETTEENTRY e{};
  // Index 2 + 214 = entry 216.
  ASSERT_EQ(1u, GetPaletteEntries(palette, 216, 1, &e));
  EXPECT_EQ(255, e.peRed);
  EXPECT_EQ(0, e.peGreen);
  DeleteDC(dc);
}

struct TempCase {
  const char* name;
  float start;
  std::function<void()> act;
  float expect;
};

TEST(ColourTemperature, EditSpinAndPopUp) {
  use_core_resources();
  int calls = 0;
  // Kelvin stays within 1000 to 14000 here: a typed 400 is raised to 1000, and one step of 100 up
  // from 13950 stops at 14000 instead of 14050. In the pop-up cases the first cancel or ok closes
  // the pop-up and the last ok closes the dialog beneath it.
  const TempCase cases[] = {
      {"400 typed", 5000, [] { type_and_ok(101, u"400"); }, 1000},
      {"up at 13950", 13950, [] { click_up(102), ok(); }, 14000},
      {"down", 5000, [] { click_down(102), ok(); }, 4900},
      {"pop-up cancelled",
       5000,
       [] {
         ovw::script_click(124);  // the swatch opens the pop-up
         ovw::script_pointer_click(ovw::at_control(IDC_OV_TEMP_BAR, 3, 5));
         cancel();  // the pop-up's
         ok();
       },
       5000},
      {"pop-up taken",
       5000,
       [] {
         ovw::script_click(124);
         ovw::script_pointer_click(ovw::at_control(IDC_OV_TEMP_BAR, 0, 5));
         ok();
         ok();
       },
       1000},
  };
  for (const TempCase& c : cases) {
    SCOPED_TRACE(c.name);
    _OV3_COLOR_TEMP t{};
    t.kelvin = c.start;
    t.swatch_id = 124;
    t.edit_id = 101;
    t.updown_id = 102;
    t.palette_index = 2;
    // A static can be used by a lambda without a capture, which lets the callback remain a plain
    // function.
    static int* counter;
    counter = &calls;
    t.callback = [](_OV3_COLOR_TEMP*) { return ++*counter; };
    // The handler works on t by reference; t is declared before the dialog and so outlives it.
    TestDialog d([&](HWND h, UINT m, WPARAM w, LPARAM l) { return color_temp_message_handler(h, m, w, l, &t); });
    c.act();
    d.run();
    EXPECT_EQ(c.expect, t.kelvin);
  }
  // The count is a total over all five cases, not a check on each one.
  EXPECT_GT(calls, 4);
}

}  // namespace
