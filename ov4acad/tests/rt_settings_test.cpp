// The ray-trace settings sheet as a person uses it: typed sizes held to their limits, the presets
// following the size, the sizes each projection remembers, the radiosity method's fixed output, the
// quality page's enabling, OK writing the drawing's settings and Cancel leaving everything, also
// after a settings file reopened the sheet; the record's load from a document; the pages' pictures.
#include "light_drawing.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/units.h"
#include "settings_dump.h"

#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "dialog_test_support.h"

#include <win32/prsht.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

std::u16string item_text(HWND page, int id) {
  HWND combo = GetDlgItem(page, id);
  const LRESULT i = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  WCHAR text[256] = {};
  if (i >= 0) SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
  return text;
}

std::u16string text_of(HWND page, int id) {
  WCHAR text[256] = {};
  GetDlgItemTextW(page, id, text, 256);
  return text;
}

// The page of the sheet that holds the control.
HWND page_of(HWND sheet, int id) {
  HWND c = ovw::user_find_window(ovw::WindowQuery{u"", id, u""});
  return c && GetAncestor(c, GA_ROOT) == GetAncestor(sheet, GA_ROOT) ? GetParent(c) : nullptr;
}

// The lines of the keys from..to of a settings dump.
std::string keys_between(const std::string& dump, int from, int to) {
  std::string out;
  for (size_t at = 0; at < dump.size();) {
    const size_t end = dump.find('\n', at);
    const std::string line = dump.substr(at, end - at + 1);
    if (std::isdigit(static_cast<unsigned char>(line[0]))) {
      const int key = std::stoi(line);
      if (key >= from && key <= to) out += line;
    }
    at = end + 1;
  }
  return out;
}

class RtSettings : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ov4::reset_host_parts();
    resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    ov4::remembered_image_sizes() = {{-1, -1}, {-1, -1}, {2000, 500}, {1400, 700}};
    doc->render_method = 0;
    doc->image_width = 640, doc->image_height = 480;
    doc->views[1].projection = 2;
    doc->quality = 3;
    doc->raytrace_flags = 0;
  }
  void TearDown() override {
    ov4::reset_host_parts();
    ov4::set_resource_module(nullptr);
    FreeLibrary(resources);
    ovw::script_clear();
    ov4::forget_doc_settings(doc);
    LightDrawing::TearDown();
  }
  // Types a size and moves on to the other box, so that the typed one loses the focus.
  static void type_size(int id, const std::u16string& text) {
    ovw::script_type(id, text);
    ovw::script_type(id == 234 ? 235 : 234, u"");
  }
  HMODULE resources = nullptr;
};

TEST_F(RtSettings, TypedSizesAreHeldBetween16And16000AndCancelKeepsTheDocument) {
  struct Case {
    std::u16string typed, shown;
  };
  const std::vector<Case> cases = {{u"10", u"16"}, {u"20000", u"16000"}, {u"-5", u"16"}, {u"abc", u"16"}, {u"812.9", u"812"}};
  std::vector<std::u16string> shown;
  std::vector<int> kept;
  for (const Case& c : cases) {
    ovw::script_type(234, c.typed);
    ovw::script_type(235, u"480");  // the width box loses the focus
    ovw::script_look([&](HWND sheet) {
      shown.push_back(text_of(page_of(sheet, 234), 234));
      kept.push_back(ac_rt_settings.width);
    });
  }
  ovw::script_click(IDCANCEL);
  EXPECT_LE(ac_rt_settings_sheet(nullptr, doc), 0);
  ASSERT_EQ(shown.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(shown[i], cases[i].shown) << i;
    EXPECT_EQ(std::to_string(kept[i]), utf16_to_utf8(cases[i].shown)) << i;
  }
  EXPECT_EQ(doc->image_width, 640);
  EXPECT_EQ(doc->image_height, 480);
}

TEST_F(RtSettings, CustomKeepsTheSizeAndATypedSizeSelectsItsEntry) {
  doc->image_width = doc->image_height = -1;
  int after_custom[2] = {};
  std::u16string selected;
  ovw::script_choose(231, u"Custom");
  ovw::script_look([&](HWND) { after_custom[0] = ac_rt_settings.width, after_custom[1] = ac_rt_settings.height; });
  type_size(234, u"800");
  type_size(235, u"600");
  ovw::script_look([&](HWND sheet) { selected = item_text(page_of(sheet, 231), 231); });
  ovw::script_click(IDCANCEL);
  ac_rt_settings_sheet(nullptr, doc);
  EXPECT_EQ(after_custom[0], -1);
  EXPECT_EQ(after_custom[1], -1);
  EXPECT_EQ(selected, u"SVGA 800 (800x600)");
}

TEST_F(RtSettings, EachProjectionStartsAtItsLastSize) {
  std::vector<std::pair<int, int>> sizes;
  auto note = [&] { ovw::script_look([&](HWND) { sizes.emplace_back(ac_rt_settings.width, ac_rt_settings.height); }); };
  ovw::script_choose_index(1319, 2);  // projection 4
  note();
  ovw::script_choose(231, u"Low Res (1000x250)");
  ovw::script_choose_index(1319, 0);  // projection 2
  note();
  ovw::script_choose_index(1319, 2);
  note();
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_rt_settings_sheet(nullptr, doc), 1);
  const std::vector<std::pair<int, int>> expected = {{2000, 500}, {640, 480}, {1000, 250}};
  EXPECT_EQ(sizes, expected);
  EXPECT_EQ(doc->views[1].projection, 4);
  EXPECT_EQ(doc->views[0].projection, 2);
  EXPECT_EQ(doc->image_width, 1000);
}

TEST_F(RtSettings, TheRadiosityMethodRendersOnlyIntoTheWindow) {
  doc->render_method = 1;
  doc->raytrace_flags = AC_RT_INTO_VIEWPORT;
  bool enabled[2] = {true, true};
  UINT checked[2] = {};
  ovw::script_look([&](HWND sheet) {
    HWND page = page_of(sheet, 1191);
    enabled[0] = IsWindowEnabled(GetDlgItem(page, 1191)), enabled[1] = IsWindowEnabled(GetDlgItem(page, 1192));
    checked[0] = IsDlgButtonChecked(page, 1191), checked[1] = IsDlgButtonChecked(page, 1192);
  });
  ovw::script_click(IDCANCEL);
  ac_rt_settings_sheet(nullptr, doc);
  EXPECT_FALSE(enabled[0]);
  EXPECT_FALSE(enabled[1]);
  EXPECT_EQ(checked[0], UINT(BST_UNCHECKED));
  EXPECT_EQ(checked[1], UINT(BST_CHECKED));
}

// Into the viewport the sizes are multiples of the viewport's pixels and the projection and size
// boxes are disabled; back in the window the Viewport entry shows the control window's image area.
TEST_F(RtSettings, ViewportSizesAreMultiplesOfTheViewportAndTheWindowsOfTheImageArea) {
  doc->flags |= 0x100;  // the control window is expanded
  ov4::HostParts& parts = ov4::host_parts();
  parts.viewport_size = [](int, int size[2]) {
    size[0] = 400, size[1] = 300;
    return 1;
  };
  parts.image_area = [](RECT* area) {
    *area = RECT{10, 20, 522, 404};
    return 1;
  };
  struct Seen {
    std::u16string width, height, preset;
    int record_width;
    bool projection_enabled;
  };
  std::vector<Seen> seen;
  auto note = [&] {
    ovw::script_look([&](HWND sheet) {
      HWND page = page_of(sheet, 234);
      seen.push_back({text_of(page, 234), text_of(page, 235), item_text(page, 231), ac_rt_settings.width,
                      IsWindowEnabled(GetDlgItem(page, 1319)) != 0});
    });
  };
  ovw::script_click(1191);
  note();
  ovw::script_choose(231, u"2X Viewport (4X Pixels)");
  note();
  ovw::script_click(1192);
  ovw::script_choose(231, u"Viewport");
  note();
  ovw::script_click(IDCANCEL);
  ac_rt_settings_sheet(nullptr, doc);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].width + u"x" + seen[0].height, u"400x300");
  EXPECT_EQ(seen[0].preset, u"1X Viewport");
  EXPECT_FALSE(seen[0].projection_enabled);
  EXPECT_EQ(seen[1].width + u"x" + seen[1].height, u"800x600");
  EXPECT_EQ(seen[1].record_width, -2);
  EXPECT_EQ(seen[2].width + u"x" + seen[2].height, u"512x384");
  EXPECT_EQ(seen[2].record_width, -1);
  EXPECT_TRUE(seen[2].projection_enabled);
}

// Storing a size into the window sets the aspects and sizes the display window to the image area;
// a panorama, or the viewport, regenerates the display instead.
TEST_F(RtSettings, StoringSizesTheDisplayOrRegeneratesIt) {
  static std::vector<std::string> calls;
  ov4::HostParts& parts = ov4::host_parts();
  parts.image_area = [](RECT* area) {
    *area = RECT{0, 0, 300, 200};
    return 1;
  };
  parts.size_display_window = [](_OV3_DOCUMENT*, int view, const RECT* area) {
    calls.push_back("size " + std::to_string(view) + " " + std::to_string(area->right));
  };
  parts.display_regen = [](_OV3_DOCUMENT*, int) {
    calls.push_back("regen");
    return 1;
  };
  doc->flags |= 0x100;
  struct Case {
    int projection, viewport_flag;
    const char* call;
    int display_projection;
  };
  const Case cases[] = {{3, 0, "size 0 300", 3}, {3, AC_RT_INTO_VIEWPORT, "regen", 2}, {4, 0, "regen", 2}};
  for (const Case& c : cases) {
    calls.clear();
    doc->views[1].projection = c.projection;
    doc->raytrace_flags = c.viewport_flag;
    doc->image_width = 800, doc->image_height = 200;
    ac_load_rt_settings(doc);
    ASSERT_EQ(ac_store_rt_settings(doc), 1);
    EXPECT_EQ(calls, std::vector<std::string>{c.call}) << c.projection;
    EXPECT_EQ(doc->views[0].projection, c.display_projection) << c.projection;
  }
  EXPECT_DOUBLE_EQ(ov4::doc_settings(doc)->view_aspect, 0.25);
}

// The record from a document: a width below -1 resets the size under the radiosity method only,
// and only the ray-tracing methods keep the viewport output.
TEST_F(RtSettings, LoadingResetsMultiplesUnderRadiosityAndKeepsTheViewportOnlyForRayTracing) {
  struct Case {
    int method, width, flags;
    int doc_width, doc_height, viewport, kept_flags;
  };
  const Case cases[] = {
      {1, -3, AC_RT_INTO_VIEWPORT, -1, -1, 0, 0},
      {0, -3, AC_RT_INTO_VIEWPORT, -3, -3, 1, AC_RT_INTO_VIEWPORT},
      {2, -2, AC_RT_INTO_VIEWPORT | 16, -2, -2, 1, AC_RT_INTO_VIEWPORT | 16},
      {1, -1, 16, -1, -1, 0, 16},
  };
  for (const Case& c : cases) {
    doc->render_method = c.method;
    doc->image_width = doc->image_height = c.width;
    doc->raytrace_flags = c.flags;
    ASSERT_EQ(ac_load_rt_settings(doc), 1);
    EXPECT_EQ(doc->image_width, c.doc_width) << c.method << " " << c.width;
    EXPECT_EQ(doc->image_height, c.doc_height) << c.method << " " << c.width;
    EXPECT_EQ(ac_rt_settings.width, c.doc_width);
    EXPECT_EQ(ac_rt_settings.viewport, c.viewport) << c.method;
    EXPECT_EQ(ac_rt_settings.flags, c.kept_flags) << c.method;
    EXPECT_EQ(ac_rt_settings.view, &doc->views[1]);
  }
}

TEST_F(RtSettings, DepthOfFieldFollowsTheQuality) {
  doc->quality = 2;
  doc->raytrace_flags = AC_RT_DEPTH_OF_FIELD;
  std::vector<int> low, high;
  auto enabled = [](HWND sheet, std::vector<int>& out) {
    HWND page = page_of(sheet, 1185);
    for (int id : {1185, 1343, 1344, 1347}) out.push_back(IsWindowEnabled(GetDlgItem(page, id)) ? 1 : 0);
  };
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Quality");
  ovw::script_look([&](HWND sheet) { enabled(sheet, low); });
  ovw::script_click(1194);  // quality 4
  ovw::script_look([&](HWND sheet) { enabled(sheet, high); });
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_rt_settings_sheet(nullptr, doc), 1);
  EXPECT_EQ(low, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(high, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(doc->quality, 4);
  EXPECT_DOUBLE_EQ(doc->sensitivity, 0.95);
}

TEST_F(RtSettings, OkStoresTheRecordAndWritesTheDrawingsRayTraceKeys) {
  ASSERT_EQ(ac_read_doc(doc, 0), 1);
  doc->image_width = 640, doc->image_height = 480, doc->quality = 3, doc->raytrace_flags = 0;
  type_size(234, u"1024");
  type_size(235, u"768");
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Quality");
  ovw::script_click(1195);  // quality 5
  ovw::script_click(1185);  // depth of field
  ovw::script_type(1344, u"8");
  ovw::script_type(1353, u"25");  // held to 20
  ovw::script_type(1350, u"7");
  ovw::script_type(1340, u"0.2");
  ovw::script_type(1350, u"7");  // the jitter box loses the focus
  ovw::script_click(IDOK);
  EXPECT_EQ(ov4::host_parts().loop_dialog(9, nullptr), 1);

  EXPECT_EQ(doc->image_width, 1024);
  EXPECT_EQ(doc->image_height, 768);
  EXPECT_EQ(doc->quality, 5);
  EXPECT_DOUBLE_EQ(doc->sensitivity, 1.0);
  EXPECT_EQ(doc->raytrace_flags, AC_RT_DEPTH_OF_FIELD);
  EXPECT_EQ(doc->reflection_bounces, 7);
  EXPECT_EQ(doc->refraction_bounces, 20);
  EXPECT_FLOAT_EQ(float(doc->jitter), 0.2f);
  EXPECT_FLOAT_EQ(float(doc->f_stop), 8.0f);
  for (double j : ov4::doc_settings(doc)->noise) EXPECT_FLOAT_EQ(float(j), 0.2f);
  EXPECT_DOUBLE_EQ(ov4::doc_settings(doc)->view_aspect, 0.75);

  // What the drawing keeps, read by another process from the saved file.
  const std::string expected = keys_between(settings_dump(doc), 1300, 1327);
  EXPECT_NE(expected.find("1301=1024\n"), std::string::npos);
  const std::string dwg = temp_path("rt_settings.dwg");
  ASSERT_EQ(curDoc()->database()->saveAs(wpath(dwg).c_str()), Acad::eOk);
  int status = -1;
  const std::string out = run(std::string(OV4_SETTINGS_DUMP) + " " + dwg, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(keys_between(out, 1300, 1327), expected);
}

// A settings file loaded from the sheet reopens it on the file's values; Cancel then leaves the
// document and the drawing as they were.
TEST_F(RtSettings, CancelAfterALoadedSettingsFileChangesNothing) {
  ASSERT_EQ(ac_read_doc(doc, 0), 1);
  doc->image_width = 640, doc->image_height = 480, doc->raytrace_flags = 0;
  ASSERT_EQ(ac_store_doc(doc), 1);
  const std::string stored = settings_dump(doc);
  ov4::host_parts().open_render_file = [](HWND) {
    ac_rt_settings.width = 1234, ac_rt_settings.height = 567;
    return 1;
  };
  std::u16string reopened;
  ovw::script_click(118);
  ovw::script_look([&](HWND sheet) {
    reopened = text_of(page_of(sheet, 234), 234);
  });
  ovw::script_click(IDCANCEL);
  EXPECT_LE(ov4::host_parts().loop_dialog(9, nullptr), 0);
  EXPECT_EQ(reopened, u"1234");
  EXPECT_EQ(ac_rt_reload_mark(), 0);
  EXPECT_EQ(doc->image_width, 640);
  ASSERT_EQ(ac_read_doc(doc, 1), 1);
  EXPECT_EQ(settings_dump(doc), stored);
  // Numbers that are not the sheet's go on to the entry the sheet found.
  EXPECT_EQ(ov4::host_parts().loop_dialog(99, nullptr), IDCANCEL);
}

TEST_F(RtSettings, BothPagesShowTheirTextsUnclipped) {
  int looked[2] = {};
  for (int i = 0; i < 2; ++i) {
    if (i) ovw::script_choose(IDC_PROPSHEET_TAB, u"Quality");
    ovw::script_look([&, i](HWND sheet) {
      const std::string png = temp_path(i ? "rt_settings_quality.png" : "rt_settings_output.png");
      looked[i] = check_dialog_look(sheet, png);
      std::fprintf(stderr, "page picture: %s\n", png.c_str());
    });
  }
  ovw::script_click(IDCANCEL);
  ac_rt_settings_sheet(nullptr, doc);
  EXPECT_GT(looked[0], 12);
  EXPECT_GT(looked[1], 14);
}

}  // namespace
