// The light property sheets and the ambient-lighting dialog as a person uses them: brightness in
// its three units, lamp types, spot angles, the distant light's illuminance, colour presets and
// the filter, picks, the goniometry file, the rotation, and the ambient values written on OK only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "control_dialog_support.h"
#include "ov3/colour_controls.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/light_sheets.h"
#include "ov3/material_browser.h"
#include "ov_test_files.h"
#include "win32/messagebox.h"
#include "win32/paths.h"
#include "win32/prsht.h"
#include "win32/shellapi.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The controls belong to the page, not to the sheet around it. The current page changes with the
// tab, so it must be asked for at the moment of looking and not kept.
HWND page_of(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

// The person clicks into another field, so that the one typed into takes its value.
void leave_for(int id) { ovw::script_pointer_click(ovw::at_control(id, 3, 3)); }

// The host shows lengths with four decimals.
int format_io(int direction, double* value, WCHAR* text, int) {
  // Direction 0 turns the number into text, with room for 64 characters; any other direction reads
  // the text back into the number.
  if (direction == 0) return u16snprintf(text, 64, u"%.4f", *value) > 0;
  *value = u16tod(text, nullptr);
  return 1;
}

// A light of one kind with a lit lamp, 1000 lumens given, on a document of scale 1.
struct Fixture {
  // A fixture must be made before its steps are queued, because the constructor clears the script.
  // A test with two of them therefore makes the second only after the first sheet has closed.
  _OV3_DOCUMENT document{};
  _OV3_LUMINAIRE_LIGHT whole{};  // the luminaire sheet's record; the other sheets edit its light
  // The light lives inside the larger record because ov_luminaire is passed only the light's
  // address yet also edits the key, library and material names stored around it.
  _OV3_LIGHT& light = whole.light;
  Fixture() {
    ov_host.host_format_io = format_io;
    use_core_resources();
    ovw::script_clear();
    document.scale = document.inverse_scale = 1.0;
    light.Flags = OV3_LIGHT_ON | OV3_LIGHT_VISIBLE;
    // Says which brightness value is the given one: 1 is watts, 2 lumens. The others are worked
    // out from it.
    light.BrightnessType = 2;
    light.Flux = 1000.0f;
    light.LampType = 2;
    light.LampColor = 5000.0f;
    for (float& c : light.Color) c = 1.0f;
    // Angles from the axis, 22.5 and 45 degrees; the spot page shows the full angle, twice as
    // much.
    light.Beam = float(kPi / 8);
    light.Field = float(kPi / 4);
    light.ShadowSamples = 1;
    light.AxisX[0] = light.AxisY[1] = light.AxisZ[2] = 1.0;
    light.Flags |= 0x80;
  }
  ~Fixture() {
    ov_host.host_format_io = nullptr;
    // A table loaded by a sheet belongs to the light, so it is released here and the tests must
    // not free it themselves.
    ov_free_goniometry(light.Goniometry);
    // The pick settings and the formatter are global, so they are put back for the next test.
    ov_no_pick_button(0);
    ov_set_pick_light_points(nullptr);
    EXPECT_EQ(0u, ovw::script_pending()) << "the sheet closed before the person did all";
    ovw::script_clear();
  }
  // What the page shows in a control, read while the sheet is open.
  void look(int id, std::u16string* text) {
    // The id and the pointer are captured by value because this function has returned by the time
    // the step runs. The string itself must live until the sheet has closed.
    ovw::script_look([=](HWND sheet) { *text = dialog_text(page_of(sheet), id); });
  }
};

// ---- Brightness ----------------------------------------------------------------------------------------
TEST(LightSheets, BrightnessShowsLumensCandelaAndKeepsAFloor) {
  Fixture f;
  std::u16string lumens, candela;
  // The steps are only queued here. The sheet call further down runs them and does not return
  // until the queued OK or Cancel, so the strings are filled by the time they are checked.
  f.look(1225, &lumens);
  ovw::script_choose(1171, u"Candela");
  f.look(1225, &candela);
  ovw::script_choose(1171, u"Lumens");
  ovw::script_type(1225, u"0");
  ok();
  EXPECT_EQ(1, ov_point_light(&f.document, nullptr, &f.light));
  EXPECT_EQ(u"1000.00", lumens);
  // 1000 lumens spread over the whole sphere: 1000 / (4 pi) = 79.58 candela.
  EXPECT_EQ(u"79.58", candela);
  // The typed 0 is raised to the floor of 0.001 lumens, and the candela follow from that value and
  // not from the 0.
  EXPECT_FLOAT_EQ(0.001f, f.light.Flux);
  EXPECT_NEAR(0.001 / (4 * kPi), f.light.Intensity, 1e-9);
}

// The clicks are queued between the looks: 10 up to 11, then up to 12 and three down to 9. Lumens
// are watts times the lamp type's efficacy, so 675 / 9 is 75 lumens per watt for type 2.
TEST(LightSheets, WattsStepByOnePerClickAndConvertOnlyWithALampRow) {
  Fixture f;
  f.light.BrightnessType = 1;
  f.light.Elec = 10.0f;
  std::u16string shown[3];
  f.look(1225, &shown[0]);
  click_up(1011);
  f.look(1225, &shown[1]);
  click_up(1011);
  click_down(1011);
  click_down(1011);
  click_down(1011);
  f.look(1225, &shown[2]);
  ok();
  EXPECT_EQ(1, ov_point_light(&f.document, nullptr, &f.light));
  EXPECT_EQ(u"10.00", shown[0]);
  EXPECT_EQ(u"11.00", shown[1]);
  EXPECT_EQ(u"9.00", shown[2]);
  EXPECT_FLOAT_EQ(675.0f, f.light.Flux);

  // A lamp type the table does not hold: typed watts change nothing and nothing is divided by 0.
  Fixture g;
  g.light.BrightnessType = 1;
  g.light.LampType = 7;
  g.light.Elec = 3.0f;
  ovw::script_type(1225, u"50");
  click_up(1011);
  ok();
  EXPECT_EQ(1, ov_point_light(&g.document, nullptr, &g.light));
  EXPECT_FLOAT_EQ(1000.0f, g.light.Flux);
  EXPECT_FLOAT_EQ(3.0f, g.light.Elec);
  // A missing efficacy used as a divisor would show here as infinity or not-a-number.
  EXPECT_TRUE(std::isfinite(g.light.Intensity));
}

// With watts as the given value, a new lamp type keeps the 10 watts and recomputes the lumens at
// 17 per watt, giving 170. In the simple method the same field edits SimpleIntensity and leaves
// the lumens alone.
TEST(LightSheets, LampTypeKeepsWattsAndSimpleMethodEditsItsOwnOutput) {
  Fixture f;
  f.light.BrightnessType = 1;
  f.light.Elec = 10.0f;
  ovw::script_choose(1174, u"Incandescent");
  ok();
  EXPECT_EQ(1, ov_point_light(&f.document, nullptr, &f.light));
  EXPECT_EQ(1, f.light.LampType);
  EXPECT_FLOAT_EQ(170.0f, f.light.Flux);
  EXPECT_FLOAT_EQ(10.0f, f.light.Elec);

  Fixture s;
  s.document.render_method = 2;
  // Starts as the opposite of the expected answer, so the test also fails if the look does not
  // run.
  bool combo_shown = true;
  ovw::script_look([&](HWND sheet) { combo_shown = IsWindowVisible(GetDlgItem(page_of(sheet), 1171)); });
  ovw::script_type(1225, u"9");
  ok();
  EXPECT_EQ(1, ov_point_light(&s.document, nullptr, &s.light));
  EXPECT_FALSE(combo_shown);
  // The typed 9 is held to the upper limit of 4.
  EXPECT_FLOAT_EQ(4.0f, s.light.SimpleIntensity);
  EXPECT_FLOAT_EQ(1000.0f, s.light.Flux);
}

// ---- Spot ----------------------------------------------------------------------------------------------
TEST(LightSheets, SpotAnglesFollowTheFullAngleAndTheAxesTheTarget) {
  Fixture f;
  // Location and target coincide, so there is no direction to aim along. The fixture's axis was
  // (0, 0, 1), so zeros afterwards show that the sheet did write it.
  f.light.Location[0] = 1;
  f.light.Target[0] = 1;
  ovw::script_type(1228, u"60");
  ok();
  EXPECT_EQ(1, ov_spot_light(&f.document, nullptr, &f.light));
  // The field takes the full cone: 60 degrees typed is stored as a half angle of 30.
  EXPECT_NEAR(kPi / 6, f.light.Beam, 1e-6);
  EXPECT_NEAR(f.light.Flux * f.light.MaxCdPerLm, f.light.Intensity, 1e-3);
  // Target on the location: the z axis stays zero.
  for (double c : f.light.AxisZ) EXPECT_EQ(0.0, c);

  Fixture g;
  g.light.Target[2] = -4;
  ok();
  EXPECT_EQ(1, ov_spot_light(&g.document, nullptr, &g.light));
  // The target 4 below the location gives a unit vector, not the raw offset of -4; the x axis must
  // be rebuilt square to it.
  EXPECT_EQ(-1.0, g.light.AxisZ[2]);
  EXPECT_NEAR(0.0, g.light.AxisX[0] * g.light.AxisZ[0] + g.light.AxisX[1] * g.light.AxisZ[1] +
                       g.light.AxisX[2] * g.light.AxisZ[2], 1e-12);
}

// ---- Distant -------------------------------------------------------------------------------------------
TEST(LightSheets, DistantOutputShowsIlluminanceAndDialsSetTheAngles) {
  Fixture f;
  f.light.Rheostat = 0.5f;
  std::u16string lux, fc, after_lux;
  f.look(1470, &lux);
  f.look(1471, &fc);
  ovw::script_type(1225, u"1");
  // The illuminance is refreshed when the output field is left, so the click elsewhere must come
  // before the next look.
  leave_for(1018);
  f.look(1470, &after_lux);
  ovw::script_type(1023, u"90");
  ok();
  EXPECT_EQ(1, ov_distant_light(&f.document, nullptr, &f.light));
  // Half output gives a sixteenth of the full 100000 lux, the fourth power of 0.5. Foot-candles
  // are the lux divided by 10.764.
  EXPECT_EQ(u"6250.00 lx", lux);
  EXPECT_EQ(u"580.64 fc", fc);
  EXPECT_EQ(u"100000.00 lx", after_lux);
  EXPECT_NEAR(kPi / 2, f.light.Azimuth, 1e-9);
}

// A click in a dial points the angle at the cursor, seen from the dial's centre; the angle's field
// follows. Points at the dial's edges and corner give whole angles.
TEST(LightSheets, DialClicksPointTheDistantLightAtTheCursor) {
  // The values are used as indexes into the points array below, so both must keep the same order.
  enum Where { Left, Top, Right, Bottom, TopLeft };
  const struct {
    int dial;
    Where at;
    double degrees;
    const char16_t* shown;
  } cases[] = {{1111, Right, 90, u"90.00"},  {1111, Top, 0, u"0.00"},      {1111, Left, -90, u"-90.00"},
               {1111, Bottom, 180, u"180.00"}, {1112, TopLeft, 45, u"45.00"}, {1112, Top, 90, u"90.00"},
               {1112, Left, 0, u"0.00"}};
  for (const auto& c : cases) {
    Fixture f;
    f.light.Azimuth = 0.3;
    f.light.Altitude = 0.3;
    std::u16string shown;
    const int field = c.dial == 1111 ? 1023 : 1024;
    // The dial's size is known only once the sheet is open, so the click is worked out and queued
    // from inside this step, followed by the look at the field and the OK.
    ovw::script_look([&](HWND sheet) {
      RECT r;
      GetClientRect(GetDlgItem(page_of(sheet), c.dial), &r);
      const int w = r.right / 2, h = r.bottom / 2;
      // The last pixel inside the dial is one less than its width or height; a click on the width
      // itself would fall outside.
      const POINT points[] = {{0, h}, {w, 0}, {r.right - 1, h}, {w, r.bottom - 1}, {0, 0}};
      const POINT p = points[c.at];
      ovw::script_pointer_click(ovw::at_control(c.dial, p.x, p.y));
      ovw::script_look([&](HWND s) { shown = dialog_text(page_of(s), field); });
      ok();
    });
    EXPECT_EQ(1, ov_distant_light(&f.document, nullptr, &f.light)) << c.dial << " " << c.at;
    const double angle = c.dial == 1111 ? f.light.Azimuth : f.light.Altitude;
    EXPECT_NEAR(c.degrees * kPi / 180, angle, 1e-12) << c.dial << " " << c.at;
    // The starting 0.3 is compared exactly, so the untouched angle must not even make a round trip
    // through its text field.
    EXPECT_EQ(0.3, c.dial == 1111 ? f.light.Altitude : f.light.Azimuth) << "the other angle stays";
    EXPECT_EQ(c.shown, shown) << c.dial << " " << c.at;
  }
}

// ---- Color page ----------------------------------------------------------------------------------------
TEST(LightSheets, PresetsSetTheLampColourAndFollowIt) {
  Fixture f;
  LRESULT typed = -1, custom = -1;
  // The tab is found by its full text, and the trailing spaces are part of it.
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Color      ");
  ovw::script_choose(1175, u"Balanced");
  ovw::script_type(1176, u"4100");
  // A typed temperature is matched against the presets when its field loses the focus: 4100
  // selects entry 3, 3500 entry 2, and 3600 matches none and selects entry 0.
  leave_for(1222);
  ovw::script_look([&](HWND sheet) { typed = SendDlgItemMessageW(page_of(sheet), 1175, LB_GETCURSEL, 0, 0); });
  ovw::script_type(1176, u"3600");
  leave_for(1222);
  ovw::script_look([&](HWND sheet) { custom = SendDlgItemMessageW(page_of(sheet), 1175, LB_GETCURSEL, 0, 0); });
  ovw::script_type(1176, u"3500");
  leave_for(1222);
  LRESULT balanced = -1;
  ovw::script_look([&](HWND sheet) { balanced = SendDlgItemMessageW(page_of(sheet), 1175, LB_GETCURSEL, 0, 0); });
  ok();
  EXPECT_EQ(1, ov_point_light(&f.document, nullptr, &f.light));
  EXPECT_EQ(3, typed);  // Cool
  EXPECT_EQ(0, custom);
  EXPECT_EQ(2, balanced);
  EXPECT_FLOAT_EQ(3500.0f, f.light.LampColor);

  // The other way round: choosing a preset writes its temperature, and the list must keep that
  // entry selected afterwards.
  Fixture g;
  LRESULT shown = -1;
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Color      ");
  ovw::script_choose(1175, u"Balanced");
  ovw::script_look([&](HWND sheet) { shown = SendDlgItemMessageW(page_of(sheet), 1175, LB_GETCURSEL, 0, 0); });
  ok();
  EXPECT_EQ(1, ov_spot_light(&g.document, nullptr, &g.light));
  EXPECT_EQ(2, shown);
  EXPECT_FLOAT_EQ(3500.0f, g.light.LampColor);
}

// A picker that offers two colours on its way and then is cancelled or accepted.
int g_picker_answer = 0;
// Reports 0.25 and then 0.5 through the callback, as a live picker does while the mouse moves, and
// only then returns accepted or cancelled.
int picker(HWND, _OV3_COLOR_REQUEST* request) {
  for (float v : {0.25f, 0.5f}) {
    for (float& c : request->rgb) c = v;
    request->callback(request->user_data, request);
  }
  return g_picker_answer;
}

// The light takes the colours while they are being picked, so after a cancel the sheet has to put
// back the 1.0 it started with. After an accept the last reported colour, 0.5, stays.
TEST(LightSheets, FilterPickerWritesWhilePickingAndRestoresOnCancel) {
  ov_install_color_picker(picker);
  for (int answer : {0, 1}) {
    Fixture f;
    g_picker_answer = answer;
    ovw::script_choose(IDC_PROPSHEET_TAB, u"Color      ");
    ovw::script_click(1224);
    ok();
    EXPECT_EQ(1, ov_point_light(&f.document, nullptr, &f.light));
    EXPECT_FLOAT_EQ(answer ? 0.5f : 1.0f, f.light.Color[1]) << answer;
  }
  // The picker is a global setting, so it is removed before other tests open the page.
  ov_install_color_picker(nullptr);
}

// ---- Picks ---------------------------------------------------------------------------------------------
int g_hook_kind = 0;
bool g_hook_sheet_hidden = false;
// Takes the place of a pick in the drawing. It notes which kind was asked for and whether the
// sheet had hidden itself, then moves the point it was given by 5, so the result also shows that
// the current value was passed in.
int hook(int kind, HWND page, double* point) {
  g_hook_kind = kind;
  g_hook_sheet_hidden = !IsWindowVisible(GetParent(page));
  point[0] += 5;
  return 1;
}

double g_host_point[3];
std::u16string g_host_prompt;
// Writes the point even when it reports a cancelled pick with 0, so the sheet must go by the
// return value and not by the point.
int host_pick(const WCHAR* prompt, double* point, int, double) {
  g_host_prompt = prompt;
  std::memcpy(point, g_host_point, sizeof g_host_point);
  return g_host_point[0] != 0;
}

// Three cases: a hook with the pick buttons turned off, the host's pick accepted and then
// cancelled, and the buttons turned off without a hook. Each has its own fixture, whose destructor
// resets the hook and the button setting.
TEST(LightSheets, PicksGoThroughTheHookOrTheHostAndAreHiddenOnRequest) {
  {
    Fixture f;
    ov_set_pick_light_points(hook);
    ov_no_pick_button(1);
    bool location_shown = false, beam_shown = true;
    ovw::script_look([&](HWND sheet) {
      location_shown = IsWindowVisible(GetDlgItem(page_of(sheet), 1158));
      beam_shown = IsWindowVisible(GetDlgItem(page_of(sheet), 1160));
    });
    ovw::script_click(1159);
    ok();
    EXPECT_EQ(1, ov_spot_light(&f.document, nullptr, &f.light));
    EXPECT_TRUE(location_shown);
    EXPECT_FALSE(beam_shown);
    // The target button passes kind 2.
    EXPECT_EQ(2, g_hook_kind);
    EXPECT_TRUE(g_hook_sheet_hidden);
    EXPECT_EQ(5.0, f.light.Target[0]);
  }
  auto kept = ov_host.control_pickpoint_ht;
  ov_host.control_pickpoint_ht = host_pick;
  for (double x : {7.0, 0.0}) {  // 0: the pick is cancelled
    Fixture f;
    f.light.Location[0] = 2;
    g_host_point[0] = x;
    std::u16string shown;
    ovw::script_click(1157);
    f.look(1019, &shown);
    ok();
    EXPECT_EQ(1, ov_point_light(&f.document, nullptr, &f.light));
    EXPECT_EQ(u"Pick the light's location:", g_host_prompt);
    // A cancelled pick leaves the 2 that was there, although host_pick wrote a 0 into the point.
    EXPECT_EQ(x ? 7.0 : 2.0, f.light.Location[0]);
    EXPECT_EQ(x ? u"7.0000" : u"2.0000", shown.substr(0, 6));
  }
  // The host table is global, so the real pick function goes back before the last case.
  ov_host.control_pickpoint_ht = kept;
  {
    Fixture f;
    ov_no_pick_button(1);
    bool shown = true;
    ovw::script_look([&](HWND sheet) { shown = IsWindowVisible(GetDlgItem(page_of(sheet), 1157)); });
    ok();
    EXPECT_EQ(1, ov_rectangular_light(&f.document, nullptr, &f.light));
    EXPECT_FALSE(shown);
  }
}

// ---- Rotation ------------------------------------------------------------------------------------------
TEST(LightSheets, RotationTurnsTheAxesAboutZAndCancelKeepsThem) {
  Fixture f;
  ovw::script_type(1209, u"90");
  ok();
  EXPECT_EQ(1, ov_rectangular_light(&f.document, nullptr, &f.light));
  double frame[3][3], angle = 0;
  ov_decompose_light_matrix(&f.light, frame, &angle);
  Fixture g;
  // This fixture has the same starting axes as the first, so its angle is what the turned light
  // had before.
  double before[3][3], before_angle = 0;
  ov_decompose_light_matrix(&g.light, before, &before_angle);
  // The reference frame need not line up with AxisX, so the two angles are compared with each
  // other and not with 90 degrees.
  EXPECT_NEAR(before_angle + kPi / 2, angle, 1e-9);
  EXPECT_NEAR(0.0, f.light.AxisX[2], 1e-12);
  EXPECT_EQ(1.0, f.light.AxisZ[2]);

  cancel();
  EXPECT_EQ(0, ov_linear_light(&g.document, nullptr, &g.light));
  EXPECT_NEAR(1.0, g.light.AxisX[0], 1e-12);
}

// ---- Luminaire -----------------------------------------------------------------------------------------
TEST(LightSheets, LuminairePageShowsWhatItsFlagsSay) {
  const struct {
    int flags;
    const char16_t* material;
    bool library_button, material_shown, target_shown;
    const char16_t* luminaire_text;
    const char16_t* material_text;
  } cases[] = {
      {0, u"", true, false, false, u"USER\\Lamps\\A", u""},
      {0x40 | 0x200, u"", false, true, false, u"Built-in luminaire", u"No material"},
      {0x100 | 0x200, u"Chrome", true, true, true, u"USER\\Lamps\\A", u"METALS\\Chrome"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.light.Flags |= c.flags;
    u16cpy(f.whole.LuminaireKey, u"Lamps\\A");
    u16cpy(f.whole.LuminaireLibrary, u"USER");
    u16cpy(f.whole.MaterialName, c.material);
    u16cpy(f.whole.MaterialLibrary, u"METALS");
    bool library = false, material = false, target = false, rotation = false;
    std::u16string luminaire_text, material_text;
    ovw::script_look([&](HWND sheet) {
      HWND p = page_of(sheet);
      library = IsWindowVisible(GetDlgItem(p, 1104));
      material = IsWindowVisible(GetDlgItem(p, 1264)) && IsWindowVisible(GetDlgItem(p, 1241));
      target = IsWindowVisible(GetDlgItem(p, 1020)) && IsWindowVisible(GetDlgItem(p, 1159));
      rotation = IsWindowVisible(GetDlgItem(p, 1209));
      luminaire_text = dialog_text(p, 1273);
      // The text is read only when the controls are visible, so a hidden material leaves the empty
      // string the first case expects.
      if (material) material_text = dialog_text(p, 1241);
    });
    cancel();
    EXPECT_EQ(0, ov_luminaire(&f.document, nullptr, &f.light)) << c.flags;
    EXPECT_EQ(c.library_button, library) << c.flags;
    EXPECT_EQ(c.material_shown, material) << c.flags;
    EXPECT_EQ(c.target_shown, target) << c.flags;
    // A luminaire is either aimed at a target or turned by an angle, so exactly one of the two
    // groups is visible.
    EXPECT_EQ(!c.target_shown, rotation) << c.flags;
    EXPECT_EQ(c.luminaire_text, luminaire_text) << c.flags;
    EXPECT_EQ(c.material_text, material_text) << c.flags;
  }
}

int brass(void*, HWND, WCHAR* name, WCHAR* library) {
  u16cpy(name, u"Brass");
  u16cpy(library, u"METALS");
  return 1;
}

// Flag 0x400 records that the name follows the luminaire's key. The sheet sets it while the name
// is left alone and clears it once a name is typed.
TEST(LightSheets, LuminaireNameFollowsItsKeyUntilEditedAndKeepsMaterialDimmerAndTurn) {
  ov_install_material_browser(brass);
  Fixture f;
  f.light.Flags |= 0x200;
  u16cpy(f.whole.LuminaireKey, u"Lamps\\A");
  u16cpy(f.whole.LuminaireLibrary, u"USER");
  std::u16string name, material;
  f.look(1018, &name);
  ovw::script_click(1264);
  f.look(1241, &material);
  ovw::script_type(1274, u"5");  // the dimmer stops at 2
  leave_for(1018);
  ovw::script_type(1209, u"90");
  ok();
  EXPECT_EQ(1, ov_luminaire(&f.document, nullptr, &f.light));
  ov_install_material_browser(nullptr);
  EXPECT_EQ(u"Lamps\\A", name);
  EXPECT_EQ(u"Lamps\\A", std::u16string(f.light.Name));
  EXPECT_NE(0, f.light.Flags & 0x400);
  EXPECT_EQ(u"METALS\\Brass", material);
  EXPECT_EQ(u"Brass", std::u16string(f.whole.MaterialName));
  EXPECT_EQ(u"METALS", std::u16string(f.whole.MaterialLibrary));
  EXPECT_FLOAT_EQ(2.0f, f.light.Rheostat);
  // A quarter turn takes the x axis from (1, 0, 0) to (0, 1, 0).
  EXPECT_NEAR(1.0, f.light.AxisX[1], 1e-12) << "turned a quarter about z";

  // Aimed at a target: the target is edited and the axes stay; a name typed stops following.
  Fixture g;
  g.light.Flags |= 0x100;
  u16cpy(g.whole.LuminaireKey, u"Lamps\\A");
  ovw::script_type(1018, u"Desk lamp");
  ovw::script_type(1020, u"4");
  ok();
  EXPECT_EQ(1, ov_luminaire(&g.document, nullptr, &g.light));
  EXPECT_EQ(u"Desk lamp", std::u16string(g.light.Name));
  EXPECT_EQ(0, g.light.Flags & 0x400);
  EXPECT_EQ(4.0, g.light.Target[0]);
  // Unlike on the spot sheet, a new target at x = 4 does not rebuild the axes here.
  EXPECT_EQ(1.0, g.light.AxisX[0]);
}

// ---- Goniometric ---------------------------------------------------------------------------------------
std::u16string ies_file(const std::string& name, const std::string& text) {
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // its Windows path is given out.
  std::ofstream(ov_test::sandbox(name), std::ios::binary) << text;
  return ovw_windows_path(ov_test::sandbox(name));
}

// Covers a good file with its output taken over, a good file with the light's lumens kept, and a
// damaged file. The expected numbers come from reading the same good file directly, so the test
// does not repeat the reader's arithmetic.
TEST(LightSheets, GoniometryFileSetsItsOutputAndADamagedOneChangesNothing) {
  // 1000 lamp lumens, candela x1: largest value 200.
  const std::u16string good = ies_file("sheet.ies",
                                       "IESNA:LM-63-1995\nTILT=NONE\n1 1000 1.0 3 2 1 1 0.5 0.5 0.1\n1.0 1.0 100\n"
                                       "0 45 90\n0 90\n200 150 20\n100 80 10\n");
  // The text breaks off within the numbers that precede the angles, so there is no table to read.
  const std::u16string bad = ies_file("damaged.ies", "IESNA:LM-63-1995\nTILT=NONE\n1 1000 1.0 3 2 1 1 0.5\n");
  _OV3_GONIOMETRY* expected = ov_new_goniometry();
  ASSERT_EQ(1, ov_read_ies_file(good.c_str(), expected));

  Fixture f;
  f.light.Type = OV3_LIGHT_SPHERICAL;
  ovw::script_file_answer(good);
  ovw::script_click(118);
  ok();
  EXPECT_EQ(1, ov_goniometric_light(&f.document, nullptr, &f.light));
  ASSERT_NE(nullptr, f.light.Goniometry);
  EXPECT_FLOAT_EQ(expected->lumens, f.light.Flux);
  EXPECT_FLOAT_EQ(expected->max_candela, f.light.Intensity);
  EXPECT_EQ(u"sheet.ies", std::u16string(f.light.GoniometryName));

  // Unchecking the box keeps the light's lumens and scales the candela to them.
  Fixture u;
  u.light.Type = OV3_LIGHT_SPHERICAL;
  // The box starts checked, which takes both lumens and candela from the file; this click must
  // come before the file is chosen.
  ovw::script_click(1096);
  ovw::script_file_answer(good);
  ovw::script_click(118);
  ok();
  EXPECT_EQ(1, ov_goniometric_light(&u.document, nullptr, &u.light));
  EXPECT_FLOAT_EQ(1000.0f, u.light.Flux);
  // The light keeps 1000 lumens, so the file's largest candela is scaled by 1000 over the file's
  // own lumens.
  EXPECT_NEAR(expected->max_candela * 1000.0 / expected->lumens, u.light.Intensity, 1e-2);

  Fixture d;
  d.light.Type = OV3_LIGHT_SPHERICAL;
  _OV3_GONIOMETRY* kept = ov_new_goniometry();
  ov_read_ies_file(good.c_str(), kept);
  // The light owns this table from here on, and the fixture frees it.
  d.light.Goniometry = kept;
  lstrcpynW(d.light.GoniometryName, u"kept.ies", 260);
  ovw::msgbox_clear();
  ovw::script_file_answer(bad);
  ovw::script_click(118);
  std::u16string file;
  d.look(1226, &file);
  ok();
  EXPECT_EQ(1, ov_goniometric_light(&d.document, nullptr, &d.light));
  // The same pointer, not just equal contents: the damaged file must be read aside and thrown away
  // before the light's table is touched.
  EXPECT_EQ(kept, d.light.Goniometry);
  EXPECT_EQ(u"kept.ies", std::u16string(d.light.GoniometryName));
  EXPECT_EQ(u"kept.ies", file);
  EXPECT_FLOAT_EQ(1000.0f, d.light.Flux);
  ASSERT_EQ(1u, ovw::msgbox_log().size());
  EXPECT_EQ(u"Goniometry File", ovw::msgbox_log()[0].caption);
  ov_free_goniometry(expected);
}

// ---- Window and special pages ---------------------------------------------------------------------------
TEST(LightSheets, InvisibleBoxClearsVisibilityAndHidesLuminance) {
  Fixture f;
  // Both start as the opposite of what is expected, so a look that does not run cannot pass.
  bool luminance_shown[2] = {false, true};
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Special    ");
  ovw::script_look([&](HWND sheet) { luminance_shown[0] = IsWindowVisible(GetDlgItem(page_of(sheet), 1271)); });
  ovw::script_click(1284);
  ovw::script_look([&](HWND sheet) { luminance_shown[1] = IsWindowVisible(GetDlgItem(page_of(sheet), 1271)); });
  ovw::script_click(1548);
  ok();
  EXPECT_EQ(1, ov_point_light(&f.document, nullptr, &f.light));
  EXPECT_TRUE(luminance_shown[0]);
  EXPECT_FALSE(luminance_shown[1]);
  EXPECT_EQ(0, f.light.Flags & OV3_LIGHT_VISIBLE);
  EXPECT_NE(0, f.light.Flags & OV3_LIGHT_NO_HIGHLIGHT);

  Fixture w;
  bool box_shown = true;
  ovw::script_look([&](HWND sheet) { box_shown = IsWindowVisible(GetDlgItem(page_of(sheet), 1284)); });
  ovw::script_type(1226, u"2");
  ok();
  EXPECT_EQ(1, ov_window_light(&w.document, nullptr, &w.light));
  EXPECT_FALSE(box_shown);
  // The typed 2 is held to 0.999, just below fully obstructed.
  EXPECT_FLOAT_EQ(0.999f, w.light.Obstructed);
}

// ---- Ambient lighting ----------------------------------------------------------------------------------
TEST(AmbientLighting, WritesOnOkOnly) {
  // There is no fixture in this test, so the dialog resources are set up here and the script is
  // cleared before each case.
  use_core_resources();
  struct Case {
    const char* how;
    std::function<void()> close;
    int result;
  };
  const Case cases[] = {{"OK", [] { ok(); }, 1},
                        {"command 3",
                         [] {
                           ovw::script_pointer_click(ovw::at_control(1184, 3, 3));  // the last value is taken
                           // Posted and not sent, so this step returns before the dialog acts on
                           // the command that closes it.
                           ovw::script_look([](HWND d) { PostMessageW(d, WM_COMMAND, 3, 0); });
                         },
                         1},
                        {"Cancel", [] { cancel(); }, 0},
                        {"Escape", [] { ovw::script_key(VK_ESCAPE); }, 0}};
  for (const Case& c : cases) {
    ovw::script_clear();
    _OV3_DOCUMENT doc{};
    doc.raytrace_ambient = 0.5;
    doc.rad_ambient_factor = 1.0;
    doc.radiosity_ambient = 0.25;
    ovw::script_type(1184, u"1.5");
    // Above the limit: on OK the factor is stored as 5. The other two typed values are in range
    // and stored as they are.
    ovw::script_type(1291, u"9");
    ovw::script_type(1186, u"0.125");
    c.close();
    EXPECT_EQ(c.result, ov_ambient_lighting(nullptr, &doc)) << c.how;
    // Typed and starting values are exact in binary, so plain equality is enough to tell a written
    // value from an untouched one.
    EXPECT_EQ(c.result ? 1.5 : 0.5, doc.raytrace_ambient) << c.how;
    EXPECT_EQ(c.result ? 5.0 : 1.0, doc.rad_ambient_factor) << c.how;
    EXPECT_EQ(c.result ? 0.125 : 0.25, doc.radiosity_ambient) << c.how;
    EXPECT_EQ(0u, ovw::script_pending()) << c.how;
  }
}

}  // namespace

namespace {

// Every page of every sheet as a person sees it: texts fit their controls and no key is left.
TEST(LightSheets, EveryPageShowsItsTextsWhole) {
  using Sheet = int (*)(_OV3_DOCUMENT*, HWND, _OV3_LIGHT*);
  const struct {
    const char* name;
    Sheet sheet;
    std::vector<std::u16string> tabs;
  } sheets[] = {{"spot", ov_spot_light, {u"Color      ", u"Special    "}},
                {"point", ov_point_light, {u"Color      ", u"Special    "}},
                {"distant", ov_distant_light, {u"Color      "}},
                {"window", ov_window_light, {}},
                {"rectangular", ov_rectangular_light, {u"Color      ", u"Special    "}},
                {"linear", ov_linear_light, {u"Color      ", u"Special    "}},
                {"goniometric", ov_goniometric_light, {u"Color      ", u"Special    "}},
                {"luminaire", ov_luminaire, {u"Color      "}}};
  for (const auto& s : sheets) {
    Fixture f;
    const std::string png = std::string(ov_test_sandbox()) + "/light_" + s.name;
    // Adds up what the checks report, so that a run in which they found nothing to look at cannot
    // pass.
    int looked = 0;
    ovw::script_look([&](HWND sheet) { looked += check_dialog_look(page_of(sheet), png + "_general.png"); });
    for (const auto& tab : s.tabs) {
      // The tab has to change first, because the look that follows asks for the page current at
      // that moment. An empty tab list means that only the opening page is checked.
      ovw::script_choose(IDC_PROPSHEET_TAB, tab);
      ovw::script_look([&](HWND sheet) { looked += check_dialog_look(page_of(sheet), png + "_page.png"); });
    }
    cancel();
    EXPECT_EQ(0, s.sheet(&f.document, nullptr, &f.light)) << s.name;
    EXPECT_GT(looked, 3) << s.name;
  }
}

}  // namespace

namespace {

// The support folder is a global buffer, so it is saved, pointed at a known place and restored.
TEST(LightSheets, WindowNameHelpComesFromTheSupportFolder) {
  Fixture f;
  WCHAR kept[OV3_DIR_CHARS];
  lstrcpynW(kept, ov_support_dir, OV3_DIR_CHARS);
  lstrcpynW(ov_support_dir, u"C:\\Support\\", OV3_DIR_CHARS);
  ovw::help_requests_clear();
  // Typing puts the focus in the name field, so F1 asks for help on that control.
  ovw::script_type(1018, u"Opening");
  ovw::script_key(VK_F1);
  cancel();
  EXPECT_EQ(0, ov_window_light(&f.document, nullptr, &f.light));
  // Restored before the assertions, because a failed ASSERT leaves the function at once and would
  // skip it.
  lstrcpynW(ov_support_dir, kept, OV3_DIR_CHARS);
  const auto requests = ovw::help_requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ(u"C:\\Support\\Orvista.hlp", requests[0].file);
  EXPECT_EQ(UINT(HELP_CONTEXTPOPUP), requests[0].command);
  EXPECT_EQ(23u, requests[0].data);
}

}  // namespace
