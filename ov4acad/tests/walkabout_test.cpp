// The walkabout dialog beside the control window, used as a person would: the lens and the field of
// view typed past their limits, the eye put on the target, a navigation button held with and
// without Shift or Ctrl, Cancel putting the camera and steps back, and the drawing's clipping planes
// listed, switched and made new. The preview's worker has ended whenever the dialog has returned.
#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "control_window_support.h"
#include "dialog_test_support.h"
#include "light_drawing.h"
#include "ov3/document.h"
#include "ov3/render_view.h"
#include "ov4acad/clip_planes.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/walkabout.h"

#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

std::u16string text_of(HWND dialog, int id) {
  WCHAR text[600] = u"";
  GetDlgItemTextW(dialog, id, text, 600);
  return text;
}

// The page the dialog shows inside its tab control.
HWND shown_page(HWND dialog) {
  HWND tabs = GetDlgItem(dialog, 1283);
  return tabs ? GetWindow(tabs, GW_CHILD) : nullptr;
}

double distance(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

class Walkabout : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    use_core_resources();
    ov_host.host_format_io = host_format_io;  // lengths shown in the drawing's units
    ASSERT_NE(control.open(doc), nullptr);
    ovw::script_clear();
    _OV3_RENDER_VIEW& v = doc->views[0];
    const double eye[3] = {0, -10, 2}, target[3] = {0, 0, 2};
    std::copy(eye, eye + 3, v.eye);
    std::copy(target, target + 3, v.target);
    v.lens = 35;
    v.navigation = 1;
    doc->walk_step = 0.5;
    doc->turn_angle = doc->orbit_angle = doc->tilt_angle = 0.19634954084375;
    doc->look_angle = 0.0785398163375;
    doc->dolly_factor = 0.1;
  }
  void TearDown() override {
    ovw::script_clear();
    control.close();
    ov_term_display();
    ov_host.host_format_io = nullptr;
    LightDrawing::TearDown();
  }
  int run() {
    const int r = ac_walkabout_dialog(doc, nullptr);
    EXPECT_EQ(ovw::script_pending(), 0u);
    EXPECT_EQ(ac_walkabout_regenerating(), 0);
    ovw::script_clear();
    return r;
  }

  ov4test::ControlWindow control;
};

TEST_F(Walkabout, TheFieldOfViewAndLensKeepTheirLimitsAndCancelPutsTheCameraBack) {
  struct Case {
    const char16_t* typed;
    const char16_t* lens;
    const char16_t* fov;
  } cases[] = {{u"180", u"5.00", u"148.95"}, {u"0", u"2062648.06", u"0.00"}};
  for (const Case& c : cases) {
    std::u16string lens, fov;
    ovw::script_type(1302, c.typed);
    ovw::script_type(1300, u"");  // the focus moves on: the field of view is taken
    ovw::script_look([&](HWND d) {
      lens = text_of(shown_page(d), 1300);
      fov = text_of(shown_page(d), 1302);
    });
    ovw::script_click(IDOK);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(lens, c.lens) << utf16_to_utf8(c.typed);
    EXPECT_EQ(fov, c.fov) << utf16_to_utf8(c.typed);
  }
  // The eye put on the target fails nothing: the camera's frame stays finite. Cancel puts the camera
  // back.
  const _OV3_RENDER_VIEW before = doc->views[0];
  double back[3] = {1, 1, 1};
  for (int id = 1294; id <= 1299; ++id) ovw::script_type(id, u"1");
  ovw::script_type(1300, u"50");
  double gap = -1;
  ovw::script_look([&](HWND) {
    std::copy(doc->views[0].back, doc->views[0].back + 3, back);
    gap = distance(doc->views[0].eye, doc->views[0].target);
  });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(std::isfinite(back[0]) && std::isfinite(back[1]) && std::isfinite(back[2]));
  EXPECT_EQ(gap, 0.0);
  EXPECT_DOUBLE_EQ(distance(doc->views[0].eye, before.eye), 0.0);
  EXPECT_DOUBLE_EQ(doc->views[0].lens, before.lens);
}

TEST_F(Walkabout, HeldButtonsMoveByTheirModifiersAndCancelKeepsOnlyTheScrollSpeed) {
  // Held down, the walk-forward button repeats: the camera walks whole steps forward (a repeat that
  // comes while the preview's redraw is pending is left out, so their count depends on the redraws).
  double held = 0;
  {
    double start[3] = {};
    ovw::script_choose_index(1283, 1);
    ovw::script_look([&](HWND) { std::copy(doc->views[0].eye, doc->views[0].eye + 3, start); });
    ovw::script_pointer_press(ovw::at_control(1148, 5, 5), ovw::PointerButton::Left, ovw::PointerShift);
    ovw::script_wait(100);
    ovw::script_pointer_release(ovw::at_control(1148, 5, 5), ovw::PointerButton::Left, ovw::PointerShift);
    ovw::script_look([&](HWND) { held = distance(doc->views[0].eye, start); });
    ovw::script_click(IDCANCEL);
    EXPECT_EQ(run(), 0);
  }
  EXPECT_GT(held, 0.0);
  EXPECT_NEAR(std::fmod(held, 1.0), 0.0, 1e-9) << "Shift walks twice the step of 0.5";
  // One repeat as the held button sends it: no key, Shift (0x8000) and Ctrl (0x4000).
  struct Case {
    WORD modifier;
    double moved = 0;
  } cases[] = {{0}, {0x8000}, {0x4000}};
  for (Case& c : cases) {
    ovw::script_choose_index(1283, 1);
    ovw::script_look([&](HWND d) {
      double start[3];
      std::copy(doc->views[0].eye, doc->views[0].eye + 3, start);
      HWND page = shown_page(d);
      SendMessageW(page, WM_COMMAND, MAKEWPARAM(1148, c.modifier), reinterpret_cast<LPARAM>(GetDlgItem(page, 1148)));
      c.moved = distance(doc->views[0].eye, start);
    });
    ovw::script_click(IDCANCEL);
    EXPECT_EQ(run(), 0);
  }
  EXPECT_NEAR(cases[0].moved, 0.5, 1e-9);
  EXPECT_NEAR(cases[1].moved, 1.0, 1e-9);
  EXPECT_NEAR(cases[2].moved, 0.25, 1e-9);

  // Steps changed and the camera moved, then Cancel: all back but the scroll speed.
  const double eye[3] = {doc->views[0].eye[0], doc->views[0].eye[1], doc->views[0].eye[2]};
  ovw::script_choose_index(1283, 1);
  ovw::script_type(1311, u"3");
  ovw::script_type(1312, u"30");
  ovw::script_type(1314, u"2.5");
  ovw::script_type(1313, u"");
  ovw::script_click(1148);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run(), 0);
  EXPECT_DOUBLE_EQ(doc->walk_step, 0.5);
  EXPECT_NEAR(doc->turn_angle, 0.19634954084375, 1e-12);
  EXPECT_FLOAT_EQ(ac_get_doc_settings(doc)->speed_factor, 2.5f);
  EXPECT_DOUBLE_EQ(distance(doc->views[0].eye, eye), 0.0);
}

TEST_F(Walkabout, ClippingPlanesAreListedSwitchedAndMadeNew) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir((std::string(OV3_INSTALL_TREE_DIR) + "/acad/support").c_str()), 0);
  // An unnamed plane that is on, already in the drawing.
  ov4test::answer_point(1, 2, 3);
  ov4test::answer_point(1, 2, 5);
  ac_clip_plane unnamed{};
  unnamed.flags = AC_CLIP_ON;
  ASSERT_EQ(ac_create_clip_plane(&unnamed), 1);

  std::vector<std::u16string> listed[3];
  std::u16string cancel_text;
  ovw::script_choose_index(1283, 2);
  ovw::script_look([&](HWND d) { listed[0] = item_texts(GetDlgItem(shown_page(d), 1240)); });
  ovw::script_choose_index(1240, 0);
  ovw::script_click(1150);  // off
  ovw::script_look([&](HWND d) { listed[1] = item_texts(GetDlgItem(shown_page(d), 1240)); });
  ovw::script_click(1291);  // a new plane, named as the name dialog offers
  ovw::script_click(IDOK);
  ov4test::answer_point(4, 4, 0);
  ov4test::answer_point(4, 4, 1);
  ovw::script_look([&](HWND d) {
    listed[2] = item_texts(GetDlgItem(shown_page(d), 1240));
    cancel_text = text_of(d, IDCANCEL);
  });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(chdir(cwd), 0);

  const std::u16string unnamed_text = ac_text(4940);
  EXPECT_EQ(listed[0], std::vector<std::u16string>{unnamed_text + u"\tX"});
  EXPECT_EQ(listed[1], std::vector<std::u16string>{unnamed_text});
  ASSERT_EQ(listed[2].size(), 2u);
  EXPECT_EQ(cancel_text, std::u16string(ac_text(1006)));
  // Cancel took nothing back from the drawing: both planes are there, the first one off.
  ac_clip_plane* planes = nullptr;
  EXPECT_EQ(ac_collect_clip_planes(&planes), 2);
  int on = 0;
  for (ac_clip_plane* p = planes; p; p = p->next) on += p->flags & AC_CLIP_ON;
  EXPECT_EQ(on, 1);
  ac_free_clip_plane_list(planes);
}

}  // namespace

namespace {

TEST_F(Walkabout, EachPageShowsItsTextsWholeAndAStoredStepWithinItsRange) {
  doc->look_angle = 2.0;  // stored past the largest angle, 45 degrees
  int looked[3] = {};
  std::u16string look_angle;
  for (int tab = 0; tab < 3; ++tab) {
    ovw::script_choose_index(1283, tab);
    ovw::script_look([&, tab](HWND d) {
      looked[tab] = check_dialog_look(d, temp_path("looks_walkabout_" + std::to_string(tab) + ".png"));
      if (tab == 1) look_angle = text_of(shown_page(d), 1313);
    });
  }
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run(), 0);
  EXPECT_GT(looked[0], 12);
  EXPECT_GT(looked[1], 8);
  EXPECT_GT(looked[2], 8);
  EXPECT_EQ(look_angle, u"45.00");
}

}  // namespace
