// The render settings' small dialogs as a person meets them over the shipped drawing open in the
// CAD stand-in with the application started: the advanced settings, the drawing's ambient light,
// the daylight-mode question and the question before a radiosity run over a solution.
#include <acdocman.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4AdvancedRenderSettingsDLG.h>
#include <browser2/OV4AmbientDlg.h>
#include <browser2/OV4DaylightModeDlg.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4RadiosityExistsDlg.h>
#include <browser2/OV4RaytraceSettingsDlg.h>
#include <browser2/OV4SchemeFileParsing.h>
#include <browser2/OV4View.h>
#include <browser2/browser2Commands.h>
#include <nkt/registry.h>
#include <nkt/color_button.h>

#include "dialog_look.h"
#include "ov3objects/document.h"
#include "ov4_fixture.h"
#include "ov_test_programs.h"
#include "scene_fixture.h"
#include "started_drawing.h"
#include "sky_dome_light.h"

#include <win32/commctrl.h>
#include <win32/messagebox.h>
#include <win32/prsht.h>
#include <win32/user_script.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<std::pair<int, std::u16string>> strings() {
  std::vector<std::pair<int, std::u16string>> table = {
      {14, u"Orvista"},       {345, u"Default"}, {6005, u"Choose whether the scene is an interior or an exterior."},
      {30000, u"Render Settings"}, {30001, u"Main"},   {30002, u"Quality"}, {30006, u"None"},
      {1570, u"Metres"},      {1571, u"Millimetres"}, {1572, u"Centimetres"}, {1573, u"Inches"}, {1574, u"Feet"},
      {1595, u"Perspective"}, {1596, u"Parallel"}, {1597, u"Two-point perspective"}, {1598, u"Cylindrical panorama"},
      {1599, u"Spherical panorama"}, {1600, u"Angular map"}, {30020, u"Drawing window size"}, {30021, u"Custom"}};
  for (int i = 0; i < 17; ++i) {
    const auto& size = COV4RaytraceSettingsMain::kFixedSizes[i];
    const std::string text = std::to_string(size[0]) + " x " + std::to_string(size[1]);
    table.emplace_back(30022 + i, std::u16string(text.begin(), text.end()));
  }
  for (int i = 0; i <= 10; ++i) table.emplace_back(30049 + i, i == 0 ? u"Stored height" : u"Viewport size");
  const char16_t* dpi[] = {u"72", u"100", u"150", u"200", u"300", u"600"};
  for (int i = 0; i < 6; ++i) table.emplace_back(30070 + i, dpi[i]);
  return table;
}


std::u16string text_of(HWND dialog, int id) {
  WCHAR text[128] = {};
  GetDlgItemTextW(dialog, id, text, 128);
  return text;
}

std::vector<bool> enabled(HWND dialog, std::initializer_list<int> ids) {
  std::vector<bool> out;
  for (int id : ids) out.push_back(IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE);
  return out;
}

// Types into a field and leaves it with Tab, as a person does.
void enter(int id, const std::u16string& text) {
  ovw::script_type(id, text);
  ovw::script_key(VK_TAB);
}

// Looks at the dialog as it opens: its picture is saved and no caption is clipped.
void look_at(const char* name) {
  ovw::script_look([name](HWND dialog) {
    EXPECT_EQ(ov4test::clipped_texts(dialog), std::vector<std::u16string>{}) << name;
    EXPECT_TRUE(ovw::save_png(dialog, ov4test::png_path(name)));
  });
}

class RenderDialogs : public ov4test::StartedDrawing {
 protected:
  void SetUp() override {
    COV4DocumentStorage::rxInit();
    acrxBuildClassHierarchy();
    open_started(scenetest::sample_drawing("box-on-floor.dxf"), strings());
    if (HasFatalFailure()) return;
    localized.emplace(true);
  }
  void TearDown() override {
    localized.reset();
    ovw::script_clear();
    ovw::msgbox_clear();
    app.reset();
    scenetest::SceneObjects::TearDown();
  }
  std::optional<COV4ResourceOverride> localized;
};

constexpr int kReflectionControls[] = {8134, 8135, 2212, 8129};
constexpr int kRefractionControls[] = {8136, 8137, 2213, 8131};

// Each blurry kind's fields are open exactly while its box is checked, at once when it is clicked;
// OK gives back what was typed and keeps what was not touched.
TEST_F(RenderDialogs, AdvancedSettingsOpenTheFieldsOfEachBlurryKindWithItsBox) {
  std::vector<bool> before, after;
  look_at("advanced_render_settings");
  ovw::script_look([&](HWND d) {
    for (int id : kReflectionControls) before.push_back(IsWindowEnabled(GetDlgItem(d, id)) != FALSE);
    for (int id : kRefractionControls) before.push_back(IsWindowEnabled(GetDlgItem(d, id)) != FALSE);
  });
  ovw::script_click(COV4AdvancedRenderSettingsDLG::kBlurryReflections);
  ovw::script_click(COV4AdvancedRenderSettingsDLG::kBlurryRefractions);
  ovw::script_look([&](HWND d) {
    for (int id : kReflectionControls) after.push_back(IsWindowEnabled(GetDlgItem(d, id)) != FALSE);
    for (int id : kRefractionControls) after.push_back(IsWindowEnabled(GetDlgItem(d, id)) != FALSE);
  });
  ovw::script_click(IDCANCEL);
  COV4AdvancedRenderSettingsDLG dialog;
  dialog.m_bBlurryRefractions = TRUE;
  dialog.m_dRefractionJitter = 0.3;
  dialog.m_iRefractionSamples = 5;
  ASSERT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(before, (std::vector<bool>{false, false, false, false, true, true, true, true}));
  EXPECT_EQ(after, (std::vector<bool>{true, true, true, true, false, false, false, false}));

  // The values typed come back on OK; the ones not touched are those given.
  COV4AdvancedRenderSettingsDLG confirmed;
  confirmed.m_bBlurryRefractions = TRUE;
  confirmed.m_dRefractionJitter = 0.3;
  confirmed.m_iRefractionSamples = 5;
  ovw::script_click(COV4AdvancedRenderSettingsDLG::kBlurryReflections);
  enter(COV4AdvancedRenderSettingsDLG::kReflectionSamples, u"7");
  enter(COV4AdvancedRenderSettingsDLG::kReflectionJitter, u"0.4");
  ovw::script_click(COV4AdvancedRenderSettingsDLG::kCaustics);
  ovw::script_click(IDOK);
  ASSERT_EQ(confirmed.DoModal(), IDOK);
  EXPECT_EQ(confirmed.m_bBlurryReflections, TRUE);
  EXPECT_EQ(confirmed.m_iReflectionSamples, 7);
  EXPECT_DOUBLE_EQ(confirmed.m_dReflectionJitter, 0.4);
  EXPECT_EQ(confirmed.m_bCaustics, FALSE);
  EXPECT_DOUBLE_EQ(confirmed.m_dRefractionJitter, 0.3);
  EXPECT_EQ(confirmed.m_iRefractionSamples, 5);
}

// The levels show in percent with two decimals and the colour as bytes; an unchanged OK writes the
// colour back as its bytes over 255, and the ray-trace level also while a dome light keeps its
// field disabled.
TEST_F(RenderDialogs, AmbientShowsPercentAndTheColourAsBytes) {
  rdoc->SetRaytraceAmbient(0.25f);
  rdoc->SetRadiosityAmbient(0.5);
  rdoc->SetAmbientForSimpleRaytracing(0.1f);
  const float colour[3] = {1.0f, 0.5f, 0.0f};
  rdoc->SetAmbientColorForSimpleRaytracing(colour);
  std::vector<std::u16string> texts;
  COLORREF shown = 0;
  bool raytraceOpen = false;
  look_at("ambient");
  ovw::script_look([&](HWND d) {
    for (int id : {8095, 2212, 2213}) texts.push_back(text_of(d, id));
    auto* button = dynamic_cast<CNKTColorButton*>(CWnd::FromHandlePermanent(GetDlgItem(d, COV4AmbientDlg::kColor)));
    ASSERT_NE(button, nullptr);
    shown = button->GetColor();
    raytraceOpen = IsWindowEnabled(GetDlgItem(d, COV4AmbientDlg::kRaytraceAmbient)) != FALSE;
  });
  ovw::script_click(IDOK);
  ASSERT_EQ(COV4AmbientDlg().DoModal(), IDOK);
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"25.00%", u"50.00%", u"10.00%"}));
  EXPECT_EQ(GetRValue(shown), 255);
  EXPECT_EQ(GetGValue(shown), 127);
  EXPECT_EQ(GetBValue(shown), 0);
  EXPECT_TRUE(raytraceOpen);
  float back[3] = {};
  rdoc->AmbientColorForSimpleRaytracing(back);
  EXPECT_FLOAT_EQ(back[0], 1.0f);
  EXPECT_FLOAT_EQ(back[1], 127.0f / 255.0f);
  EXPECT_FLOAT_EQ(back[2], 0.0f);
  EXPECT_FLOAT_EQ(rdoc->RaytraceAmbient(), 0.25f);

  // Under a dome light the field is closed, yet what it holds is written; Cancel writes nothing.
  ov4test::light_as_sky_dome(drawing);
  ASSERT_TRUE(rdoc->IsDomeSourcePresent(drawing));
  rdoc->SetRaytraceAmbient(0.3f);
  ovw::script_look([&](HWND d) { raytraceOpen = IsWindowEnabled(GetDlgItem(d, COV4AmbientDlg::kRaytraceAmbient)) != FALSE; });
  enter(COV4AmbientDlg::kSimpleAmbient, u"40");
  ovw::script_click(IDCANCEL);
  ASSERT_EQ(COV4AmbientDlg().DoModal(), IDCANCEL);
  EXPECT_FALSE(raytraceOpen);
  EXPECT_FLOAT_EQ(rdoc->AmbientForSimpleRaytracing(), 0.1f);
  rdoc->SetRaytraceAmbient(0.0f);
  ovw::script_look([&](HWND d) { texts = {text_of(d, COV4AmbientDlg::kRaytraceAmbient)}; });
  enter(COV4AmbientDlg::kSimpleAmbient, u"40");
  ovw::script_click(IDOK);
  ASSERT_EQ(COV4AmbientDlg().DoModal(), IDOK);
  EXPECT_EQ(texts, std::vector<std::u16string>{u"0.00%"});
  EXPECT_FLOAT_EQ(rdoc->RaytraceAmbient(), 0.0f);
  EXPECT_NEAR(rdoc->AmbientForSimpleRaytracing(), 0.4f, 1e-6);
}

// Opened without a choice OK is disabled until a radio is clicked; confirming with none chosen
// says so and keeps the dialog open. The box and the choice come back on OK.
TEST_F(RenderDialogs, DaylightModeWaitsForAChoice) {
  g_pOV4->SetLoadWithoutUI(FALSE);  // the message is a box, not a line of the command line
  std::vector<bool> ok;
  look_at("daylight_mode");
  ovw::script_look([&](HWND d) { ok.push_back(IsWindowEnabled(GetDlgItem(d, IDOK)) != FALSE); });
  ovw::script_click(COV4DaylightModeDlg::kExterior);
  ovw::script_look([&](HWND d) { ok.push_back(IsWindowEnabled(GetDlgItem(d, IDOK)) != FALSE); });
  ovw::script_click(COV4DaylightModeDlg::kAlwaysAsk);
  ovw::script_click(IDOK);
  COV4DaylightModeDlg dialog;
  dialog.SetDaylightMode(0);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(ok, (std::vector<bool>{false, true}));
  EXPECT_EQ(dialog.GetDaylightMode(), 1);
  EXPECT_EQ(dialog.GetAlwaysAsk(), 0);

  // Preset modes select their radios; any other selects none, and OK confirmed then (by the
  // keyboard's Enter, say) says so and keeps the dialog open.
  const struct {
    int mode;
    std::vector<UINT> checked;
  } cases[] = {{2, {1, 0}}, {1, {0, 1}}, {7, {0, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ovw::msgbox_clear();
    std::vector<UINT> checked;
    bool open = false;
    ovw::script_look([&](HWND d) {
      checked = {IsDlgButtonChecked(d, COV4DaylightModeDlg::kInterior), IsDlgButtonChecked(d, COV4DaylightModeDlg::kExterior)};
      SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      open = IsWindow(d) && IsWindowVisible(d);
    });
    if (c.mode == 7) ovw::script_click(IDCANCEL);
    COV4DaylightModeDlg preset;
    preset.SetDaylightMode(c.mode);
    const INT_PTR end = preset.DoModal();
    EXPECT_EQ(checked, c.checked);
    EXPECT_EQ(end, c.mode == 7 ? IDCANCEL : IDOK);
    EXPECT_EQ(preset.GetDaylightMode(), c.mode == 7 ? 0 : c.mode);
    const auto boxes = ovw::msgbox_log();
    ASSERT_EQ(boxes.size(), c.mode == 7 ? 1u : 0u);
    if (c.mode == 7) {
      EXPECT_TRUE(open);
      EXPECT_EQ(boxes[0].text, u"Choose whether the scene is an interior or an exterior.");
      EXPECT_EQ(boxes[0].caption, u"Orvista");
      EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
    }
  }
}

// The radiosity question ends with 4 for Restart, 11 for Continue and 2 for Cancel.
TEST_F(RenderDialogs, RadiosityExistsEndsWithItsAnswer) {
  const struct {
    int button;
    INT_PTR end;
  } cases[] = {{COV4RadiosityExistsDlg::kRestart, 4}, {COV4RadiosityExistsDlg::kContinue, 11}, {IDCANCEL, IDCANCEL}};
  look_at("radiosity_exists");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    ovw::script_click(c.button);
    EXPECT_EQ(COV4RadiosityExistsDlg().DoModal(), c.end);
  }
}

// ---- The render settings sheet ------------------------------------------------------------------

HWND current_page(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
HWND in_page(HWND sheet, int id) { return GetDlgItem(current_page(sheet), id); }
int selection(HWND sheet, int id) { return int(SendMessageW(in_page(sheet, id), CB_GETCURSEL, 0, 0)); }
bool open_(HWND sheet, int id) { return IsWindowEnabled(in_page(sheet, id)) != FALSE; }

std::vector<std::u16string> tab_texts(HWND sheet) {
  HWND tabs = GetDlgItem(sheet, IDC_PROPSHEET_TAB);
  std::vector<std::u16string> texts;
  const int n = int(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    WCHAR text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(tabs, TCM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    texts.emplace_back(text);
  }
  return texts;
}

DWORD stored_tab() {
  DWORD tab = 99;
  CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_RAYTRACE_SETTINGS_KEY, u"SelectedTab", tab);
  return tab;
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RenderSettingsSheet : public RenderDialogs {
 protected:
  void SetUp() override {
    RenderDialogs::SetUp();
    if (HasFatalFailure()) return;
    CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"PaperUnits", 3);
    CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_RAYTRACE_SETTINGS_KEY, u"SelectedTab", 0);
    set_storage([](COV4DocumentStorage* s) {
      s->SetDPI(72);
      s->SetRS_MaintainAspectRatio(FALSE);
    });
  }
  void set_storage(void (*set)(COV4DocumentStorage*)) {
    COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, TRUE);
    ASSERT_NE(storage, nullptr);
    ASSERT_EQ(storage->upgradeOpen(), Acad::eOk);
    set(storage);
    storage->close();
  }
  // The sheet over the drawing's view as the command opens it, answered by what is queued.
  INT_PTR run(std::unique_ptr<COV4RaytraceSettingsDlg>* kept = nullptr) {
    auto sheet = std::make_unique<COV4RaytraceSettingsDlg>(view, u"Render Settings");
    sheet->EnableModelLoadOptions(TRUE);
    const INT_PTR answer = sheet->DoModal();
    if (kept) *kept = std::move(sheet);
    return answer;
  }
  static void choose_tab(const std::u16string& title) { ovw::script_choose(IDC_PROPSHEET_TAB, title); }
};

// The tabs read back with their titles, there is no Apply button, a stored tab the sheet does not
// have opens the first page, and the tab current at OK (never at Cancel) opens next time.
TEST_F(RenderSettingsSheet, TabsAreTitledAndTheTabOfOkOpensNextTime) {
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_RAYTRACE_SETTINGS_KEY, u"SelectedTab", 7);
  std::vector<std::u16string> tabs;
  int first = -1, second = -1, third = -1;
  bool apply = true;
  ovw::script_look([&](HWND sheet) {
    tabs = tab_texts(sheet);
    first = int(SendMessageW(GetDlgItem(sheet, IDC_PROPSHEET_TAB), TCM_GETCURSEL, 0, 0));
    apply = GetDlgItem(sheet, ID_APPLY_NOW) != nullptr;
  });
  choose_tab(u"Quality");
  ovw::script_click(IDOK);
  ASSERT_EQ(run(), IDOK);
  EXPECT_EQ(tabs, (std::vector<std::u16string>{u"Main", u"Quality"}));
  EXPECT_EQ(first, 0);
  EXPECT_FALSE(apply);
  EXPECT_EQ(stored_tab(), 1u);

  ovw::script_look([&](HWND sheet) { second = int(SendMessageW(GetDlgItem(sheet, IDC_PROPSHEET_TAB), TCM_GETCURSEL, 0, 0)); });
  choose_tab(u"Main");
  ovw::script_click(IDCANCEL);
  ASSERT_EQ(run(), IDCANCEL);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(stored_tab(), 1u);
  ovw::script_look([&](HWND sheet) { third = int(SendMessageW(GetDlgItem(sheet, IDC_PROPSHEET_TAB), TCM_GETCURSEL, 0, 0)); });
  ovw::script_click(IDOK);
  ASSERT_EQ(run(), IDOK);
  EXPECT_EQ(third, 1);
}

// Paper and pixels follow each other through the resolution and the unit; with the aspect ratio
// kept one side follows the other.
TEST_F(RenderSettingsSheet, PaperAndPixelsFollowEachOther) {
  view->SetResolution(720, 480);
  std::unique_ptr<COV4RaytraceSettingsDlg> sheet;
  double paper[2] = {};
  ovw::script_look([&](HWND s) {
    WCHAR text[32] = {};
    GetWindowTextW(in_page(s, COV4RaytraceSettingsMain::kDpi), text, 32);
    EXPECT_EQ(std::u16string(text), u"72");
  });
  ovw::script_click(IDCANCEL);
  ASSERT_EQ(run(&sheet), IDCANCEL);
  paper[0] = sheet->MainPage().m_dPaperWidth;
  paper[1] = sheet->MainPage().m_dPaperHeight;
  EXPECT_DOUBLE_EQ(paper[0], 10.0);
  EXPECT_DOUBLE_EQ(paper[1], 6.67);

  // Kept at 4:3, the width typed gives the height and the height typed the width, rounded.
  view->SetResolution(1024, 768);
  set_storage([](COV4DocumentStorage* s) { s->SetRS_MaintainAspectRatio(TRUE); });
  int item = -1;
  std::vector<int> sizes;
  ovw::script_look([&](HWND s) { item = selection(s, COV4RaytraceSettingsMain::kOutputSize); });
  enter(COV4RaytraceSettingsMain::kPixelWidth, u"1000");
  ovw::script_look([&](HWND) { sizes.push_back(sheet->MainPage().m_iPixelHeight); });
  enter(COV4RaytraceSettingsMain::kPixelHeight, u"601");
  ovw::script_look([&](HWND) { sizes.push_back(sheet->MainPage().m_iPixelWidth); });
  ovw::script_click(IDOK);
  sheet = std::make_unique<COV4RaytraceSettingsDlg>(view, u"Render Settings");
  ASSERT_EQ(sheet->DoModal(), IDOK);
  EXPECT_EQ(item, 7);
  EXPECT_EQ(sizes, (std::vector<int>{750, 801}));
  int w = 0, h = 0;
  view->Resolution(w, h);
  EXPECT_EQ(w, 801);
  EXPECT_EQ(h, 601);
}

// The listed sizes select their items, -1 x -1 the drawing window's; a size chosen from the list
// at 900 x 600 and up sets 150 DPI, the same size typed does not.
TEST_F(RenderSettingsSheet, OutputSizesSelectTheirItems) {
  const struct {
    int width, height, item;
  } cases[] = {{1024, 768, 7}, {2048, 1536, 13}, {900, 600, 15}, {-1, -1, 0}, {1000, 700, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    view->SetResolution(c.width, c.height);
    int item = -2;
    ovw::script_look([&](HWND s) { item = selection(s, COV4RaytraceSettingsMain::kOutputSize); });
    ovw::script_click(IDCANCEL);
    ASSERT_EQ(run(), IDCANCEL);
    EXPECT_EQ(item, c.item);
  }

  view->SetResolution(640, 480);
  std::u16string chosen, typed;
  auto dpi = [](HWND s) {
    WCHAR text[32] = {};
    GetWindowTextW(in_page(s, COV4RaytraceSettingsMain::kDpi), text, 32);
    return std::u16string(text);
  };
  ovw::script_choose_index(COV4RaytraceSettingsMain::kOutputSize, 15);
  ovw::script_look([&](HWND s) { chosen = dpi(s); });
  ovw::script_click(IDCANCEL);
  ASSERT_EQ(run(), IDCANCEL);
  enter(COV4RaytraceSettingsMain::kPixelWidth, u"900");
  enter(COV4RaytraceSettingsMain::kPixelHeight, u"600");
  ovw::script_look([&](HWND s) { typed = dpi(s); });
  ovw::script_click(IDCANCEL);
  ASSERT_EQ(run(), IDCANCEL);
  EXPECT_EQ(chosen, u"150");
  EXPECT_EQ(typed, u"72");
}

// The sliders' message sets a side to five times the position and, with the aspect kept, the other
// side truncated; another control's id changes nothing and is not answered.
TEST_F(RenderSettingsSheet, TheSlidersMessageSetsASideByFives) {
  view->SetResolution(1024, 768);
  set_storage([](COV4DocumentStorage* s) { s->SetRS_MaintainAspectRatio(TRUE); });
  const struct {
    int control, position;
    LRESULT answer;
    int width, height;
  } cases[] = {{COV4RaytraceSettingsMain::kHeightSlider, 100, 1, 666, 500},
               {COV4RaytraceSettingsMain::kWidthSlider, 201, 1, 1005, 753},
               {COV4RaytraceSettingsMain::kPixelWidth, 50, 0, 1024, 768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    std::unique_ptr<COV4RaytraceSettingsDlg> sheet;
    LRESULT answer = -1;
    ovw::script_look([&](HWND s) {
      answer = SendMessageW(current_page(s), COV4RaytraceSettingsMain::kSliderMessage, WPARAM(c.position), LPARAM(c.control));
    });
    ovw::script_click(IDCANCEL);
    ASSERT_EQ(run(&sheet), IDCANCEL);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(sheet->MainPage().m_iPixelWidth, c.width);
    EXPECT_EQ(sheet->MainPage().m_iPixelHeight, c.height);
  }
}

// A DPI that is no number, empty or too long reads as 72 and shows so.
TEST_F(RenderSettingsSheet, ADpiThatIsNoNumberReadsAs72) {
  view->SetResolution(720, 480);
  for (const std::u16string& text : {std::u16string(u"abc"), std::u16string(), std::u16string(u"12345678901")}) {
    SCOPED_TRACE(utf16_to_utf8(text));
    std::u16string shown;
    std::unique_ptr<COV4RaytraceSettingsDlg> sheet;
    // The person selects the whole text, types the new one and leaves the field.
    ovw::script_look([&](HWND s) {
      HWND dpi = in_page(s, COV4RaytraceSettingsMain::kDpi);
      SetFocus(dpi);
      SetWindowTextW(dpi, text.c_str());
    });
    ovw::script_key(VK_TAB);
    ovw::script_look([&](HWND s) {
      WCHAR t[32] = {};
      GetWindowTextW(in_page(s, COV4RaytraceSettingsMain::kDpi), t, 32);
      shown = t;
    });
    ovw::script_click(IDCANCEL);
    ASSERT_EQ(run(&sheet), IDCANCEL);
    EXPECT_EQ(shown, u"72");
    EXPECT_DOUBLE_EQ(sheet->MainPage().m_dPaperWidth, 10.0);
  }
}

// A scheme file loaded from the main page shows at once on both pages: the main page's size and
// the quality page's level, the quality page made before the load.
TEST_F(RenderSettingsSheet, ALoadedSchemeShowsOnBothPages) {
  const std::u16string path = u"C:\\render.sc";
  view->SetResolution(800, 600);
  view->SetQualityLevel(4);
  COV4SchemeFileParsing writer(rdoc, view);
  ASSERT_EQ(writer.Write(path.c_str(), nullptr, OV4_SCHEME_RENDER), 1);
  view->SetResolution(640, 480);
  view->SetQualityLevel(2);
  std::u16string width, height;
  bool veryHigh = false;
  choose_tab(u"Quality");
  choose_tab(u"Main");
  // The file dialog, hooked, shows as a window: the name typed and Open clicked.
  ovw::script_click(COV4RaytraceSettingsMain::kLoad);
  ovw::script_type(edt1, path);
  ovw::script_click(IDOK);
  ovw::script_look([&](HWND s) {
    width = text_of(current_page(s), COV4RaytraceSettingsMain::kPixelWidth);
    height = text_of(current_page(s), COV4RaytraceSettingsMain::kPixelHeight);
  });
  choose_tab(u"Quality");
  ovw::script_look([&](HWND s) {
    veryHigh = IsDlgButtonChecked(current_page(s), COV4RaytraceSettingsQuality::kVeryHigh) == BST_CHECKED;
  });
  ovw::script_click(IDCANCEL);
  ASSERT_EQ(run(), IDCANCEL);
  EXPECT_EQ(width, u"800");
  EXPECT_EQ(height, u"600");
  EXPECT_TRUE(veryHigh);
}

// Rendered into the viewport at scale 0 the size is the stored height and the width the aspect
// gives; the height typed is what OK stores.
TEST_F(RenderSettingsSheet, TheViewportsStoredHeightAtScaleZero) {
  view->SetRenderToViewport(TRUE);
  view->SetResolution(800, 600);
  set_storage([](COV4DocumentStorage* s) {
    s->SetAutoCADViewportScale(0);
    s->SetViewportResolutionHeight(300);
  });
  std::u16string width, height;
  bool heightOpen = false;
  int item = -1;
  ovw::script_look([&](HWND s) {
    width = text_of(current_page(s), COV4RaytraceSettingsMain::kPixelWidth);
    height = text_of(current_page(s), COV4RaytraceSettingsMain::kPixelHeight);
    heightOpen = open_(s, COV4RaytraceSettingsMain::kPixelHeight);
    item = selection(s, COV4RaytraceSettingsMain::kOutputSize);
  });
  enter(COV4RaytraceSettingsMain::kPixelHeight, u"450");
  ovw::script_click(IDOK);
  ASSERT_EQ(run(), IDOK);
  EXPECT_EQ(item, 0);
  EXPECT_EQ(width, u"400");
  EXPECT_EQ(height, u"300");
  EXPECT_TRUE(heightOpen);
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, FALSE);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->GetViewportResolutionHeight(), 450);
  EXPECT_EQ(storage->GetAutoCADViewportScale(), 0);
  storage->close();
}

// A projection that is not flat releases the pixel lock and closes paper, unit, DPI and both locks.
TEST_F(RenderSettingsSheet, APanoramaProjectionClosesThePaper) {
  view->SetProjection(1);
  std::vector<bool> before, after;
  bool locked = false, released = true;
  const std::initializer_list<int> paper = {COV4RaytraceSettingsMain::kPaperWidth, COV4RaytraceSettingsMain::kPaperHeight,
                                            COV4RaytraceSettingsMain::kUnits, COV4RaytraceSettingsMain::kDpi,
                                            COV4RaytraceSettingsMain::kLockPixels, COV4RaytraceSettingsMain::kLockPaper};
  ovw::script_click(COV4RaytraceSettingsMain::kLockPixels);
  ovw::script_look([&](HWND s) {
    locked = IsDlgButtonChecked(current_page(s), COV4RaytraceSettingsMain::kLockPixels) == BST_CHECKED;
    for (int id : paper) before.push_back(open_(s, id));
  });
  ovw::script_choose_index(COV4RaytraceSettingsMain::kProjection, 4);
  ovw::script_look([&](HWND s) {
    released = IsDlgButtonChecked(current_page(s), COV4RaytraceSettingsMain::kLockPixels) == BST_CHECKED;
    for (int id : paper) after.push_back(open_(s, id));
  });
  ovw::script_click(IDOK);
  ASSERT_EQ(run(), IDOK);
  EXPECT_TRUE(locked);
  // With the pixels locked the paper stays open but its own lock does not.
  EXPECT_EQ(before, (std::vector<bool>{true, true, true, true, true, false}));
  EXPECT_FALSE(released);
  EXPECT_EQ(after, (std::vector<bool>{false, false, false, false, false, false}));
  EXPECT_EQ(view->Projection(), 5);
}

// Cancel after changes on both pages leaves the drawing as it was, byte for byte.
TEST_F(RenderSettingsSheet, CancelLeavesTheDrawingAsItWas) {
  view->SetResolution(800, 600);
  view->SaveCurrentRaytraceSettings();
  const std::string before = ov4test::png_path("cancel_before") + ".dwg";
  const std::string after = ov4test::png_path("cancel_after") + ".dwg";
  ASSERT_EQ(drawing->database()->saveAs(CNKTString(before.c_str()).Wide()), Acad::eOk);
  ovw::script_click(COV4RaytraceSettingsMain::kMaintainAspect);
  enter(COV4RaytraceSettingsMain::kPixelWidth, u"1000");
  ovw::script_choose_index(COV4RaytraceSettingsMain::kFormat, 3);
  choose_tab(u"Quality");
  ovw::script_click(COV4RaytraceSettingsQuality::kExtremelyHigh);
  ovw::script_click(COV4RaytraceSettingsQuality::kUseRadiosity);
  ovw::script_click(IDCANCEL);
  ov4_rendersettings();
  ASSERT_EQ(drawing->database()->saveAs(CNKTString(after.c_str()).Wide()), Acad::eOk);
  EXPECT_EQ(file_bytes(before), file_bytes(after));
  EXPECT_EQ(stored_tab(), 0u);
}

// A stored projection the list does not have leaves it unselected, and OK keeps it.
TEST_F(RenderSettingsSheet, AProjectionOutsideTheListIsKept) {
  view->SetProjection(9);
  if (view->Projection() != 9) GTEST_SKIP() << "the view keeps projections 1 to 6 only";
  int item = 0;
  ovw::script_look([&](HWND s) { item = selection(s, COV4RaytraceSettingsMain::kProjection); });
  ovw::script_click(IDOK);
  ASSERT_EQ(run(), IDOK);
  EXPECT_EQ(item, -1);
  EXPECT_EQ(view->Projection(), 9);
}

// Opened and confirmed, the quality page gives every flag bit back as it read it.
TEST_F(RenderSettingsSheet, QualityKeepsTheFlagWordBitForBit) {
  for (int word : {0x0, 0x10 | 0x80, 0x20 | 0x40 | 0x4000, 0x400 | 0x1000, 0x10 | 0x20 | 0x40 | 0x80 | 0x400 | 0x4000,
                   0x10 | 0x2000}) {
    SCOPED_TRACE(word);
    view->SetRaytraceFlags(word);
    ASSERT_EQ(view->RaytraceFlags(), word);
    choose_tab(u"Quality");
    ovw::script_click(IDOK);
    ASSERT_EQ(run(), IDOK);
    EXPECT_EQ(view->RaytraceFlags(), word);
  }
}

// Simple ray tracing wins over radiosity and closes its controls; levels 1 and 2 close the soft
// shadows and the depth of field.
TEST_F(RenderSettingsSheet, QualityEnablingAndTheRenderMethod) {
  rdoc->SetRenderMethod(1);
  view->SetQualityLevel(3);
  view->SetRaytraceFlagBits(0x80, 0);
  std::vector<bool> radiosity, simple;
  const std::initializer_list<int> ids = {COV4RaytraceSettingsQuality::kUseRadiosity, COV4RaytraceSettingsQuality::kRadiositySteps,
                                          COV4RaytraceSettingsQuality::kColorBleed, COV4RaytraceSettingsQuality::kTargetResidual};
  choose_tab(u"Quality");
  ovw::script_look([&](HWND s) {
    for (int id : ids) radiosity.push_back(open_(s, id));
  });
  ovw::script_click(COV4RaytraceSettingsQuality::kSimple);
  ovw::script_look([&](HWND s) {
    for (int id : ids) simple.push_back(open_(s, id));
  });
  ovw::script_click(IDOK);
  ASSERT_EQ(run(), IDOK);
  EXPECT_EQ(radiosity, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(simple, (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(rdoc->RenderMethod(), 2);

  const int radios[5] = {COV4RaytraceSettingsQuality::kLow, COV4RaytraceSettingsQuality::kMedium,
                         COV4RaytraceSettingsQuality::kHigh, COV4RaytraceSettingsQuality::kVeryHigh,
                         COV4RaytraceSettingsQuality::kExtremelyHigh};
  for (int level = 1; level <= 5; ++level) {
    SCOPED_TRACE(level);
    std::vector<bool> seen;
    choose_tab(u"Quality");
    ovw::script_click(radios[level - 1]);
    ovw::script_look([&](HWND s) {
      for (int id : {int(COV4RaytraceSettingsQuality::kSoftShadows), int(COV4RaytraceSettingsQuality::kDepthOfField),
                     int(COV4RaytraceSettingsQuality::kFStop)})
        seen.push_back(open_(s, id));
    });
    ovw::script_click(IDOK);
    ASSERT_EQ(run(), IDOK);
    const bool fine = level > 2;
    EXPECT_EQ(seen, (std::vector<bool>{fine, fine, fine}));
    EXPECT_EQ(view->QualityLevel(), level);
  }
}

// The advanced dialog cancelled keeps its seven values; confirmed, they reach the view.
TEST_F(RenderSettingsSheet, AdvancedValuesComeBackOnlyOnOk) {
  view->SetRaytraceFlags(0x20 | 0x40);  // blurry both off, caustics on
  view->SetReflectionSamples(4);
  view->SetRefractionSamples(6);
  view->SetReflectionJitter(0.25f);
  view->SetRefractionJitter(0.5f);
  for (int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    choose_tab(u"Quality");
    ovw::script_click(COV4RaytraceSettingsQuality::kAdvanced);
    ovw::script_click(COV4AdvancedRenderSettingsDLG::kBlurryReflections);
    ovw::script_click(COV4AdvancedRenderSettingsDLG::kCaustics);
    enter(COV4AdvancedRenderSettingsDLG::kReflectionSamples, u"9");
    ovw::script_click(answer);
    ovw::script_click(IDOK);
    ASSERT_EQ(run(), IDOK);
    const bool taken = answer == IDOK;
    EXPECT_EQ(view->RaytraceFlags(), taken ? 0x40 | 0x4000 : 0x20 | 0x40);
    EXPECT_EQ(view->ReflectionSamples(), taken ? 9 : 4);
    EXPECT_EQ(view->RefractionSamples(), 6);
    EXPECT_FLOAT_EQ(view->ReflectionJitter(), 0.25f);
    EXPECT_FLOAT_EQ(view->RefractionJitter(), 0.5f);
  }
}

// Both pages as a person sees them: every control laid out from its template, no caption clipped.
TEST_F(RenderSettingsSheet, BothPagesShowEveryCaption) {
  for (const char* page : {"render_settings_main", "render_settings_quality"}) {
    if (std::string(page) == "render_settings_quality") choose_tab(u"Quality");
    ovw::script_look([page](HWND s) {
      EXPECT_EQ(ov4test::clipped_texts(current_page(s)), std::vector<std::u16string>{}) << page;
      EXPECT_TRUE(ovw::save_png(s, ov4test::png_path(page)));
      EXPECT_TRUE(ov4test::matches_reference(ov4test::png_path(page), RENDER_SETTINGS_LOOKS, page)) << page;
    });
    ovw::script_click(IDCANCEL);
    ASSERT_EQ(run(), IDCANCEL);
  }
}
}  // namespace
