// The resizing dialog, the expanding section, and the section header, group box, scroll bar and
// folder browser, on the window layer with the scriptable user and the test clock.
#include <gtest/gtest.h>
#include <nkt/data_object.h>
#include <nkt/resizing_dialog.h>
#include <nkt/wide_string.h>
#include <win32/clock.h>
#include <win32/user_script.h>

#include <tuple>
#include <vector>

namespace {

// Makes the test module the source of dialog templates for as long as it lives. It has to be
// declared before the dialogs, so that they can find their templates and are gone before the old
// handle returns.
struct Templates {
  Templates() {
    module = LoadLibraryW(u"nkttestdialogs");
    saved = AfxGetResourceHandle();
    AfxSetResourceHandle(module);
  }
  ~Templates() {
    AfxSetResourceHandle(saved);
    // Unused scripted input is dropped here, so it cannot leak into the next test.
    ovw::script_clear();
  }
  HMODULE module;
  HINSTANCE saved;
};

void pump() {
  // The bound ends the loop even if handling messages keeps producing new ones.
  for (int i = 0; i < 1000 && AfxPumpMessage(); ++i) {
  }
}

RECT child_rect(CWnd& dlg, int id) {
  RECT r;
  ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, id), &r);
  // GetWindowRect answers in screen coordinates; converting them makes the result independent of
  // where the dialog stands.
  dlg.ScreenToClient(&r);
  return r;
}

// Grows or shrinks the dialog's window (and so its client area) by dx.
void widen(CWnd& dlg, int dx) {
  RECT w;
  dlg.GetWindowRect(&w);
  dlg.MoveWindow(w.left, w.top, w.right - w.left + dx, w.bottom - w.top);
}

// Drives the layout from a list of rules. ArrangeControls serves two passes over that list: one
// records the controls' positions, the other moves them from what was recorded.
class LayoutDialog : public CNKTResizingDialog {
 public:
  struct Rule {
    UINT id;
    int left, right;
  };
  explicit LayoutDialog(std::vector<Rule> rules) : CNKTResizingDialog(300U, nullptr), m_rules(std::move(rules)) {}
  void ArrangeControls(BOOL record) override {
    // The index ties a control's recorded entry to its later move, so both passes must visit the
    // same rules in the same order.
    int index = 0;
    for (const Rule& r : m_rules) {
      if (record) RecordControl(r.id, r.left, TRUE, r.right, FALSE, 0, index);
      else MoveControl(r.id, r.left, TRUE, r.right, FALSE, 0, index);
      ++index;
    }
  }
  std::vector<Rule> m_rules;
};

TEST(NKTResizingDialog, EdgesFollowTheirRulesWithTruncationTowardZero) {
  Templates t;
  // (control, left mode, right mode, growth, expected left, expected right)
  const std::vector<std::tuple<UINT, int, int, int, int, int>> cases = {
      {401, -3, -3, 100, 60, 110}, {401, -1, -1, 100, 10, 160}, {401, 0, -1, 100, 110, 160},
      {402, -5, -5, -40, 86, 136}, {401, -5, -5, -40, -3, 46},
  };
  // The rows fit control 401 starting at 10 to 60. Mode -3 moves an edge by half the growth: 10 +
  // 50 = 60. Mode -5 moves it by a third: with -40, 10 - 13.33 = -3.33 becomes -3 and 60 - 13.33 =
  // 46.67 becomes 46. Rounding down would give -4 for the left edge. As each edge is cut
  // separately, the width can change by a pixel.
  for (auto [id, left, right, growth, wantLeft, wantRight] : cases) {
    // Every case gets a new dialog, so its growth starts from the template's size and not from the
    // previous case.
    LayoutDialog dlg({{id, left, right}});
    ASSERT_TRUE(dlg.Create(300U, nullptr));
    widen(dlg, growth);
    RECT r = child_rect(dlg, int(id));
    EXPECT_EQ(r.left, wantLeft) << id << " " << left << " " << right << " by " << growth;
    EXPECT_EQ(r.right, wantRight) << id << " " << left << " " << right << " by " << growth;
    dlg.DestroyWindow();
  }
  LayoutDialog dlg({});
  ASSERT_TRUE(dlg.Create(300U, nullptr));
  bool raised = false;
  try {
    // Moving needs a recorded entry. With an empty rule list there is none, and the call must
    // raise an exception instead of using a missing position.
    dlg.MoveControl(401, -1, TRUE, -1, FALSE, 0, 0);  // nothing was recorded
  } catch (CException* e) {
    raised = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
    // MFC exceptions caught by pointer are released with Delete(), not with the delete operator.
    e->Delete();
  }
  EXPECT_TRUE(raised);
}

TEST(NKTResizingDialog, ShortenedCaptionsShowTheirFullTextAsATip) {
  Templates t;
  LayoutDialog dlg({{403, -1, -1}, {404, -1, -1}, {405, -1, 0}});
  ASSERT_TRUE(dlg.Create(300U, nullptr));
  // The dollar sign is not shown, even before any resizing. After the dialog shrinks, this caption
  // stays whole while the one in 403 is cut.
  EXPECT_EQ(std::u16string(CNKTString::FromWindowText(dlg.GetDlgItem(404)).Wide()), u"Text");
  widen(dlg, -150);  // the long caption no longer fits, "$Text" would not either
  CString cut, dollar, ok;
  dlg.GetDlgItem(403)->GetWindowText(cut);
  dlg.GetDlgItem(404)->GetWindowText(dollar);
  dlg.GetDlgItem(405)->GetWindowText(ok);
  ASSERT_GT(cut.GetLength(), 3);
  EXPECT_EQ(cut.Right(3), u"...");
  // What precedes the three dots must be the beginning of the original caption, so Find has to
  // answer position 0.
  EXPECT_EQ(CString(u"Exposure compensation").Find(cut.Left(cut.GetLength() - 3)), 0);
  EXPECT_EQ(dollar, u"Text");
  EXPECT_EQ(ok, u"Ok");

  // The pointer over the shortened caption shows the full one; over the uncut one, no tip.
  CToolTipCtrl* tip = dlg.GetToolTipCtrl();
  ASSERT_NE(tip, nullptr);
  // Places the pointer two pixels inside the control and then pumps, because the tip reacts to the
  // resulting messages and not to the move itself.
  auto hover = [&](int id) {
    RECT r;
    ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, id), &r);
    ovw::script_move_cursor({r.left + 2, r.top + 2});
    pump();
  };
  hover(403);
  CString shown;
  tip->GetWindowText(shown);
  EXPECT_EQ(shown, u"Exposure compensation");
  EXPECT_TRUE(tip->IsWindowVisible());
  hover(405);
  tip->GetWindowText(shown);
  // The text has to be emptied as well as the tip hidden; otherwise the previous control's caption
  // would remain in it.
  EXPECT_TRUE(shown.IsEmpty());
  EXPECT_FALSE(tip->IsWindowVisible());
}

TEST(NKTResizingDialog, TipRequestsNeverOverrunTheNotificationBuffer) {
  Templates t;
  LayoutDialog dlg({});
  ASSERT_TRUE(dlg.Create(300U, nullptr));
  CString longText;
  // Thirty times 13 characters make 390, far more than the 80 that szText in the notification
  // structure can hold.
  for (int i = 0; i < 30; ++i) longText += u"long caption ";
  dlg.SetFullText(403, longText);
  HWND control = ::GetDlgItem(dlg.m_hWnd, 403);
  NMTTDISPINFOW wide{};
  // With TTF_IDISHWND the idFrom field carries the control's window handle instead of a number,
  // and the dialog finds the full text by it.
  wide.hdr = {dlg.GetToolTipCtrl()->m_hWnd, reinterpret_cast<UINT_PTR>(control), TTN_NEEDTEXTW};
  wide.uFlags = TTF_IDISHWND;
  dlg.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide));
  ASSERT_NE(wide.lpszText, nullptr);
  // The wide answer goes through the lpszText pointer, so its length is not tied to the
  // structure's own buffer.
  EXPECT_EQ(CString(wide.lpszText), longText);
  NMTTDISPINFOA narrow{};
  narrow.hdr = {dlg.GetToolTipCtrl()->m_hWnd, reinterpret_cast<UINT_PTR>(control), TTN_NEEDTEXTA};
  narrow.uFlags = TTF_IDISHWND;
  dlg.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&narrow));
  // The narrow answer is copied into the 80-character buffer: 79 characters and the terminating
  // zero.
  EXPECT_EQ(std::string(narrow.szText).size(), 79u);
}

TEST(NKTResizingDialog, WithoutHorizontalResizingOnlyTopAndBottomBordersSize) {
  Templates t;
  LayoutDialog dlg({});
  // The first argument governs the width and the second the height. It is set before the window is
  // created.
  dlg.SetResizable(FALSE, TRUE);
  ASSERT_TRUE(dlg.Create(300U, nullptr));
  RECT w;
  dlg.GetWindowRect(&w);
  const int midY = (w.top + w.bottom) / 2, midX = (w.left + w.right) / 2;
  // WM_NCHITTEST takes screen coordinates, which is why the points come from GetWindowRect.
  auto hit = [&](int x, int y) { return dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
  EXPECT_EQ(hit(w.left + 1, midY), HTNOWHERE);
  EXPECT_EQ(hit(w.right - 2, midY), HTNOWHERE);
  // The corner would change the width along with the height, so it is refused as a whole and does
  // not fall back to HTBOTTOM.
  EXPECT_EQ(hit(w.right - 2, w.bottom - 2), HTNOWHERE);
  EXPECT_EQ(hit(midX, w.bottom - 2), HTBOTTOM);
  // The keyboard size command and a side drag are dropped; a drag of the bottom border is not.
  EXPECT_EQ(dlg.SendMessage(WM_SYSCOMMAND, SC_SIZE | 1, 0), 0);
  // A dialog with default settings serves as the comparison: its left border does answer HTLEFT,
  // so the refusals above come from the setting.
  LayoutDialog free({});
  ASSERT_TRUE(free.Create(300U, nullptr));
  free.GetWindowRect(&w);
  EXPECT_EQ(free.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(w.left + 1, (w.top + w.bottom) / 2)), HTLEFT);
}

TEST(NKTResizingDialog, ReplacedGroupBoxesAnswerTheProbeUntilTheDialogCloses) {
  Templates t;
  LayoutDialog dlg({});
  dlg.SetReplaceGroupBoxes(TRUE);
  ASSERT_TRUE(dlg.Create(300U, nullptr));
  HWND box = ::GetDlgItem(dlg.m_hWnd, 406);
  EXPECT_EQ(::SendMessageW(box, WM_NKT_GROUPBOX_PROBE, 0, 0), 1);
  // A plain button does not know the probe and answers 0, which is how a caller tells the two
  // kinds of control apart.
  EXPECT_EQ(::SendMessageW(::GetDlgItem(dlg.m_hWnd, 405), WM_NKT_GROUPBOX_PROBE, 0, 0), 0);
  // A section's activation is not the probe: the group box leaves it to the default handling.
  EXPECT_EQ(::SendMessageW(box, WM_NKT_SECTION_ACTIVATE, 0, 0), 0);
  dlg.DestroyWindow();
  EXPECT_FALSE(::IsWindow(box));
  // A count of zero shows that no window object is still attached to a handle, including those
  // that replaced the group boxes.
  EXPECT_EQ(AfxGetPermanentWindowCount(), 0u);
}

// ---- Sections ------------------------------------------------------------------------------------

class Holder : public CWnd {
 public:
  // Messages received in order of arrival, each with its WPARAM or, for scrolling, the scroll
  // code. Tests clear the list before the step they examine.
  std::vector<std::pair<UINT, WPARAM>> got;
  // The answer this parent gives when a header asks whether it belongs to the stretch section.
  bool stretch = false;
  LRESULT OnActivate(WPARAM w, LPARAM) {
    got.push_back({WM_NKT_SECTION_ACTIVATE, w});
    return 0;
  }
  LRESULT OnRepaint(WPARAM w, LPARAM) {
    got.push_back({WM_NKT_SECTIONS_REPAINT, w});
    return 0;
  }
  LRESULT OnIsStretch(WPARAM, LPARAM) { return stretch ? 1 : 0; }
  void OnVScroll(UINT code, UINT, CScrollBar*) { got.push_back({WM_VSCROLL, code}); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Holder, CWnd)
  ON_MESSAGE(WM_NKT_SECTION_ACTIVATE, OnActivate)
  ON_MESSAGE(WM_NKT_SECTIONS_REPAINT, OnRepaint)
  ON_MESSAGE(WM_NKT_SECTION_IS_STRETCH, OnIsStretch)
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

struct SectionFixture : ::testing::Test {
  // The order of the members matters. The templates come first, so they are ready before the
  // windows and outlast them; the section comes last and is destroyed before the header it refers
  // to.
  Templates t;
  Holder holder;
  CNKTSectionHeader header;
  CNKTExpandingSectionDlg section{310, nullptr};
  void SetUp() override {
    ASSERT_TRUE(holder.CreateEx(0, nullptr, u"holder", WS_POPUP | WS_VISIBLE, CRect(50, 50, 450, 450), nullptr, 0));
    ASSERT_TRUE(header.Create(u"Lights", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 20), &holder, 0xFEFE));
    ASSERT_TRUE(section.Create(310U, &holder));
    section.SetHeader(&header);
    // Creating the windows may already have sent messages, and these must not count in the tests.
    holder.got.clear();
  }
  COLORREF header_pixel() {
    // RDW_UPDATENOW paints before the call returns, so the pixel read next shows the header's
    // current state.
    header.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC dc = ::GetDC(header.m_hWnd);
    COLORREF c = ::GetPixel(dc, 40, 10);
    ::ReleaseDC(header.m_hWnd, dc);
    return c;
  }
};

TEST_F(SectionFixture, FocusInASectionActivatesItsHeaderAndEnterOrEscapeCloseNothing) {
  EXPECT_TRUE(section.GetStyle() & WS_CHILD);
  EXPECT_FALSE(section.GetStyle() & WS_CAPTION);
  // The focus rests on the section's last tab stop, put there while the section had no header.
  section.SetHeader(nullptr);
  section.GotoDlgCtrl(section.GetDlgItem(503));
  section.SetHeader(&header);
  holder.got.clear();
  // Tab from the last stop wraps to the first edit of the section.
  MSG tab{::GetFocus(), WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
  ::IsDialogMessageW(section.m_hWnd, &tab);
  ASSERT_EQ(::GetDlgCtrlID(::GetFocus()), 502);
  // One focus change yields exactly two messages, in this order: the activation, which names the
  // header's window, then the request to repaint the sections.
  ASSERT_EQ(holder.got.size(), 2u);
  EXPECT_EQ(holder.got[0], std::make_pair(UINT(WM_NKT_SECTION_ACTIVATE), reinterpret_cast<WPARAM>(header.m_hWnd)));
  EXPECT_EQ(holder.got[1].first, UINT(WM_NKT_SECTIONS_REPAINT));
  // By default a dialog turns Enter and Escape into its OK and Cancel commands and closes. A
  // section is embedded in another window and must survive both keys.
  for (int vk : {VK_RETURN, VK_ESCAPE}) {
    MSG key{::GetFocus(), WM_KEYDOWN, WPARAM(vk), 1, 0, {0, 0}};
    ::IsDialogMessageW(section.m_hWnd, &key);
    EXPECT_TRUE(::IsWindow(section.m_hWnd));
    EXPECT_EQ(section.m_hWnd != nullptr, true);
  }
  // A section without a header tells nobody.
  section.SetHeader(nullptr);
  holder.got.clear();
  section.GotoDlgCtrl(section.GetDlgItem(503));
  EXPECT_TRUE(holder.got.empty());
}

TEST_F(SectionFixture, LabelsAreTransparentOnTheSectionColourAndReadOnlyEditsKeepTheirBrush) {
  CClientDC dc(&section);
  // Asks the section as a control would: the device context in WPARAM, the control's handle in
  // LPARAM, the background brush as the answer.
  auto ask = [&](int id) {
    return reinterpret_cast<HBRUSH>(section.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC),
                                                        reinterpret_cast<LPARAM>(::GetDlgItem(section.m_hWnd, id))));
  };
  HBRUSH label = ask(501);
  LOGBRUSH lb{};
  ::GetObjectW(label, sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, RGB(170, 170, 170));
  EXPECT_EQ(::GetBkMode(dc.m_hDC), TRANSPARENT);
  // Windows sends WM_CTLCOLORSTATIC for read-only and disabled edits too, so the section has to
  // tell them from labels. The read-only edit gets another brush while enabled and the label's
  // brush once disabled.
  EXPECT_NE(ask(503), label);
  ::EnableWindow(::GetDlgItem(section.m_hWnd, 503), FALSE);
  EXPECT_EQ(ask(503), label);
}

TEST_F(SectionFixture, HeaderColoursFollowFocusExpansionEnablingAndTheStretchSection) {
  header.SetNormalColor(RGB(128, 128, 128), FALSE);
  header.SetHighlightColor(RGB(0, 0, 128), FALSE);
  header.SetFocus();
  EXPECT_TRUE(header.HasFocus());
  EXPECT_EQ(header_pixel(), RGB(128, 128, 128));  // focused but collapsed
  // The highlight needs focus, expansion and an enabled header together. The steps change one of
  // these at a time, so a wrong colour points to its condition.
  header.SetExpanded(TRUE);
  EXPECT_EQ(header_pixel(), RGB(0, 0, 128));
  header.EnableWindow(FALSE);
  EXPECT_EQ(header_pixel(), RGB(128, 128, 128));
  header.EnableWindow(TRUE);
  header.SetExpanded(FALSE);
  holder.stretch = true;
  // Disabling the header can cost it the focus, so the focus is set again before the next colour
  // is read.
  header.SetFocus();
  EXPECT_EQ(header_pixel(), RGB(0, 0, 128));  // the stretch section's header, whatever its chevron
  // A click on the stretch header does not toggle it.
  header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 10));
  EXPECT_FALSE(header.IsExpanded());
  // The same click is repeated with just the parent's answer changed, which shows that this answer
  // is what blocked the toggle.
  holder.stretch = false;
  header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 10));
  EXPECT_TRUE(header.IsExpanded());
}

TEST_F(SectionFixture, FrameTakesTheHighlightOnlyForAnActiveEnabledExpandedSection) {
  section.ShowWindow(SW_SHOW);
  header.SetNormalColor(RGB(128, 128, 128), FALSE);
  header.SetHighlightColor(RGB(0, 0, 128), FALSE);
  // Column 0 belongs to the frame and column 3 to the inside. The inside is checked on every call,
  // so a highlight that spills over the whole section fails too.
  auto frame_pixel = [&] {
    section.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC dc = ::GetDC(section.m_hWnd);
    COLORREF c = ::GetPixel(dc, 0, 5);
    COLORREF inside = ::GetPixel(dc, 3, 5);
    ::ReleaseDC(section.m_hWnd, dc);
    EXPECT_EQ(inside, RGB(170, 170, 170));
    return c;
  };
  section.SetActive(TRUE);
  EXPECT_EQ(frame_pixel(), RGB(128, 128, 128));  // collapsed
  header.SetExpanded(TRUE);
  EXPECT_EQ(frame_pixel(), RGB(0, 0, 128));
  section.EnableWindow(FALSE);
  EXPECT_EQ(frame_pixel(), RGB(128, 128, 128));
  // Disabling the section must reach its controls as well, not just change the frame's colour.
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(section.m_hWnd, 502)));  // the children follow
}

TEST_F(SectionFixture, GroupBoxWithoutTextDrawsAnUnbrokenFrameHalfALineDown) {
  section.ShowWindow(SW_SHOW);
  CNKTGroupBox box;
  ASSERT_TRUE(box.SubclassDlgItem(504, &section));
  EXPECT_EQ(box.SendMessage(WM_NKT_GROUPBOX_PROBE), 1);
  box.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  HDC dc = ::GetDC(box.m_hWnd);
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(box.SendMessage(WM_GETFONT)));
  // The frame's top line lies at half the height of a text line in the box's own font, so that
  // height is measured here.
  SIZE a{};
  ::GetTextExtentPoint32W(dc, u"A", 1, &a);
  ::SelectObject(dc, old);
  RECT r;
  box.GetClientRect(&r);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  // Every column but the two outermost is checked, because a gap left for a missing caption would
  // show as a few columns in another colour.
  for (int x = 1; x < r.right - 1; ++x) ASSERT_EQ(::GetPixel(dc, x, a.cy / 2), shadow) << x;
  EXPECT_NE(::GetPixel(dc, 10, a.cy / 2 - 1), shadow);
  ::ReleaseDC(box.m_hWnd, dc);
  // Detaches the object before it goes out of scope; a CWnd destroyed while attached would take
  // the section's control with it.
  box.UnsubclassWindow();
}

// ---- Scroll bar ----------------------------------------------------------------------------------

TEST(NKTScrollBar, ADragRestingOnAnArrowScrollsOneLineAtTheThirdTick) {
  // Time now moves only when the test advances it, so the number of ticks does not depend on how
  // fast the machine is.
  ovw::clock_set_test_mode(true);
  Holder holder;
  ASSERT_TRUE(holder.CreateEx(0, nullptr, u"holder", WS_POPUP | WS_VISIBLE, CRect(100, 100, 400, 400), nullptr, 0));
  CNKTScrollBar bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT | SBS_RIGHTALIGN, CRect(280, 0, 300, 300), &holder, 254));
  RECT r;
  bar.GetWindowRect(&r);
  // The point is in the bar's own coordinates: y = 295 in a bar 300 pixels high lies on the down
  // arrow.
  NKTDropTargetInfo info{0, {5, 295}};
  // Advancing the clock makes timers due, and pumping then delivers them. Without the pump the bar
  // would not notice the time.
  auto tick = [&] {
    ovw::clock_advance(100);
    pump();
  };
  auto vscrolls = [&] {
    int n = 0;
    for (auto& g : holder.got) n += g.first == WM_VSCROLL;
    return n;
  };
  // On the down arrow.
  ovw::script_move_cursor({r.left + 5, r.bottom - 3});
  pump();
  EXPECT_EQ(bar.SendMessage(WM_NKT_DROPTARGET_DRAGOVER, reinterpret_cast<WPARAM>(&info)), 0);
  tick();
  tick();
  EXPECT_EQ(vscrolls(), 0);
  tick();
  ASSERT_EQ(vscrolls(), 1);
  EXPECT_EQ(holder.got.back(), std::make_pair(UINT(WM_VSCROLL), WPARAM(SB_LINEDOWN)));
  // A fourth tick adds nothing: one drag message leads to one line, not to continued scrolling.
  tick();
  EXPECT_EQ(vscrolls(), 1);
  // Passing over the middle and leaving: nothing scrolls.
  holder.got.clear();
  ovw::script_move_cursor({r.left + 5, (r.top + r.bottom) / 2});
  bar.SendMessage(WM_NKT_DROPTARGET_DRAGOVER, reinterpret_cast<WPARAM>(&info));
  tick();
  ovw::script_move_cursor({r.right + 50, r.top + 5});
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_EQ(vscrolls(), 0);
  ovw::clock_set_test_mode(false);
}

namespace {

// A window that starts a drag of a short text when the left button goes down on it.
class DragStart : public CWnd {
 public:
  // Starts as a failure, so a drag that never ran cannot pass for a cancelled one.
  HRESULT result = E_FAIL;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
    if (message == WM_LBUTTONDOWN) {
      auto* data = new CNKTSimpleDataObject(u"section", RegisterClipboardFormatW(u"OvSectionDrag"));
      auto* source = new CNKTDropSource;
      DWORD effect = 0;
      // The call runs its own message loop and returns when the drag ends, so data and source are
      // released only afterwards.
      result = DoDragDrop(data, source, DROPEFFECT_MOVE, &effect);
      source->Release();
      data->Release();
      return 0;
    }
    return CWnd::WindowProc(message, wp, lp);
  }
};

}  // namespace

// The same through the drag loop: a drag resting on the down arrow scrolls the holder a line, and
// nothing can be dropped there.
TEST(NKTScrollBar, ARealDragRestingOnTheArrowScrolls) {
  ovw::clock_set_test_mode(true);
  Holder holder;
  ASSERT_TRUE(holder.CreateEx(0, nullptr, u"holder", WS_POPUP | WS_VISIBLE, CRect(100, 100, 400, 400), nullptr, 0));
  CNKTScrollBar bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT | SBS_RIGHTALIGN, CRect(280, 0, 300, 300), &holder, 254));
  DragStart start;
  ASSERT_TRUE(start.CreateEx(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 60, 60), &holder, 300));
  RECT r;
  bar.GetWindowRect(&r);
  // The whole gesture is queued beforehand, since the drag loop takes control once the button goes
  // down. The holder stands at 100, 100 and the start window 10 pixels inside it, so 130, 130 hits
  // that window.
  ovw::script_pointer_press(ovw::at_screen(130, 130));
  ovw::script_pointer_move(ovw::at_screen(140, 140));
  ovw::script_pointer_move(ovw::at_screen(r.left + 5, r.bottom - 3));
  // Four waits make 400 ms, one tick more than the scroll needs, yet exactly one line is expected.
  for (int i = 0; i < 4; ++i) ovw::script_wait(100);
  ovw::script_pointer_release(ovw::at_screen(r.left + 5, r.bottom - 3));
  ovw::script_modal_enter(holder.m_hWnd);
  while (ovw::script_modal_idle(holder.m_hWnd)) pump();
  ovw::script_modal_leave(holder.m_hWnd);
  int lineDowns = 0;
  for (auto& g : holder.got) lineDowns += g == std::make_pair(UINT(WM_VSCROLL), WPARAM(SB_LINEDOWN));
  EXPECT_EQ(lineDowns, 1);
  // The bar reacts to the drag but does not accept the data, so releasing over it ends as a
  // cancel.
  EXPECT_EQ(start.result, DRAGDROP_S_CANCEL);
  ovw::clock_set_test_mode(false);
}

// ---- Folder browser ------------------------------------------------------------------------------

TEST(NKTFolderBrowser, AFolderWithANameButNoPathCanBeChosen) {
  // The selection and the closing answer are queued first, because Browse does not return until
  // the dialog is closed.
  ovw::script_browse_select(u"Network Places");
  ovw::script_file_answer(u"");
  std::u16string title(300, u'T');  // longer than the title field: cut, never overrun
  CNKTFolderBrowser browser(nullptr, title.c_str());
  // TRUE means that something was chosen, not that a path exists. Callers need to check GetPath()
  // for an empty string, as it is here.
  EXPECT_TRUE(browser.Browse(nullptr, CSIDL_DESKTOP, BIF_RETURNONLYFSDIRS));
  EXPECT_EQ(std::u16string(browser.GetPath()), u"");
  EXPECT_EQ(std::u16string(browser.GetDisplayName()), u"Network Places");
  // Without a path the status line falls back to the display name.
  EXPECT_EQ(ovw::browse_last_status_text(), u"Network Places");
}

TEST(NKTFolderBrowser, TheStatusLineFollowsTheSelectionAndShowsItsPath) {
  // The folder may remain from an earlier run, so "already exists" counts as success.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Renders", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  ovw::script_browse_select(u"Network Places");
  // The second selection replaces the first. Path, name and status text must all follow it, with
  // nothing left of the earlier entry.
  ovw::script_browse_select(u"C:\\Renders");
  ovw::script_file_answer(u"");
  CNKTFolderBrowser browser(nullptr, u"Choose");
  EXPECT_TRUE(browser.Browse(nullptr, CSIDL_DESKTOP, 0));
  EXPECT_EQ(std::u16string(browser.GetPath()), u"C:\\Renders");
  EXPECT_EQ(std::u16string(browser.GetDisplayName()), u"Renders");
  EXPECT_EQ(ovw::browse_last_status_text(), u"C:\\Renders");
  ovw::script_file_cancel();
  // A null title is accepted, and a cancelled dialog answers FALSE even when a valid starting
  // folder was given.
  CNKTFolderBrowser cancelled(nullptr, nullptr);
  EXPECT_FALSE(cancelled.Browse(u"C:\\Renders", CSIDL_DESKTOP, 0));
}

}  // namespace
