// The number edits in a dialog driven by the scriptable user on the test clock: typing, typed
// arithmetic, commits and notifications, the spin area's presses, repeats and drags, the right
// button and the wheel, painting; and the kinds' own rules and data exchange.
#include <gtest/gtest.h>
#include <nkt/number_edit.h>
#include <win32/clock.h>
#include <win32/gdi.h>
#include <win32/user_script.h>

#include "ov_test_files.h"
#include "png_picture.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// The dialog of template 340: real fields 1101 and 1103, an integer field 1102, a plain edit 1104.
// It writes down what its fields tell it and answers the changed message as the test says.
class NumberDialog : public CDialog {
 public:
  using Setup = std::function<void(NumberDialog&)>;
  explicit NumberDialog(Setup setup = {}) : CDialog(340U), m_setup(std::move(setup)) {}

  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, 1101, real);
    DDX_Control(dx, 1102, integer);
    DDX_Control(dx, 1103, other);
    DDX_NKTRealNumber(dx, 1101, realMember);
    DDX_NKTIntegerNumber(dx, 1102, intMember);
    DDX_NKTRealNumber(dx, 1103, floatMember);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (m_setup) m_setup(*this);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == 1101) {
      if (HIWORD(wParam) == EN_KILLFOCUS) events.push_back("kill");
      if (HIWORD(wParam) == EN_CHANGE) ++changes;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == RegisterWindowMessageW(NKT_NUMBER_EDIT_CHANGED_MESSAGE)) {
      const auto* pending = reinterpret_cast<const NKTPendingOperation*>(wParam);
      if (reinterpret_cast<HWND>(lParam) != real.m_hWnd) return 0;  // only the first field is followed
      events.push_back("changed op " + std::to_string(pending->op) + " " + std::to_string(pending->operand));
      if (onChanged) onChanged();
      return answer;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }

  CNKTRealNumberEdit real, other;
  CNKTIntegerNumberEdit integer;
  double realMember = 0.0;
  int intMember = 0;
  float floatMember = 0.0f;
  std::vector<std::string> events;
  int changes = 0;
  LRESULT answer = 0;
  std::function<void()> onChanged;

 private:
  Setup m_setup;
};

// The fields' client area: 96 x 18 inside the client edge; the spin area is the last 15 columns.
constexpr int kUpX = 88, kUpY = 3, kDownY = 14, kHandleY = 9;

std::u16string text_of(CWnd& window) {
  CString text;
  window.GetWindowText(text);
  return text.str();
}

std::u16string inner_text(CNKTNumberEdit& edit) { return edit.GetInnerEdit() ? text_of(*edit.GetInnerEdit()) : u"-"; }

class NumberEdits : public testing::Test {
 protected:
  void SetUp() override {
    m_module = LoadLibraryW(u"nkttestdialogs");
    ASSERT_NE(m_module, nullptr);
    m_saved = AfxGetResourceHandle();
    AfxSetResourceHandle(m_module);
    // The templates' module is the one whose dialogs place the fields, as a plug-in's own.
    m_savedInstance = AfxGetModuleState()->m_hCurrentInstanceHandle;
    AfxGetModuleState()->m_hCurrentInstanceHandle = m_module;
    ovw::script_clear();
    ovw::clock_set_test_mode(true);
  }
  void TearDown() override {
    AfxGetModuleState()->m_hCurrentInstanceHandle = m_savedInstance;
    AfxSetResourceHandle(m_saved);
    ovw::script_clear();
    ovw::clock_set_test_mode(false);
  }
  // The field as a picture in the sandbox, read back.
  static Picture picture(CWnd& field, const char* name) {
    EXPECT_TRUE(ovw::save_png(field.m_hWnd, ov_test::sandbox(name))) << name;
    return read_png(ov_test::sandbox(name));
  }

  HMODULE m_module = nullptr;
  HINSTANCE m_saved = nullptr, m_savedInstance = nullptr;
};

// Switches the themed look on for a test's length.
struct Themed {
  Themed() {
    HMODULE theme = LoadLibraryW(u"uxtheme.dll");
    set = reinterpret_cast<void (*)(BOOL)>(GetProcAddress(theme, "ovw_theme_set_themed"));
    textCount = reinterpret_cast<int (*)()>(GetProcAddress(theme, "ovw_theme_text_count"));
    text = reinterpret_cast<BOOL (*)(int, LPWSTR, int, int*, int*, LPWSTR, int)>(GetProcAddress(theme, "ovw_theme_text"));
    if (set) set(TRUE);
  }
  ~Themed() {
    if (set) set(FALSE);
  }
  void (*set)(BOOL) = nullptr;
  int (*textCount)() = nullptr;
  BOOL (*text)(int, LPWSTR, int, int*, int*, LPWSTR, int) = nullptr;
};

}  // namespace

// Typed instructions change the value and tell the parent (changed message, then the focus-loss
// notice); text that holds no number, or an instruction without operand, leaves the value.
TEST_F(NumberEdits, TypedArithmeticCommitsAndNotifies) {
  NumberDialog dialog([](NumberDialog& d) { d.real.SetValue(10, false); });
  std::vector<double> values;
  std::vector<std::u16string> texts;
  auto note = [&](HWND) {
    values.push_back(dialog.real.GetValue());
    texts.push_back(text_of(dialog.real));
  };
  ovw::script_type(100, u"*=3\r");
  ovw::script_look([&](HWND h) {
    note(h);
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"changed op 0 3.000000", "kill"}));
    EXPECT_EQ(dialog.changes, 3);  // one EN_CHANGE a typed character
    dialog.events.clear();
  });
  ovw::script_type(100, u"abc\r");
  ovw::script_look(note);
  ovw::script_type(100, u"*=\r");
  ovw::script_look([&](HWND h) {
    note(h);
    EXPECT_TRUE(dialog.events.empty());  // refused: nothing committed, nothing told
    dialog.real.SetValue(1, false);
  });
  ovw::script_type(100, u"+=2.5\r");
  ovw::script_look(note);
  ovw::script_type(100, u"/=0\r");
  ovw::script_look(note);
  ovw::script_type(100, u" 7,5 \r");  // a comma reads as the decimal point
  ovw::script_look(note);
  dialog.DoModal();
  EXPECT_EQ(values, (std::vector<double>{30, 30, 30, 3.5, 3.5, 7.5}));
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"30", u"30", u"30", u"3.5", u"3.5", u"7.5"}));
}

// Indeterminate, typed arithmetic goes to the parent and the field stays empty; a parent that does
// not apply it (answer 0) sees the field flash orange for 50 ms of the clock, then white; the next
// plain commit carries no operation.
TEST_F(NumberEdits, IndeterminateArithmeticGoesToTheParent) {
  NumberDialog dialog([](NumberDialog& d) {
    d.real.SetValue(10, false);
    d.real.SetIndeterminate(true);
  });
  COLORREF during = 0, after = 0;
  ovw::script_type(100, u"\r");  // an empty field stays indeterminate
  ovw::script_look([&](HWND) { EXPECT_TRUE(dialog.real.IsIndeterminate()); });
  ovw::script_type(100, u"*=3\r");
  ovw::script_look([&](HWND) {
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"changed op 3 3.000000"}));
    EXPECT_EQ(inner_text(dialog.real), u"");
    EXPECT_EQ(dialog.real.GetRawValue(), 10);
    EXPECT_EQ(dialog.real.GetPendingOperation().op, 0);
    during = picture(dialog.real, "number_flash.png").at(30, 10);
  });
  ovw::script_wait(50);
  ovw::script_look([&](HWND) { after = picture(dialog.real, "number_after_flash.png").at(30, 10); });
  ovw::script_wait(50);
  ovw::script_look([&](HWND) { dialog.events.clear(); });
  ovw::script_type(100, u"5\r");
  dialog.DoModal();
  EXPECT_EQ(during, RGB(255, 160, 0));
  EXPECT_EQ(after, RGB(255, 255, 255));
  EXPECT_EQ(dialog.events, (std::vector<std::string>{"changed op 0 3.000000", "kill"}));
  EXPECT_FALSE(dialog.real.IsIndeterminate());
  EXPECT_EQ(dialog.real.GetValue(), 5);
}

// Only an exact 0 loses its minus sign; a value the parent sets while it hears of a change is
// dropped unless the field accepts values while committing.
TEST_F(NumberEdits, ZeroSignAndValuesSetWhileCommitting) {
  std::vector<std::u16string> texts;
  NumberDialog dialog([&](NumberDialog& d) {
    d.real.SetDecimalPlaces(2);
    for (double v : {-0.0, -0.001, 0.004}) {
      d.real.SetValue(v, false);
      texts.push_back(text_of(d.real));
    }
    d.real.SetValue(1, false);
  });
  dialog.onChanged = [&] { dialog.real.SetValue(99, false); };
  std::vector<double> values;
  ovw::script_type(100, u"2\r");
  ovw::script_look([&](HWND) {
    values.push_back(dialog.real.GetValue());
    dialog.real.SetAcceptValuesWhileCommitting(true);
  });
  ovw::script_type(100, u"3\r");
  ovw::script_look([&](HWND) { values.push_back(dialog.real.GetValue()); });
  dialog.DoModal();
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"0.00", u"-0.00", u"0.00"}));
  EXPECT_EQ(values, (std::vector<double>{2, 99}));
}

// Held on the up arrow, the field steps at 500, 700, 896 and 1088 ms and not at the release; let go
// before 500 ms, it steps once, at the release.
TEST_F(NumberEdits, ArrowsRepeatOnTheClock) {
  NumberDialog dialog;
  std::vector<double> held;
  auto note = [&](HWND) { held.push_back(dialog.real.GetRawValue()); };
  ovw::script_pointer_press(ovw::at_control(1101, kUpX, kUpY));
  for (unsigned wait : {499u, 1u, 199u, 1u, 196u, 192u, 100u}) {
    ovw::script_wait(wait);
    ovw::script_look(note);
  }
  ovw::script_pointer_release(ovw::at_control(1101, kUpX, kUpY));
  ovw::script_look(note);
  ovw::script_pointer_press(ovw::at_control(1101, kUpX, kDownY));
  ovw::script_wait(400);
  ovw::script_pointer_release(ovw::at_control(1101, kUpX, kDownY));
  ovw::script_look(note);
  dialog.DoModal();
  const std::vector<double> expected{0, 0.1, 0.1, 0.2, 0.3, 0.4, 0.4, 0.4, 0.3};
  ASSERT_EQ(held.size(), expected.size());
  for (size_t i = 0; i < held.size(); ++i) EXPECT_NEAR(held[i], expected[i], 1e-9) << i;
}

// Five pixels of movement with the button down is still a click; six start a drag, which ends the
// repeat. The middle pixels of the spin area are the handle: 4 classic, 2 themed.
TEST_F(NumberEdits, DragStartsAfterSixPixelsAndTheHandleSitsInTheMiddle) {
  NumberDialog dialog([](NumberDialog& d) { d.real.SetValue(1, false); });
  std::vector<double> values;
  std::vector<int> handleRows[2];
  auto note = [&](HWND) { values.push_back(dialog.real.GetRawValue()); };
  ovw::script_pointer_press(ovw::at_control(1101, kUpX, kUpY));
  ovw::script_pointer_move(ovw::at_control(1101, kUpX, kUpY + 5));
  ovw::script_pointer_release(ovw::at_control(1101, kUpX, kUpY + 5));
  ovw::script_look(note);  // a click: one step
  ovw::script_pointer_press(ovw::at_control(1101, kUpX, kUpY));
  ovw::script_pointer_move(ovw::at_control(1101, kUpX, kUpY + 6));  // down: 10 % less
  ovw::script_wait(800);                                               // no repeat
  ovw::script_look(note);
  ovw::script_pointer_release(ovw::at_control(1101, kUpX, kUpY + 6));
  ovw::script_look(note);  // the shown text committed
  auto rows = [&](int look) {
    return [&, look](HWND) {
      for (int y = 0; y < 18; ++y) {
        POINT p{kUpX, y};
        ClientToScreen(dialog.real.m_hWnd, &p);
        SetCursorPos(p.x, p.y);
        if (dialog.real.HitTest() == kNumberEditHandle) handleRows[look].push_back(y);
      }
    };
  };
  ovw::script_look(rows(0));
  std::unique_ptr<Themed> themed;
  ovw::script_look([&](HWND) { themed = std::make_unique<Themed>(); });
  ovw::script_look(rows(1));
  ovw::script_look([&](HWND) {
    themed.reset();
    POINT p{80, 5};  // between the text area and the spin area
    ClientToScreen(dialog.real.m_hWnd, &p);
    SetCursorPos(p.x, p.y);
    EXPECT_EQ(dialog.real.HitTest(), kNumberEditNone);
    p = POINT{79, 5};
    ClientToScreen(dialog.real.m_hWnd, &p);
    SetCursorPos(p.x, p.y);
    EXPECT_EQ(dialog.real.HitTest(), kNumberEditText);
  });
  dialog.DoModal();
  ASSERT_EQ(values.size(), 3u);
  EXPECT_NEAR(values[0], 1.1, 1e-12);
  EXPECT_NEAR(values[1], 1.1 / 1.1, 1e-12);
  EXPECT_EQ(values[2], 1.0);
  EXPECT_EQ(handleRows[0], (std::vector<int>{7, 8, 9, 10}));
  EXPECT_EQ(handleRows[1], (std::vector<int>{8, 9}));
}

// A drag that crosses the screen's bottom edge goes on from the top without a jump; the hidden
// cursor comes back at the press position.
TEST_F(NumberEdits, DragWrapsAtTheScreenEdge) {
  NumberDialog dialog([](NumberDialog& d) {
    d.real.SetValue(50, false);
    d.real.SetDragStep(1);
    d.real.SetHideCursorWhileDragging(true);
  });
  POINT origin{}, after{};
  int hidden = 0;
  ovw::script_look([&](HWND) {
    origin = POINT{0, 0};
    ClientToScreen(dialog.real.m_hWnd, &origin);
  });
  ovw::script_pointer_press(ovw::at_control(1101, kUpX, kHandleY));
  ovw::script_look([&](HWND) {
    ovw::script_pointer_move(ovw::at_screen(origin.x + kUpX, 1023));  // down by a lot: one step down
    ovw::script_look([&](HWND) {
      GetCursorPos(&after);
      hidden = ovw::pointer_show_count();
    });
    ovw::script_pointer_move(ovw::at_screen(origin.x + kUpX, 3));  // on down by 3, from the top
    ovw::script_pointer_release(ovw::at_screen(origin.x + kUpX, 3));
  });
  dialog.DoModal();
  EXPECT_EQ(after.y, 0);
  EXPECT_EQ(hidden, -1);
  EXPECT_EQ(ovw::pointer_show_count(), 0);
  EXPECT_EQ(dialog.real.GetValue(), 48);
  POINT back{};
  GetCursorPos(&back);
  EXPECT_EQ(back.x, origin.x + kUpX);
  EXPECT_EQ(back.y, origin.y + kHandleY);
}

// The right button jumps to a bound that is set, not to an open one; a wheel notch away from the
// user raises the value like an upward drag; Shift and Ctrl together make one plain step.
TEST_F(NumberEdits, RightButtonWheelAndModifierKeys) {
  NumberDialog dialog([](NumberDialog& d) {
    d.real.SetValue(1, false);
    d.other.SetValue(1, false);
    d.other.SetBounds(0, 10);
  });
  std::vector<double> values;
  ovw::script_pointer_click(ovw::at_control(1101, kUpX, kUpY), ovw::PointerButton::Right);
  ovw::script_pointer_click(ovw::at_control(1103, kUpX, kUpY), ovw::PointerButton::Right);
  ovw::script_look([&](HWND) {
    values.push_back(dialog.real.GetValue());
    values.push_back(dialog.other.GetValue());
  });
  ovw::script_pointer_click(ovw::at_control(1101, 20, 9));  // into the text: the focus
  ovw::script_pointer_wheel(ovw::at_control(1101, 20, 9), WHEEL_DELTA);
  ovw::script_look([&](HWND) { values.push_back(dialog.real.GetRawValue()); });
  ovw::script_pointer_click(ovw::at_control(1103, kUpX, kDownY), ovw::PointerButton::Left,
                            ovw::PointerShift | ovw::PointerControl);
  ovw::script_look([&](HWND) { values.push_back(dialog.other.GetRawValue()); });
  dialog.DoModal();
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 10);
  EXPECT_NEAR(values[2], 1.1, 1e-12);
  EXPECT_NEAR(values[3], 9.9, 1e-12);
}

// A press ends with the field's being disabled or destroyed: no more repeats, the capture and
// the hidden cursor given back.
TEST_F(NumberEdits, DisablingOrDestroyingEndsAPress) {
  CNKTRealNumberEdit made;
  NumberDialog dialog([&](NumberDialog& d) {
    d.real.SetHideCursorWhileDragging(true);
    ASSERT_TRUE(made.Create(WS_CHILD | WS_VISIBLE, CRect(10, 130, 110, 152), &d, 1105));
    made.SetHideCursorWhileDragging(true);
  });
  double held = -1;
  int shown[2] = {9, 9};
  ovw::script_pointer_press(ovw::at_control(1101, kUpX, kUpY));
  ovw::script_pointer_move(ovw::at_control(1101, kUpX, kUpY + 10));
  ovw::script_look([&](HWND) {
    EXPECT_EQ(ovw::pointer_show_count(), -1);
    dialog.real.EnableWindow(FALSE);
    shown[0] = ovw::pointer_show_count();
    held = dialog.real.GetRawValue();
    EXPECT_NE(GetCapture(), dialog.real.m_hWnd);
    EXPECT_FALSE(dialog.real.IsTracking());
  });
  ovw::script_wait(1000);
  ovw::script_look([&](HWND) { EXPECT_EQ(dialog.real.GetRawValue(), held); });
  ovw::script_pointer_press(ovw::at_control(1105, kUpX, kUpY));
  ovw::script_pointer_move(ovw::at_control(1105, kUpX, kUpY + 10));
  ovw::script_look([&](HWND) {
    EXPECT_EQ(ovw::pointer_show_count(), -1);
    made.DestroyWindow();
    shown[1] = ovw::pointer_show_count();
  });
  ovw::script_wait(1000);
  dialog.DoModal();
  EXPECT_EQ(shown[0], 0);
  EXPECT_EQ(shown[1], 0);
}

// Pictures: the classic field shows its arrows and raised handle, and the text never runs under
// the spin area; the themed one draws the theme's spin and button parts; a disabled field is
// button-face grey and draws its own text.
TEST_F(NumberEdits, PaintingClassicThemedAndDisabled) {
  NumberDialog dialog([](NumberDialog& d) {
    d.real.SetValue(123456789, false);
    d.real.SetDecimalPlaces(0);
    d.real.SetSuffix(u" WWWWWWWWWWWWWWWWWWWW");
    d.other.SetValue(2, false);
    d.other.EnableTyping(false);
    d.other.EnableWindow(FALSE);
  });
  Picture classic, themed, disabled;
  std::vector<std::u16string> themedTexts;
  std::unique_ptr<Themed> theme;
  ovw::script_look([&](HWND) {
    dialog.real.RedrawWindow();
    dialog.other.RedrawWindow();
    classic = picture(dialog.real, "number_classic.png");
    disabled = picture(dialog.other, "number_disabled.png");
    theme = std::make_unique<Themed>();
    dialog.real.RedrawWindow();
    dialog.other.RedrawWindow();
    themed = picture(dialog.real, "number_themed.png");
    ASSERT_TRUE(theme->textCount && theme->text);
    for (int i = 0; i < theme->textCount(); ++i) {
      WCHAR cls[32], text[64];
      int part = 0, state = 0;
      theme->text(i, cls, 32, &part, &state, text, 64);
      themedTexts.push_back(std::u16string(cls) + u" " + text);
    }
    theme.reset();
  });
  dialog.DoModal();
  ASSERT_GT(classic.w, 0);
  // The pictures hold the client area from its origin; the spin area is its last 15 columns.
  const int left = 96 - 15, top = 0;
  auto dark = [](COLORREF c) { return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100; };
  // Inside each arrow's raised frame, clear of the handle: the arrow's triangle (1 + 3 + 5 pixels)
  // and nothing else, though the text is far longer than the field.
  int arrowUp = 0, arrowDown = 0;
  for (int x = 2; x < 13; ++x)
    for (int y = 0; y < 5; ++y) {
      arrowUp += dark(classic.at(left + x, top + 2 + y));
      arrowDown += dark(classic.at(left + x, top + 11 + y));
    }
  EXPECT_EQ(arrowUp, 9);
  EXPECT_EQ(arrowDown, 9);
  EXPECT_EQ(classic.at(left + 1, top + 1), GetSysColor(COLOR_BTNHIGHLIGHT));  // the raised edge
  EXPECT_EQ(classic.at(left, top + 7), GetSysColor(COLOR_3DLIGHT));          // the handle's
  EXPECT_EQ(classic.at(42, top), RGB(255, 255, 255));
  // Themed: the spin parts' fill with an arrow, the button part's handle in its default state.
  EXPECT_EQ(themed.at(left + 1, top + 1), RGB(222, 226, 236));
  EXPECT_EQ(themed.at(left + 7, top + 4), RGB(40, 48, 64));
  EXPECT_EQ(themed.at(left + 1, top + 9), RGB(206, 226, 246));
  EXPECT_EQ(disabled.at(62, top + 9), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(themedTexts, (std::vector<std::u16string>{u"edit 2"}));  // the field without an inner edit
}

// The kinds' formatting, parsing, bounds and drag rules, on fields without windows.
TEST(NumberEditKinds, FormattingParsingAndBounds) {
  CNKTRealNumberEdit real;
  CString text;
  for (double v : {0.00000000001, 1234567.0, 0.5}) {
    real.Format(v, text);
    EXPECT_TRUE(text == (v < 1e-9 ? u"0" : v > 1e6 ? u"1.23457e+06" : u"0.5")) << text.GetNarrow();
  }
  real.SetDecimalPlaces(3);
  real.SetTrimZeros(true);
  const std::pair<double, const char16_t*> trimmed[] = {{2.5, u"2.5"}, {3, u"3.0"}, {0, u"0.0"}};
  for (auto [v, shown] : trimmed) {
    real.Format(v, text);
    EXPECT_TRUE(text == shown) << text.GetNarrow();
  }
  EXPECT_EQ(real.GetIncrement(), 0.1);
  real.ResetIncrement();
  real.SetDecimalPlaces(2);
  EXPECT_EQ(real.GetIncrement(), 0.01);
  real.SetDecimalPlaces(-1);
  EXPECT_EQ(real.GetIncrement(), 1.0);
  // At most 127 ANSI bytes are read; nothing but a plain number is.
  const std::u16string longText = std::u16string(126, u'0') + u"12";
  EXPECT_EQ(real.Parse(longText.c_str()), 1.0);
  for (const char16_t* none : {u"abc", u"inf", u"nan", u"0x10"}) EXPECT_EQ(real.Parse(none), 0.0) << int(none[0]);
  EXPECT_EQ(real.Parse(u"2.5e2kg"), 250.0);
  EXPECT_EQ(real.Parse(u"-1e999"), -DBL_MAX);  // beyond a double: the largest, never infinite

  CNKTIntegerNumberEdit integer;
  const std::pair<double, const char16_t*> rounded[] = {{2.5, u"3"}, {-2.5, u"-3"}, {2.4, u"2"}};
  for (auto [v, shown] : rounded) {
    integer.Format(v, text);
    EXPECT_TRUE(text == shown) << text.GetNarrow();
  }
  integer.SetValue(0, false);
  integer.SetRawValue(2.99999999995, false);
  EXPECT_EQ(integer.GetValue(), 3);
  integer.SetRawValue(2.6, false);
  EXPECT_EQ(integer.GetValue(), 2);
  EXPECT_EQ(integer.Parse(u"99999999999"), 2147483647.0);

  real.SetUpperBound(1e9);
  EXPECT_EQ(real.GetUpperBound(), 1e300);
  real.SetUpperBound(999999990);
  EXPECT_EQ(real.GetUpperBound(), 999999990);
  real.SetLowerBound(-999999991);
  EXPECT_EQ(real.GetLowerBound(), -1e300);
  integer.SetLowerBound(-99999995);
  EXPECT_EQ(integer.GetLowerBound(), -99999999);
  integer.SetUpperBound(99999990);
  EXPECT_EQ(integer.GetUpperBound(), 99999990);
}

TEST(NumberEditKinds, DragRulesAndPercent) {
  // Accelerated, upper bound open: 31 events of 0.01, then 0.02 each.
  CNKTRealNumberEdit accel;
  accel.SetAcceleratedDrag(true);
  accel.SetRawValue(0, false);
  for (int i = 0; i < 31; ++i) accel.AdjustByDrag(-1);
  EXPECT_NEAR(accel.GetRawValue(), 0.31, 1e-9);
  accel.AdjustByDrag(-1);
  EXPECT_NEAR(accel.GetRawValue(), 0.33, 1e-9);
  // One event over 32 pixels: steps of 100 from the value truncated to a hundred.
  accel.SetRawValue(1234.5, false);
  accel.AdjustByDrag(-40);
  EXPECT_EQ(accel.GetRawValue(), 1300);
  accel.AdjustByDrag(-1);
  EXPECT_EQ(accel.GetRawValue(), 1400);
  accel.EndTracking(0, 0);
  accel.AdjustByDrag(-1);
  EXPECT_NEAR(accel.GetRawValue(), 1400.01, 1e-9);
  // An upper bound of 0 or below has no logarithm: the drag starts as with an open one.
  CNKTRealNumberEdit negative;
  negative.SetAcceleratedDrag(true);
  negative.SetBounds(-50, -1);
  negative.SetRawValue(-10, false);
  negative.AdjustByDrag(-1);
  EXPECT_NEAR(negative.GetRawValue(), -9.99, 1e-9);

  // Multiplicative: a value below the increment steps first.
  CNKTRealNumberEdit multiply;
  multiply.SetRawValue(0.05, false);
  multiply.AdjustByDrag(-1);
  EXPECT_NEAR(multiply.GetRawValue(), 0.165, 1e-12);
  multiply.SetRawValue(-2, false);
  multiply.AdjustByDrag(-1);  // up raises a negative value too
  EXPECT_NEAR(multiply.GetRawValue(), -2 / 1.1, 1e-12);

  // Percent: a fraction shown in whole percents; auto percent gives the program whole percents.
  CNKTRealNumberEdit percent;
  percent.SetAutoPercent(true);  // not in percent mode: no change
  EXPECT_FALSE(percent.IsAutoPercent());
  percent.Setup(0, u"", true, nullptr);
  percent.SetRawValue(0.29, false);
  CString text;
  percent.Format(0.29 * 100.0001, text);
  EXPECT_TRUE(text == u"29");
  percent.SetAutoPercent(true);
  percent.SetRawValue(0.4, false);
  EXPECT_EQ(percent.GetValue(), 40);
  percent.SetValue(25, false);
  EXPECT_EQ(percent.GetRawValue(), 0.25);
  percent.SetDragStep(1);
  percent.AdjustByDrag(-1);
  EXPECT_NEAR(percent.GetRawValue(), 0.26, 1e-12);

  // Proportional edits keep the ratio they had when linked.
  CNKTRealNumberEdit a, b;
  a.SetRawValue(4, false);
  b.SetRawValue(3, false);
  a.SetProportional(true);
  b.SetProportional(true);
  a.SetRawValue(8, false);
  EXPECT_TRUE(b.FollowProportionally(&a));
  EXPECT_EQ(b.GetRawValue(), 6);
}

// Percent in a window, and the data exchange: loading never ends the indeterminate state, saving
// leaves the member alone while it lasts.
TEST_F(NumberEdits, PercentTypingAndDataExchange) {
  NumberDialog dialog([](NumberDialog& d) {
    d.real.Setup(0, nullptr, true, nullptr);
    d.real.SetRawValue(0.29, false);
  });
  dialog.realMember = 0.29;
  dialog.intMember = 7;
  dialog.floatMember = 2.5f;
  std::u16string shown;
  ovw::script_look([&](HWND) {
    shown = text_of(dialog.real);
    dialog.integer.SetIndeterminate(true);
    dialog.intMember = 12;
    dialog.UpdateData(FALSE);
    EXPECT_TRUE(dialog.integer.IsIndeterminate());
    EXPECT_EQ(text_of(dialog.integer), u"");
    EXPECT_EQ(dialog.other.GetValue(), 2.5);
    dialog.other.SetValue(1.25, false);
  });
  ovw::script_type(100, u"40\r");
  ovw::script_look([&](HWND) {
    dialog.intMember = -1;
    dialog.UpdateData(TRUE);
  });
  dialog.DoModal();
  EXPECT_EQ(shown, u"29%");
  EXPECT_EQ(dialog.realMember, 0.4);
  EXPECT_EQ(dialog.intMember, -1);
  EXPECT_EQ(dialog.floatMember, 1.25f);
}
