// The decals page and the wave dialog as a person uses them: a cancelled decal or wave edit puts
// back the whole list, removed items leave the lists (and memory), new decals of each projection
// chosen, placed and confirmed (or dropped when any step is cancelled), new waves at a picked
// centre with the drawing's defaults, wavelengths shown in drawing units and kept in core units,
// the dialog without its pick button for the scene objects; the pictures of page and dialog.
#include "light_drawing.h"
#include "ov3/decal.h"
#include "ov3/host_callbacks.h"
#include "ov3/material.h"
#include "ov4acad/object_properties.h"
#include "ov4acad/object_properties_sheet.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/units.h"

#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "dialog_test_support.h"

#include <win32/prsht.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace acadtest;
using ov4test::answer_point;
using ov4test::answer_real;
using ov4test::v6;

namespace {

std::u16string text_of(HWND dialog, int id) {
  WCHAR text[256] = {};
  GetDlgItemTextW(dialog, id, text, 256);
  return text;
}

// The page's dialog: the parent of one of its controls.
HWND page_of(int id) {
  HWND c = ovw::user_find_window(ovw::WindowQuery{u"", id, u""});
  return c ? GetParent(c) : nullptr;
}

std::vector<std::u16string> list_items(HWND page, int id) {
  std::vector<std::u16string> out;
  const LRESULT n = SendDlgItemMessageW(page, id, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    WCHAR text[256] = {};
    SendDlgItemMessageW(page, id, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

// Every value of a decal a person can change, with its picture and mask.
std::string describe(const _OV3_DECAL* d) {
  std::ostringstream s;
  s.precision(17);
  auto v = [&](const double* p) { s << p[0] << ',' << p[1] << ',' << p[2] << ' '; };
  s << d->flags << ' ' << d->projection << ' ';
  for (const double* p : {d->third_point, d->origin, d->width_point, d->height_point, d->U, d->V, d->N}) v(p);
  for (double x : {d->height, d->radius, d->azimuth_start, d->azimuth_stop, d->altitude_start, d->altitude_stop})
    s << x << ' ';
  for (float x : {d->Strength, d->Bump, d->kDr, d->kDt, d->kt, d->kSh, d->nSh, d->ColorSh[0], d->ColorSh[1],
                  d->ColorSh[2], d->Ior, d->Atten, d->Luminance})
    s << x << ' ';
  s << utf16_to_utf8(d->picture.path) << '|';
  if (const _OV3_MAT_IMAGE* m = d->image_map) {
    s << utf16_to_utf8(m->file_name) << '|';
    if (const _OV3_MASK* k = m->mask)
      s << k->type << ' ' << k->flags << ' ' << k->key_color[0] << ' ' << k->range << ' ' << k->blur;
  }
  return s.str();
}

std::vector<std::string> describe_all(const _OV3_DECAL* first) {
  std::vector<std::string> out;
  for (const _OV3_DECAL* d = first; d; d = d->next) out.push_back(describe(d));
  return out;
}

std::string describe(const ac_wave* w) {
  std::ostringstream s;
  s.precision(17);
  s << utf16_to_utf8(w->name) << ' ' << w->location[0] << ',' << w->location[1] << ',' << w->location[2] << ' '
    << w->wavelength << ' ' << w->amplitude << ' ' << w->damping << ' ' << w->phase;
  return s.str();
}

std::vector<std::string> describe_all(const ac_wave* first) {
  std::vector<std::string> out;
  for (const ac_wave* w = first; w; w = w->next) out.push_back(describe(w));
  return out;
}

_OV3_DECAL* decal(const char16_t* picture, float strength, _OV3_DECAL* next = nullptr) {
  _OV3_DECAL* d = ac_new_decal();
  std::u16string(picture).copy(d->picture.path, OV3_IMAGE_PATH_CHARS - 1);
  std::u16string(picture).copy(d->image_map->file_name, OV3_MAT_IMAGE_PATH_CHARS - 1);
  d->Strength = strength;
  d->width_point[0] = strength * 4;
  d->next = next;
  return d;
}

ac_wave* wave(const char16_t* name, double x, ac_wave* next = nullptr) {
  ac_wave* w = ac_new_wave();
  std::u16string(name).copy(w->name, 255);
  w->location[0] = x;
  w->next = next;
  return w;
}

class DecalsPage : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    use_core_resources();  // the decal sheet and the picture chooser are the core's
    ov_host.host_format_io = host_format_io;  // lengths in the drawing's own form
    ac_sheet_record() = ac_object_properties{};
  }
  void TearDown() override {
    ac_object_properties& r = ac_sheet_record();
    ov_free_decal_list(r.decals, 1);
    ac_free_wave_list(r.waves);
    r = ac_object_properties{};
    ov_host.host_format_io = nullptr;
    ov4::set_resource_module(nullptr);
    FreeLibrary(resources);
    ovw::script_clear();
    LightDrawing::TearDown();
  }
  // The page in a sheet of its own, as the object properties sheet shows it for one entity; the
  // sheet's result. Every queued action must have been taken.
  INT_PTR run_page() {
    static HINSTANCE module;
    module = resources;
    const _OV3_PROP_PAGE pages[1] = {{u"^^3530Decals", ac_decals_page_proc, &module, 320, 0}};
    const INT_PTR r = ov_PropertySheetEx(pages, 1, nullptr, u"Object Properties", PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW,
                                         0, ov4::string_table());
    EXPECT_EQ(ovw::script_pending(), 0u);
    return r;
  }
  static ac_object_properties& record() { return ac_sheet_record(); }
  HMODULE resources = nullptr;
};

TEST_F(DecalsPage, ACancelledDecalEditPutsBackTheWholeListAndOkKeepsTheEdit) {
  record().decals = decal(u"C:\\maps\\one.jpg", 0.5f, decal(u"C:\\maps\\two.jpg", 0.75f, decal(u"three.bmp", 1)));
  const std::vector<std::string> before = describe_all(record().decals);
  std::vector<std::u16string> shown;
  bool enabled[4] = {};
  ovw::script_look([&](HWND) {
    HWND page = page_of(1240);
    shown = list_items(page, 1240);
    enabled[0] = IsWindowEnabled(GetDlgItem(page, 1415)), enabled[1] = IsWindowEnabled(GetDlgItem(page, 1149));
  });
  ovw::script_choose_index(1240, 1);
  ovw::script_look([&](HWND) {
    HWND page = page_of(1240);
    enabled[2] = IsWindowEnabled(GetDlgItem(page, 1415)), enabled[3] = IsWindowEnabled(GetDlgItem(page, 1149));
  });
  for (int button : {IDCANCEL, IDOK}) {
    ovw::script_choose_index(1240, 1);
    ovw::script_click(1415);
    ovw::script_choose(IDC_PROPSHEET_TAB, u"Settings");  // the decal sheet's
    ovw::script_type(1318, u"0.25");
    ovw::script_click(button);
    if (button == IDCANCEL)
      ovw::script_look([&](HWND) { EXPECT_EQ(describe_all(record().decals), before); });
  }
  ovw::script_click(IDOK);
  EXPECT_EQ(run_page(), 1);
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"one.jpg", u"two.jpg", u"three.bmp"}));
  EXPECT_FALSE(enabled[0]);
  EXPECT_FALSE(enabled[1]);
  EXPECT_TRUE(enabled[2]);
  EXPECT_TRUE(enabled[3]);
  const std::vector<std::string> after = describe_all(record().decals);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_NE(after[1], before[1]);
  EXPECT_FLOAT_EQ(record().decals->next->Strength, 0.25f);
  EXPECT_EQ(after[2], before[2]);
}

// Removed decals and waves leave the lists at once and are freed (the leak check of the
// sanitizer build would report them otherwise).
TEST_F(DecalsPage, RemovedItemsLeaveTheirListsAndTheButtonsWaitForAnotherChoice) {
  record().decals = decal(u"a.jpg", 0.5f, decal(u"b.jpg", 0.75f, decal(u"c.jpg", 1)));
  record().waves = wave(u"only", 1);
  bool enabled[4] = {true, true, true, true};
  std::vector<std::u16string> decals, waves;
  ovw::script_choose_index(1240, 1);
  ovw::script_click(1149);
  ovw::script_choose_index(1561, 0);
  ovw::script_click(1152);
  ovw::script_look([&](HWND) {
    HWND page = page_of(1240);
    decals = list_items(page, 1240);
    waves = list_items(page, 1561);
    int i = 0;
    for (int id : {1415, 1149, 1417, 1152}) enabled[i++] = IsWindowEnabled(GetDlgItem(page, id));
  });
  ovw::script_click(IDOK);
  EXPECT_EQ(run_page(), 1);
  EXPECT_EQ(decals, (std::vector<std::u16string>{u"a.jpg", u"c.jpg"}));
  EXPECT_TRUE(waves.empty());
  for (bool e : enabled) EXPECT_FALSE(e);
  ASSERT_NE(record().decals, nullptr);
  EXPECT_EQ(utf16_to_utf8(record().decals->next->picture.path), "c.jpg");
  EXPECT_EQ(record().decals->next->next, nullptr);
  EXPECT_EQ(record().waves, nullptr);
}

// A new decal needs a picture, a placement in the drawing and the decal sheet's OK; it then comes
// first in the list with the menu command's projection. Each cancelled step drops it.
TEST_F(DecalsPage, ANewDecalJoinsTheListOnlyWhenChosenPlacedAndConfirmed) {
  struct Case {
    const char* what;
    int command;
    bool picture, placed, confirmed;
  };
  const Case cases[] = {
      {"cylinder", 4214, true, true, true},          {"sphere", 4215, true, true, true},
      {"plane", 4213, true, true, true},             {"no picture", 4214, false, false, false},
      {"placement cancelled", 4214, true, false, false}, {"sheet cancelled", 4214, true, true, false},
  };
  int kept = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ovw::script_menu_pick(UINT_PTR(c.command));
    ovw::script_click(1414);
    if (c.picture) ovw::script_file_answer(u"C:\\maps\\stone.jpg", 1);
    else ovw::script_file_cancel();
    if (c.placed) {
      if (c.command == 4213) {
        answer_point(0, 0, 0), answer_point(2, 0, 0), answer_point(0, 1, 0);
      } else {
        answer_point(1, 2, 0);
        answer_real(1.5);
        if (c.command == 4214) answer_real(3);
      }
      ovw::script_click(IDOK);  // the adjust dialog's Done
      ovw::script_click(c.confirmed ? IDOK : IDCANCEL);  // the decal sheet
    }
    std::vector<std::u16string> shown;
    ovw::script_look([&](HWND) { shown = list_items(page_of(1240), 1240); });
    ovw::script_click(IDOK);
    EXPECT_EQ(run_page(), 1);
    if (c.confirmed) ++kept;
    EXPECT_EQ(shown.size(), size_t(kept));
    EXPECT_EQ(describe_all(record().decals).size(), size_t(kept));
    if (!c.confirmed) continue;
    const _OV3_DECAL* d = record().decals;
    EXPECT_EQ(d->projection, c.command - 4213);
    EXPECT_EQ(shown.front(), u"stone.jpg");
    EXPECT_EQ(utf16_to_utf8(d->image_map->file_name), "C:\\maps\\stone.jpg");
    if (c.command == 4214) {
      EXPECT_DOUBLE_EQ(d->radius, 1.5);
    }
  }
  EXPECT_EQ(record().decals->projection, OV3_DECAL_PLANAR);
}

// A new wave stands at the picked centre with the drawing's defaults; its wavelength is shown in
// drawing units.
TEST_F(DecalsPage, ANewWaveStandsAtThePickedCentreWithTheDrawingsDefaults) {
  struct Case {
    const char* what;
    int unit_type;
    double wavelength;
    std::u16string shown;
  };
  const Case cases[] = {
      {"metres", 0, 0.3, u"0.3000"}, {"inches", 3, 0.3048, u"12.0000"}, {"millimetres", 1, 0.3, u"300.0000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ac_set_document_units(doc, c.unit_type, 1.0), 1);
    answer_point(1, 2, 3);
    ovw::script_click(1416);
    std::u16string shown;
    bool pick_shown = false;
    ovw::script_look([&](HWND dialog) {
      shown = text_of(dialog, 1562);
      pick_shown = IsWindowVisible(GetDlgItem(dialog, 1148));
    });
    ovw::script_click(IDOK);
    ovw::script_click(IDOK);
    EXPECT_EQ(run_page(), 1);
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(pick_shown);
    ASSERT_NE(record().waves, nullptr);
    const ac_wave* w = record().waves;
    EXPECT_EQ(utf16_to_utf8(w->name), "Wave");
    EXPECT_EQ(v6(w->location), "1 2 3");
    EXPECT_DOUBLE_EQ(w->wavelength, c.wavelength);
    EXPECT_FLOAT_EQ(w->amplitude, 0.5f);
    EXPECT_FLOAT_EQ(w->damping, 0.1f);
    EXPECT_EQ(w->phase, 0.0f);
  }
  EXPECT_EQ(describe_all(record().waves).size(), 3u);
  // A cancelled pick, and a wave dialog cancelled after the pick, add nothing.
  ovw::script_cad_answer(ovw::CadAnswer{});  // Escape
  ovw::script_click(1416);
  answer_point(4, 5, 6);
  ovw::script_click(1416);
  ovw::script_click(IDCANCEL);
  ovw::script_click(IDOK);
  EXPECT_EQ(run_page(), 1);
  EXPECT_EQ(describe_all(record().waves).size(), 3u);
}

TEST_F(DecalsPage, ACancelledWaveEditPutsBackTheWholeListAndThePickMovesTheCentre) {
  record().waves = wave(u"first", 1, wave(u"second", 2, wave(u"third", 3)));
  const std::vector<std::string> before = describe_all(record().waves);
  std::u16string x_after_pick;
  for (int button : {IDCANCEL, IDOK}) {
    ovw::script_choose_index(1561, 1);
    ovw::script_click(1417);
    ovw::script_type(1018, u"renamed");
    ovw::script_type(1183, u"0.75");
    answer_point(7, 8, 9);
    ovw::script_click(1148);
    ovw::script_look([&](HWND dialog) { x_after_pick = text_of(dialog, 234); });
    ovw::script_click(button);
  }
  std::vector<std::u16string> shown;
  ovw::script_look([&](HWND) { shown = list_items(page_of(1561), 1561); });
  ovw::script_click(IDOK);
  EXPECT_EQ(run_page(), 1);
  EXPECT_EQ(x_after_pick, u"7.0000");
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"first", u"renamed", u"third"}));
  const std::vector<std::string> after = describe_all(record().waves);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[2], before[2]);
  const ac_wave* w = record().waves->next;
  EXPECT_EQ(v6(w->location), "7 8 9");
  EXPECT_FLOAT_EQ(w->amplitude, 0.75f);
}

// The scene objects' entry: no pick button; typed wavelengths are held to 0 and kept in core units.
TEST_F(DecalsPage, TheOutsideWaveDialogHasNoPickAndKeepsTypedWavelengthsInCoreUnits) {
  ASSERT_EQ(ac_set_document_units(doc, 1, 1.0), 1);  // millimetres
  struct Case {
    std::u16string typed;
    double kept;
    int button;
    int result;
  };
  const Case cases[] = {{u"-1", 0, IDOK, 1}, {u"450", 0.45, IDOK, 1}, {u"2000", 0, IDCANCEL, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(utf16_to_utf8(c.typed));
    ac_wave* w = ac_new_wave();
    bool pick_shown = true;
    std::u16string shown;
    ovw::script_look([&](HWND dialog) { pick_shown = IsWindowVisible(GetDlgItem(dialog, 1148)); });
    ovw::script_type(1562, c.typed);
    ovw::script_type(1018, u"");  // the wavelength loses the focus
    ovw::script_look([&](HWND dialog) { shown = text_of(dialog, 1562); });
    ovw::script_click(c.button);
    EXPECT_EQ(ac_edit_wave(w, nullptr), c.result);
    EXPECT_EQ(ovw::script_pending(), 0u);
    EXPECT_FALSE(pick_shown);
    if (c.result) {
      EXPECT_DOUBLE_EQ(w->wavelength, c.kept);
    }
    if (c.typed == u"-1") {
      EXPECT_EQ(shown, u"0.0000");
    }
    ac_free_wave_list(w);
  }
}

// The keys of the "Orvista3" data of the drawing's lines, as ezdxf reads the saved drawing.
// The line's render data in the saved drawing as " code:value " items (ezdxf reads it).
std::string saved_line_xdata(const std::string& dxf) {
  int status = -1;
  const std::string items = run(python() +
                                    " -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); print(' '.join("
                                    "f'{t.code}:{t.value}' for e in d.modelspace().query('LINE') "
                                    "if e.has_xdata('Orvista3') for t in e.get_xdata('Orvista3')))\" " +
                                    dxf,
                                &status);
  EXPECT_EQ(status, 0) << items;
  return " " + items.substr(0, items.find('\n')) + " ";
}

// The sheet on one entity with one wave: removing the wave and confirming writes the entity with an
// empty wave list (its group stays, as the drawing's readers expect of an emptied list).
TEST_F(DecalsPage, RemovingTheOnlyWaveThenOkLeavesTheEntityWithoutWaves) {
  static const double a[3] = {0, 0, 0}, b[3] = {1, 2, 3};
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, a, 11, b, 0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  ads_name e;
  acdbEntLast(e);
  ac_object_properties p{};
  resbuf* data = acdbEntGetX(e, RegappRb());
  get_object_properties(&p, e, data, nullptr);
  acutRelRb(data);
  p.waves = wave(u"only", 1);
  p.clear_mask = 0xffffffffu;
  ASSERT_EQ(host_set_object_properties(&p, e), 1);
  ac_free_wave_list(p.waves);
  const std::string before = temp_path("with_wave.dxf"), after = temp_path("without_wave.dxf");
  ASSERT_EQ(curDoc()->database()->dxfOut(wpath(before).c_str()), Acad::eOk);
  const std::string with_wave = saved_line_xdata(before);
  ASSERT_NE(with_wave.find(" 1070:3110 "), std::string::npos) << with_wave;
  ASSERT_EQ(with_wave.find(" 1070:3110 1002:} "), std::string::npos) << with_wave;

  ads_name ss{};
  ASSERT_EQ(acedSSAdd(e, nullptr, ss), RTNORM);
  std::vector<std::u16string> waves;
  ovw::script_choose_index(IDC_PROPSHEET_TAB, 3);
  ovw::script_look([&](HWND) { waves = list_items(page_of(1561), 1561); });
  ovw::script_choose_index(1561, 0);
  ovw::script_click(1152);
  ovw::script_click(IDOK);
  EXPECT_GT(ac_object_properties_sheet(nullptr, ss), 0);
  acedSSFree(ss);
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(waves, (std::vector<std::u16string>{u"only"}));
  ASSERT_EQ(curDoc()->database()->dxfOut(wpath(after).c_str()), Acad::eOk);
  const std::string items = saved_line_xdata(after);
  EXPECT_NE(items.find(" 1070:3110 1002:} "), std::string::npos) << items;
  EXPECT_EQ(items.find(":only "), std::string::npos) << items;
  EXPECT_NE(items.find(" 1070:3000 "), std::string::npos) << items;
}

TEST_F(DecalsPage, PageAndWaveDialogShowEveryText) {
  record().decals = decal(u"C:\\maps\\a picture with a long name.jpg", 1);
  record().waves = wave(u"ripple", 1);
  ovw::script_look([](HWND sheet) {
    const std::string png = temp_path("decals_page.png");
    EXPECT_GE(check_dialog_look(sheet, png), 7);
    std::fprintf(stderr, "page picture: %s\n", png.c_str());
  });
  ovw::script_choose_index(1561, 0);
  ovw::script_click(1417);
  ovw::script_look([](HWND dialog) {
    const std::string png = temp_path("wave_dialog.png");
    EXPECT_GE(check_dialog_look(dialog, png), 12);
    std::fprintf(stderr, "dialog picture: %s\n", png.c_str());
  });
  ovw::script_click(IDCANCEL);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run_page(), 0);
}

}  // namespace
