// The animation settings as a person edits them: the frame size and its presets, the lens and
// exposure held to their ranges, segments added, inserted, edited and deleted (stored at once),
// and the pictures of the pages.
#include "light_drawing.h"
#include "ov4acad/animation.h"
#include "ov4acad/animation_dialogs.h"
#include "ov4acad/units.h"
#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "dialog_test_support.h"

#include <win32/commctrl.h>
#include <win32/messagebox.h>
#include <win32/prsht.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <string>

using namespace acadtest;

namespace {

std::u16string text_of(HWND window, int id) {
  WCHAR text[512] = {};
  GetDlgItemTextW(window, id, text, 512);
  return text;
}

// The control's window in the sheet, whichever page holds it.
HWND control_of(HWND sheet, int id) {
  for (HWND c : ovw::user_find_windows(ovw::WindowQuery{u"", id, u""}))
    if (GetAncestor(c, GA_ROOT) == GetAncestor(sheet, GA_ROOT) && IsWindowVisible(GetParent(c))) return c;
  return nullptr;
}

std::u16string combo_text(HWND sheet, int id) {
  HWND c = control_of(sheet, id);
  const int sel = int(SendMessageW(c, CB_GETCURSEL, 0, 0));
  WCHAR t[256] = {};
  if (sel >= 0) SendMessageW(c, CB_GETLBTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(t));
  return t;
}

// Selects a row of the segment list as a click does.
void select_row(HWND sheet, int row) {
  HWND list = control_of(sheet, 1290);
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&item));
}

class AnimationDialogs : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ov4::reset_host_parts();
    resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    ovw::script_clear();
    ovw::msgbox_clear();
    anim = ac_new_animation();
    std::u16string(u"TOUR").copy(anim->name, 255);
    anim->lens = 35;
    anim->width = 320, anim->height = 240;
    anim->quality = 2;
    anim->contrast = 0.5;
  }
  void TearDown() override {
    ovw::script_clear();
    ovw::msgbox_clear();
    ac_free_animation(anim);
    ov4::reset_host_parts();
    ov4::set_resource_module(nullptr);
    FreeLibrary(resources);
    LightDrawing::TearDown();
  }

  // A stored animation of two segments along picked points.
  void two_segments() {
    for (int i = 0; i < 2; ++i) {
      _OV3_ANIMATION_SEGMENT* s = ac_new_animation_segment(anim, 1, 0);
      s->frames = 10 * (i + 1);
      s->end_lens = float(50 + 10 * i);
      const double p[3] = {10.0 * (i + 1), 0, 0};
      ac_add_path_point(s, p);
      _OV3_ANIMATION_SEGMENT** tail = &anim->segments;
      while (*tail) tail = &(*tail)->next;
      *tail = s;
    }
    ASSERT_EQ(ac_store_animation(anim), 1);
  }

  int stored_segments() {
    _OV3_ANIMATION* back = ac_new_animation();
    lstrcpynW(back->name, anim->name, 256);
    int n = -1;
    if (ac_read_animation(back)) {
      n = 0;
      for (const _OV3_ANIMATION_SEGMENT* s = back->segments; s; s = s->next) ++n;
    }
    ac_free_animation(back);
    return n;
  }

  HMODULE resources = nullptr;
  _OV3_ANIMATION* anim = nullptr;
};

TEST_F(AnimationDialogs, FrameSizeFindsItsPresetAndTheRangesHold) {
  std::u16string seen[3];
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Raytrace Quality");
  ovw::script_type(234, u"640");
  ovw::script_type(235, u"480");
  ovw::script_type(234, u"640");  // the height is read when its edit loses the focus
  ovw::script_look([&](HWND sheet) { seen[0] = combo_text(sheet, 231); });
  ovw::script_type(235, u"481");
  ovw::script_type(234, u"640");
  ovw::script_look([&](HWND sheet) { seen[1] = combo_text(sheet, 231); });
  ovw::script_choose(231, u"Custom");
  ovw::script_look([&](HWND sheet) { seen[2] = text_of(GetParent(control_of(sheet, 234)), 235); });
  ovw::script_type(234, u"20");  // below the least
  ovw::script_click(1194);       // quality 4
  ovw::script_choose(IDC_PROPSHEET_TAB, u"More Settings");
  ovw::script_type(1300, u"2000");
  ovw::script_type(1226, u"1");
  ovw::script_click(1180);
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_edit_animation_settings(nullptr, anim), 1);
  EXPECT_EQ(seen[0], u"SVGA 640 (640x480)");
  EXPECT_EQ(seen[1], u"Custom");
  EXPECT_EQ(seen[2], u"481");
  EXPECT_EQ(anim->width, 32);
  EXPECT_EQ(anim->height, 481);
  EXPECT_EQ(anim->quality, 4);
  EXPECT_EQ(anim->lens, 1500);
  EXPECT_EQ(anim->contrast, 0.999);
  EXPECT_EQ(anim->output_flags, kAnimNoCalibration);
  // OK stored it.
  EXPECT_EQ(stored_segments(), 0);
}

TEST_F(AnimationDialogs, SegmentsTakeTheirLensFromTheOneBeforeAndDeletingIsStoredAtOnce) {
  // A new first segment: its path picked in the drawing, then its dialog confirmed.
  ac_current_animation() = anim;
  ov4test::answer_point(0, 0, 0);
  ov4test::answer_point(5, 0, 0);
  ovw::script_click(IDOK);
  ASSERT_EQ(ac_add_animation_segment(nullptr, 1, 0, 0), 1);
  ASSERT_NE(anim->segments, nullptr);
  EXPECT_EQ(anim->segments->start_lens, 35.0f);
  EXPECT_EQ(anim->segments->end_lens, 35.0f);
  ac_free_animation_segments(anim);

  two_segments();
  std::u16string cancel;
  // Inserted before the second: it takes the first one's end lens; its frames typed as 0 become 1.
  ovw::script_look([](HWND sheet) { select_row(sheet, 1); });
  ovw::script_click(1150);
  ovw::script_menu_pick(4239);
  ov4test::answer_point(3, 3, 0);
  ovw::script_type(1489, u"0");
  ovw::script_click(IDOK);
  // The last one edited: 200000 frames become 100000; a cancelled edit keeps the segment.
  ovw::script_look([](HWND sheet) { select_row(sheet, 2); });
  ovw::script_click(1147);
  ovw::script_type(1489, u"200000");
  ovw::script_click(IDOK);
  // The list was filled again: nothing is selected until the person clicks a row.
  ovw::script_look([](HWND sheet) { select_row(sheet, 2); });
  ovw::script_click(1147);
  ovw::script_type(1489, u"7");
  ovw::script_click(IDCANCEL);
  // The first one deleted: stored at once, and Cancel now reads Close.
  ovw::script_look([](HWND sheet) { select_row(sheet, 0); });
  ovw::script_click(1149);
  ovw::script_look([&](HWND sheet) { cancel = text_of(GetAncestor(sheet, GA_ROOT), IDCANCEL); });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ac_edit_animation_settings(nullptr, anim), 1);
  EXPECT_EQ(cancel, u"Close");
  ASSERT_NE(anim->segments, nullptr);
  const _OV3_ANIMATION_SEGMENT* inserted = anim->segments;
  EXPECT_EQ(inserted->start_lens, 50.0f);
  EXPECT_EQ(inserted->end_lens, 50.0f);
  EXPECT_EQ(inserted->frames, 1);
  ASSERT_NE(inserted->next, nullptr);
  EXPECT_EQ(inserted->next->frames, 100000);
  EXPECT_EQ(inserted->next->next, nullptr);
  EXPECT_EQ(ac_animation_frame_total(), 100001);
  EXPECT_EQ(stored_segments(), 2);
}

TEST_F(AnimationDialogs, PagesShowTheirTextsUnclipped) {
  two_segments();
  int looked[4] = {};
  const char16_t* tabs[3] = {u"Main", u"Raytrace Quality", u"More Settings"};
  const char* files[3] = {"animation_main.png", "animation_quality.png", "animation_more.png"};
  for (int i = 0; i < 3; ++i) {
    ovw::script_choose(IDC_PROPSHEET_TAB, tabs[i]);
    ovw::script_look([&, i](HWND sheet) { looked[i] = check_dialog_look(sheet, temp_path(files[i])); });
  }
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Main");
  ovw::script_look([](HWND sheet) { select_row(sheet, 0); });
  ovw::script_click(1147);
  ovw::script_look([&](HWND d) { looked[3] = check_dialog_look(d, temp_path("animation_segment.png")); });
  ovw::script_click(IDCANCEL);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ac_edit_animation_settings(nullptr, anim), 1);
  for (int n : looked) EXPECT_GT(n, 5);
}

TEST_F(AnimationDialogs, TheRayTracePageListsEditsAndDeletesStoredAnimations) {
  two_segments();
  _OV3_ANIMATION* hall = ac_new_animation();
  lstrcpynW(hall->name, u"HALL", 256);
  ASSERT_EQ(ac_store_animation(hall), 1);
  ac_free_animation(hall);
  HWND list = CreateWindowExW(0, u"ListBox", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  const ov4::HostParts& p = ov4::host_parts();
  auto row_of = [&](const char16_t* name) {
    p.fill_animation_list(list);
    return int(SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name)));
  };
  p.fill_animation_list(list);
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);

  // Edited from its row: read from the drawing, and stored again after OK.
  ovw::script_choose(IDC_PROPSHEET_TAB, u"More Settings");
  ovw::script_type(1300, u"80");
  ovw::script_click(IDOK);
  ASSERT_GE(row_of(u"TOUR"), 0);
  EXPECT_EQ(p.edit_animation(nullptr, row_of(u"TOUR")), 1);
  _OV3_ANIMATION* back = ac_new_animation();
  lstrcpynW(back->name, u"tour", 256);
  ASSERT_EQ(ac_read_animation(back), 1);
  EXPECT_EQ(back->lens, 80);
  EXPECT_EQ(ac_animation_total_frames(back), 30);
  ac_free_animation(back);

  // Deleted from its row; a new one stored with the defaults once its sheet is confirmed.
  EXPECT_EQ(p.delete_animation(nullptr, row_of(u"HALL")), 1);
  EXPECT_LT(row_of(u"HALL"), 0);
  ovw::script_click(IDOK);
  EXPECT_EQ(p.new_animation(nullptr, u"Porch"), 1);
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 1);  // the list shows what it was filled with
  ASSERT_GE(row_of(u"Porch"), 0);
  _OV3_ANIMATION* porch = ac_new_animation();
  lstrcpynW(porch->name, u"PORCH", 256);
  ASSERT_EQ(ac_read_animation(porch), 1);
  EXPECT_EQ(porch->lens, 30);
  EXPECT_EQ(porch->width, 320);
  EXPECT_EQ(porch->compressor, 0x32337669u);
  ac_free_animation(porch);
  EXPECT_EQ(p.edit_animation(nullptr, 7), 0);  // no such row
  DestroyWindow(list);
}

}  // namespace
