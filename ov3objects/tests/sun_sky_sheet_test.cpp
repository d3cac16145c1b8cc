// The sun and sky sheet as a person uses it through the toolkit's document: the day shown and kept,
// the clock and the sun of daylight saving, north, the sun set by hand on the compass, the switch
// between the modes, the colours-and-properties form and a ".su" file loaded into a reopened sheet.
#include "../../ov3/tests/dialog_pictures.h"
#include "../../ov3/tests/dialog_test_support.h"

#include <cmath>
#include <string>
#include <vector>

#include "ov3/colour_controls.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/sunsky_data.h"
#include "ov3objects/document.h"
#include "ov3objects/toolkit.h"
#include "ov_test_env.h"

#include <win32/commctrl.h>
#include <win32/paths.h>
#include <win32/prsht.h>
#include <win32/text.h>

namespace {

std::u16string tree(const char16_t* sub) { return ovw_windows_path(OV3_INSTALL_TREE) + u"\\" + sub; }

// A program's toolkit started from the installation tree, a document with the sun computed for
// June 21 (counted from 0) at a place in Spain, and the person's script emptied.
struct SunSky : ::testing::Test {
  COv3Toolkit* toolkit = new COv3Toolkit();
  COv3Doc* doc = nullptr;
  _OV3_SUNSKY* s = nullptr;
  void SetUp() override {
    ASSERT_EQ(1, toolkit->Init(tree(u"common\\support").c_str(), tree(u"common\\bin").c_str(), nullptr));
    doc = new COv3Doc();
    s = doc->Data()->sunsky;
    ASSERT_NE(nullptr, s);
    s->flags = 0;
    s->date = 171;
    s->time = 600;
    s->daylight_time = 0;
    s->latitude = 40.4;
    s->longitude = -3.7;
    s->time_zone = 1;
    ovw::script_clear();
  }
  void TearDown() override {
    delete doc;
    delete toolkit;
  }
};

HWND page_of(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

std::u16string text_of(HWND page, int id) {
  WCHAR t[128] = {};
  GetWindowTextW(GetDlgItem(page, id), t, 128);
  return t;
}

std::vector<std::u16string> tabs_of(HWND sheet) {
  HWND tab = GetDlgItem(sheet, IDC_PROPSHEET_TAB);
  std::vector<std::u16string> titles;
  const int n = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    WCHAR text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    titles.push_back(text);
  }
  return titles;
}

}  // namespace

// Day 171 counted from 0 is June 21 on the date page and 171 again after OK; sheets that never
// recompute the date (colours and properties, by hand, opened on the colours page) keep it too.
TEST_F(SunSky, TheStoredDayIsShownAndKept) {
  std::u16string shown;
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Date and Time");
  ovw::script_look([&](HWND sheet) {
    shown = text_of(page_of(sheet), 1103) + u"/" + text_of(page_of(sheet), 1105);
    EXPECT_GT(check_dialog_look(page_of(sheet), std::string(ov_test_sandbox()) + "/date_page.png"), 8);
    // The time's trackbar shows its thumb: a column it crosses holds more than the channel (4
    // pixels) and a tick (3) below it.
    const Picture picture = read_png(std::string(ov_test_sandbox()) + "/date_page.png");
    EXPECT_GT(tallest_mark(picture, GetDlgItem(page_of(sheet), 1108)), 7);
  });
  ovw::script_click(IDOK);
  ASSERT_EQ(1, doc->UISunSettings(nullptr));
  EXPECT_EQ(u"6/21", shown);
  EXPECT_EQ(171, s->date);

  for (int i = 0; i < 10; ++i) {
    ovw::script_click(IDOK);
    ASSERT_EQ(1, doc->UISunColorsAndProps(nullptr));
  }
  EXPECT_EQ(171, s->date);
  EXPECT_EQ(0, s->flags & 8);
  s->flags = 1;
  for (int i = 0; i < 10; ++i) {
    ovw::script_click(IDOK);
    ASSERT_EQ(1, doc->UISunSettings(nullptr));
  }
  EXPECT_EQ(171, s->date);
  s->flags = 0;
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Colors");  // the next sheets open on the colours page
  ovw::script_click(IDOK);
  ASSERT_EQ(1, doc->UISunSettings(nullptr));
  for (int i = 0; i < 10; ++i) {
    ovw::script_click(IDOK);
    ASSERT_EQ(1, doc->UISunSettings(nullptr));
  }
  EXPECT_EQ(171, s->date);
  EXPECT_EQ(0u, ovw::script_pending());
}

// The clock as the page shows it, and daylight saving giving the sun of one hour earlier.
TEST_F(SunSky, ClockTextsAndDaylightSaving) {
  const struct {
    int time;
    const char16_t* shown;
  } clocks[] = {{0, u"12:00 AM"}, {720, u"12:00 PM"}, {779, u"12:59 PM"}};
  for (const auto& c : clocks) {
    s->time = c.time;
    std::u16string shown;
    ovw::script_choose(IDC_PROPSHEET_TAB, u"Date and Time");
    ovw::script_look([&](HWND sheet) { shown = text_of(page_of(sheet), 1109); });
    ovw::script_click(IDCANCEL);
    EXPECT_EQ(0, doc->UISunSettings(nullptr));
    EXPECT_EQ(c.shown, shown);
  }
  s->time = 600;
  double without[2] = {}, with[2] = {};
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Date and Time");
  ovw::script_look([&](HWND) { without[0] = ov_sunsky_working_copy()->AZIMUTH, without[1] = ov_sunsky_working_copy()->ALTITUDE; });
  ovw::script_click(1102);
  ovw::script_look([&](HWND) { with[0] = ov_sunsky_working_copy()->AZIMUTH, with[1] = ov_sunsky_working_copy()->ALTITUDE; });
  ovw::script_click(IDOK);
  ASSERT_EQ(1, doc->UISunSettings(nullptr));
  EXPECT_EQ(1, s->daylight_time);
  const double R = 0.017453292519444445;
  double azimuth[2], altitude[2], solar;
  ov_solar_angles(600, 171, 1, 40.4 * R, -3.7 * R, &azimuth[0], &altitude[0], &solar);
  ov_solar_angles(540, 171, 1, 40.4 * R, -3.7 * R, &azimuth[1], &altitude[1], &solar);
  EXPECT_DOUBLE_EQ(azimuth[0], without[0]);
  EXPECT_DOUBLE_EQ(altitude[0], without[1]);
  EXPECT_DOUBLE_EQ(azimuth[1], with[0]);
  EXPECT_DOUBLE_EQ(altitude[1], with[1]);
  EXPECT_LT(with[1], without[1]);  // an hour nearer sunrise
}

// North typed in degrees is kept within one turn: 360 is 0, -90 is three quarters of a turn.
TEST_F(SunSky, NorthTypedIsKeptWithinOneTurn) {
  const struct {
    const char16_t* typed;
    double north;
  } cases[] = {{u"360", 0.0}, {u"-90", 3 * 3.141592653589793 / 2}, {u"45", 3.141592653589793 / 4}};
  for (const auto& c : cases) {
    s->north = 1;
    ovw::script_choose(IDC_PROPSHEET_TAB, u"Settings ");
    ovw::script_type(1301, c.typed);
    ovw::script_pointer_click(ovw::at_control(IDOK, 3, 3));
    ASSERT_EQ(1, doc->UISunSettings(nullptr));
    EXPECT_NEAR(c.north, s->north, 1e-4) << std::string(c.typed, c.typed + 3);
    EXPECT_GE(s->north, 0.0);
  }
}

// By hand, a click on the compass points the sun: at its right rim east, at its top north.
TEST_F(SunSky, TheCompassSetsTheAzimuthByHand) {
  s->flags = 1;
  double at_right = 0, at_top = 1;
  std::u16string tab;
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Solar Angles");
  ovw::script_look([&](HWND sheet) {
    RECT client;
    GetClientRect(GetDlgItem(page_of(sheet), 1111), &client);
    ovw::script_pointer_click(ovw::at_control(1111, client.right - 1, client.bottom / 2));
    ovw::script_look([&](HWND) { at_right = ov_sunsky_working_copy()->AZIMUTH; });
    ovw::script_pointer_click(ovw::at_control(1111, client.right / 2, 0));
    ovw::script_look([&](HWND) { at_top = ov_sunsky_working_copy()->AZIMUTH; });
    ovw::script_click(IDOK);
    tab = tabs_of(sheet).front();
  });
  ASSERT_EQ(1, doc->UISunSettings(nullptr));
  EXPECT_EQ(u"Solar Angles", tab);
  EXPECT_DOUBLE_EQ(1.57079632675, at_right);
  EXPECT_NEAR(0.0, at_top, 1e-10);
  EXPECT_NEAR(at_top, s->azimuth, 1e-7);  // stored, as the position is given
}

// The mode switch takes the place page out and puts it back in its place; the colours-and-
// properties form has two pages and no north controls.
TEST_F(SunSky, ModeSwitchAndTheColoursAndPropertiesForm) {
  std::vector<std::u16string> by_hand, back;
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Date and Time");
  ovw::script_choose(1372, u"By hand");
  ovw::script_look([&](HWND sheet) { by_hand = tabs_of(sheet); });
  ovw::script_choose(1372, u"Computed");
  ovw::script_look([&](HWND sheet) { back = tabs_of(sheet); });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(0, doc->UISunSettings(nullptr));
  EXPECT_EQ((std::vector<std::u16string>{u"Solar Angles", u"Settings ", u"Colors"}), by_hand);
  EXPECT_EQ((std::vector<std::u16string>{u"Date and Time", u"Place", u"Settings ", u"Colors"}), back);

  std::vector<std::u16string> pages;
  bool north_shown = true;
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Settings ");
  ovw::script_look([&](HWND sheet) {
    pages = tabs_of(sheet);
    north_shown = IsWindowVisible(GetDlgItem(page_of(sheet), 1301));
    EXPECT_GT(check_dialog_look(page_of(sheet), std::string(ov_test_sandbox()) + "/settings_page.png"), 8);
  });
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Colors");
  ovw::script_look([&](HWND sheet) {
    EXPECT_GT(check_dialog_look(page_of(sheet), std::string(ov_test_sandbox()) + "/colors_page.png"), 5);
  });
  ovw::script_click(1377);  // Defaults
  ovw::script_click(IDOK);
  s->sun_color_temp[0] = 1234;
  ASSERT_EQ(1, doc->UISunColorsAndProps(nullptr));
  EXPECT_EQ((std::vector<std::u16string>{u"Settings ", u"Colors"}), pages);
  EXPECT_FALSE(north_shown);
  EXPECT_FLOAT_EQ(5000, s->sun_color_temp[0]);
  EXPECT_FLOAT_EQ(6000, s->cloudy_color_temp);
}

// Loading a ".su" file closes the sheet and opens it again on the file's values; the day of the
// file, counted from 0 as the documents keep it, is the day shown and stored.
TEST_F(SunSky, ALoadedFileReopensTheSheetOnItsValues) {
  const std::string host = std::string(ov_test_sandbox()) + "/evening.su";
  s->cloudiness = 0.75;
  s->date = 200;
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Settings ");
  ovw::script_file_answer(ovw_windows_path(host));
  ovw::script_click(1276);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(0, doc->UISunSettings(nullptr));

  s->cloudiness = 0.1;
  s->date = 10;
  std::u16string cloudiness_shown, day_shown;
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Settings ");
  ovw::script_file_answer(ovw_windows_path(host));
  ovw::script_click(118);
  // The sheet that opens again.
  ovw::script_look([&](HWND sheet) { cloudiness_shown = text_of(page_of(sheet), 1308); });
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Date and Time");
  ovw::script_look([&](HWND sheet) { day_shown = text_of(page_of(sheet), 1103) + u"/" + text_of(page_of(sheet), 1105); });
  ovw::script_click(IDOK);
  ASSERT_EQ(1, doc->UISunSettings(nullptr));
  EXPECT_EQ(u"0.75", cloudiness_shown);
  EXPECT_EQ(u"7/20", day_shown);  // day 200 from 0
  EXPECT_DOUBLE_EQ(0.75, s->cloudiness);
  EXPECT_EQ(200, s->date);
  EXPECT_EQ(0u, ovw::script_pending());
}

// In RGB mode a swatch opens the picker on its colour: what the picker shows while it runs reaches
// the colour, a confirmed pick keeps it and a cancelled one puts the colour from before back.
TEST_F(SunSky, RgbSwatchesTakeAConfirmedPickOnly) {
  static int answer = 0;
  static float seen_while_open = 0;
  ov_install_color_picker([](HWND, _OV3_COLOR_REQUEST* r) {
    r->rgb[0] = 0.2f, r->rgb[1] = 0.4f, r->rgb[2] = 0.6f;
    r->callback(r->user_data, r);
    seen_while_open = ov_sunsky_working_copy()->SUN_RGB[1];
    return answer;
  });
  s->flags = 0;
  s->sun_rgb[0] = s->sun_rgb[1] = s->sun_rgb[2] = 1;
  for (int a : {0, 1}) {
    answer = a;
    bool temperatures_shown = true;
    ovw::script_choose(IDC_PROPSHEET_TAB, u"Colors");
    ovw::script_choose(1384, u"RGB values");
    ovw::script_look([&](HWND sheet) { temperatures_shown = IsWindowVisible(GetDlgItem(page_of(sheet), 1376)); });
    ovw::script_click(1385);
    ovw::script_click(IDOK);
    ASSERT_EQ(1, doc->UISunSettings(nullptr));
    EXPECT_FALSE(temperatures_shown);
    EXPECT_EQ(2, s->flags & 2);
    EXPECT_FLOAT_EQ(0.4f, seen_while_open);
    EXPECT_FLOAT_EQ(a ? 0.4f : 1.0f, s->sun_rgb[1]) << "answer " << a;
  }
  ov_install_color_picker(nullptr);
}
