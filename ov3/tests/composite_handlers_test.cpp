// Track edits, the lock and scale control, the reference plane and the legend, driven as a person
// would: typing, dragging the thumb, clicking the lock, choosing planes, holding legend buttons.
#include "control_dialog_support.h"

#include "display/display_thread_state.h"
#include "ov3/composite_handlers.h"
#include "ov3/document.h"
#include "win32/clock.h"

#include <memory>

namespace {

// Runs the composite control handlers through real window messages and compares the bound values
// afterwards. Mostly a lambda binds the handler to local values, scripted actions are queued, and
// run() plays them until OK or Cancel closes the dialog. Constructing a TestDialog clears the
// script, so actions have to be queued after it. The last legend test instead sends draw and
// command messages straight to the handler, and reads the pixels of a memory bitmap. Host
// callbacks and the clock are shared with other tests, so they are put back at the end.
TEST(TrackEdit, OpensAtTheValueTakesTheThumbAndLimitsTypedValues) {
  struct Case {
    const char* name;
    std::function<void(HWND)> act;
    float expect;
    // The thumb's place on a 0..10000 scale laid over the limits 1..301: 151 gives 150 / 300 *
    // 10000 = 5000. A page to the left moves it by 100 to 4900, which is 1 + 300 * 0.49 = 148.
    int bar;
  } cases[] = {
      {"opened", [](HWND) { ok(); }, 151, 5000},
      {"thumb dragged to the end",
       [](HWND dialog) {
         RECT rc;
         GetClientRect(GetDlgItem(dialog, 116), &rc);
         // 151 is the middle of the range, so a press at half the width lands on the thumb. The
         // drag then ends 40 units past the control, which must stop at the maximum.
         ovw::script_pointer_press(ovw::at_control(116, rc.right / 2, 5));
         ovw::script_pointer_move(ovw::at_control(116, rc.right + 40, 5));
         ovw::script_pointer_release(ovw::at_control(116, rc.right + 40, 5));
         ok();
       },
       301, 10000},
      {"400 typed", [](HWND) { type_and_ok(115, u"400"); }, 301, 10000},
      {"page left of the thumb", [](HWND) { ovw::script_pointer_click(ovw::at_control(116, 12, 5)); ok(); }, 148, 4900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float value = 151;
    int ids[2] = {115, 116};
    int bar = -1;
    TestDialog d([&](HWND h, UINT m, WPARAM w, LPARAM l) {
      int r = track_edit_handler_ex(h, m, w, l, &value, ids, 1, 301);
      // Queued after the handler has dealt with WM_INITDIALOG, because the drag measures the
      // control and needs the thumb already in place.
      if (m == WM_INITDIALOG) c.act(h);
      // The position is read while the controls still exist; TestDialog ends the dialog after this
      // lambda returns.
      if (m == WM_COMMAND && LOWORD(w) == IDOK) bar = int(SendMessageW(GetDlgItem(h, 116), TBM_GETPOS, 0, 0));
      return r;
    });
    d.run();
    EXPECT_EQ(c.expect, value);
    EXPECT_EQ(c.bar, bar);
  }
}

TEST(ScaleControl, LockedBoxesKeepTheirProportions) {
  use_core_resources();
  auto doc = std::make_unique<_OV3_DOCUMENT>();
  // With a document the boxes show drawing units while the values stay in core units. Typing 2
  // stores 2 * 2 = 4, the lock doubles the other value from 4 to 8, and its box shows 8 * 0.5 = 4.
  doc->scale = 2;  // core units per drawing unit
  doc->inverse_scale = 0.5;
  struct Case {
    const char* name;
    _OV3_DOCUMENT* document;
    double start[2];
    unsigned locked;
    std::function<void()> act;
    // Locked, the second value follows the ratio of new to old: 4 * 3 / 2 = 6. An old value of 0
    // has no ratio, so the other one stays. A typed 0 is stored as 1e-10, never as 0.
    double expect[2];
    unsigned lockedAfter;
    const char16_t* shown;
  } cases[] = {
      {"locked", nullptr, {2, 4}, 1, [] { type_and_ok(117, u"3"); }, {3, 6}, 1, u"6.0000"},
      {"locked on an old 0", nullptr, {0, 4}, 1, [] { type_and_ok(117, u"3"); }, {3, 4}, 1, u"4.0000"},
      {"unlocked", nullptr, {2, 4}, 0, [] { type_and_ok(117, u"3"); }, {3, 4}, 0, u"4.0000"},
      {"0 typed", nullptr, {2, 4}, 0, [] { type_and_ok(117, u"0"); }, {1e-10, 4}, 0, u"4.0000"},
      {"drawing units", doc.get(), {2, 4}, 1, [] { type_and_ok(117, u"2"); }, {4, 8}, 1, u"4.0000"},
      {"lock clicked open", nullptr, {2, 4}, 1,
       [] {
         ovw::script_pointer_click(ovw::at_control(119, 3, 3));
         type_and_ok(117, u"3");
       },
       {3, 4}, 0, u"4.0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    _OV3_SCALE_CONTROL s{};
    s.document = c.document;
    s.count = 2;
    s.edit_ids[0] = 117;
    s.edit_ids[1] = 118;
    s.values[0] = c.start[0];
    s.values[1] = c.start[1];
    s.lock_id = 119;
    s.locked = c.locked;
    TestDialog d([&](HWND h, UINT m, WPARAM w, LPARAM l) {
      int r = scale_control_msg_handler(h, m, w, l, &s);
      // A 0 has to pass through unchanged for OK, since TestDialog closes the dialog only when the
      // chain returns 0.
      return r < 0 ? 1 : r;
    });
    c.act();
    d.run();
    EXPECT_DOUBLE_EQ(c.expect[0], s.values[0]);
    EXPECT_DOUBLE_EQ(c.expect[1], s.values[1]);
    EXPECT_EQ(c.lockedAfter, s.locked);
    EXPECT_EQ(c.shown, d.text(118));
  }
}

TEST(ReferencePlane, ChoiceFollowsTheNormalAndSetsIt) {
  use_core_resources();
  struct Case {
    const char* name;
    double normal[3];
    int allow_other;
    std::function<void()> act;
    // 0, 1 and 2 stand for the normals along Z, Y and X, and 3 for the extra choice. A slanted
    // normal without that choice leaves nothing selected, which CB_GETCURSEL reports as -1.
    int opened;  // the selection when the dialog opened
    int result;  // of the last change
    // Opening and pressing OK must not tidy the normal: 0.9999995 is recognised as up but stays as
    // it was. Choosing the extra entry also leaves the normal alone.
    double after[3];
  } cases[] = {
      {"nearly up", {0, 0, 0.9999995}, 1, ok, 0, 0, {0, 0, 0.9999995}},
      {"slanted with a fourth choice", {0.7, 0.7, 0}, 1, ok, 3, 0, {0.7, 0.7, 0}},
      {"slanted without", {0.7, 0.7, 0}, 0, ok, -1, 0, {0.7, 0.7, 0}},
      {"XZ chosen", {0, 0, 1}, 0, [] { ovw::script_choose_index(120, 1); ok(); }, 0, 1, {0, 1, 0}},
      {"YZ chosen", {0, 0, 1}, 0, [] { ovw::script_choose(120, u"YZ plane (X up)"); ok(); }, 0, 1, {1, 0, 0}},
      {"other chosen", {0, 0, 1}, 1, [] { ovw::script_choose_index(120, 3); ok(); }, 0, 2, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double normal[3] = {c.normal[0], c.normal[1], c.normal[2]};
    float angle = 0;
    _OV3_REF_PLANE plane{c.allow_other, 120, 121, normal, {122, 123}, &angle};
    // -2 differs from the -1 of an empty selection, so a dialog that never opened can't pass for
    // one.
    int opened = -2, result = 0;
    TestDialog d([&](HWND h, UINT m, WPARAM w, LPARAM l) {
      int r = ov_ref_plane_message_handler(h, m, w, l, &plane);
      if (m == WM_INITDIALOG) opened = int(SendMessageW(GetDlgItem(h, 120), CB_GETCURSEL, 0, 0));
      // Only nonzero results are kept, so the messages that follow a change don't wipe its result.
      if (r) result = r;
      return r == 2 ? 1 : r;
    });
    c.act();
    d.run();
    EXPECT_EQ(c.opened, opened);
    EXPECT_EQ(c.result, result);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.after[i], normal[i]);
  }
  // The angle is bound in degrees, limited to half a turn either way.
  double normal[3] = {0, 0, 1};
  float angle = 0;
  _OV3_REF_PLANE plane{0, 120, 121, normal, {122, 123}, &angle};
  TestDialog d([&](HWND h, UINT m, WPARAM w, LPARAM l) { return ov_ref_plane_message_handler(h, m, w, l, &plane); });
  type_and_ok(122, u"270");
  d.run();
  // 270 degrees is one and a half times pi, so it is cut to pi.
  EXPECT_EQ(float(3.1415926535), angle);
  EXPECT_EQ(u"0.0000 0.0000 1.0000", d.text(121));
}

// A WM_COMMAND from a legend button, split into its low word (the control) and its high word (the
// modifier bits).
struct Command {
  int id;
  int modifier;
};

TEST(Legend, HeldButtonRepeatsWithItsModifierUnlessTheDisplayIsBusy) {
  use_core_resources();
  // With the clock in test mode the scripted waits decide how much time passes, so the number of
  // repeats is exact: one for each wait of 10 while a button is held and the display is free.
  ovw::clock_set_test_mode(true);
  _OV3_LEGEND_ITEM items[2] = {{124, 0, 0, nullptr, 0}, {125, 0, 0, nullptr, 0}};
  std::vector<Command> commands;
  std::vector<WPARAM> menus;
  TestDialog d([&](HWND h, UINT m, WPARAM w, LPARAM l) {
    int r = ov_legend_message_handler(h, m, w, l, items, 2, 126, h, 1);
    if (m == WM_COMMAND && (LOWORD(w) == 124 || LOWORD(w) == 125)) commands.push_back({LOWORD(w), HIWORD(w)});
    if (m == WM_CONTEXTMENU) menus.push_back(w);
    return r;
  });
  const unsigned both = ovw::PointerShift | ovw::PointerControl;
  ovw::script_pointer_press(ovw::at_control(124, 5, 5), ovw::PointerButton::Left, both);
  ovw::script_wait(10);
  ovw::script_wait(10);
  // Set from inside the script, so that it takes effect between two waits and not while the script
  // is being queued.
  ovw::script_look([](HWND) { ov_display_pending_set(1); });
  ovw::script_wait(10);
  // Cleared before the next button is pressed, whose repeat would otherwise be held back too.
  ovw::script_look([](HWND) { ov_display_pending_set(0); });
  ovw::script_pointer_release(ovw::at_control(124, 5, 5));
  ovw::script_wait(30);  // let go: no more repeats
  ovw::script_pointer_press(ovw::at_control(125, 5, 5), ovw::PointerButton::Left, ovw::PointerControl);
  ovw::script_wait(10);
  ovw::script_pointer_release(ovw::at_control(125, 5, 5));
  ovw::script_pointer_click(ovw::at_control(125, 5, 5), ovw::PointerButton::Right);
  cancel();
  d.run();
  // Restored ahead of the ASSERT below, which leaves the test at once when it fails.
  ovw::clock_set_test_mode(false);
  // Two repeats from the first button and one from the second; the wait while the display was
  // pending and the one after the release add none. The indexing below relies on this count.
  ASSERT_EQ(3u, commands.size());
  EXPECT_EQ(124, commands[0].id);
  EXPECT_EQ(0x8000, commands[0].modifier);  // Shift wins over Control
  EXPECT_EQ(0x8000, commands[1].modifier);
  EXPECT_EQ(125, commands[2].id);
  EXPECT_EQ(0x4000, commands[2].modifier);
  ASSERT_EQ(1u, menus.size());
}

// The host callback is a plain function pointer, so the lambdas that stand in for it can't capture
// the document and reach it through this variable.
_OV3_DOCUMENT* g_legend_doc = nullptr;

TEST(Legend, ToggleFollowsTheDocumentAndIsInertWithoutTheHostsDocument) {
  use_core_resources();
  auto doc = std::make_unique<_OV3_DOCUMENT>();
  doc->view_flags = 1;
  doc->views[0].navigation = 1;
  g_legend_doc = doc.get();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(40, 40, 1, 24, nullptr);
  // A new memory DC holds only a 1 x 1 monochrome bitmap, so a 24-bit one is selected in to make
  // the colours readable with GetPixel.
  HGDIOBJ old = SelectObject(dc, bm);
  HWND button = CreateWindowExW(0, u"Button", u"", WS_POPUP | BS_OWNERDRAW, 0, 0, 40, 40, nullptr, nullptr, nullptr, nullptr);
  // The legend's dialog starts it first, as every dialog does: that loads the toggle's icons.
  ov_legend_message_handler(nullptr, WM_INITDIALOG, 0, 0, nullptr, 0, 126, nullptr, 0);
  auto draw = [&] {
    RECT all{0, 0, 40, 40};
    // Painted white first, so that a toggle which draws nothing leaves white pixels behind and no
    // picture from the case before.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DRAWITEMSTRUCT item{ODT_BUTTON, 126, 0, ODA_DRAWENTIRE, 0, button, dc, all, 0};
    EXPECT_EQ(1, ov_legend_message_handler(nullptr, WM_DRAWITEM, 126, reinterpret_cast<LPARAM>(&item), nullptr, 0, 126,
                                           nullptr, 0));
  };
  const COLORREF blue = RGB(0x20, 0x50, 0xC0);
  auto saved = ov_host.host_get_current_doc;
  struct Case {
    const char* name;
    _OV3_DOCUMENT* (*callback)();
    int navigationBefore, navigationAfter;
    // Whether the button face is painted at all, judged by the corner pixel no longer being white.
    bool drawn;
    COLORREF atDollyOnlyPixel;  // a pixel the dolly icon leaves clear and the move icon paints
  } cases[] = {
      {"no callback", nullptr, 1, 1, true, blue},
      {"moving", [] { return g_legend_doc; }, 1, 2, true, blue},
      {"dollying", [] { return g_legend_doc; }, 2, 1, true, RGB(212, 208, 200)},
      {"another view", [] {
         g_legend_doc->current_view = 1;
         return g_legend_doc;
       }, 1, 1, false, RGB(255, 255, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ov_host.host_get_current_doc = c.callback;
    // The last case's callback switches the view itself, so the view is reset here and changes
    // only once the handler asks for the document.
    doc->current_view = 0;
    doc->views[0].navigation = c.navigationBefore;
    draw();
    // The move icon's horizontal arm crosses the middle row at x + 8 of the icon (4..27 from its left).
    EXPECT_EQ(c.atDollyOnlyPixel, GetPixel(dc, 4 + 8, 4 + 15));
    EXPECT_EQ(c.drawn, GetPixel(dc, 0, 0) != RGB(255, 255, 255));
    // Sent after drawing, because a click swaps navigation 1 and 2 and with them the icon. Without
    // a callback the move icon is still drawn, but the click changes nothing.
    EXPECT_EQ(0, ov_legend_message_handler(nullptr, WM_COMMAND, 126, 0, nullptr, 0, 126, nullptr, 0));
    EXPECT_EQ(c.navigationAfter, doc->views[0].navigation);
  }
  ov_host.host_get_current_doc = saved;
  DestroyWindow(button);
  // The bitmap has to leave the DC before it is deleted.
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
}

}  // namespace
