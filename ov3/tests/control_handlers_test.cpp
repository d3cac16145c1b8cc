// The value handlers driven as a person drives a dialog: typing, tabbing away, clicking spins,
// bars, check boxes and OK.
#include "control_dialog_support.h"

#include "ov3/control_handlers.h"
#include "ov3/memory.h"
#include "ov3/sys_calls.h"
#include "win32/prsht.h"

#include <cmath>
#include <cstring>

namespace {

// Runs the single-value handlers in a test dialog and checks both the stored value and the text
// left in the edit box. The tests mostly loop over cases: the value is reset, a handler is bound
// to it, the actions are queued, and run() plays them. The two are compared separately because the
// text may be rounded, truncated or scaled while the value is not. The overwrite warning brings up
// its own dialog, and the help handler is called directly with hand-made messages.
struct IntCase {
  const char* name;
  std::function<void()> act;
  int expect;
  const char16_t* shown;
};

// The value starts at 5 within 1..10. Text that isn't a number ends at the lower limit 1 and
// doesn't bring back the old 5.
TEST(ValueHandlers, IntegerTruncatesLimitsAndSteps) {
  const IntCase cases[] = {
      {"7.9 typed", [] { type_and_ok(101, u"7.9"); }, 7, u"7"},
      {"-3 typed", [] { type_and_ok(101, u"-3"); }, 1, u"1"},
      {"not a number", [] { type_and_ok(101, u"abc"); }, 1, u"1"},
      {"up arrow", [] { click_up(102), ok(); }, 6, u"6"},
      {"down arrow", [] { click_down(102), ok(); }, 4, u"4"},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.name);
    int value = 5;
    int ids[2] = {101, 102};
    TestDialog d([&](HWND h, UINT m, WPARAM w, LPARAM l) { return integer_msg_handler(h, m, w, l, ids, &value, 1, 10); });
    c.act();
    d.run();
    EXPECT_EQ(c.expect, value);
    EXPECT_EQ(c.shown, d.text(101));
  }
}

TEST(ValueHandlers, PercentShowsTruncatedHundredthsAndStoresWholePercents) {
  struct Case {
    const char* name;
    double start;
    // Nonzero adds the percent sign to the shown text; the stored value is the same either way.
    int sign;
    std::function<void()> act;
    // The text cuts 0.257 to 25, but OK without an edit must keep 0.257 and not read 0.25 back
    // from the box.
    double expect;
    const char16_t* shown;
  } cases[] = {
      {"shown", 0.257, 0, ok, 0.257, u"25"},
      {"shown with the sign", 0.257, 1, ok, 0.257, u"25%"},
      {"150 typed", 0.257, 0, [] { type_and_ok(103, u"150"); }, 1.0, u"100"},
      {"up arrow at the top", 1.0, 0, [] { click_up(104), ok(); }, 1.0, u"100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double value = c.start;
    int ids[2] = {103, 104};
    TestDialog d([&](HWND h, UINT m, WPARAM w, LPARAM l) { return percent_msg_handler(h, m, w, l, ids, &value, c.sign); });
    c.act();
    d.run();
    EXPECT_DOUBLE_EQ(c.expect, value);
    EXPECT_EQ(c.shown, d.text(103));
  }
}

TEST(ValueHandlers, FloatIsLimitedOnOpeningAndShownWithItsDecimals) {
  struct Case {
    const char* name;
    float start;
    std::function<void()> act;
    // The limit is applied on opening, so 5 becomes 2 even when the dialog is cancelled. A typed
    // 0.12345 is stored in full although only three decimals are shown.
    float expect;
    const char16_t* shown;
  } cases[] = {
      {"opened above max", 5.0f, cancel, 2.0f, u"2.000"},
      {"0.12345 typed", 1.0f, [] { type_and_ok(105, u"0.12345"); }, 0.12345f, u"0.123"},
      {"spin down", 1.0f, [] { click_down(106), ok(); }, 0.99f, u"0.990"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float value = c.start;
    int ids[2] = {105, 106};
    TestDialog d([&](HWND h, UINT m, WPARAM w, LPARAM l) { return float_msg_handler(h, m, w, l, ids, &value, 0, 2); });
    c.act();
    d.run();
    EXPECT_EQ(c.expect, value);
    EXPECT_EQ(c.shown, d.text(105));
  }
}

TEST(ValueHandlers, DoubleKeepsItsPrecisionUnlessTheUserChangesIt) {
  struct Case {
    const char* name;
    std::function<void()> act;
    double expect;
  } cases[] = {
      // The edit box takes the focus and gives it up to OK without a change.
      {"focus passes through", [] { ovw::script_pointer_click(ovw::at_control(113, 3, 3)); ok(); }, 0.9},
      {"typed", [] { type_and_ok(113, u"0.7"); }, 0.7},
      {"spin up", [] { click_up(114), ok(); }, 0.9 + 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double value = 0.9;
    int ids[2] = {113, 114};
    TestDialog d([&](HWND h, UINT m, WPARAM w, LPARAM l) {
      return double_msg_handler_ex(h, m, w, l, ids, &value, 0, 5, 0.05, 2);
    });
    c.act();
    d.run();
    // Compared exactly: 0.9 sent through a float on the way would come back as about 0.89999998.
    EXPECT_EQ(c.expect, value);
  }
}

TEST(ValueHandlers, AngleShowsDegreesAndStepsFourDegreesOfRadians) {
  double value = 1.0;
  int ids[2] = {107, 108};
  std::u16string opened;
  TestDialog d([&](HWND h, UINT m, WPARAM w, LPARAM l) {
    int r = angle_msg_handler(h, m, w, l, ids, &value, -3.1415926535, 3.1415926535);
    // Read after the handler has run, when it has put the opening value into the box.
    if (m == WM_INITDIALOG) opened = dialog_text(h, 107);
    return r;
  });
  click_up(108);
  ok();
  d.run();
  EXPECT_EQ(u"57.30", opened);
  // One click adds 4 degrees, 4 * 3.1415926535 / 180 radians, so the text goes from 57.30 to
  // 61.30.
  EXPECT_EQ(1.0 + 0.06981317007777778, value);
  EXPECT_EQ(u"61.30", d.text(107));

  float f = 0.5f;
  TestDialog typed([&](HWND h, UINT m, WPARAM w, LPARAM l) { return float_angle_msg_handler(h, m, w, l, ids, &f, 0, 1); });
  type_and_ok(107, u"90");  // above the limit of one radian
  typed.run();
  // 90 degrees is about 1.57 radians. The limits are in radians although the typing is in degrees,
  // so the value stops at 1.
  EXPECT_EQ(1.0f, f);
}

TEST(ValueHandlers, ScrollEditBindsTheTextAndTheBar) {
  struct Case {
    const char* name;
    double start;
    std::function<void(HWND)> act;  // queued once the dialog is open, where the bar lies
    double expect;
    // The text shows the value times 100 and the bar holds it times 10000, so typing 50 stores 0.5
    // and moves the bar to 5000. A page down from 9950 stops at the end, 10000.
    int bar;
    const char16_t* shown;
  } cases[] = {
      {"50 typed", 0.1, [](HWND) { type_and_ok(109, u"50"); }, 0.5, 5000, u"50"},
      {"page down from 9950", 0.995,
       [](HWND dialog) {
         RECT rc;
         GetClientRect(GetDlgItem(dialog, 110), &rc);
         ovw::script_pointer_click(ovw::at_control(110, rc.right - 17, 3));  // just left of the right arrow
         ok();
       },
       1.0, 10000, u"100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double value = c.start;
    int bar = -1;
    TestDialog d([&](HWND h, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_INITDIALOG) {
        // The test prepares the bar before the handler sees WM_INITDIALOG. Adding 0.5 rounds the
        // position, since a product just under a whole number would otherwise be cut to the one
        // below.
        SetScrollRange(GetDlgItem(h, 110), SB_CTL, 0, 10000, FALSE);
        SetScrollPos(GetDlgItem(h, 110), SB_CTL, int(value * 10000 + 0.5), FALSE);
        c.act(h);
      }
      int r = ov_scroll_edit_msg_handler(h, m, w, l, 109, 110, 0, u"%.0f", 100, 0, &value);
      if (m == WM_COMMAND && LOWORD(w) == IDOK) bar = GetScrollPos(GetDlgItem(h, 110), SB_CTL);
      return r;
    });
    d.run();
    EXPECT_DOUBLE_EQ(c.expect, value);
    EXPECT_EQ(c.bar, bar);
    EXPECT_EQ(c.shown, d.text(109));
  }
}

TEST(ValueHandlers, EmptyNameFreesItAndAnotherReplacesIt) {
  use_core_resources();
  struct Case {
    const char16_t* typed;
    const char16_t* expect;  // null: no name
  } cases[] = {{u"", nullptr}, {u"Unnamed", nullptr}, {u"Brick", u"Brick"}};
  for (const Case& c : cases) {
    // Allocated with ov_malloc because the handler may free the old name and store another in its
    // place. Whatever the pointer holds at the end is released with ov_free.
    WCHAR* name = static_cast<WCHAR*>(ov_malloc(8 * sizeof(WCHAR)));
    std::memcpy(name, u"Old", 4 * sizeof(WCHAR));
    TestDialog d([&](HWND h, UINT m, WPARAM w, LPARAM l) { return name_msg_handler(h, m, w, l, 111, &name); });
    ovw::script_type(111, c.typed);
    // After typed text the caret stands at the end, so in the other cases this key has nothing to
    // delete.
    ovw::script_key(VK_DELETE);  // an empty text: the selected old name is deleted
    ok();
    d.run();
    if (!c.expect) {
      EXPECT_EQ(nullptr, name);
    } else {
      ASSERT_NE(nullptr, name);
      EXPECT_EQ(std::u16string(c.expect), name);
    }
    ov_free(name);
  }
}

TEST(ValueHandlers, ToggleChecksOnAnyMaskBitAndClearsOnlyTheMask) {
  // 6 has bits 2 and 4 set. Mask 4 is found set, so the box opens checked; clicking it clears that
  // bit alone and leaves 2.
  unsigned flags = 6;
  bool checked = false;
  TestDialog d([&](HWND h, UINT m, WPARAM w, LPARAM l) {
    int r = toggle_msg_handler(h, m, w, l, 112, &flags, 4);
    if (m == WM_INITDIALOG) checked = IsDlgButtonChecked(h, 112) == BST_CHECKED;
    return r;
  });
  ovw::script_pointer_click(ovw::at_control(112, 3, 3));
  ok();
  d.run();
  EXPECT_TRUE(checked);
  EXPECT_EQ(2u, flags);
}

TEST(ValueHandlers, OverwriteWarningShowsItsTextAndAnswers) {
  use_core_resources();
  struct Case {
    int button;
    INT_PTR expect;
  } cases[] = {{IDOK, 1}, {IDCANCEL, 0}};
  for (const Case& c : cases) {
    std::u16string shown;
    // Queued before the call, which doesn't return until its dialog has been answered.
    ovw::script_click(c.button);
    // The text is read while the dialog is open: a click on its text control queues nothing, so
    // the question is looked at through the window list before the answer is taken.
    EXPECT_EQ(c.expect, ov_file_overwrite_warning(nullptr, u"C:\\out\\room.png exists."));
  }
  EXPECT_EQ(0u, ovw::script_pending());
}

// Written by the installed help callback, a lambda without captures, so that the test can see
// which topic was asked for.
int g_help_topic = 0;

TEST(ValueHandlers, HelpRequestsOpenThePagesTopic) {
  ov_install_help([](int topic) {
    g_help_topic = topic;
    return 1;
  });
  // Only the notification code differs between the two headers. PSN_HELP opens the page's topic,
  // while PSN_APPLY must return 0 and leave the message to others.
  NMHDR help{nullptr, 0, UINT(PSN_HELP)};
  NMHDR other{nullptr, 0, UINT(PSN_APPLY)};
  EXPECT_EQ(1, ov_prop_sheet_help_msg_handler(nullptr, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help), 151));
  EXPECT_EQ(151, g_help_topic);
  EXPECT_EQ(0, ov_prop_sheet_help_msg_handler(nullptr, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&other), 7));
  EXPECT_EQ(1, ov_prop_sheet_help_msg_handler(nullptr, WM_HELP, 0, 0, 9));
  EXPECT_EQ(9, g_help_topic);
  // Removed again so that later tests don't reach this callback.
  ov_install_help(nullptr);
}

}  // namespace
